// Program start and the checks of the game folder.
#include "game_folder.h"

namespace {

using rt::host::boxes_seen;

// Adds nothing to GameFolder; it only names the suite.
class StartupTest : public GameFolder {};

// A complete folder opens the main window with no box, shows run_game, hides photo, fills Screen
// with 21 sizes and Renderer with 4 entries, and uses the 240 by 360 layout.
TEST_F(StartupTest, CompleteFolderOpensTheMainWindowWithoutABox) {
    complete_folder();
    EXPECT_EQ(run(), 0);
    ASSERT_NE(main(), nullptr);
    EXPECT_TRUE(boxes_seen().empty());
    EXPECT_TRUE(ui::visible(c("run_game")));
    EXPECT_FALSE(ui::visible(c("photo")));
    EXPECT_EQ(ui::combo_count(c("Screen")), 21);
    EXPECT_EQ(ui::combo_count(c("Renderer")), 4);
    EXPECT_EQ(ui::width(main()), 240);
    EXPECT_EQ(ui::height(main()), 360);
}

// The close is arranged before run; run still returns 0, and no main window is left afterwards.
TEST_F(StartupTest, ClosingTheMainWindowEndsWithZero) {
    complete_folder();
    rt::host::close("main");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(main(), nullptr);
}

// ini, injector and game choose which of ra2md.ini, syringe.exe and VUQ.exe are written. player
// answers the boxes, and goes_on says whether the main window remains.
struct CheckCase {
    const char* what;
    bool ini, injector, game;
    std::function<void()> player;
    std::vector<const char*> box_texts;   // the first line of each box shown
    bool goes_on;
    bool run_game_visible;
};

// A missing settings file shows only its own box and stops, even with the injector also missing.
// For a missing injector, only a press of button 1 with the tick set goes on, and then run_game is
// hidden; any other answer stops. With both injector and game missing, the two boxes come in that
// order.
TEST_F(StartupTest, GameFolderChecks) {
    const CheckCase cases[] = {
        {"no settings file", false, true, true, [] { rt::host::wait(10000); }, {"没有发现游戏设置文件"}, false, false},
        {"no settings file, no injector", false, false, true, [] { rt::host::press_box_button(1); },
         {"没有发现游戏设置文件"}, false, false},
        {"no injector, ticked and pressed", true, false, true, [] { rt::host::press_box_button(1, true); },
         {"没有发现ARES注射器"}, true, false},
        {"no injector, pressed without the tick", true, false, true, [] { rt::host::press_box_button(1); },
         {"没有发现ARES注射器"}, false, false},
        {"no injector, closed ticked", true, false, true, [] { rt::host::close_box(true); },
         {"没有发现ARES注射器"}, false, false},
        {"no injector, timed out ticked", true, false, true,
         [] {
             // The tick is set by clicking the box's check control, then the wait runs out the
             // countdown: a ticked timeout still stops.
             rt::host::act([] {
                 ui::Window* box = rt::host::open_box();
                 ui::player_click(*box, ui::ctl(box, "check").index);
             });
             rt::host::wait(10000);
         },
         {"没有发现ARES注射器"}, false, false},
        {"no injector and no game, ticked and pressed", true, false, false,
         [] {
             rt::host::press_box_button(1, true);
             rt::host::press_box_button(1);
         },
         {"没有发现ARES注射器", "没有发现VUQ.exe游戏程序"}, false, false},
        {"no game", true, true, false, [] { rt::host::wait(10000); }, {"没有发现VUQ.exe游戏程序"}, false, false},
    };
    for (const CheckCase& k : cases) {
        TearDown();
        SetUp();
        if (k.ini) write("ra2md.ini", "[Video]\r\n");
        if (k.injector) write("syringe.exe", "x");
        if (k.game) write("VUQ.exe", "x");
        k.player();
        EXPECT_EQ(run(), 0) << k.what;
        ASSERT_EQ(boxes_seen().size(), k.box_texts.size()) << k.what;
        for (std::size_t i = 0; i < k.box_texts.size(); ++i) {
            // rfind(..., 0) == 0 checks that the box text begins with the expected first line.
            EXPECT_EQ(boxes_seen()[i].text.rfind(k.box_texts[i], 0), 0u) << k.what;
            EXPECT_EQ(boxes_seen()[i].title, "[致命错误] :没有找到文件") << k.what;
            EXPECT_EQ(boxes_seen()[i].buttons, rt::TextList{"知道了"}) << k.what;
        }
        // goes_on is compared with whether a main window exists after run.
        EXPECT_EQ(main() != nullptr, k.goes_on) << k.what;
        if (k.goes_on) {
            EXPECT_EQ(ui::visible(c("run_game")), k.run_game_visible) << k.what;
        }
    }
}

// The missing-injector box carries its countdown in the title and shows a tick, an icon, a side
// picture and a sound. Ticking and pressing button 1 lets start-up go on with run_game hidden.
TEST_F(StartupTest, BoxesShowTheirCountdownWhereTheirDefaultSays) {
    write("ra2md.ini", "");
    write("VUQ.exe", "x");
    // Box B names button 2 of one: the countdown stands in the title.
    rt::host::press_box_button(1, true);
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(boxes_seen().size(), 1u);
    const rt::host::BoxSeen& b = boxes_seen()[0];
    EXPECT_EQ(b.first_title_shown, "[致命错误] :没有找到文件  (10秒)");
    EXPECT_EQ(b.first_buttons_shown, rt::TextList{"知道了"});
    EXPECT_TRUE(b.has_check);
    EXPECT_EQ(b.check_caption, "不用管这个");
    EXPECT_FALSE(b.check_state);
    EXPECT_EQ(b.text, "没有发现ARES注射器\r\n您需要下载一个Ares平台(至少不得低于2.0)");
    EXPECT_EQ(b.icon, rt::resource("msgbox_icon"));
    EXPECT_EQ(b.side_picture, rt::resource("msgbox_icon"));
    EXPECT_EQ(b.sound, rt::resource("alert_sound"));
    EXPECT_FALSE(ui::visible(c("run_game")));

    // Box C names button 1: the countdown stands on it.
    TearDown();
    // A fresh folder with the injector written as Syringe.exe expects one box, the missing-game
    // box, with its countdown on the button.
    SetUp();
    write("ra2md.ini", "");
    write("Syringe.exe", "x");
    rt::host::wait(10000);
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(boxes_seen().size(), 1u);
    EXPECT_EQ(boxes_seen()[0].first_buttons_shown, rt::TextList{"知道了 (10秒)"});
    EXPECT_EQ(boxes_seen()[0].first_title_shown, "[致命错误] :没有找到文件");
}

// Directories that carry the three file names satisfy the checks: no box, and the main window
// opens.
TEST_F(StartupTest, FoldersNamedLikeTheFilesCountAsPresent) {
    for (const char* name : {"ra2md.ini", "syringe.exe", "VUQ.exe"})
        std::filesystem::create_directory(dir / name);
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(boxes_seen().empty());
    EXPECT_NE(main(), nullptr);
}

// With an empty folder the first box times out and start-up stops, yet the exit cleanup still
// clears box_captions and the last_compat_flags set beforehand.
TEST_F(StartupTest, ExitCleanupRunsOnARefusedFolder) {
    launcher::state().last_compat_flags = "WIN95";
    rt::host::wait(10000);
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(launcher::state().box_captions.has_value());
    EXPECT_FALSE(launcher::state().last_compat_flags.has_value());
}

}  // namespace
