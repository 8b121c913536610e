// The two layouts, the theme mode and the transparency sliders.
#include "game_folder.h"

namespace {

// Adds nothing to GameFolder; it only names the suite.
class ThemeTest : public GameFolder {};

// Only an Other value of "UnNormal", with a trailing blank allowed, sets theme 1; "unnormal" does
// not. The theme picks the cover and narrow background pictures, and every case keeps the narrow
// 240 layout with photo hidden.
TEST_F(ThemeTest, ThemeFlagTexts) {
    const struct {
        const char* stored;   // nullptr: no key
        int theme;
    } cases[] = {{"UnNormal", 1}, {"Normal", 0}, {"unnormal", 0}, {"UnNormal ", 1}, {"", 0}, {nullptr, 0}};
    for (const auto& k : cases) {
        TearDown();
        SetUp();
        complete_folder(k.stored ? std::string("[Launch.conf]\r\nOther=") + k.stored + "\r\n" : "");
        run();
        const char* what = k.stored ? k.stored : "(missing)";
        EXPECT_EQ(launcher::state().theme_mode, k.theme) << what;
        EXPECT_EQ(ui::picture(c("photo")), k.theme ? rt::resource("theme_cover") : rt::resource("normal_cover")) << what;
        EXPECT_EQ(ui::picture(ui::skin(main())),
                  k.theme ? rt::resource("theme_narrow_bg") : rt::resource("narrow_bg"))
            << what;
        EXPECT_EQ(ui::width(main()), 240) << what;
        EXPECT_FALSE(ui::visible(c("photo"))) << what;
    }
}

// The first click on more widens the window to 480, shows "<<", sets the cover as the skin picture
// and sets wide_layout to 1. A second click restores 240, ">>" and the narrow background, with the
// height at 360 throughout.
TEST_F(ThemeTest, MoreSwitchesBetweenTheLayouts) {
    for (int theme : {0, 1}) {
        TearDown();
        SetUp();
        complete_folder(theme ? "[Launch.conf]\r\nOther=UnNormal\r\n" : "");
        run();
        rt::host::click("main", "more");
        ui::message_loop();
        EXPECT_EQ(ui::width(main()), 480);
        EXPECT_EQ(ui::text(c("more")), "<<");
        EXPECT_EQ(ui::picture(ui::skin(main())), rt::resource(theme ? "theme_cover" : "normal_cover"));
        EXPECT_EQ(launcher::state().wide_layout, 1);
        rt::host::click("main", "more");
        ui::message_loop();
        EXPECT_EQ(ui::width(main()), 240);
        EXPECT_EQ(ui::text(c("more")), ">>");
        EXPECT_EQ(ui::picture(ui::skin(main())), rt::resource(theme ? "theme_narrow_bg" : "narrow_bg"));
        EXPECT_EQ(ui::height(main()), 360);
        EXPECT_FALSE(ui::visible(c("photo")));
    }
}

// 41 is the first value of a freshly started sequence (see RandomTest), so it shows that the three
// seconds of ticks drew no random number and changed no colour.
TEST_F(ThemeTest, NormalTicksChangeNothing) {
    complete_folder();
    run();
    const int32_t before = ui::color(c("cmd"));
    rt::host::wait(3000);
    ui::message_loop();
    EXPECT_EQ(ui::color(c("cmd")), before);
    EXPECT_EQ(rt::random_next(), 41) << "no random number was drawn";
}

// The oclock timer stays off in the normal mode. Typing kThemePhrase into cmd and pressing box
// button 1 switches to theme 1 and starts it, and a stored UnNormal starts it at launch.
TEST_F(ThemeTest, TheClockRunsOnlyInTheThemeMode) {
    complete_folder();
    run();
    EXPECT_FALSE(ui::enabled(c("oclock"))) << "an idle launcher in the normal mode has nothing to do";
    rt::host::type("main", "cmd", launcher::kThemePhrase);
    rt::host::press_box_button(1);
    ui::message_loop();
    ASSERT_EQ(launcher::state().theme_mode, 1);
    EXPECT_TRUE(ui::enabled(c("oclock")));

    TearDown();
    SetUp();
    complete_folder("[Launch.conf]\r\nOther=UnNormal\r\n");
    run();
    EXPECT_TRUE(ui::enabled(c("oclock")));
}

// After one tick, restarting the generator and drawing in the same order predicts every colour and
// icon, so any change to the tick's drawing order fails here.
TEST_F(ThemeTest, ThemeTickColoursFromTheGenerator) {
    complete_folder("[Launch.conf]\r\nOther=UnNormal\r\n");
    run();
    rt::host::wait(1000);
    ui::message_loop();
    // Predict the first tick from the same generator.
    rt::random_reset();
    // Each init-declarator is sequenced before the next, so r, g and b are drawn in that order.
    auto colour = [] {
        int r = rt::random_int(0, 255), g = rt::random_int(0, 255), b = rt::random_int(0, 255);
        return rt::rgb(r, g, b);
    };
    const char* order[] = {"cmd", "full_scr", "Handle", "more", "nai_comp", "Renderer", "run_game", "Screen",
                           "tagEX1", "tagEX2", "tagEX3", "tagEX4", "tagEX5", "tagEX6", "w7", "w95", "w98", "win_scr"};
    std::vector<int32_t> expected;
    // 29 colours: 18 named controls, the skin, xp2, xp3 and 8 group boxes; then one draw from 1 to
    // 5 for the title icon and one from 1 to 13 per group box.
    for (int i = 0; i < 29; ++i) expected.push_back(colour());
    std::size_t k = 0;
    for (const char* name : order) EXPECT_EQ(ui::color(c(name)), expected[k++]) << name;
    EXPECT_EQ(ui::color(ui::skin(main())), expected[k++]);
    EXPECT_EQ(ui::color(c("xp2")), expected[k++]);
    EXPECT_EQ(ui::color(c("xp3")), expected[k++]);
    for (const char* g : {"分组框EX1", "分组框EX2", "分组框EX3", "分组框EX4", "分组框EX5", "分组框EX6", "分组框EX7", "分组框EX8"})
        EXPECT_EQ(ui::color(c(g)), expected[k++]) << g;
    EXPECT_EQ(ui::icon(ui::skin(main())), launcher::art::title_icon(rt::random_int(1, 5)));
    for (const char* g : {"分组框EX1", "分组框EX2", "分组框EX3", "分组框EX4", "分组框EX5", "分组框EX6", "分组框EX7", "分组框EX8"})
        EXPECT_EQ(ui::icon(c(g)), launcher::art::caption_icon(rt::random_int(1, 13))) << g;
    // 按钮EX1 gets no tick colour and stays white.
    EXPECT_EQ(ui::color(c("按钮EX1")), rt::rgb(255, 255, 255)) << "not a target";
}

// --- transparency ----------------------------------------------------------------

TEST_F(ThemeTest, TransparenciesAreClampedAndWrittenBack) {
    // With no keys the defaults are 200, 255 and 255. Values are clamped and then written back:
    // transparent 50 or -4 becomes 100, alltransparent 999 becomes 255, and an unreadable
    // windowtransparent becomes 20.
    const struct {
        const char* ini;
        int all, window, part;
    } cases[] = {
        {"", 200, 255, 255},
        {"[Launch.conf]\r\ntransparent=50\r\n", 200, 255, 100},
        {"[Launch.conf]\r\nalltransparent=999\r\nwindowtransparent=abc\r\ntransparent=-4\r\n", 255, 20, 100},
        {"[Launch.conf]\r\nalltransparent=120\r\nwindowtransparent=90\r\ntransparent=180\r\n", 120, 90, 180},
    };
    for (const auto& k : cases) {
        TearDown();
        SetUp();
        complete_folder(k.ini);
        run();
        EXPECT_EQ(ui::position(c("transparent1")), k.all) << k.ini;
        EXPECT_EQ(ui::opacity(ui::skin(main())), k.all) << k.ini;
        EXPECT_EQ(ui::skin_draw_opacity(main()), k.window) << k.ini;
        EXPECT_EQ(ui::opacity(c("分组框EX8")), k.part) << k.ini;
        EXPECT_EQ(ui::opacity(c("more")), k.part) << k.ini;
        // 分组框EX4 is outside the component set and keeps full opacity.
        EXPECT_EQ(ui::opacity(c("分组框EX4")), 255) << "not in the component set";
        EXPECT_EQ(ini("Launch.conf", "alltransparent"), std::to_string(k.all));
        EXPECT_EQ(ini("Launch.conf", "windowtransparent"), std::to_string(k.window));
        EXPECT_EQ(ini("Launch.conf", "transparent"), std::to_string(k.part));
    }
}

// Start-up only appends the three transparency keys, in this order with CRLF, to the end of the
// file. It starts nothing, creates no ddraw.ini and, even with a saved voice volume of 0, shows no
// box.
TEST_F(ThemeTest, StartupWritesOnlyTheTransparenciesInTheirOrder) {
    complete_folder("[Audio]\r\nVoiceVolume=0.0\r\n[Launch.conf]\r\ncmd=-win\r\n");
    const std::string before = read("ra2md.ini");
    run();
    EXPECT_EQ(read("ra2md.ini"),
              before + "alltransparent=200\r\nwindowtransparent=255\r\ntransparent=255\r\n");
    EXPECT_TRUE(rt::host::events().empty());
    EXPECT_FALSE(exists("ddraw.ini"));
    EXPECT_TRUE(rt::host::boxes_seen().empty());
}

// The third slider sets opacity 150 on the component set only and stores it as text; the other
// listed controls stay at 255.
TEST_F(ThemeTest, MovingTheComponentSliderLeavesOtherControlsAlone) {
    complete_folder();
    run();
    rt::host::slide("main", "transparent3", 150);
    ui::message_loop();
    for (const char* name : {"分组框EX1", "分组框EX7", "tagEX1", "tagEX6", "run_game", "more"})
        EXPECT_EQ(ui::opacity(c(name)), 150) << name;
    for (const char* name : {"分组框EX4", "cmd", "Screen", "full_scr", "xp3", "按钮EX1", "ScoreVolume"})
        EXPECT_EQ(ui::opacity(c(name)), 255) << name;
    EXPECT_EQ(ini("Launch.conf", "transparent"), "150");
}

}  // namespace
