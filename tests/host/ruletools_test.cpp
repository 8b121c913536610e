// The cheat editor and the rules-file editor, opened by their phrases.
#include "game_folder.h"
#include "ruletools.h"

namespace {

class RuleToolsTest : public GameFolder {
  protected:
    void SetUp() override {
        GameFolder::SetUp();
        complete_folder();
        run();
    }
    ui::Ctl k(const char* name) { return ui::ctl("cheats", name); }
    std::string cheats(const char* section, const char* key) {
        return rt::settings_read("D:\\Games\\Mod\\Cheats.ini", section, key, "<missing>");
    }
    // Opens the cheat editor, runs `inside` while it is open, then closes it.
    void with_cheats(const std::function<void()>& inside) {
        rt::host::paste("main", "cmd", "We Can Build!");
        rt::host::act(inside);
        rt::host::close("cheats");
        ui::message_loop();
    }
};

TEST_F(RuleToolsTest, CheatEditorOpensWithTheFileOrItsDefaults) {
    with_cheats([this] {
        EXPECT_EQ(ui::text(k("speed")), ".7");
        EXPECT_EQ(ui::text(k("money")), "30");
        EXPECT_EQ(ui::text(k("techlv")), "0");
        EXPECT_EQ(ui::text(k("unit")), "XXX");
        for (const char* box : {"Radar", "Satellite", "MCV", "MCV1"}) EXPECT_FALSE(ui::checked(k(box))) << box;
        EXPECT_EQ(launcher::state().box_captions, std::optional<rt::TextList>(rt::TextList{"知道啦"}));
    });
    EXPECT_EQ(ui::text(c("cmd")), "");
    EXPECT_FALSE(exists("Cheats.ini"));
}

TEST_F(RuleToolsTest, ApplyWritesOnlyWhatIsTicked) {
    with_cheats([this] {
        for (const char* box : {"MCV", "Radar", "Satellite", "选择框EX1", "选择框EX2", "选择框EX4"})
            ui::player_click(*ui::find_window("cheats"), k(box).index);
        ui::set_text(k("techlv"), "");
        ruletools::on_cheats_apply();
    });
    const std::string file = read("Cheats.ini");
    std::vector<std::string> sections;
    for (std::size_t at = file.find('['); at != std::string::npos; at = file.find('[', at + 1))
        sections.push_back(file.substr(at + 1, file.find(']', at) - at - 1));
    EXPECT_EQ(sections, (std::vector<std::string>{"SuperWeaponTypes", "GiftMCV", "GAPOWR", "NAPOWR", "YAPOWR", "General"}));
    EXPECT_EQ(cheats("SuperWeaponTypes", "+"), "GiftMCV");
    EXPECT_EQ(cheats("GiftMCV", "Deliver.Types"), "GACNST,NACNST,YACNST");
    for (const char* plant : {"GAPOWR", "NAPOWR", "YAPOWR"}) {
        EXPECT_EQ(cheats(plant, "SuperWeapon"), "GiftMCV");
        EXPECT_EQ(cheats(plant, "Radar"), "yes");
        EXPECT_EQ(cheats(plant, "ProduceCashDelay"), "") << "an empty box writes an empty value";
    }
    EXPECT_NE(file.find("[NAPOWR]\r\nSuperWeapon=GiftMCV\r\nRadar=yes\r\nSpySat=yes\r\nProduceCashDelay=\r\n"),
              std::string::npos);
    EXPECT_NE(file.find("[General]\r\nMaximumQueuedObjects=30\r\nBuildSpeed=.7\r\n"), std::string::npos);
    // Read back: SuperWeapon (singular) is not what the editor loads.
    with_cheats([this] {
        EXPECT_FALSE(ui::checked(k("MCV")));
        EXPECT_TRUE(ui::checked(k("Radar")));
        EXPECT_EQ(ui::text(k("techlv")), "");
    });
}

TEST_F(RuleToolsTest, LoadRecognisesGrantsAndExactYes) {
    write("Cheats.ini", "[NAPOWR]\r\nSuperWeapons=giftmcv\r\nRadar=Yes\r\nSpySat=yes\r\n");
    with_cheats([this] {
        EXPECT_TRUE(ui::checked(k("MCV")));
        EXPECT_TRUE(ui::checked(k("MCV1")));
        EXPECT_FALSE(ui::checked(k("Radar")));
        EXPECT_TRUE(ui::checked(k("Satellite")));
        ruletools::on_cheats_apply();
    });
    EXPECT_EQ(cheats("SuperWeaponTypes", "+"), "Gift");
    EXPECT_EQ(cheats("NAPOWR", "SuperWeapon"), "Gift");
    EXPECT_EQ(cheats("Gift", "UIName"), "Name:NALASR");
}

TEST_F(RuleToolsTest, ClearDeletesTheFileAndResetsSomeBoxes) {
    write("Cheats.ini", "[NAPOWR]\r\nRadar=yes\r\n");
    with_cheats([this] {
        ui::Window* w = ui::find_window("cheats");
        ui::player_click(*w, k("clear").index);
        EXPECT_FALSE(exists("Cheats.ini"));
        EXPECT_FALSE(ui::checked(k("Radar")));
        EXPECT_EQ(ui::text(k("money")), "10000");
        EXPECT_EQ(ui::text(k("unit")), "10");
        EXPECT_EQ(ui::text(k("speed")), ".6");
        ui::player_click(*w, k("选择框EX2").index);
        ui::player_click(*w, k("apply").index);
    });
    EXPECT_EQ(cheats("General", "MaximumQueuedObjects"), "10000");
    EXPECT_TRUE(rt::host::boxes_seen().empty()) << "program writes run no input check";
}

// The ways a file of the game folder can refuse a write that the host can
// play.
enum class Refusal { kReadOnly, kFolder, kFullDisk };

const char* refusal_name(Refusal r) {
    return r == Refusal::kReadOnly ? "read-only" : r == Refusal::kFolder ? "a folder" : "a full disk";
}

// The one box that says a file was not saved, as the player saw it.
void expect_file_error(const char* message, const std::string& what) {
    ASSERT_EQ(rt::host::boxes_seen().size(), 1u) << what;
    const rt::host::BoxSeen& b = rt::host::boxes_seen()[0];
    EXPECT_EQ(b.title, "[错误] :") << what;
    EXPECT_EQ(b.text, message) << what;
    EXPECT_EQ(b.buttons, rt::TextList{"知道了"}) << what;
    EXPECT_EQ(b.first_title_shown, "[错误] :") << what << ": no time-out";
    EXPECT_EQ(b.sound, launcher::art::alert_sound()) << what;
}

TEST_F(RuleToolsTest, ApplyThatCannotBeMadeIsSaidAndLeavesTheFileAsItWas) {
    const std::string old_file = "[NAPOWR]\r\nRadar=no\r\n";
    const struct {
        Refusal refusal;
        bool had_file;
        long long disk_space;   // for a full disk: what the disk still takes
    } cases[] = {
        {Refusal::kReadOnly, true, -1},
        {Refusal::kFolder, false, -1},
        {Refusal::kFullDisk, false, 0},     // not even the first key
        {Refusal::kFullDisk, false, 400},   // the first keys, then no more
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        const std::string what = std::string(refusal_name(c.refusal)) + " " + std::to_string(c.disk_space);
        if (c.had_file) write("Cheats.ini", old_file);
        if (c.refusal == Refusal::kReadOnly) std::filesystem::permissions(dir / "Cheats.ini", std::filesystem::perms::owner_read);
        if (c.refusal == Refusal::kFolder) std::filesystem::create_directories(dir / "Cheats.ini" / "inside");
        const std::vector<std::string> before = names();
        rt::host::paste("main", "cmd", "We Can Build!");
        rt::host::act([&] {
            ui::Window* w = ui::find_window("cheats");
            for (const char* box : {"MCV", "Radar", "选择框EX2"}) ui::player_click(*w, k(box).index);
            if (c.refusal == Refusal::kFullDisk) rt::host::set_disk_space(c.disk_space);
        });
        rt::host::click("cheats", "apply");
        rt::host::press_box_button(1);
        rt::host::act([&] {
            EXPECT_TRUE(ui::checked(k("Radar"))) << what << ": the boxes stay";
            rt::host::set_disk_space(-1);
        });
        rt::host::close("cheats");
        ui::message_loop();
        expect_file_error(ruletools::kCheatsNotWritten, what);
        EXPECT_EQ(names(), before) << what;
        if (c.had_file) {
            EXPECT_EQ(read("Cheats.ini"), old_file) << what;
        }
        if (c.refusal == Refusal::kFolder) {
            EXPECT_TRUE(std::filesystem::is_directory(dir / "Cheats.ini" / "inside"));
        }
    }
}

TEST_F(RuleToolsTest, ClearThatCannotDeleteIsSaidAndKeepsTheBoxes) {
    const std::string old_file = "[General]\r\nBuildSpeed=.9\r\nMaximumQueuedObjects=50\r\n[NAPOWR]\r\nRadar=yes\r\n";
    for (Refusal refusal : {Refusal::kReadOnly, Refusal::kFolder}) {
        TearDown();
        SetUp();
        const std::string what = refusal_name(refusal);
        if (refusal == Refusal::kReadOnly) {
            write("Cheats.ini", old_file);
            std::filesystem::permissions(dir / "Cheats.ini", std::filesystem::perms::owner_read);
        } else {
            std::filesystem::create_directories(dir / "Cheats.ini" / "inside");
        }
        rt::host::paste("main", "cmd", "We Can Build!");
        rt::host::act([&] { ui::player_click(*ui::find_window("cheats"), k("Satellite").index); });
        rt::host::click("cheats", "clear");
        rt::host::press_box_button(1);
        rt::host::act([&] {
            const bool from_file = refusal == Refusal::kReadOnly;
            EXPECT_EQ(ui::text(k("speed")), from_file ? ".9" : ".7") << what;
            EXPECT_EQ(ui::text(k("money")), from_file ? "50" : "30") << what;
            EXPECT_EQ(ui::text(k("techlv")), "0") << what;
            EXPECT_EQ(ui::text(k("unit")), "XXX") << what;
            EXPECT_EQ(ui::checked(k("Radar")), from_file) << what;
            EXPECT_TRUE(ui::checked(k("Satellite"))) << what;
        });
        rt::host::close("cheats");
        ui::message_loop();
        expect_file_error(ruletools::kCheatsNotDeleted, what);
        if (refusal == Refusal::kReadOnly) {
            EXPECT_EQ(read("Cheats.ini"), old_file);
        } else {
            EXPECT_TRUE(std::filesystem::is_directory(dir / "Cheats.ini" / "inside"));
        }
    }
}

TEST_F(RuleToolsTest, InputChecksWarnInOrder) {
    const struct {
        const char* box;
        const char* typed;
        std::vector<const char*> messages;
    } cases[] = {
        {"money", "", {"此处不应小于30"}},
        {"money", "1000", {"此处不应大于999"}},
        {"money", "999", {}},
        {"money", "-5.5", {"此处不应小于30", "此处不应有小数", "此处不应有负数"}},
        {"money", "\xA3\xB1\xA3\xB0\xA3\xB0\xA3\xB0", {"此处不应大于999"}},
        {"money", "99999999999", {"此处不应大于999"}},
        {"techlv", "", {}},
        {"techlv", "-1", {"此处不应小于0", "此处不应有负数"}},
        {"techlv", "1.5", {"此处不应有小数"}},
        {"techlv", "\xA3\xAD\xA3\xB5", {"此处不应小于0"}},
        {"techlv", "3001", {"此处不应大于3000"}},
        {"techlv", "3000", {}},
        {"speed", ".7", {}},
        {"speed", "1.9", {}},
        {"speed", "2", {"此处不应大于1"}},
        {"speed", "-0.5", {"此处不应有负数"}},
        {"speed", "1.5.5", {}},
    };
    for (const auto& c : cases) {
        rt::host::reset_player();
        rt::host::paste("main", "cmd", "We Can Build!");
        rt::host::act([&] {
            ui::Window* w = ui::find_window("cheats");
            ui::player_set_text(*w, k(c.box).index, c.typed);
        });
        // Each warning waits for its button before the next test runs.
        for (std::size_t i = 0; i < c.messages.size(); ++i) rt::host::press_box_button(1);
        rt::host::close("cheats");
        ui::message_loop();
        ASSERT_EQ(rt::host::boxes_seen().size(), c.messages.size()) << c.box << " " << c.typed;
        for (std::size_t i = 0; i < c.messages.size(); ++i) {
            const rt::host::BoxSeen& b = rt::host::boxes_seen()[i];
            EXPECT_EQ(b.text, c.messages[i]) << c.box << " " << c.typed;
            EXPECT_EQ(b.title, "[错误] :");
            EXPECT_EQ(b.first_buttons_shown, rt::TextList{"知道啦 (6秒)"});
            EXPECT_EQ(b.sound, rt::resource("check_sound"));
        }
    }
}

TEST_F(RuleToolsTest, CheatTimerRecoloursFourteenControls) {
    with_cheats([this] {
        const int32_t radar = ui::color(k("Radar"));
        rt::random_reset();
        ruletools::on_cheats_tick();
        EXPECT_EQ(ui::color(k("Radar")), radar);
        rt::random_reset();
        const int r = rt::random_int(0, 255), g = rt::random_int(0, 255), b = rt::random_int(0, 255);
        EXPECT_EQ(ui::color(k("apply")), rt::rgb(r, g, b));
        EXPECT_NE(ui::color(k("MCV1")), rt::rgb(255, 0, 255));
    });
}

// --- the rules-file editor ------------------------------------------------------

class RulesEditorTest : public RuleToolsTest {
  protected:
    ui::Ctl box() { return ui::ctl("rules_editor", "ini"); }
    void with_editor(const std::function<void()>& inside) {
        rt::host::paste("main", "cmd", "Bend Every Guide!");
        rt::host::act(inside);
        rt::host::close("rules_editor");
        ui::message_loop();
    }
    void press(const char* button) {
        ui::Window* w = ui::find_window("rules_editor");
        ui::player_click(*w, ui::ctl(w, button).index);
    }
};

TEST_F(RulesEditorTest, SaveWritesExactlyTheBoxBytes) {
    write("MyChange.ini", "old");
    with_editor([this] { press("按钮EX1"); });
    EXPECT_EQ(read("MyChange.ini"), "; 这就是一个Notepad\r\n; 没有什么其他的");
    with_editor([this] {
        ui::player_set_text(*ui::find_window("rules_editor"), box().index, "abc");
        press("按钮EX1");
    });
    EXPECT_EQ(read("MyChange.ini"), "abc");
    with_editor([this] {
        press("按钮EX4");
        press("按钮EX1");
    });
    EXPECT_TRUE(exists("MyChange.ini"));
    EXPECT_EQ(read("MyChange.ini"), "");
}

TEST_F(RulesEditorTest, AFileThatCannotBeShownWholeIsNeitherShownNorWrittenOver) {
    const std::string stored = "; 这就是一个Notepad\r\n; 没有什么其他的";
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"a zero byte", std::string("[A]\r\nx=1\0tail", 13)},
        {"UTF-16 LE", std::string("\xFF\xFE[\0A\0]\0\r\0\n\0", 12)},
        {"UTF-16 BE, no zero byte", "\xFE\xFF\x4E\x2D\x65\x87"},
        {"UTF-16 LE, no zero byte", "\xFF\xFE\x2D\x4E\x87\x65"},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        write("MyChange.ini", c.file);
        rt::host::paste("main", "cmd", "Bend Every Guide!");
        rt::host::click("rules_editor", "按钮EX3");
        rt::host::press_box_button(1);
        rt::host::act([&] { EXPECT_EQ(ui::text(box()), stored) << c.what << ": the box keeps its text"; });
        rt::host::click("rules_editor", "按钮EX1");
        rt::host::press_box_button(1);
        // Nor after the box was emptied and typed into.
        rt::host::click("rules_editor", "按钮EX4");
        rt::host::type("rules_editor", "ini", "x=2");
        rt::host::click("rules_editor", "按钮EX1");
        rt::host::press_box_button(1);
        rt::host::close("rules_editor");
        ui::message_loop();
        ASSERT_EQ(rt::host::boxes_seen().size(), 3u) << c.what;
        for (const rt::host::BoxSeen& b : rt::host::boxes_seen()) {
            EXPECT_EQ(b.title, "[错误] :") << c.what;
            EXPECT_EQ(b.text, ruletools::kRulesNotWhole) << c.what;
        }
        EXPECT_EQ(read("MyChange.ini"), c.file) << c.what;
    }
}

TEST_F(RulesEditorTest, ReadingNoFileOrAnEmptyOneEmptiesTheBox) {
    with_editor([this] {
        press("按钮EX3");
        EXPECT_EQ(ui::text(box()), "");
    });
    EXPECT_FALSE(exists("MyChange.ini"));
    write("MyChange.ini", "");
    with_editor([this] {
        press("按钮EX3");
        EXPECT_EQ(ui::text(box()), "");
    });
    EXPECT_TRUE(rt::host::boxes_seen().empty());
}

TEST_F(RulesEditorTest, TypingRecoloursButReadingDoesNot) {
    with_editor([this] {
        const int32_t stored = ui::color(box());
        press("按钮EX3");
        press("按钮EX4");
        EXPECT_EQ(ui::color(box()), stored);
        ui::player_set_text(*ui::find_window("rules_editor"), box().index, "x");
        EXPECT_NE(ui::color(box()), stored);
    });
}

TEST_F(RulesEditorTest, SaveThatCannotBeMadeIsSaidAndKeepsTheOldFileWhole) {
    const std::string old_file = "[General]\r\nOld=1\r\n";
    for (Refusal refusal : {Refusal::kReadOnly, Refusal::kFolder, Refusal::kFullDisk}) {
        TearDown();
        SetUp();
        const std::string what = refusal_name(refusal);
        if (refusal == Refusal::kFolder) {
            std::filesystem::create_directories(dir / "MyChange.ini" / "inside");
        } else {
            write("MyChange.ini", old_file);
        }
        if (refusal == Refusal::kReadOnly) std::filesystem::permissions(dir / "MyChange.ini", std::filesystem::perms::owner_read);
        const std::vector<std::string> before = names();
        if (refusal == Refusal::kFullDisk) rt::host::set_disk_space(4);
        rt::host::paste("main", "cmd", "Bend Every Guide!");
        rt::host::click("rules_editor", "按钮EX1");
        rt::host::press_box_button(1);
        rt::host::close("rules_editor");
        ui::message_loop();
        rt::host::set_disk_space(-1);
        expect_file_error(ruletools::kRulesNotWritten, what);
        if (refusal == Refusal::kFolder) {
            EXPECT_TRUE(std::filesystem::is_directory(dir / "MyChange.ini" / "inside"));
        } else {
            EXPECT_EQ(read("MyChange.ini"), old_file) << what;
        }
        EXPECT_EQ(names(), before) << what << ": no temporary file stays";
    }
}

TEST_F(RulesEditorTest, OpenHandsThePathToTheSystemAsItIs) {
    // A folder name that a command interpreter would read as commands and
    // variables reaches the system unchanged.
    const rt::Text folder = "D:\\100%OS% a&b (^)\\游戏";
    rt::host::set_game_folder(dir.string(), folder);
    rt::host::clear_events();
    with_editor([this] { press("按钮EX2"); });
    ASSERT_EQ(rt::host::events().size(), 1u) << "nothing but the open";
    EXPECT_EQ(rt::host::events()[0].kind, rt::host::Event::kOpen);
    EXPECT_EQ(rt::host::events()[0].target, folder + "\\MyChange.ini");
    EXPECT_FALSE(exists("MyChange.ini")) << "opening saves nothing";
}

}  // namespace
