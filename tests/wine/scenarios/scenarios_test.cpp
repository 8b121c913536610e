// The real launcher, driven as a player would: each scenario lays out a fresh
// game folder, starts VUQClient.exe in it, works its windows through the
// messages of the kit's controls and looks at what the windows show and
// what the launcher wrote (ra2md.ini, the logs of the stand-in injector and
// game, the registry).
//
// Settings from the environment (run_scenarios.sh sets them):
//   VUQ_CLIENT_EXE, VUQ_SYRINGE_EXE, VUQ_GAME_EXE   the programs
//   VUQ_GAMES       where the game folders are laid out
//   VUQ_ARTIFACTS   where the screenshots are kept
#include <gtest/gtest.h>

#include <functional>

#include "driver.h"

namespace {

using drive::Shot;
using drive::Text;

const char kMainTitle[] = "VUQ Client";
const char kFatalTitle[] = "[致命错误] :没有找到文件";
const char kLayers[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";
const char kPlainIni[] = "[Video]\r\nScreenWidth=1024\r\nScreenHeight=768\r\n";

// How long a check waits for the launcher to get somewhere it should.
constexpr DWORD kSoon = 8000;

// Waits until `actual()` gives `expected`; the last value it gave.
template <class T>
T becomes(const std::function<T()>& actual, const T& expected, DWORD ms = kSoon) {
    T last = actual();
    drive::wait_until(
        [&] {
            last = actual();
            return last == expected;
        },
        ms);
    return last;
}

Text colours_of(const Shot& s) {
    return std::to_string(s.width) + "x" + std::to_string(s.height) + ", " + std::to_string(s.distinct_colours()) +
           " colours, commonest " + std::to_string(int(s.commonest_share() * 100)) + "%";
}

class Scenario : public ::testing::Test {
  protected:
    drive::Programs programs;
    drive::GameFolder folder;
    drive::Client client;
    HWND main = nullptr;
    Text root;   // where the game folders of the scenarios lie

    void SetUp() override {
        programs = drive::Programs::from_environment();
        const Text problem = programs.problem();
        ASSERT_TRUE(problem.empty()) << problem;
        root = drive::dos_path(drive::env("VUQ_GAMES"));
        if (root.empty()) root = drive::join(drive::own_folder(), "games");
        ASSERT_TRUE(drive::make_folders(root)) << root;
        folder = drive::GameFolder(root, ::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE(folder.ok()) << "cannot lay out " << folder.path();
    }

    void TearDown() override {
        // A stand-in game a failed scenario left open.
        if (HWND game = FindWindowA("VUQStandInGame", nullptr)) drive::close(game);
        if (client.running()) {
            ADD_FAILURE() << "the launcher still ran at the end of the scenario";
            client.kill();
        }
    }

    // A fresh folder for another start within the same scenario.
    void fresh_folder(const Text& name) {
        client.kill();
        const Text scenario = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder = drive::GameFolder(root, scenario + "-" + name);
        ASSERT_TRUE(folder.ok()) << folder.path();
    }

    // The launcher and what beside it: ra2md.ini (`ini` null: none), the
    // stand-in injector and the stand-in game.
    void lay_out(const char* ini, bool injector = true, bool game = true) {
        ASSERT_TRUE(folder.copy_in(programs.client, "VUQClient.exe"));
        if (ini) {
            ASSERT_TRUE(folder.put("ra2md.ini", ini));
        }
        if (injector) {
            ASSERT_TRUE(folder.copy_in(programs.syringe, "Syringe.exe"));
        }
        if (game) {
            ASSERT_TRUE(folder.copy_in(programs.game, "VUQ.exe"));
        }
    }

    void start() { ASSERT_TRUE(client.start(folder.at("VUQClient.exe"), folder.path())) << folder.path(); }

    // Starts the launcher and waits for its main window and the end of its
    // start-up.
    void start_main() {
        ASSERT_NO_FATAL_FAILURE(start());
        main = client.wait_window(kMainTitle);
        ASSERT_NE(main, nullptr) << "no main window";
        // The start-up is over once the launcher waits for the player; its
        // last writes are the transparencies.
        client.wait_idle(kSoon);
        drive::wait_until([&] { return ini("Launch.conf", "transparent") != "<missing>"; }, kSoon);
    }

    HWND c(const char* name) {
        HWND h = drive::control(main, "main", name);
        EXPECT_NE(h, nullptr) << "no control " << name << " in the main window";
        return h;
    }

    Text ini(const char* section, const char* key) { return folder.ini(section, key); }
    std::function<Text()> ini_of(const char* section, const char* key) {
        return [this, section, key] { return folder.ini(section, key); };
    }
    std::function<Text()> text_of(const char* name) {
        HWND h = c(name);
        return [h] { return drive::text(h); };
    }

    // Closes the main window as the player does and expects the launcher to
    // end with exit code 0.
    void close_main(bool with_alt_f4 = false) {
        ASSERT_TRUE(with_alt_f4 ? drive::alt_f4(main) : drive::close(main));
        EXPECT_EQ(client.wait_exit(), std::optional<DWORD>(0));
    }
};

// --- start-up -------------------------------------------------------------------

TEST_F(Scenario, CompleteFolderOpensTheMainWindow) {
    ASSERT_NO_FATAL_FAILURE(lay_out(kPlainIni));
    ASSERT_NO_FATAL_FAILURE(start_main());
    const SIZE size = drive::size_of(main);
    EXPECT_EQ(size.cx, 240);
    EXPECT_EQ(size.cy, 360);
    EXPECT_EQ(client.windows().size(), 1u) << "only the main window, no box";

    HWND run = c("run_game");
    EXPECT_TRUE(drive::shown(run));
    EXPECT_EQ(drive::text(run), "启动游戏");
    EXPECT_TRUE(drive::checked(c("full_scr")));
    EXPECT_FALSE(drive::checked(c("win_scr")));
    EXPECT_EQ(drive::text(c("Screen")), "1024*768");
    EXPECT_EQ(drive::combo_count(c("Screen")), 21);
    EXPECT_EQ(drive::combo_item(c("Screen"), 5), "1024*768");
    EXPECT_EQ(drive::text(c("Renderer")), "不启用");
    EXPECT_TRUE(drive::checked(c("nai_comp"))) << "no compatibility value: None";
    EXPECT_FALSE(drive::shown(c("photo")));

    const Shot shot = drive::capture_settled(main);
    const Text kept = drive::keep(shot, "main-window.png");
    EXPECT_FALSE(kept.empty());
    EXPECT_FALSE(drive::looks_blank(shot)) << colours_of(shot) << ", kept as " << kept;

    close_main(true);
}

TEST_F(Scenario, NoSettingsFileEndsAfterTheBoxTimesOut) {
    ASSERT_NO_FATAL_FAILURE(lay_out(nullptr));
    ASSERT_NO_FATAL_FAILURE(start());
    HWND box = client.wait_window(kFatalTitle, true);
    ASSERT_NE(box, nullptr) << "no box";
    const DWORD shown_at = GetTickCount();
    EXPECT_NE(drive::child_with_text(box, "VUQ.Label", "没有发现游戏设置文件"), nullptr);
    HWND button = drive::child_with_text(box, "VUQ.Button", "知道了");
    ASSERT_NE(button, nullptr);
    // The default names button 2 of one: the countdown runs in the title.
    EXPECT_EQ(drive::text(button), "知道了");
    EXPECT_EQ(drive::child_with_text(box, "VUQ.Check", ""), nullptr) << "this box has no check box";

    // Nobody presses: the box gives up after its 10 seconds, and so does the
    // launcher.
    const std::optional<DWORD> code = client.wait_exit(16000);
    const DWORD waited = GetTickCount() - shown_at;
    EXPECT_EQ(code, std::optional<DWORD>(0));
    EXPECT_GE(waited, 8500u) << "ended before the box's time was up";
    EXPECT_LE(waited, 13500u);
    EXPECT_FALSE(folder.has("ra2md.ini")) << "nothing is written into a refused folder";
}

TEST_F(Scenario, NoInjectorGoesOnOnlyWithTheTickAndTheButton) {
    const struct {
        const char* what;
        bool tick;
        bool goes_on;
    } cases[] = {
        {"ticked and pressed", true, true},
        {"pressed without the tick", false, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_NO_FATAL_FAILURE(fresh_folder(k.tick ? "ticked" : "unticked"));
        ASSERT_NO_FATAL_FAILURE(lay_out(kPlainIni, /*injector=*/false));
        ASSERT_NO_FATAL_FAILURE(start());
        HWND box = client.wait_window(kFatalTitle, true);
        ASSERT_NE(box, nullptr) << "no box";
        EXPECT_NE(drive::child_with_text(box, "VUQ.Label", "没有发现ARES注射器"), nullptr);
        HWND check = drive::child_with_text(box, "VUQ.Check", "不用管这个");
        HWND button = drive::child_with_text(box, "VUQ.Button", "知道了");
        ASSERT_NE(check, nullptr);
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(drive::checked(check));

        if (k.tick) {
            const Shot shot = drive::capture_settled(box);
            const Text kept = drive::keep(shot, "injector-box.png");
            EXPECT_FALSE(kept.empty());
            EXPECT_FALSE(drive::looks_blank(shot)) << colours_of(shot) << ", kept as " << kept;
            ASSERT_TRUE(drive::tick(box));
            EXPECT_TRUE(drive::wait_until([&] { return drive::checked(check); }, kSoon)) << "the tick did not take";
        }
        const DWORD pressed_at = GetTickCount();
        ASSERT_TRUE(drive::press(box, "知道了"));
        EXPECT_TRUE(drive::wait_until([&] { return !IsWindow(box); }, kSoon)) << "the box stayed";

        if (!k.goes_on) {
            EXPECT_EQ(client.wait_exit(5000), std::optional<DWORD>(0));
            EXPECT_LT(GetTickCount() - pressed_at, 5000u) << "ended by the press, not by the time-out";
            continue;
        }
        main = client.wait_window(kMainTitle);
        ASSERT_NE(main, nullptr);
        EXPECT_TRUE(drive::wait_until([&] { return !drive::shown(c("run_game")); }, kSoon))
            << "without an injector there is nothing to launch";
        EXPECT_TRUE(IsWindowEnabled(main));
        EXPECT_TRUE(client.running());
        EXPECT_EQ(drive::text(c("Screen")), "1024*768") << "the start-up went on";
        close_main();
    }
}

// --- the saved settings -----------------------------------------------------------

TEST_F(Scenario, StoredSettingsAreShownAndTransparenciesWrittenBack) {
    const struct {
        const char* what;
        const char* ini;
        int score, sound, voice;
        const char* screen;
        const char* handle;
        const char* cmd;
        bool windowed;
        int all, window, part;   // transparency sliders, as written back
    } cases[] = {
        {"odd values",
         "[Audio]\r\nScoreVolume=0.75\r\nSoundVolume=0.3\r\n[Video]\r\nScreenWidth=800\r\nScreenHeight=600\r\n"
         "[MultiPlayer]\r\nHandle= 4e , 4f ,41,\r\n"
         "[Launch.conf]\r\ncmd=-win -log\r\nalltransparent=999\r\nwindowtransparent=abc\r\ntransparent=-4\r\n",
         10, 3, 6, "800*600", "NOA", "-win -log", true, 255, 20, 100},
        {"see-through window",
         "[Launch.conf]\r\nOther=Normal\r\nalltransparent=120\r\nwindowtransparent=90\r\ntransparent=180\r\n",
         5, 5, 6, "1920*1080", "[New_Player]", "", false, 120, 90, 180},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_NO_FATAL_FAILURE(fresh_folder(k.all == 255 ? "odd" : "see-through"));
        ASSERT_NO_FATAL_FAILURE(lay_out(k.ini));
        ASSERT_NO_FATAL_FAILURE(start_main());
        EXPECT_EQ(drive::position(c("ScoreVolume")), k.score);
        EXPECT_EQ(drive::position(c("SoundVolume")), k.sound);
        EXPECT_EQ(drive::position(c("VoiceVolume")), k.voice);
        EXPECT_EQ(drive::text(c("Screen")), k.screen);
        EXPECT_EQ(drive::text(c("Handle")), k.handle);
        EXPECT_EQ(drive::text(c("cmd")), k.cmd);
        EXPECT_EQ(drive::checked(c("win_scr")), k.windowed);
        EXPECT_EQ(drive::checked(c("full_scr")), !k.windowed);
        EXPECT_EQ(drive::position(c("transparent1")), k.all);
        EXPECT_EQ(drive::position(c("transparent2")), k.window);
        EXPECT_EQ(drive::position(c("transparent3")), k.part);
        EXPECT_EQ(drive::opacity_of(main), k.all) << "the whole window's opacity";

        EXPECT_EQ(ini("Launch.conf", "alltransparent"), std::to_string(k.all));
        EXPECT_EQ(ini("Launch.conf", "windowtransparent"), std::to_string(k.window));
        EXPECT_EQ(ini("Launch.conf", "transparent"), std::to_string(k.part));
        // Everything else stays as the player left it.
        if (k.score == 10) {
            EXPECT_EQ(ini("Audio", "ScoreVolume"), "0.75") << "kept until the slider moves";
            EXPECT_EQ(ini("MultiPlayer", "Handle"), "4e , 4f ,41,") << "the name is stored only when typed";
            EXPECT_EQ(ini("Launch.conf", "cmd"), "-win -log");
        } else {
            EXPECT_EQ(ini("Audio", "ScoreVolume"), "<missing>");
            EXPECT_EQ(ini("MultiPlayer", "Handle"), "<missing>");
        }
        EXPECT_FALSE(folder.has("ddraw.ini"));
        close_main();
    }
}

// --- the player at work -------------------------------------------------------------

TEST_F(Scenario, PlayerChangesAreStoredAtOnce) {
    ASSERT_NO_FATAL_FAILURE(lay_out("[Video]\r\nScreenWidth=800\r\nScreenHeight=600\r\n"));
    ASSERT_NO_FATAL_FAILURE(start_main());

    // Volumes by the keyboard: every step is stored.
    HWND music = c("ScoreVolume");
    EXPECT_EQ(drive::position(music), 5);
    const struct {
        UINT vk;
        int presses;
        int position;
        const char* stored;
    } steps[] = {
        {VK_RIGHT, 2, 7, "0.7"}, {VK_LEFT, 1, 6, "0.6"}, {VK_END, 1, 10, "1"}, {VK_HOME, 1, 0, "0.0"},
    };
    for (const auto& s : steps) {
        for (int i = 0; i < s.presses; ++i) ASSERT_TRUE(drive::key(music, s.vk));
        EXPECT_EQ(becomes<Text>(ini_of("Audio", "ScoreVolume"), s.stored), s.stored) << "key " << s.vk;
        EXPECT_EQ(drive::position(music), s.position) << "key " << s.vk;
    }
    EXPECT_EQ(ini("Audio", "SoundVolume"), "<missing>") << "the other sliders were not touched";

    // A resolution picked from the list.
    HWND screen = c("Screen");
    ASSERT_TRUE(drive::pick(screen, 5));
    EXPECT_EQ(becomes<Text>(ini_of("Video", "ScreenWidth"), "1024"), "1024");
    EXPECT_EQ(ini("Video", "ScreenHeight"), "768");
    EXPECT_EQ(becomes<Text>(text_of("Screen"), "1024*768"), "1024*768");
    // ... and one typed over the box.
    ASSERT_TRUE(drive::set_text(screen, "1280*720"));
    EXPECT_EQ(becomes<Text>(ini_of("Video", "ScreenHeight"), "720"), "720");
    EXPECT_EQ(ini("Video", "ScreenWidth"), "1280");

    // The player name, typed key by key over the default name, then pasted
    // in Chinese: stored as the hexadecimal values of its code-page bytes.
    HWND handle = c("Handle");
    EXPECT_EQ(drive::text(handle), "[New_Player]");
    ASSERT_TRUE(drive::type(handle, "AB"));
    EXPECT_EQ(becomes<Text>(text_of("Handle"), "AB"), "AB");
    EXPECT_EQ(becomes<Text>(ini_of("MultiPlayer", "Handle"), "41,42,"), "41,42,");
    ASSERT_TRUE(drive::set_text(handle, "玩家"));
    EXPECT_EQ(becomes<Text>(ini_of("MultiPlayer", "Handle"), "CD,E6,BC,D2,"), "CD,E6,BC,D2,");

    // The wide layout and back.
    HWND more = c("more");
    const struct {
        int width;
        const char* caption;
    } widths[] = {{480, "<<"}, {240, ">>"}};
    for (const auto& w : widths) {
        ASSERT_TRUE(drive::click(more));
        EXPECT_EQ(becomes<int>([&] { return int(drive::size_of(main).cx); }, w.width), w.width);
        EXPECT_EQ(drive::size_of(main).cy, 360);
        EXPECT_EQ(becomes<Text>(text_of("more"), w.caption), w.caption);
    }
    close_main();
}

TEST_F(Scenario, VoiceVolumeZeroAsksFirst) {
    ASSERT_NO_FATAL_FAILURE(lay_out(kPlainIni));
    ASSERT_NO_FATAL_FAILURE(start_main());
    HWND voice = c("VoiceVolume");
    EXPECT_EQ(drive::position(voice), 6);
    ASSERT_TRUE(drive::key(voice, VK_HOME));
    HWND box = client.wait_window("[提示] :", true, kSoon);
    ASSERT_NE(box, nullptr) << "no question";
    EXPECT_NE(drive::child_with_text(box, "VUQ.Label", "请不要关闭语音提示"), nullptr);
    EXPECT_NE(drive::child_with_text(box, "VUQ.Button", "执意这样做"), nullptr);
    HWND slipped = drive::child_with_text(box, "VUQ.Button", "手滑了 (");
    ASSERT_NE(slipped, nullptr) << "the default button shows the countdown";
    EXPECT_FALSE(IsWindowEnabled(main)) << "the main window waits for the answer";
    ASSERT_TRUE(drive::press(box, "手滑了"));
    EXPECT_EQ(becomes<Text>(ini_of("Audio", "VoiceVolume"), "0.1"), "0.1");
    EXPECT_EQ(drive::position(voice), 1);
    EXPECT_TRUE(drive::wait_until([&] { return IsWindowEnabled(main) != FALSE; }, kSoon));
    close_main();
}

// --- the theme look -------------------------------------------------------------------

TEST_F(Scenario, ThemeLookDiffersFromTheNormalLook) {
    ASSERT_NO_FATAL_FAILURE(fresh_folder("normal"));
    ASSERT_NO_FATAL_FAILURE(lay_out(kPlainIni));
    ASSERT_NO_FATAL_FAILURE(start_main());
    const Shot normal = drive::capture_settled(main);
    const Text normal_kept = drive::keep(normal, "normal-window.png");
    EXPECT_FALSE(drive::looks_blank(normal)) << colours_of(normal) << ", kept as " << normal_kept;
    close_main();

    ASSERT_NO_FATAL_FAILURE(fresh_folder("theme"));
    ASSERT_NO_FATAL_FAILURE(lay_out("[Video]\r\nScreenWidth=1024\r\nScreenHeight=768\r\n"
                                    "[Launch.conf]\r\nOther=UnNormal\r\n"));
    ASSERT_NO_FATAL_FAILURE(start_main());
    EXPECT_EQ(drive::size_of(main).cx, 240);
    // The theme recolours the texts every second: wait for a tick or two.
    Sleep(2300);
    const Shot theme = drive::capture_settled(main);
    const Text theme_kept = drive::keep(theme, "theme-window.png");
    EXPECT_FALSE(theme_kept.empty());
    EXPECT_FALSE(drive::looks_blank(theme)) << colours_of(theme) << ", kept as " << theme_kept;
    const double differ = theme.difference(normal);
    EXPECT_GT(differ, 0.25) << "only " << int(differ * 100) << "% of the pixels differ from the normal look";
    EXPECT_EQ(ini("Launch.conf", "Other"), "UnNormal");
    close_main();
}

// --- the launch -------------------------------------------------------------------------

TEST_F(Scenario, LaunchRunsTheGameThroughTheInjector) {
    ASSERT_NO_FATAL_FAILURE(lay_out(kPlainIni));
    // The stand-in game stays until its window is closed.
    ASSERT_TRUE(folder.put("game-hold.txt", "hold"));
    ASSERT_NO_FATAL_FAILURE(start_main());
    const Text command = "-speedcontrol -log";
    ASSERT_TRUE(drive::set_text(c("cmd"), command));
    EXPECT_EQ(becomes<Text>(text_of("cmd"), command), command);
    HWND photo = c("photo");
    ASSERT_TRUE(drive::click(c("run_game")));

    // While the game runs the launcher lies minimised under its cover.
    HWND game = nullptr;
    EXPECT_TRUE(drive::wait_until([&] { return (game = FindWindowA("VUQStandInGame", nullptr)) != nullptr; }))
        << "the game did not start";
    EXPECT_TRUE(drive::wait_until([&] { return drive::minimized(main); }, kSoon));
    EXPECT_TRUE(drive::shown(photo));
    EXPECT_EQ(ini("Launch.conf", "cmd"), command) << "stored before the launch";
    EXPECT_TRUE(client.running());
    if (game) drive::close(game);

    // Afterwards it is back as it was.
    EXPECT_TRUE(drive::wait_until([&] { return !drive::minimized(main) && IsWindowVisible(main); }))
        << "the main window did not come back";
    EXPECT_TRUE(drive::wait_until([&] { return !drive::shown(photo); }, kSoon));

    const std::vector<Text> injector = drive::lines_of(folder.read("syringe.log"));
    ASSERT_GE(injector.size(), 2u) << folder.read("syringe.log");
    EXPECT_EQ(injector[0], "Syringe.exe \"VUQ.exe\" -CD " + command);
    EXPECT_EQ(injector[1], folder.path()) << "started in the game folder";
    EXPECT_EQ(injector.size(), 2u) << "the injector started the game";
    const std::vector<Text> played = drive::lines_of(folder.read("game.log"));
    ASSERT_EQ(played.size(), 1u) << folder.read("game.log");
    EXPECT_EQ(played[0], "\"VUQ.exe\" -CD " + command);
    EXPECT_EQ(ini("Launch.conf", "cmd"), command);
    close_main();
}

TEST_F(Scenario, CompatibilityModeGoesThroughTheRegistry) {
    const Text game = folder.at("VUQ.exe");
    ASSERT_TRUE(drive::reg_delete(HKEY_CURRENT_USER, kLayers, game));
    ASSERT_NO_FATAL_FAILURE(lay_out(kPlainIni));
    ASSERT_NO_FATAL_FAILURE(start_main());
    EXPECT_TRUE(drive::checked(c("nai_comp")));
    HWND w95 = c("w95");
    ASSERT_TRUE(drive::click(w95));
    EXPECT_TRUE(drive::wait_until([&] { return drive::checked(w95); }, kSoon));
    EXPECT_FALSE(drive::checked(c("nai_comp")));
    EXPECT_EQ(drive::reg_text(HKEY_CURRENT_USER, kLayers, game), std::nullopt) << "a tick alone writes nothing";

    ASSERT_TRUE(drive::click(c("run_game")));
    EXPECT_TRUE(drive::wait_until([&] { return folder.has("game.log"); })) << "the game did not start";
    EXPECT_TRUE(drive::wait_until([&] { return !drive::minimized(main) && !FindWindowA("VUQStandInGame", nullptr); }))
        << "the game or the launcher did not come back";
    EXPECT_EQ(drive::reg_text(HKEY_CURRENT_USER, kLayers, game), std::optional<Text>("WIN95"));

    ASSERT_TRUE(drive::click(c("nai_comp")));
    EXPECT_TRUE(drive::wait_until(
        [&] { return !drive::reg_text(HKEY_CURRENT_USER, kLayers, game).has_value(); }, kSoon))
        << "None left the value";
    EXPECT_TRUE(drive::checked(c("nai_comp")));
    EXPECT_FALSE(drive::checked(w95));
    close_main();
}

}  // namespace
