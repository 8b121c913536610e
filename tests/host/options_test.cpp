// The launch-options window.
#include "game_folder.h"

namespace {

class OptionsTest : public GameFolder {
  protected:
    // Writes a CR LF Launch.conf holding `cmd`; with `theme` it adds Other=UnNormal, which selects
    // the theme layout of the options window, and then runs.
    void start(const std::string& cmd, bool theme = false) {
        complete_folder("[Launch.conf]\r\ncmd=" + cmd + "\r\n" + (theme ? "Other=UnNormal\r\n" : ""));
        run();
    }
    ui::Ctl o(const char* name) { return ui::ctl("options", name); }
    // The window is opened by clicking the main window's button and pumping messages, so it exists
    // before any `o()` lookup.
    void open_options() {
        rt::host::click("main", "按钮EX1");
        ui::message_loop();
        ASSERT_NE(ui::find_window("options"), nullptr);
    }
};

TEST_F(OptionsTest, BoxesFollowTheCommandTextWhenTheWindowOpens) {
    start("-NOLOGO x-speedcontrolled");
    open_options();
    EXPECT_TRUE(ui::checked(o("选择框EX1")));
    // The speed box ticks for "x-speedcontrolled" because the command text is matched without
    // looking for a word boundary.
    EXPECT_TRUE(ui::checked(o("选择框EX2"))) << "no word boundary";
    EXPECT_FALSE(ui::checked(o("选择框EX3")));
    ui::Window* w = ui::find_window("options");
    EXPECT_EQ(ui::width(w), 240);
    EXPECT_EQ(ui::height(w), 360);
    EXPECT_EQ(ui::picture(ui::skin(w)), rt::resource("narrow_bg"));
    // In the normal layout, the picture, the fourth box and the second button are all hidden.
    EXPECT_FALSE(ui::visible(o("图片框EX1")));
    EXPECT_FALSE(ui::visible(o("选择框EX4")));
    EXPECT_FALSE(ui::visible(o("按钮EX2")));
}

// The tick for -log is removed from the text case-insensitively, together with a leading space,
// even inside a longer word ("q -logfile" becomes "qfile"); a ticked option is appended with a
// leading space, so empty text gives " -nologo -speedcontrol -log".
TEST_F(OptionsTest, ApplyRewritesTheOptions) {
    const struct {
        const char* cmd;
        bool nologo, speed, log;   // the boxes as the player leaves them
        const char* result;
    } cases[] = {
        {"a -LOG b", false, false, true, "a b -log"},
        {"a -LOG b", false, false, false, "a b"},
        {"x -log -log y -log", false, false, true, "x y -log"},
        {"-log first", false, false, true, "-log first -log"},
        {"-log first", false, false, false, "-log first"},
        {"q -logfile", false, false, false, "qfile"},
        {"", true, true, true, " -nologo -speedcontrol -log"},
    };
    for (const auto& k : cases) {
        // Each case restarts the fixture so it begins from a fresh folder and a fresh Launch.conf.
        TearDown();
        SetUp();
        start(k.cmd);
        open_options();
        const bool want[] = {k.nologo, k.speed, k.log};
        const char* boxes[] = {"选择框EX1", "选择框EX2", "选择框EX3"};
        // A click toggles a box, so only boxes that differ from the wanted state are clicked.
        for (int i = 0; i < 3; ++i)
            if (ui::checked(o(boxes[i])) != want[i]) rt::host::click("options", boxes[i]);
        rt::host::click("options", "按钮EX1");
        ui::message_loop();
        EXPECT_EQ(ui::text(c("cmd")), k.result) << k.cmd;
        EXPECT_EQ(ui::find_window("options"), nullptr) << "closed after applying";
        // Applying in the normal layout shows no message box.
        EXPECT_TRUE(rt::host::boxes_seen().empty());
    }
}

TEST_F(OptionsTest, ClosingOtherwiseAppliesNothingAndOpeningAgainOnlyRaisesIt) {
    start("-log");
    open_options();
    rt::host::click("options", "选择框EX3");
    // A second click on the opening button reuses the open window rather than building a new one,
    // which is why the player's untick survives.
    rt::host::click("main", "按钮EX1");   // already open: brought to the front
    ui::message_loop();
    EXPECT_FALSE(ui::checked(o("选择框EX3"))) << "the player's tick stays";
    // Closing without Apply leaves the command text as it was.
    rt::host::close("options");
    ui::message_loop();
    EXPECT_EQ(ui::text(c("cmd")), "-log");
}

TEST_F(OptionsTest, ThemeLayoutReachesTheHiddenTools) {
    start("-win -log", true);
    open_options();
    ui::Window* w = ui::find_window("options");
    EXPECT_EQ(ui::width(w), 214);
    EXPECT_EQ(ui::height(w), 300);
    EXPECT_EQ(ui::picture(ui::skin(w)), rt::resource("options_theme_bg"));
    for (const char* name : {"选择框EX1", "选择框EX2", "选择框EX3", "按钮EX1"}) EXPECT_EQ(ui::left(o(name)), 25) << name;
    EXPECT_EQ(ui::top(o("按钮EX1")), 240);
    for (const char* name : {"按钮EX2", "按钮EX3", "选择框EX4"}) EXPECT_TRUE(ui::visible(o(name))) << name;
    // The theme layout is smaller, uses its own background, puts the three boxes and Apply at x
    // 25, shows the hidden tools and records theme state 1.
    EXPECT_EQ(launcher::state().options_theme, 1);

    // "自定义" opens the rules editor through the command box and puts the text back.
    rt::host::click("options", "按钮EX3");
    rt::host::act([] { EXPECT_NE(ui::find_window("rules_editor"), nullptr); });
    rt::host::close("rules_editor");
    ui::message_loop();
    EXPECT_EQ(ui::text(c("cmd")), "-win -log");
    EXPECT_TRUE(ui::checked(c("full_scr"))) << "the boxes show the emptied box until the next edit";

    // Unticking the theme box and applying stores the normal mode first.
    rt::host::click("options", "选择框EX4");
    rt::host::click("options", "按钮EX1");
    // 3000 ms are allowed to pass before messages are pumped, so the message box and the rewrite
    // of Other are in place when checked.
    rt::host::wait(3000);
    ui::message_loop();
    ASSERT_EQ(rt::host::boxes_seen().size(), 1u);
    EXPECT_EQ(rt::host::boxes_seen()[0].text, "已恢复");
    EXPECT_EQ(ini("Launch.conf", "Other"), "Normal");
    EXPECT_EQ(ui::text(c("cmd")), "-win -log");
    EXPECT_EQ(ui::find_window("options"), nullptr);
}

TEST_F(OptionsTest, TimerColoursOnlyAfterAThemeOpening) {
    start("");
    open_options();
    const int32_t before = ui::color(o("按钮EX1"));
    rt::host::wait(2000);
    ui::message_loop();
    // After a normal opening, 2000 ms of waiting leaves the Apply button's colour untouched.
    EXPECT_EQ(ui::color(o("按钮EX1")), before);
}

}  // namespace
