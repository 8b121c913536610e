// The command text, the window-mode boxes and the hidden phrases.
#include "game_folder.h"

namespace {

// Each test writes a settings file whose [Launch.conf] section holds the stored command text, sets
// the process command line, and then reads the cmd box and its two window-mode boxes.
class CommandTextTest : public GameFolder {
  protected:
    void start(const std::string& stored_cmd, const rt::Text& command_line = "VUQClient.exe") {
        complete_folder("[Launch.conf]\r\ncmd=" + stored_cmd + "\r\n");
        rt::host::set_command_line(command_line);
        run();
    }
    bool windowed() { return ui::checked(c("win_scr")); }
    bool full() { return ui::checked(c("full_scr")); }
};

// By the table, the process arguments go in front with their quotes dropped and a space before the
// stored text: -win "a b" with -log shows "-win a b -log", and an empty stored text leaves
// "-nologo ". The window box follows "-win" in any case: "x -WINDOWED" ticks it, "- win" does not.
TEST_F(CommandTextTest, ArgumentsGoInFrontOfTheStoredText) {
    const struct {
        const char* line;
        const char* stored;
        const char* shown;
        bool windowed;
    } cases[] = {
        {"VUQClient.exe", "-speedcontrol", "-speedcontrol", false},
        {"VUQClient.exe -win \"a b\"", "-log", "-win a b -log", true},
        {"\"D:\\Games\\Mod\\VUQClient.exe\" -nologo", "", "-nologo ", false},
        {"VUQClient.exe", "x -WINDOWED", "x -WINDOWED", true},
        {"VUQClient.exe", "- win", "- win", false},
    };
    for (const auto& k : cases) {
        // The fixture's SetUp has already run once; tearing down and setting up by hand gives each
        // case a fresh folder and launcher state, and runs the command-line checks for the case
        // before.
        TearDown();
        SetUp();
        start(k.stored, k.line);
        EXPECT_EQ(ui::text(c("cmd")), k.shown) << k.line;
        EXPECT_EQ(windowed(), k.windowed) << k.line;
        EXPECT_EQ(full(), !k.windowed) << k.line;
    }
}

TEST_F(CommandTextTest, WindowModeBoxes) {
    start("-log");
    // Ticking win_scr puts "-win " in front every time.
    rt::host::click("main", "win_scr");
    rt::host::click("main", "win_scr");
    rt::host::click("main", "win_scr");
    // The three clicks tick, untick and tick the box. Only the ticks add "-win ", and unticking
    // takes nothing away, so "-log" becomes "-win -win -log".
    ui::message_loop();
    EXPECT_EQ(ui::text(c("cmd")), "-win -win -log");
    EXPECT_TRUE(windowed());
    EXPECT_FALSE(full());
    // full_scr changes the boxes only.
    rt::host::click("main", "full_scr");
    ui::message_loop();
    EXPECT_TRUE(full());
    EXPECT_FALSE(windowed());
    EXPECT_EQ(ui::text(c("cmd")), "-win -win -log");
    rt::host::click("main", "full_scr");
    ui::message_loop();
    EXPECT_FALSE(full());
    EXPECT_TRUE(windowed());
}

// The boxes follow the text after each edit: "-wi" does not tick the window box, the added "n"
// does, and no message box appears.
TEST_F(CommandTextTest, EditingTheBoxSetsTheBoxesFromTheText) {
    start("");
    rt::host::type("main", "cmd", "-wi");
    ui::message_loop();
    EXPECT_FALSE(windowed());
    rt::host::type("main", "cmd", "n");
    ui::message_loop();
    EXPECT_TRUE(windowed());
    EXPECT_TRUE(rt::host::boxes_seen().empty());
}

TEST_F(CommandTextTest, PhrasesMustMatchExactly) {
    start("");
    // Each near miss differs from a phrase by a blank or by case, or is another text: it stays in
    // the box, shows nothing and stores no Other key.
    for (const char* near_miss : {" Quiet Path Open!", "Quiet Path Open! ", "quiet path open!", "We Can Build"}) {
        rt::host::paste("main", "cmd", near_miss);
        ui::message_loop();
        EXPECT_EQ(ui::text(c("cmd")), near_miss);
    }
    EXPECT_TRUE(rt::host::boxes_seen().empty());
    EXPECT_EQ(ini("Launch.conf", "Other"), "<missing>");
}

TEST_F(CommandTextTest, ThemePhraseSwitchesTheThemeOnAndShowsTheCredits) {
    start("-win");
    rt::host::backspace("main", "cmd", 4);
    rt::host::type("main", "cmd", "Harbor Lights Glow!");   // acts on its last letter
    // The box's button press is queued, so the run goes on past the box.
    rt::host::press_box_button(1);
    ui::message_loop();
    ASSERT_EQ(rt::host::boxes_seen().size(), 1u);
    const rt::host::BoxSeen& box = rt::host::boxes_seen()[0];
    EXPECT_EQ(box.title, "你发现了一个彩蛋:");
    EXPECT_EQ(box.buttons, rt::TextList{"喵喵喵"});
    EXPECT_EQ(box.first_buttons_shown[0], "喵喵喵 (10秒)");
    EXPECT_EQ(box.icon, rt::resource("credits_icon"));
    EXPECT_EQ(box.side_picture, rt::resource("credits_picture"));
    EXPECT_TRUE(box.sound.empty());
    // The phrase stores UnNormal under Other and switches the theme on: the window is 480 wide,
    // the theme cover is both skin and hidden photo, and the box is emptied.
    EXPECT_EQ(launcher::state().theme_mode, 1);
    EXPECT_EQ(ini("Launch.conf", "Other"), "UnNormal");
    EXPECT_EQ(ui::width(main()), 480);
    EXPECT_EQ(ui::picture(ui::skin(main())), rt::resource("theme_cover"));
    EXPECT_EQ(ui::picture(c("photo")), rt::resource("theme_cover"));
    EXPECT_FALSE(ui::visible(c("photo")));
    EXPECT_EQ(ui::text(c("cmd")), "");
    EXPECT_FALSE(windowed()) << "the box was emptied, so full screen";
    EXPECT_TRUE(full());
    EXPECT_GE(rt::host::now_ms(), 3000) << "it waits 3 s after the box";
}

TEST_F(CommandTextTest, NormalPhraseStoresNormalButKeepsTheLook) {
    complete_folder("[Launch.conf]\r\nOther=UnNormal\r\n");
    run();
    rt::host::paste("main", "cmd", "Quiet Path Open!");
    // act runs the check while the box is still open.
    rt::host::act([this] { EXPECT_EQ(ui::text(c("cmd")), "Quiet Path Open!") << "kept while the box is open"; });
    rt::host::wait(3000);
    ui::message_loop();
    ASSERT_EQ(rt::host::boxes_seen().size(), 1u);
    EXPECT_EQ(rt::host::boxes_seen()[0].text, "已恢复");
    EXPECT_EQ(rt::host::boxes_seen()[0].title, "");
    EXPECT_EQ(ini("Launch.conf", "Other"), "Normal");
    EXPECT_EQ(launcher::state().theme_mode, 1);
    EXPECT_EQ(ui::text(c("cmd")), "");
}

TEST_F(CommandTextTest, StoredPhraseActsAtStart) {
    complete_folder("[Launch.conf]\r\ncmd=Harbor Lights Glow!\r\n");
    // The box opens during the start, so its answer is queued before run; the stored text alone
    // triggers it, with nothing typed.
    rt::host::press_box_button(1);
    run();
    EXPECT_EQ(rt::host::boxes_seen().size(), 1u);
    EXPECT_EQ(launcher::state().theme_mode, 1);
    EXPECT_EQ(ui::width(main()), 240) << "the last step of the start applies the narrow layout";
}

}  // namespace
