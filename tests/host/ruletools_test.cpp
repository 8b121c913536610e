// The cheat editor and the rules-file editor, opened by their phrases.
#include "game_folder.h"
#include "ruletools.h"

namespace {

class RuleToolsTest : public GameFolder {
  protected:
    // Order matters: the base fixture's SetUp runs first, then complete_folder fills the game
    // folder, and only then does run start the program. Looping tests call TearDown and SetUp
    // again so each case gets a fresh folder and a fresh program.
    void SetUp() override {
        GameFolder::SetUp();
        complete_folder();
        run();
    }
    // Names a control of the "cheats" window.
    ui::Ctl k(const char* name) { return ui::ctl("cheats", name); }
    std::string cheats(const char* section, const char* key) {
        // The "<missing>" default keeps an absent key apart from a key with an empty value. The
        // ProduceCashDelay check in ApplyWritesOnlyWhatIsTicked relies on this: it expects ""
        // rather than "<missing>".
        return rt::settings_read("D:\\Games\\Mod\\Cheats.ini", section, key, "<missing>");
    }
    // Opens the cheat editor, runs `inside` while it is open, then closes it.
    void with_cheats(const std::function<void()>& inside) {
        // Pasting the phrase into the main window's cmd box is what opens the cheat editor. The
        // final message_loop drains what the close posted, so checks made after with_cheats see
        // the settled state.
        rt::host::paste("main", "cmd", "We Can Build!");
        rt::host::act(inside);
        rt::host::close("cheats");
        ui::message_loop();
    }
};

// With no Cheats.ini in the folder, every box shows its built-in default and no tick box is set.
TEST_F(RuleToolsTest, CheatEditorOpensWithTheFileOrItsDefaults) {
    with_cheats([this] {
        EXPECT_EQ(ui::text(k("speed")), ".7");
        EXPECT_EQ(ui::text(k("money")), "30");
        EXPECT_EQ(ui::text(k("techlv")), "0");
        EXPECT_EQ(ui::text(k("unit")), "XXX");
        for (const char* box : {"Radar", "Satellite", "MCV", "MCV1"}) EXPECT_FALSE(ui::checked(k(box))) << box;
        EXPECT_EQ(launcher::state().box_captions, std::optional<rt::TextList>(rt::TextList{"知道啦"}));
    });
    // After the editor closes, the phrase is gone from the command box.
    EXPECT_EQ(ui::text(c("cmd")), "");
    // Opening and closing the editor alone creates no Cheats.ini.
    EXPECT_FALSE(exists("Cheats.ini"));
}

TEST_F(RuleToolsTest, ApplyWritesOnlyWhatIsTicked) {
    with_cheats([this] {
        for (const char* box : {"MCV", "Radar", "Satellite", "选择框EX1", "选择框EX2", "选择框EX4"})
            ui::player_click(*ui::find_window("cheats"), k(box).index);
        // Emptying techlv shows what an empty box writes. It comes out as ProduceCashDelay with
        // nothing after the '=' in each power plant section.
        ui::set_text(k("techlv"), "");
        ruletools::on_cheats_apply();
    });
    const std::string file = read("Cheats.ini");
    std::vector<std::string> sections;
    // Collects section names in the order they appear in the file. Each '[' starts a name that
    // runs to the next ']'. For example, "[A]\r\nx=1\r\n[B]" gives {"A", "B"}, and a repeated
    // section would appear twice.
    for (std::size_t at = file.find('['); at != std::string::npos; at = file.find('[', at + 1))
        sections.push_back(file.substr(at + 1, file.find(']', at) - at - 1));
    // The expected order is the grant sections first, then the three plants, with General last.
    EXPECT_EQ(sections, (std::vector<std::string>{"SuperWeaponTypes", "GiftMCV", "GAPOWR", "NAPOWR", "YAPOWR", "General"}));
    EXPECT_EQ(cheats("SuperWeaponTypes", "+"), "GiftMCV");
    EXPECT_EQ(cheats("GiftMCV", "Deliver.Types"), "GACNST,NACNST,YACNST");
    for (const char* plant : {"GAPOWR", "NAPOWR", "YAPOWR"}) {
        EXPECT_EQ(cheats(plant, "SuperWeapon"), "GiftMCV");
        EXPECT_EQ(cheats(plant, "Radar"), "yes");
        EXPECT_EQ(cheats(plant, "ProduceCashDelay"), "") << "an empty box writes an empty value";
    }
    // A byte-exact match pins both the CRLF line ends and the key order inside a plant:
    // SuperWeapon, Radar, SpySat, ProduceCashDelay.
    EXPECT_NE(file.find("[NAPOWR]\r\nSuperWeapon=GiftMCV\r\nRadar=yes\r\nSpySat=yes\r\nProduceCashDelay=\r\n"),
              std::string::npos);
    // Money is written as MaximumQueuedObjects before speed as BuildSpeed. Both keep the editor's
    // defaults of 30 and .7.
    EXPECT_NE(file.find("[General]\r\nMaximumQueuedObjects=30\r\nBuildSpeed=.7\r\n"), std::string::npos);
    // Read back: SuperWeapon (singular) is not what the editor loads.
    with_cheats([this] {
        // Apply writes SuperWeapon, but the loader looks for SuperWeapons (see
        // LoadRecognisesGrantsAndExactYes), so MCV comes back unticked. Radar and the empty techlv
        // do come back.
        EXPECT_FALSE(ui::checked(k("MCV")));
        EXPECT_TRUE(ui::checked(k("Radar")));
        EXPECT_EQ(ui::text(k("techlv")), "");
    });
}

// The loader matches "giftmcv" in lower case, so it ticks both MCV and MCV1. It accepts only the
// exact "yes": "Yes" leaves Radar unticked, while SpySat=yes ticks Satellite.
TEST_F(RuleToolsTest, LoadRecognisesGrantsAndExactYes) {
    write("Cheats.ini", "[NAPOWR]\r\nSuperWeapons=giftmcv\r\nRadar=Yes\r\nSpySat=yes\r\n");
    with_cheats([this] {
        EXPECT_TRUE(ui::checked(k("MCV")));
        EXPECT_TRUE(ui::checked(k("MCV1")));
        EXPECT_FALSE(ui::checked(k("Radar")));
        EXPECT_TRUE(ui::checked(k("Satellite")));
        // With MCV and MCV1 both ticked, apply writes a grant named Gift with UIName Name:NALASR
        // instead of GiftMCV.
        ruletools::on_cheats_apply();
    });
    EXPECT_EQ(cheats("SuperWeaponTypes", "+"), "Gift");
    EXPECT_EQ(cheats("NAPOWR", "SuperWeapon"), "Gift");
    EXPECT_EQ(cheats("Gift", "UIName"), "Name:NALASR");
}

// 清除 resets money, unit and speed to 10000, 10 and .6. These differ from the defaults shown when
// no file exists (30, XXX and .7).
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
        // Ticking 选择框EX2 makes apply write the money box as MaximumQueuedObjects. The value 10000
        // is far above the 999 that InputChecksWarnInOrder warns about.
        ui::player_click(*w, k("选择框EX2").index);
        ui::player_click(*w, k("apply").index);
    });
    EXPECT_EQ(cheats("General", "MaximumQueuedObjects"), "10000");
    EXPECT_TRUE(rt::host::boxes_seen().empty()) << "program writes run no input check";
}

// The ways a file of the game folder can refuse a write or a delete that the
// host can play.
enum class Refusal {
    // Played by giving the file owner-read permission only.
    kReadOnly,
    // Played by a directory that carries the file's name and holds an entry, so it is not empty.
    kFolder,
    // Played through the host's disk-space limit.
    kFullDisk,
    kHeldInPlace,   // the file system will not let it go (an immutable file)
    // Nothing refuses. Used where another program interferes, or where the write is meant to
    // succeed.
    kNone,
};

// Gives a readable name for failure messages. The trailing "?" answers any value outside the
// listed ones.
const char* refusal_name(Refusal r) {
    switch (r) {
        case Refusal::kReadOnly: return "read-only";
        case Refusal::kFolder: return "a folder";
        case Refusal::kFullDisk: return "a full disk";
        case Refusal::kHeldInPlace: return "held in place";
        case Refusal::kNone: return "nothing in the way";
    }
    return "?";
}

// The one box that says a file was not saved, as the player saw it, with
// the button of the window it came from.
void expect_file_error(const char* message, const char* button, const std::string& what) {
    // ASSERT stops the test before index 0 is read from an empty list. Exactly one box also means
    // no input-check warning came with the error.
    ASSERT_EQ(rt::host::boxes_seen().size(), 1u) << what;
    const rt::host::BoxSeen& b = rt::host::boxes_seen()[0];
    EXPECT_EQ(b.title, "[错误] :") << what;
    EXPECT_EQ(b.text, message) << what;
    EXPECT_EQ(b.buttons, rt::TextList{button}) << what;
    // Input-check boxes first show a countdown on their button ("知道啦 (6秒)"). A file error must
    // show its final title from the start.
    EXPECT_EQ(b.first_title_shown, "[错误] :") << what << ": no time-out";
    // File errors use the launcher's alert sound; input checks use the "check_sound" resource.
    EXPECT_EQ(b.sound, launcher::art::alert_sound()) << what;
}

// 应用 goes through whole or not at all: Cheats.ini either holds every write
// (and nothing is said), or is byte for byte what it was, or still absent,
// and a box in the editor's own words says so. No copy stays behind.
TEST_F(RuleToolsTest, ApplyIsWholeOrLeavesTheFileAsItWas) {
    // The old file puts General before NAPOWR and holds Radar=no, which a ticked Radar must
    // overwrite.
    const std::string old_file = "[General]\r\nBuildSpeed=.9\r\n[NAPOWR]\r\nRadar=no\r\n";
    // Disk limits are placed relative to the old file. old_size - 5 runs out while the old file is
    // being copied; old_size + 900 lets the copy through and cuts the writes that follow.
    const long long old_size = static_cast<long long>(old_file.size());
    // What MCV, Radar and 选择框EX2 write, over the old file and alone.
    const std::string grant =
        "[SuperWeaponTypes]\r\n+=GiftMCV\r\n[GiftMCV]\r\nUIName=Name:NACNST\r\nIsPowered=no\r\nRechargeTime=1\r\n"
        "Type=UnitDelivery\r\nAction=Custom\r\nSidebarImage=YCONICON\r\nShowTimer=no\r\nDisableableFromShell=no\r\n"
        "Range=0\r\nLineMultiplier=0\r\nCursor=0,1,0,1,1,Left,Top\r\nEVA.Ready=none\r\nSW.FireIntoShroud=yes\r\n"
        "SW.AITargeting=none\r\nDeliver.Types=GACNST,NACNST,YACNST\r\nSW.CreateRadarEvent=no\r\n"
        "FlashSidebarTabFrames=0\r\n";
    // These are the two keys each power plant gets from MCV and Radar.
    const std::string plant = "SuperWeapon=GiftMCV\r\nRadar=yes\r\n";
    // The old Radar key changes where it stands.
    const std::string with_old = "[General]\r\nBuildSpeed=.9\r\nMaximumQueuedObjects=30\r\n"
                                 "[NAPOWR]\r\nRadar=yes\r\nSuperWeapon=GiftMCV\r\n" + grant + "[GAPOWR]\r\n" + plant + "[YAPOWR]\r\n" + plant;
    // With no old file, sections appear in write order: the grant sections, the three plants, then
    // General.
    const std::string alone = grant + "[GAPOWR]\r\n" + plant + "[NAPOWR]\r\n" + plant + "[YAPOWR]\r\n" + plant +
                              "[General]\r\nMaximumQueuedObjects=30\r\n";
    struct Case {
        const char* what;
        Refusal refusal;
        bool had_file;
        // -1 means no limit; 0 means the disk is full before the first byte.
        long long disk_space;   // for a full disk: what the disk still takes
        const char* message;    // null: written whole, nothing said
        bool ticked = true;     // false: nothing ticked
    };
    // Every refusal ends with kCheatsNotWritten. Only another program's rewrite gives
    // kCheatsChanged, and the null-message rows must come out whole.
    const Case table[] = {
        {"read-only", Refusal::kReadOnly, true, -1, ruletools::kCheatsNotWritten},
        {"a folder of that name", Refusal::kFolder, false, -1, ruletools::kCheatsNotWritten},
        {"no file, full at once", Refusal::kFullDisk, false, 0, ruletools::kCheatsNotWritten},
        {"no file, full after the first keys", Refusal::kFullDisk, false, 400, ruletools::kCheatsNotWritten},
        {"full at once", Refusal::kFullDisk, true, 0, ruletools::kCheatsNotWritten},
        {"full during the copy", Refusal::kFullDisk, true, old_size - 5, ruletools::kCheatsNotWritten},
        {"full during the writes", Refusal::kFullDisk, true, old_size + 900, ruletools::kCheatsNotWritten},
        {"held in place", Refusal::kHeldInPlace, true, -1, ruletools::kCheatsNotWritten},
        {"rewritten and held just before the move", Refusal::kNone, true, -1, ruletools::kCheatsChanged},
        {"the disk never full", Refusal::kFullDisk, true, -1, nullptr},
        {"no file, the disk never full", Refusal::kNone, false, -1, nullptr},
        {"nothing ticked, no file", Refusal::kNone, false, -1, nullptr, false},
        {"nothing ticked", Refusal::kNone, true, -1, nullptr, false},
    };
    // A settings write that the full disk cuts answers yes (as under Wine)
    // or no: the file ends the same.
    std::vector<std::pair<Case, bool>> cases;
    // Each full-disk row runs twice, once for each answer a cut write may give; other rows run
    // once. The 13 rows make 19 runs.
    for (const Case& c : table) {
        cases.push_back({c, true});
        if (c.refusal == Refusal::kFullDisk) cases.push_back({c, false});
    }
    for (const auto& [c, cut_says_yes] : cases) {
        // The fixture's SetUp already ran before the loop, so each run first tears down to start
        // from a fresh folder and program.
        TearDown();
        SetUp();
        const std::string what = std::string(c.what) + (cut_says_yes ? "" : ", a cut write saying no");
        rt::host::set_cut_settings_write_answer(cut_says_yes);
        if (c.had_file) write("Cheats.ini", old_file);
        // Permission is dropped only after the old file is written, because writing it needs that
        // permission.
        if (c.refusal == Refusal::kReadOnly) std::filesystem::permissions(dir / "Cheats.ini", std::filesystem::perms::owner_read);
        if (c.refusal == Refusal::kFolder) std::filesystem::create_directories(dir / "Cheats.ini" / "inside");
        const rt::Text path = "D:\\Games\\Mod\\Cheats.ini";
        if (c.refusal == Refusal::kHeldInPlace) rt::host::hold_in_place(path);
        const std::string theirs = "[Theirs]\r\n";
        // This compares pointers, not text. It works because the table names the same ruletools
        // constant.
        if (c.message == ruletools::kCheatsChanged) {
            // Another program writes its own Cheats.ini and will not let it go.
            rt::host::on_file_service([&](const char* service, const rt::Text& on) {
                // The hook sees every file service on every path. Only "replace finish" on
                // Cheats.ini triggers the rewrite, so it lands just before the editor's move.
                if (on != path || std::string(service) != "replace finish") return;
                write("Cheats.ini", theirs);
                rt::host::hold_in_place(path);
            });
        }
        // The listing is taken before the editor opens, so any temporary copy left behind shows up
        // as an extra name.
        std::vector<std::string> before = names();
        rt::host::paste("main", "cmd", "We Can Build!");
        rt::host::act([&] {
            ui::Window* w = ui::find_window("cheats");
            if (c.ticked) {
                for (const char* box : {"MCV", "Radar", "选择框EX2"}) ui::player_click(*w, k(box).index);
            }
            // The limit is set after the clicks, inside the open editor, so it is in force when 应用
            // is clicked.
            if (c.refusal == Refusal::kFullDisk) rt::host::set_disk_space(c.disk_space);
        });
        rt::host::click("cheats", "apply");
        // A queued press answers the error box the case expects; otherwise that modal box would
        // hold the run.
        if (c.message) rt::host::press_box_button(1);
        rt::host::act([&] {
            // Ticks survive apply whether or not it succeeded. The limit is lifted so that closing
            // the editor meets no full disk.
            EXPECT_EQ(ui::checked(k("Radar")), c.ticked) << what << ": the boxes stay";
            rt::host::set_disk_space(-1);
        });
        rt::host::close("cheats");
        ui::message_loop();
        // Releases any hold so later reads and the next TearDown can reach the file.
        rt::host::let_go(path);
        if (!c.message) {
            EXPECT_TRUE(rt::host::boxes_seen().empty()) << what;
            // A new Cheats.ini is expected only when something was ticked and none existed. With
            // nothing ticked and no file, nothing may be created.
            if (!c.had_file && c.ticked) before.push_back("Cheats.ini");
            std::sort(before.begin(), before.end());
            EXPECT_EQ(names(), before) << what << ": no copy stays, and no file when nothing is ticked";
            if (c.had_file || c.ticked) {
                // With nothing ticked the old file stays byte for byte. Otherwise the result is
                // the merged text when a file existed and the fresh text when none did.
                EXPECT_EQ(read("Cheats.ini"), !c.ticked ? old_file : c.had_file ? with_old : alone) << what;
            }
            continue;
        }
        expect_file_error(c.message, "知道啦", what);
        EXPECT_EQ(names(), before) << what << ": no copy stays";
        if (c.had_file) {
            // In the changed case the other program's text wins and is left untouched.
            EXPECT_EQ(read("Cheats.ini"), c.message == ruletools::kCheatsChanged ? theirs : old_file) << what;
        }
        if (c.refusal == Refusal::kFolder) {
            EXPECT_TRUE(std::filesystem::is_directory(dir / "Cheats.ini" / "inside"));
        }
    }
}
// A disk that fills up at any point of an 应用 with every cheat ticked: the
// settings functions say yes to a file the disk cut (as under Wine) or say
// no. Either way Cheats.ini ends whole, as with room to spare and without
// a word, or byte for byte as it was (or still absent) with the box; no
// copy stays.
TEST_F(RuleToolsTest, ApplyOnADiskThatFillsUpAnywhereEndsWholeOrAsItWas) {
    // Forty comment lines make the old file long enough that the stepped limits below can cut
    // while it is being copied.
    std::string old_file = "[General]\r\nBuildSpeed=.3\r\n";
    for (int i = 0; i < 40; ++i) old_file += "; line " + std::to_string(i) + " of what the player wrote here\r\n";
    old_file += "[NAPOWR]\r\nProduceCashDelay=5\r\n; the end\r\n";
    const rt::Text path = "D:\\Games\\Mod\\Cheats.ini";
    // Runs one 应用 with the disk taking `space` more bytes (negative: no
    // limit); true when a box said the file is as it was.
    auto apply = [&](bool had_file, long long space, bool cut_says_yes) {
        // Each call starts from a fresh folder and program. The reference run uses space -1, so
        // nothing cuts it.
        TearDown();
        SetUp();
        rt::host::set_cut_settings_write_answer(cut_says_yes);
        if (had_file) write("Cheats.ini", old_file);
        rt::host::paste("main", "cmd", "We Can Build!");
        rt::host::act([&] {
            ui::Window* w = ui::find_window("cheats");
            for (const char* box : {"MCV", "Radar", "Satellite", "选择框EX1", "选择框EX2", "选择框EX4"})
                ui::player_click(*w, k(box).index);
            rt::host::set_disk_space(space);
        });
        rt::host::click("cheats", "apply");
        bool said = false;
        rt::host::act([&] {
            // A box, when one came, is answered as the player would.
            if (ui::Window* box = rt::host::open_box()) {
                said = true;
                ui::player_click(*box, ui::ctl(box, "button1").index);
            }
        });
        // The limit is lifted in its own step, after any box has been answered and before the
        // editor closes.
        rt::host::act([] { rt::host::set_disk_space(-1); });
        rt::host::close("cheats");
        ui::message_loop();
        return said;
    };
    for (bool had_file : {true, false}) {
        // A run with no limit records the whole file and the folder listing. Every cut run must
        // end equal to one of these or to the old state.
        apply(had_file, -1, true);
        const std::string whole = read("Cheats.ini");
        // What the folder holds after an 应用, Cheats.ini with it.
        const std::vector<std::string> listing = names();
        ASSERT_EQ(rt::settings_read(path, "GiftMCV", "Deliver.Types", ""), "GACNST,NACNST,YACNST");
        ASSERT_EQ(rt::settings_read(path, "General", "MaximumQueuedObjects", ""), "30");
        int kept = 0, written = 0;
        for (bool cut_says_yes : {true, false}) {
            // From a disk full at once to one that takes the whole 应用.
            for (long long space = 0; space < 260000; space += space < 6000 ? 211 : 4999) {
                const std::string what = std::string(had_file ? "Cheats.ini" : "no Cheats.ini") + ", room for " +
                                         std::to_string(space) + " bytes" + (cut_says_yes ? "" : ", a cut says no");
                const bool said = apply(had_file, space, cut_says_yes);
                if (said) {
                    ++kept;
                    expect_file_error(ruletools::kCheatsNotWritten, "知道啦", what);
                    if (had_file) {
                        EXPECT_EQ(read("Cheats.ini"), old_file) << what;
                    }
                    std::vector<std::string> as_it_was = listing;
                    // The reference listing includes the Cheats.ini that its run created. With no
                    // old file, a kept run must leave none, so that name is dropped from what is
                    // expected.
                    if (!had_file) as_it_was.erase(std::find(as_it_was.begin(), as_it_was.end(), "Cheats.ini"));
                    EXPECT_EQ(names(), as_it_was) << what << ": no copy stays, and no Cheats.ini is made";
                } else {
                    ++written;
                    EXPECT_EQ(read("Cheats.ini"), whole) << what;
                    EXPECT_EQ(names(), listing) << what << ": no copy stays";
                }
                // The whole test ends at the first failing run, rather than repeating the same
                // failure for every later limit.
                if (::testing::Test::HasFailure()) return;
            }
        }
        // Both ends were reached: the disk cut the copy, and it had room.
        EXPECT_GT(kept, 0);
        EXPECT_GT(written, 0);
    }
}

// 清除 is judged by the file: a Cheats.ini that stays keeps its cheats, so
// the boxes keep what they showed, whatever the delete answered.
TEST_F(RuleToolsTest, ClearThatCannotDeleteIsSaidAndKeepsTheBoxes) {
    // Speed .9, money 50 and a ticked Radar differ from the defaults, so a reload from the file
    // can be told apart from a reset.
    const std::string old_file = "[General]\r\nBuildSpeed=.9\r\nMaximumQueuedObjects=50\r\n[NAPOWR]\r\nRadar=yes\r\n";
    for (Refusal refusal : {Refusal::kReadOnly, Refusal::kFolder, Refusal::kHeldInPlace}) {
        TearDown();
        SetUp();
        const std::string what = refusal_name(refusal);
        if (refusal == Refusal::kFolder) {
            // For the folder case there is no file to load, so the editor opens with its defaults
            // .7 and 30 and Radar unticked.
            std::filesystem::create_directories(dir / "Cheats.ini" / "inside");
        } else {
            write("Cheats.ini", old_file);
        }
        if (refusal == Refusal::kReadOnly) std::filesystem::permissions(dir / "Cheats.ini", std::filesystem::perms::owner_read);
        if (refusal == Refusal::kHeldInPlace) rt::host::hold_in_place("D:\\Games\\Mod\\Cheats.ini");
        rt::host::paste("main", "cmd", "We Can Build!");
        // Satellite is not in the file. Its tick surviving the failed 清除 shows the boxes were
        // kept, neither reset nor reloaded.
        rt::host::act([&] { ui::player_click(*ui::find_window("cheats"), k("Satellite").index); });
        rt::host::click("cheats", "clear");
        // This answers the kCheatsNotDeleted box.
        rt::host::press_box_button(1);
        rt::host::act([&] {
            const bool from_file = refusal != Refusal::kFolder;
            EXPECT_EQ(ui::text(k("speed")), from_file ? ".9" : ".7") << what;
            EXPECT_EQ(ui::text(k("money")), from_file ? "50" : "30") << what;
            // techlv and unit show their defaults in every case, because the old file holds no
            // keys for them.
            EXPECT_EQ(ui::text(k("techlv")), "0") << what;
            EXPECT_EQ(ui::text(k("unit")), "XXX") << what;
            EXPECT_EQ(ui::checked(k("Radar")), from_file) << what;
            EXPECT_TRUE(ui::checked(k("Satellite"))) << what;
        });
        rt::host::close("cheats");
        ui::message_loop();
        expect_file_error(ruletools::kCheatsNotDeleted, "知道啦", what);
        if (refusal == Refusal::kFolder) {
            EXPECT_TRUE(std::filesystem::is_directory(dir / "Cheats.ini" / "inside"));
        } else {
            EXPECT_EQ(read("Cheats.ini"), old_file) << what;
        }
    }
}

TEST_F(RuleToolsTest, InputChecksWarnInOrder) {
    // Each case types one text into one box and lists the warnings in the order their boxes must
    // appear. An empty list means no box at all.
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
        // Resets the player state so that boxes_seen starts empty for each case and index 0 is
        // this case's first box.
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
        // The count is checked first, so a missing or extra warning fails before messages are
        // compared by index.
        ASSERT_EQ(rt::host::boxes_seen().size(), c.messages.size()) << c.box << " " << c.typed;
        for (std::size_t i = 0; i < c.messages.size(); ++i) {
            const rt::host::BoxSeen& b = rt::host::boxes_seen()[i];
            EXPECT_EQ(b.text, c.messages[i]) << c.box << " " << c.typed;
            EXPECT_EQ(b.title, "[错误] :");
            // Input-check buttons first show the countdown label; the file-error boxes above never
            // do.
            EXPECT_EQ(b.first_buttons_shown, rt::TextList{"知道啦 (6秒)"});
            EXPECT_EQ(b.sound, rt::resource("check_sound"));
        }
    }
}

// After a random reset, one tick leaves Radar's colour as it was and gives apply the colour built
// from the first three draws. It never paints MCV1 in rgb(255, 0, 255).
TEST_F(RuleToolsTest, CheatTimerRecoloursFourteenControls) {
    with_cheats([this] {
        const int32_t radar = ui::color(k("Radar"));
        rt::random_reset();
        ruletools::on_cheats_tick();
        EXPECT_EQ(ui::color(k("Radar")), radar);
        rt::random_reset();
        // Drawing r, g and b in this order after a second reset replays the draws the tick used
        // first.
        const int r = rt::random_int(0, 255), g = rt::random_int(0, 255), b = rt::random_int(0, 255);
        EXPECT_EQ(ui::color(k("apply")), rt::rgb(r, g, b));
        EXPECT_NE(ui::color(k("MCV1")), rt::rgb(255, 0, 255));
    });
}

// --- the rules-file editor ------------------------------------------------------

class RulesEditorTest : public RuleToolsTest {
  protected:
    // The editor's text box, named "ini".
    ui::Ctl box() { return ui::ctl("rules_editor", "ini"); }
    void with_editor(const std::function<void()>& inside) {
        // Pasting this phrase into cmd opens the rules editor.
        rt::host::paste("main", "cmd", "Bend Every Guide!");
        rt::host::act(inside);
        rt::host::close("rules_editor");
        ui::message_loop();
    }
    // Clicks a named control of the open rules editor as a player would.
    void press(const char* button) {
        ui::Window* w = ui::find_window("rules_editor");
        ui::player_click(*w, ui::ctl(w, button).index);
    }
};

// Saving with 按钮EX1 replaces the file with the box's bytes, with no CRLF added at the end. After
// 按钮EX4 empties the box, a save leaves an existing empty file.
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

// 读取 does not show a file it cannot show whole; 应用 still writes what the
// box holds over it, as over any other file.
TEST_F(RulesEditorTest, AFileThatCannotBeShownWholeIsNotShownButIsWrittenOver) {
    const std::string stored = "; 这就是一个Notepad\r\n; 没有什么其他的";
    // The first two files are built with explicit lengths 13 and 12 so their zero bytes stay in
    // the string. Built from the literal alone, each would stop at its first zero.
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
        for (const bool typed : {false, true}) {
            TearDown();
            SetUp();
            const std::string what = std::string(c.what) + (typed ? ", a new text typed" : ", the box as it was");
            write("MyChange.ini", c.file);
            rt::host::paste("main", "cmd", "Bend Every Guide!");
            // 按钮EX3 reads the file. The queued press answers its kRulesNotWhole box, and the box
            // must keep the text it had.
            rt::host::click("rules_editor", "按钮EX3");
            rt::host::press_box_button(1);
            rt::host::act([&] { EXPECT_EQ(ui::text(box()), stored) << what << ": the box keeps its text"; });
            if (typed) {
                // 按钮EX4 empties the box first, so after typing it holds only "x=2".
                rt::host::click("rules_editor", "按钮EX4");
                rt::host::type("rules_editor", "ini", "x=2");
            }
            rt::host::click("rules_editor", "按钮EX1");
            rt::host::close("rules_editor");
            ui::message_loop();
            ASSERT_EQ(rt::host::boxes_seen().size(), 1u) << what << ": only 读取 says a word";
            EXPECT_EQ(rt::host::boxes_seen()[0].title, "[错误] :") << what;
            EXPECT_EQ(rt::host::boxes_seen()[0].text, ruletools::kRulesNotWhole) << what;
            EXPECT_EQ(rt::host::boxes_seen()[0].buttons, rt::TextList{"知道了"}) << what;
            // The save writes over the unshowable file either way, with the box's bytes.
            EXPECT_EQ(read("MyChange.ini"), typed ? "x=2" : stored) << what;
        }
    }
}

// Reading with no file, or from an empty file, empties the box without a box being shown and
// without creating the file.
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

// Emptying the box with 按钮EX4 or reading it with 按钮EX3 keeps the colour; only text typed by the
// player recolours it.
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

// A save that is not made is said, judged by the file: the old text stays
// whole, and a file found neither as written nor as it was is never called
// unchanged.
TEST_F(RulesEditorTest, SaveThatCannotBeMadeIsSaidAndKeepsTheOldFileWhole) {
    // The editor starts with its stored text, so any save differs from old_file and a failed save
    // is visible in the file.
    const std::string old_file = "[General]\r\nOld=1\r\n";
    const std::string theirs = "[Theirs]\r\n";
    // Another program writes its own text: just before the move (and holds
    // the file in place), or just after it.
    enum Meanwhile { kNobody, kBeforeTheMove, kAfterTheMove };
    const struct {
        const char* what;
        Refusal refusal;
        Meanwhile meanwhile;
        const char* message;
    } cases[] = {
        {"read-only", Refusal::kReadOnly, kNobody, ruletools::kRulesNotWritten},
        {"a folder", Refusal::kFolder, kNobody, ruletools::kRulesNotWritten},
        {"a full disk", Refusal::kFullDisk, kNobody, ruletools::kRulesNotWritten},
        {"held in place", Refusal::kHeldInPlace, kNobody, ruletools::kRulesNotWritten},
        {"rewritten and held before the move", Refusal::kNone, kBeforeTheMove, ruletools::kRulesChanged},
        {"rewritten after the move", Refusal::kNone, kAfterTheMove, ruletools::kRulesChanged},
    };
    const rt::Text path = "D:\\Games\\Mod\\MyChange.ini";
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        const std::string what = c.what;
        if (c.refusal == Refusal::kFolder) {
            std::filesystem::create_directories(dir / "MyChange.ini" / "inside");
        } else {
            write("MyChange.ini", old_file);
        }
        if (c.refusal == Refusal::kReadOnly) std::filesystem::permissions(dir / "MyChange.ini", std::filesystem::perms::owner_read);
        if (c.refusal == Refusal::kHeldInPlace) rt::host::hold_in_place(path);
        int moves = 0;
        // moves counts "replace finish" events. The before case rewrites and holds the file at the
        // move. The after case rewrites at the first "read" after the first move, when the editor
        // reads back what it wrote.
        rt::host::on_file_service([&](const char* service, const rt::Text& on) {
            if (on != path) return;
            const std::string s = service;
            if (s == "replace finish") ++moves;
            const bool now = c.meanwhile == kBeforeTheMove ? s == "replace finish"
                                                           : c.meanwhile == kAfterTheMove && s == "read" && moves == 1;
            if (!now) return;
            write("MyChange.ini", theirs);
            if (c.meanwhile == kBeforeTheMove) rt::host::hold_in_place(path);
        });
        const std::vector<std::string> before = names();
        // Four bytes of room are too few for the box's text.
        if (c.refusal == Refusal::kFullDisk) rt::host::set_disk_space(4);
        rt::host::paste("main", "cmd", "Bend Every Guide!");
        rt::host::click("rules_editor", "按钮EX1");
        rt::host::press_box_button(1);
        rt::host::close("rules_editor");
        ui::message_loop();
        rt::host::set_disk_space(-1);
        rt::host::let_go(path);
        // The rules editor's button says "知道了", unlike the cheat editor's "知道啦".
        expect_file_error(c.message, "知道了", what);
        if (c.refusal == Refusal::kFolder) {
            EXPECT_TRUE(std::filesystem::is_directory(dir / "MyChange.ini" / "inside"));
        } else {
            // When another program rewrote the file, its text must stay. Every other case keeps
            // the old file.
            EXPECT_EQ(read("MyChange.ini"), c.meanwhile == kNobody ? old_file : theirs) << what;
        }
        EXPECT_EQ(names(), before) << what << ": no temporary file stays";
    }
}

// The game folder is shown under a name full of %, &, ^ and parentheses. The only event recorded
// must be an open of that exact path plus "\\MyChange.ini".
TEST_F(RulesEditorTest, OpenHandsThePathToTheSystemAsItIs) {
    // A folder name that a command interpreter would read as commands and
    // variables reaches the system unchanged.
    const rt::Text folder = "D:\\100%OS% a&b (^)\\游戏";
    rt::host::set_game_folder(dir.string(), folder);
    // Clears earlier events so that the single event left is the open from 按钮EX2.
    rt::host::clear_events();
    with_editor([this] { press("按钮EX2"); });
    ASSERT_EQ(rt::host::events().size(), 1u) << "nothing but the open";
    EXPECT_EQ(rt::host::events()[0].kind, rt::host::Event::kOpen);
    EXPECT_EQ(rt::host::events()[0].target, folder + "\\MyChange.ini");
    EXPECT_FALSE(exists("MyChange.ini")) << "opening saves nothing";
}

}  // namespace
