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
//   VUQ_DDRAW_DLL   the renderer library the launcher's build made
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>

#include "driver.h"

namespace {

using drive::Shot;
using drive::Text;

const char kMainTitle[] = "VUQ Client";
const char kFatalTitle[] = "[致命错误] :没有找到文件";
const char kLayers[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";
const char kPlainIni[] = "[Video]\r\nScreenWidth=1024\r\nScreenHeight=768\r\n";
// The hidden phrases of the command box.
const char kThemePhrase[] = "Harbor Lights Glow!";
const char kNormalPhrase[] = "Quiet Path Open!";
const char kCheatPhrase[] = "We Can Build!";
const char kRulesPhrase[] = "Bend Every Guide!";
// The titles of the launcher's other windows.
const char kOptionsTitle[] = "快速输入";
const char kCheatsTitle[] = "内挂";
const char kRulesTitle[] = "修改INI";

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

// A box's button counting down its time-out: "CAPTION (N秒)". The first
// look sees `from` seconds, or one less on a slow machine (the box may have
// been up a second before the test looks); with `and_ticks`, the count then
// goes down by one within the next two and a half seconds.
::testing::AssertionResult counts_down_from(HWND button, const Text& caption, int from, bool and_ticks) {
    auto shown = [&](int n) { return caption + " (" + std::to_string(n) + "秒)"; };
    const Text first = drive::text(button);
    const int n = first == shown(from) ? from : first == shown(from - 1) ? from - 1 : -1;
    if (n < 0) return ::testing::AssertionFailure() << "the button says \"" << first << "\", not " << shown(from);
    if (and_ticks && !drive::wait_until([&] { return drive::text(button) == shown(n - 1); }, 2500))
        return ::testing::AssertionFailure() << "the count stays at " << n << ": \"" << drive::text(button) << "\"";
    return ::testing::AssertionSuccess();
}

Text colours_of(const Shot& s) {
    return std::to_string(s.width) + "x" + std::to_string(s.height) + ", " + std::to_string(s.distinct_colours()) +
           " colours, commonest " + std::to_string(int(s.commonest_share() * 100)) + "%";
}

// What a folder holds: its names, sorted; folders end in a backslash.
std::vector<Text> listing(const Text& folder) {
    std::vector<Text> names;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA(drive::join(folder, "*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        const Text name = found.cFileName;
        if (name == "." || name == "..") continue;
        names.push_back(name + (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? "\\" : ""));
    } while (FindNextFileA(h, &found));
    FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
}

// The names of `after` that `before` did not hold.
std::vector<Text> added(const std::vector<Text>& before, const std::vector<Text>& after) {
    std::vector<Text> out;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(out));
    return out;
}

Text current_folder() {
    char buffer[MAX_PATH * 2] = "";
    GetCurrentDirectoryA(sizeof buffer, buffer);
    return buffer;
}

// Wine's per-program settings: the Windows version a program is told.
const char kAppDefaults[] = "Software\\Wine\\AppDefaults\\VUQClient.exe";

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

    HWND c(const char* name) { return in(main, "main", name); }

    // A control of another of the launcher's windows, by its layout name.
    HWND in(HWND window, const char* layout, const char* name) {
        HWND h = drive::control(window, layout, name);
        EXPECT_NE(h, nullptr) << "no control " << name << " in the window of layout " << layout;
        return h;
    }

    // Presses `more` for the wide layout, where the command box is.
    void widen() {
        ASSERT_TRUE(drive::click(c("more")));
        ASSERT_EQ(becomes<int>([&] { return int(drive::size_of(main).cx); }, 480), 480);
    }

    // Starts the launcher, widens it and types a hidden phrase into the
    // command box: *tool becomes the window that opens, titled `title`, once
    // the launcher is done setting it up.
    void open_tool(const char* phrase, const char* title, HWND* tool) {
        ASSERT_NO_FATAL_FAILURE(start_main());
        ASSERT_NO_FATAL_FAILURE(widen());
        ASSERT_TRUE(drive::type(c("cmd"), phrase));
        *tool = opened(title);
        ASSERT_NE(*tool, nullptr) << "no window " << title;
    }

    // Clicks a check box until it shows `on`.
    void set_tick(HWND box, bool on) {
        if (drive::checked(box) == on) return;
        ASSERT_TRUE(drive::click(box));
        EXPECT_TRUE(drive::wait_until([&] { return drive::checked(box) == on; }, kSoon)) << "the click did not take";
    }

    // Another window of the launcher by its title, once the launcher is done
    // setting it up; null when none came.
    HWND opened(const Text& title, DWORD ms = kSoon) {
        HWND h = client.wait_window(title, false, ms);
        if (h) {
            EXPECT_TRUE(drive::settled(h)) << "'" << title << "' came, but the launcher stays busy";
        }
        return h;
    }

    // Waits until a window has gone.
    static bool gone(HWND h, DWORD ms = kSoon) {
        return drive::wait_until([&] { return !IsWindow(h); }, ms);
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

// The boxes whose handlers run on every key, typed into with the player's
// own keys (the system's input queue), the caret moved first: the program's
// writes back into the box leave the caret where the player put it.
TEST_F(Scenario, TypingKeyByKeyLandsWhereTheCaretIs) {
    ASSERT_NO_FATAL_FAILURE(lay_out("[Video]\r\nScreenWidth=1024\r\nScreenHeight=768\r\n[Launch.conf]\r\ncmd=-log\r\n"));
    ASSERT_NO_FATAL_FAILURE(start_main());

    // The resolution box writes the stored size back after every key.
    HWND screen = c("Screen");
    const struct {
        const char* what;
        std::function<bool()> caret;
    } sizes[] = {
        {"End, Shift+Home", [] { return drive::press_key(VK_END) && drive::press_key(VK_HOME, true); }},
        {"End, Shift+Home, Backspace: the emptied box", [] {
             return drive::press_key(VK_END) && drive::press_key(VK_HOME, true) && drive::press_key(VK_BACK);
         }},
    };
    for (const auto& k : sizes) {
        SCOPED_TRACE(k.what);
        ASSERT_TRUE(drive::set_text(screen, "1024*768"));
        ASSERT_EQ(becomes<Text>(ini_of("Video", "ScreenHeight"), "768"), "768");
        ASSERT_TRUE(drive::click_into(screen)) << "the resolution box did not take the keyboard";
        ASSERT_TRUE(k.caret());
        ASSERT_TRUE(drive::type_keys("800*600"));
        EXPECT_EQ(becomes<Text>(text_of("Screen"), "800*600"), "800*600");
        EXPECT_EQ(becomes<Text>(ini_of("Video", "ScreenHeight"), "600"), "600");
        EXPECT_EQ(ini("Video", "ScreenWidth"), "800");
        EXPECT_EQ(drive::selection(drive::edit_field(screen)), std::make_pair(DWORD(7), DWORD(7)))
            << "the caret stays after the last key";
    }

    // The player name is stored on every key.
    HWND handle = c("Handle");
    ASSERT_NO_FATAL_FAILURE(widen());
    ASSERT_TRUE(drive::click_into(handle)) << "the name box did not take the keyboard";
    ASSERT_TRUE(drive::press_key(VK_HOME) && drive::press_key(VK_END, true));
    ASSERT_TRUE(drive::type_keys("AB"));
    EXPECT_EQ(becomes<Text>(ini_of("MultiPlayer", "Handle"), "41,42,"), "41,42,");
    ASSERT_TRUE(drive::press_key(VK_HOME) && drive::type_keys("x"));
    EXPECT_EQ(becomes<Text>(ini_of("MultiPlayer", "Handle"), "78,41,42,"), "78,41,42,");
    ASSERT_TRUE(drive::press_key(VK_END) && drive::press_key(VK_BACK));
    EXPECT_EQ(becomes<Text>(ini_of("MultiPlayer", "Handle"), "78,41,"), "78,41,");
    EXPECT_EQ(drive::text(handle), "xA");

    // The command text, stored when the game starts.
    HWND cmd = c("cmd");
    ASSERT_TRUE(drive::click_into(cmd)) << "the command box did not take the keyboard";
    ASSERT_TRUE(drive::press_key(VK_HOME) && drive::type_keys("-nologo "));
    ASSERT_TRUE(drive::press_key(VK_END) && drive::type_keys(" -speedcontrol"));
    const Text command = "-nologo -log -speedcontrol";
    EXPECT_EQ(becomes<Text>(text_of("cmd"), command), command);
    ASSERT_TRUE(drive::click(c("run_game")));
    EXPECT_EQ(becomes<Text>(ini_of("Launch.conf", "cmd"), command, drive::kPatience), command);
    EXPECT_TRUE(drive::wait_until([&] { return !drive::minimized(main) && IsWindowVisible(main); }, drive::kPatience))
        << "the main window did not come back after the game";
    const std::vector<Text> played = drive::lines_of(folder.read("game.log"));
    ASSERT_EQ(played.size(), 1u) << folder.read("game.log");
    EXPECT_EQ(played[0], "\"VUQ.exe\" -CD " + command);
    close_main();
}

// The resolution box edited key by key with the player's own keys: what the
// player deletes stays deleted while the box has the keyboard, a partial
// size stays as typed (only its width is stored), and once the player
// leaves the box (Tab) it shows what the file holds.
TEST_F(Scenario, EditingTheSizeKeyByKeyStoresWhatWasTyped) {
    const struct {
        const char* what;
        const char* stored;
        int backspaces;               // after End
        const char* partial;          // the box after them
        const char* partial_height;   // ScreenHeight then
        const char* typed;
        const char* in_box;           // the box after the typing
        const char* width;            // stored at the end
        const char* height;
    } cases[] = {
        {"height", "[Video]\r\nScreenWidth=1024\r\nScreenHeight=768\r\n", 3, "1024*", "7", "600", "1024*600",
         "1024", "600"},
        {"size", "[Video]\r\nScreenWidth=1280\r\nScreenHeight=1024\r\n", 9, "", "1", "800*600", "800*600", "800",
         "600"},
        {"partial", "[Video]\r\nScreenWidth=1024\r\nScreenHeight=768\r\n", 3, "1024*", "7", "", "1024*", "1024",
         "7"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_NO_FATAL_FAILURE(fresh_folder(k.what));
        ASSERT_NO_FATAL_FAILURE(lay_out(k.stored));
        ASSERT_NO_FATAL_FAILURE(start_main());
        HWND screen = c("Screen");
        ASSERT_TRUE(drive::click_into(screen)) << "the resolution box did not take the keyboard";
        ASSERT_TRUE(drive::press_key(VK_END));
        for (int i = 0; i < k.backspaces; ++i) ASSERT_TRUE(drive::press_key(VK_BACK));
        EXPECT_EQ(becomes<Text>(ini_of("Video", "ScreenHeight"), k.partial_height), k.partial_height);
        EXPECT_EQ(becomes<Text>(text_of("Screen"), k.partial), k.partial) << "the deleted text came back";
        if (*k.typed) {
            ASSERT_TRUE(drive::type_keys(k.typed));
        }
        EXPECT_EQ(becomes<Text>(text_of("Screen"), k.in_box), k.in_box);
        EXPECT_EQ(becomes<Text>(ini_of("Video", "ScreenHeight"), k.height), k.height);
        EXPECT_EQ(ini("Video", "ScreenWidth"), k.width);
        ASSERT_TRUE(drive::press_key(VK_TAB));
        const Text stored = Text(k.width) + "*" + k.height;
        EXPECT_EQ(becomes<Text>(text_of("Screen"), stored), stored) << "left, the box shows the file";
        close_main();
    }
}

// A name stored as plain text, not as hexadecimal values (a hand edit, or
// another tool), reads as a single lead byte of a double-byte character: the
// name box shows nothing of it, and nothing past it either.
TEST_F(Scenario, PlainTextNameShowsNoBytesPastIt) {
    ASSERT_NO_FATAL_FAILURE(lay_out("[Video]\r\nScreenWidth=1024\r\nScreenHeight=768\r\n[MultiPlayer]\r\nHandle=指挥官\r\n"));
    ASSERT_NO_FATAL_FAILURE(start_main());
    ASSERT_NO_FATAL_FAILURE(widen());
    HWND handle = c("Handle");
    EXPECT_EQ(drive::text(handle), "");
    EXPECT_EQ(GetWindowTextLengthA(drive::edit_field(handle)), 0);
    const Shot shot = drive::capture_settled(main);
    EXPECT_FALSE(drive::keep(shot, "plain-text-name.png").empty());
    EXPECT_EQ(ini("MultiPlayer", "Handle"), "指挥官") << "the name is stored only when typed";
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

// --- two launchers at once --------------------------------------------------------------

TEST_F(Scenario, TheWheelNeverReachesIntoAnotherLauncher) {
    const char kIni[] = "[Video]\r\nScreenWidth=1024\r\nScreenHeight=768\r\n[Audio]\r\nScoreVolume=0.5\r\n";
    // Two launchers started alike, each from a game folder of its own (of
    // the same length): their windows have the same classes.
    ASSERT_NO_FATAL_FAILURE(fresh_folder("a"));
    ASSERT_NO_FATAL_FAILURE(lay_out(kIni));
    const Text scenario = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const drive::GameFolder other_folder(root, scenario + "-b");
    ASSERT_TRUE(other_folder.ok()) << other_folder.path();
    ASSERT_TRUE(other_folder.copy_in(programs.client, "VUQClient.exe"));
    ASSERT_TRUE(other_folder.copy_in(programs.syringe, "Syringe.exe"));
    ASSERT_TRUE(other_folder.copy_in(programs.game, "VUQ.exe"));
    ASSERT_TRUE(other_folder.put("ra2md.ini", kIni));
    ASSERT_NO_FATAL_FAILURE(start_main());
    ASSERT_NO_FATAL_FAILURE(widen());
    drive::Client other;
    ASSERT_TRUE(other.start(other_folder.at("VUQClient.exe"), other_folder.path()));
    HWND other_main = other.wait_window(kMainTitle);
    ASSERT_NE(other_main, nullptr) << "the second launcher has no main window";
    other.wait_idle(kSoon);
    ASSERT_TRUE(drive::click(drive::control(other_main, "main", "more")));
    ASSERT_EQ(becomes<int>([&] { return int(drive::size_of(other_main).cx); }, 480), 480);
    // Side by side: every slider of either is in sight.
    const UINT kMoveOnly = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
    ASSERT_TRUE(SetWindowPos(main, nullptr, 0, 0, 0, 0, kMoveOnly));
    ASSERT_TRUE(SetWindowPos(other_main, nullptr, 600, 0, 0, 0, kMoveOnly));
    ASSERT_TRUE(drive::wait_until([&] {
        RECT a, b;
        return GetWindowRect(main, &a) && GetWindowRect(other_main, &b) && a.left == 0 && b.left == 600;
    }));

    // The player turns the wheel over a slider while the first launcher
    // has the keyboard: the wheel is sent to it.
    HWND ours = c("ScoreVolume");
    HWND theirs = drive::control(other_main, "main", "ScoreVolume");
    ASSERT_NE(theirs, nullptr);
    auto wheel_over = [&](HWND slider) {
        RECT r;
        GetWindowRect(slider, &r);
        const POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        EXPECT_EQ(WindowFromPoint(p), slider) << "the slider is not in sight";
        return PostMessageA(main, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(p.x, p.y));
    };
    // Over its own slider it moves that slider, which stores its value.
    ASSERT_TRUE(wheel_over(ours));
    EXPECT_EQ(becomes<int>([&] { return drive::position(ours); }, 6), 6);
    EXPECT_EQ(becomes<Text>(ini_of("Audio", "ScoreVolume"), "0.6"), "0.6");
    // Over the other launcher's slider it touches nothing there.
    ASSERT_TRUE(wheel_over(theirs));
    EXPECT_TRUE(drive::settled(main)) << "the first launcher stays busy";
    ASSERT_TRUE(client.running()) << "the first launcher ended";
    ASSERT_TRUE(other.running()) << "the second launcher ended";
    EXPECT_EQ(drive::position(theirs), 5);
    EXPECT_EQ(drive::ini_value(other_folder.at("ra2md.ini"), "Audio", "ScoreVolume"), "0.5");
    EXPECT_EQ(drive::position(ours), 6);
    EXPECT_EQ(ini("Audio", "ScoreVolume"), "0.6");

    ASSERT_TRUE(drive::close(other_main));
    EXPECT_EQ(other.wait_exit(), std::optional<DWORD>(0));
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

// --- the hidden phrases -------------------------------------------------------------------

TEST_F(Scenario, HiddenPhrasesTurnTheThemeOnAndStoreTheNormalLook) {
    ASSERT_NO_FATAL_FAILURE(lay_out(kPlainIni));
    ASSERT_NO_FATAL_FAILURE(start_main());
    ASSERT_NO_FATAL_FAILURE(widen());
    const Shot plain = drive::capture_settled(main);
    EXPECT_FALSE(drive::looks_blank(plain)) << colours_of(plain);

    // The theme phrase, typed key by key: its last key brings the credits.
    HWND cmd = c("cmd");
    ASSERT_TRUE(drive::type(cmd, kThemePhrase));
    HWND credits = opened("你发现了一个彩蛋:");
    ASSERT_NE(credits, nullptr) << "no credits box";
    HWND meow = drive::child_with_text(credits, "VUQ.Button", "喵喵喵");
    ASSERT_NE(meow, nullptr);
    EXPECT_TRUE(counts_down_from(meow, "喵喵喵", 10, true)) << "the one button counts down from ten";
    EXPECT_NE(drive::child_with_text(credits, "VUQ.Label", "VUQ 模组制作组"), nullptr);
    EXPECT_EQ(drive::child_with_text(credits, "VUQ.Check", ""), nullptr);
    EXPECT_FALSE(IsWindowEnabled(main)) << "the main window waits for the box";
    // Everything happens before the box shows.
    EXPECT_EQ(ini("Launch.conf", "Other"), "UnNormal");
    EXPECT_EQ(drive::text(cmd), "") << "the phrase is taken out of the box";
    EXPECT_EQ(drive::size_of(main).cx, 480);
    const Shot box = drive::capture_settled(credits);
    const Text box_kept = drive::keep(box, "credits-box.png");
    EXPECT_FALSE(box_kept.empty());
    EXPECT_FALSE(drive::looks_blank(box)) << colours_of(box) << ", kept as " << box_kept;
    ASSERT_TRUE(drive::press(credits, "喵喵喵"));
    EXPECT_TRUE(gone(credits)) << "the box stayed";

    EXPECT_TRUE(drive::wait_until([&] { return IsWindowEnabled(main) != FALSE; }, kSoon));
    EXPECT_EQ(drive::size_of(main).cx, 480) << "the wide layout in the theme look";
    EXPECT_EQ(drive::size_of(main).cy, 360);
    EXPECT_EQ(drive::text(cmd), "");
    EXPECT_TRUE(drive::checked(c("full_scr"))) << "an empty command text means full screen";
    EXPECT_FALSE(drive::checked(c("win_scr")));
    // The launcher rests three seconds after the box; the theme recolours
    // the texts every second meanwhile.
    Sleep(3200);
    const Shot theme = drive::capture_settled(main);
    const Text theme_kept = drive::keep(theme, "theme-phrase-window.png");
    EXPECT_FALSE(theme_kept.empty());
    EXPECT_FALSE(drive::looks_blank(theme)) << colours_of(theme) << ", kept as " << theme_kept;
    const double differ = theme.difference(plain);
    EXPECT_GT(differ, 0.25) << "only " << int(differ * 100) << "% of the pixels changed with the theme";

    // The normal phrase: stored at once, the box says so, the phrase stays in
    // the command box until the box has gone.
    ASSERT_TRUE(drive::type(cmd, kNormalPhrase));
    HWND restored = client.wait_window_with("VUQ.Label", "已恢复", kSoon);
    ASSERT_NE(restored, nullptr) << "no box";
    char title[64] = "?";
    GetWindowTextA(restored, title, sizeof title);
    EXPECT_STREQ(title, "") << "this box has no title";
    EXPECT_TRUE(counts_down_from(drive::child_with_text(restored, "VUQ.Button", "喵喵喵"), "喵喵喵", 3, false));
    EXPECT_EQ(ini("Launch.conf", "Other"), "Normal");
    EXPECT_EQ(drive::text(cmd), kNormalPhrase) << "kept while the box is open";
    ASSERT_TRUE(drive::press(restored, "喵喵喵"));
    EXPECT_TRUE(gone(restored));
    EXPECT_EQ(becomes<Text>([&] { return drive::text(cmd); }, ""), "");
    EXPECT_EQ(ini("Launch.conf", "Other"), "Normal");
    EXPECT_EQ(drive::size_of(main).cx, 480);
    close_main();
}

// --- the launch-options window ----------------------------------------------------------

TEST_F(Scenario, LaunchOptionsRewriteTheCommandText) {
    ASSERT_NO_FATAL_FAILURE(lay_out(kPlainIni));
    ASSERT_NO_FATAL_FAILURE(start_main());
    ASSERT_NO_FATAL_FAILURE(widen());
    HWND cmd = c("cmd");
    const char* const kBoxes[] = {"选择框EX1", "选择框EX2", "选择框EX3"};   // -nologo, -speedcontrol, -log
    const struct {
        const char* cmd;
        bool found[3];   // ticked when the window opens
        bool want[3];    // as the player leaves them
        bool apply;      // false: closed by the title bar
        const char* result;
    } cases[] = {
        {"a -LOG b", {false, false, true}, {false, false, true}, true, "a b -log"},
        {"a -LOG b", {false, false, true}, {false, false, false}, true, "a b"},
        {"x -log -log y -log", {false, false, true}, {false, false, true}, true, "x y -log"},
        {"q -logfile", {false, false, true}, {false, false, false}, true, "qfile"},
        {"-NOLOGO x-speedcontrolled", {true, true, false}, {true, true, false}, true,
         "-NOLOGO x-speedcontrolled -nologo -speedcontrol"},
        {"", {false, false, false}, {true, true, true}, true, " -nologo -speedcontrol -log"},
        {"a -LOG b", {false, false, true}, {true, true, false}, false, "a -LOG b"},
    };
    bool first = true;
    for (const auto& k : cases) {
        SCOPED_TRACE(Text("command text '") + k.cmd + "'" + (k.apply ? "" : ", closed"));
        ASSERT_TRUE(drive::set_text(cmd, k.cmd));
        ASSERT_EQ(becomes<Text>([&] { return drive::text(cmd); }, k.cmd), k.cmd);
        ASSERT_TRUE(drive::click(c("按钮EX1")));
        HWND options = opened(kOptionsTitle);
        ASSERT_NE(options, nullptr) << "the options window did not open";
        if (first) {
            first = false;
            EXPECT_EQ(drive::size_of(options).cx, 240);
            EXPECT_EQ(drive::size_of(options).cy, 360);
            for (const char* name : {"按钮EX2", "按钮EX3", "选择框EX4", "图片框EX1"})
                EXPECT_FALSE(drive::shown(in(options, "options", name))) << name << " belongs to the theme look";
            const Shot shot = drive::capture_settled(options);
            const Text kept = drive::keep(shot, "options-window.png");
            EXPECT_FALSE(drive::looks_blank(shot)) << colours_of(shot) << ", kept as " << kept;
        }
        for (int i = 0; i < 3; ++i) {
            HWND box = in(options, "options", kBoxes[i]);
            EXPECT_EQ(drive::checked(box), k.found[i]) << kBoxes[i] << " when the window opened";
            ASSERT_NO_FATAL_FAILURE(set_tick(box, k.want[i]));
        }
        ASSERT_TRUE(k.apply ? drive::click(in(options, "options", "按钮EX1")) : drive::close(options));
        EXPECT_TRUE(gone(options)) << "the options window stayed";
        EXPECT_EQ(becomes<Text>([&] { return drive::text(cmd); }, k.result), k.result);
        EXPECT_EQ(client.windows().size(), 1u) << "no box";
    }
    EXPECT_EQ(ini("Launch.conf", "Other"), "<missing>") << "applying in the normal look stores no look";
    close_main();
}

TEST_F(Scenario, ThemeLaunchOptionsReachTheHiddenTools) {
    ASSERT_NO_FATAL_FAILURE(lay_out("[Video]\r\nScreenWidth=1024\r\nScreenHeight=768\r\n"
                                    "[Launch.conf]\r\nOther=UnNormal\r\ncmd=-win -log\r\n"));
    ASSERT_NO_FATAL_FAILURE(start_main());
    ASSERT_NO_FATAL_FAILURE(widen());
    HWND cmd = c("cmd");
    EXPECT_EQ(drive::text(cmd), "-win -log");
    ASSERT_TRUE(drive::click(c("按钮EX1")));
    HWND options = opened(kOptionsTitle);
    ASSERT_NE(options, nullptr) << "the options window did not open";
    EXPECT_EQ(drive::size_of(options).cx, 214);
    EXPECT_EQ(drive::size_of(options).cy, 300);
    const struct {
        const char* name;
        const char* caption;
    } extras[] = {{"按钮EX2", "内挂"}, {"按钮EX3", "自定义"}, {"选择框EX4", "彩蛋模式"}};
    for (const auto& e : extras) {
        HWND h = in(options, "options", e.name);
        EXPECT_TRUE(drive::shown(h)) << e.caption;
        EXPECT_EQ(drive::text(h), e.caption);
    }
    EXPECT_TRUE(drive::checked(in(options, "options", "选择框EX4")));
    EXPECT_TRUE(drive::checked(in(options, "options", "选择框EX3"))) << "-log is in the command text";
    EXPECT_FALSE(drive::checked(in(options, "options", "选择框EX1")));
    EXPECT_FALSE(drive::shown(in(options, "options", "图片框EX1")));
    const Shot shot = drive::capture_settled(options);
    const Text kept = drive::keep(shot, "options-theme-window.png");
    EXPECT_FALSE(kept.empty());
    EXPECT_FALSE(drive::looks_blank(shot)) << colours_of(shot) << ", kept as " << kept;

    // Each tool button opens its tool through the command box, which holds
    // nothing while the tool is open and the player's text afterwards.
    const struct {
        const char* button;
        const char* title;
    } tools[] = {{"按钮EX3", kRulesTitle}, {"按钮EX2", kCheatsTitle}};
    for (const auto& t : tools) {
        SCOPED_TRACE(t.title);
        ASSERT_TRUE(drive::click(in(options, "options", t.button)));
        HWND tool = opened(t.title);
        ASSERT_NE(tool, nullptr) << "the tool did not open";
        EXPECT_EQ(drive::text(cmd), "");
        EXPECT_FALSE(IsWindowEnabled(options)) << "the tool waits to be closed";
        ASSERT_TRUE(drive::close(tool));
        EXPECT_TRUE(gone(tool));
        EXPECT_EQ(becomes<Text>([&] { return drive::text(cmd); }, "-win -log"), "-win -log");
        EXPECT_TRUE(IsWindow(options)) << "the options window stays open";
        // The window the tool was opened from is the active one again, in
        // front of the main window.
        EXPECT_EQ(becomes<HWND>(GetForegroundWindow, options), options)
            << "in front: '" << drive::text(GetForegroundWindow()) << "'";
    }

    // Without the theme tick, applying stores the normal look first.
    HWND theme_tick = in(options, "options", "选择框EX4");
    ASSERT_NO_FATAL_FAILURE(set_tick(theme_tick, false));
    ASSERT_TRUE(drive::click(in(options, "options", "按钮EX1")));
    HWND restored = client.wait_window_with("VUQ.Label", "已恢复", kSoon);
    ASSERT_NE(restored, nullptr) << "no box";
    EXPECT_EQ(ini("Launch.conf", "Other"), "Normal");
    ASSERT_TRUE(drive::press(restored, "喵喵喵"));
    EXPECT_TRUE(gone(restored));
    EXPECT_TRUE(gone(options)) << "closed after applying";
    EXPECT_EQ(becomes<Text>([&] { return drive::text(cmd); }, "-win -log"), "-win -log");
    EXPECT_EQ(ini("Launch.conf", "Other"), "Normal");
    close_main();
}

// --- the rule tools ---------------------------------------------------------------------------

TEST_F(Scenario, CheatEditorWritesWarnsAndClears) {
    ASSERT_NO_FATAL_FAILURE(lay_out(kPlainIni));
    HWND cheats = nullptr;
    ASSERT_NO_FATAL_FAILURE(open_tool(kCheatPhrase, kCheatsTitle, &cheats));
    EXPECT_EQ(drive::text(c("cmd")), "");
    EXPECT_FALSE(IsWindowEnabled(main)) << "the editor waits to be closed";
    EXPECT_EQ(drive::opacity_of(cheats), 230);
    auto k = [&](const char* name) { return in(cheats, "cheats", name); };
    // Nothing stored yet: the defaults.
    const struct {
        const char* box;
        const char* shown;
    } defaults[] = {{"speed", ".7"}, {"money", "30"}, {"techlv", "0"}};
    for (const auto& d : defaults) EXPECT_EQ(drive::text(k(d.box)), d.shown) << d.box;
    for (const char* box : {"Radar", "Satellite", "MCV"}) EXPECT_FALSE(drive::checked(k(box))) << box;
    const Shot shot = drive::capture_settled(cheats);
    const Text kept = drive::keep(shot, "cheat-editor.png");
    EXPECT_FALSE(drive::looks_blank(shot)) << colours_of(shot) << ", kept as " << kept;

    // Too much in the queue: one warning, which waits for its button.
    HWND money = k("money");
    auto paste = drive::Sending::text(money, "1000");
    HWND warning = client.wait_window("[错误] :", false, kSoon);
    ASSERT_NE(warning, nullptr) << "no warning";
    EXPECT_NE(drive::child_with_text(warning, "VUQ.Label", "此处不应大于999"), nullptr);
    EXPECT_NE(drive::child_with_text(warning, "VUQ.Button", "知道啦 ("), nullptr) << "its button counts down";
    EXPECT_FALSE(paste->answered(300)) << "the paste is not over while the warning is open";
    ASSERT_TRUE(drive::press(warning, "知道啦"));
    EXPECT_TRUE(paste->answered()) << "the launcher did not finish the paste";
    EXPECT_TRUE(gone(warning));
    EXPECT_EQ(client.wait_window("[错误] :", false, 500), nullptr) << "only one check fails for 1000";
    EXPECT_EQ(drive::text(money), "1000") << "the warning keeps what was typed";

    ASSERT_NO_FATAL_FAILURE(set_tick(k("MCV"), true));
    ASSERT_NO_FATAL_FAILURE(set_tick(k("选择框EX2"), true));
    EXPECT_FALSE(folder.has("Cheats.ini")) << "written only by 应用";
    ASSERT_TRUE(drive::click(k("apply")));
    const Text cheats_ini = folder.at("Cheats.ini");
    EXPECT_TRUE(drive::wait_until([&] { return drive::ini_value(cheats_ini, "General", "MaximumQueuedObjects") != "<missing>"; },
                                  kSoon))
        << "no Cheats.ini: " << folder.read("Cheats.ini");
    EXPECT_EQ(drive::ini_sections(cheats_ini),
              (std::vector<Text>{"SuperWeaponTypes", "GiftMCV", "GAPOWR", "NAPOWR", "YAPOWR", "General"}))
        << folder.read("Cheats.ini");
    EXPECT_EQ(drive::ini_value(cheats_ini, "SuperWeaponTypes", "+"), "GiftMCV");
    EXPECT_EQ(drive::ini_value(cheats_ini, "GiftMCV", "Deliver.Types"), "GACNST,NACNST,YACNST");
    for (const char* plant : {"GAPOWR", "NAPOWR", "YAPOWR"}) {
        EXPECT_EQ(drive::ini_value(cheats_ini, plant, "SuperWeapon"), "GiftMCV") << plant;
        EXPECT_EQ(drive::ini_value(cheats_ini, plant, "Radar"), "<missing>") << plant << ": not ticked";
    }
    EXPECT_EQ(drive::ini_value(cheats_ini, "General", "MaximumQueuedObjects"), "1000");
    EXPECT_EQ(drive::ini_value(cheats_ini, "General", "BuildSpeed"), "<missing>") << "not ticked";

    // 清除 deletes the file and puts other numbers in.
    ASSERT_TRUE(drive::click(k("clear")));
    EXPECT_TRUE(drive::wait_until([&] { return !folder.has("Cheats.ini"); }, kSoon)) << "Cheats.ini stayed";
    const struct {
        const char* box;
        const char* shown;
    } cleared[] = {{"money", "10000"}, {"unit", "10"}, {"techlv", "10"}, {"speed", ".6"}};
    for (const auto& d : cleared)
        EXPECT_EQ(becomes<Text>([&] { return drive::text(k(d.box)); }, d.shown), d.shown) << d.box;
    EXPECT_FALSE(drive::checked(k("MCV")));
    EXPECT_EQ(client.wait_window("[错误] :", false, 300), nullptr) << "the program's own numbers are not checked";

    ASSERT_TRUE(drive::click(k("exit")));
    EXPECT_TRUE(gone(cheats)) << "退出 did not close the editor";
    EXPECT_TRUE(drive::wait_until([&] { return IsWindowEnabled(main) != FALSE; }, kSoon));
    EXPECT_FALSE(folder.has("Cheats.ini"));
    close_main();
}

TEST_F(Scenario, RulesEditorWritesMyChangeIniByteForByte) {
    // In a folder whose name a command interpreter would act on.
    ASSERT_NO_FATAL_FAILURE(fresh_folder("规则 a&b (c) ^ %OS%"));
    ASSERT_NO_FATAL_FAILURE(lay_out(kPlainIni));
    HWND editor = nullptr;
    ASSERT_NO_FATAL_FAILURE(open_tool(kRulesPhrase, kRulesTitle, &editor));
    EXPECT_EQ(drive::size_of(editor).cx, 800);
    EXPECT_EQ(drive::size_of(editor).cy, 600);
    EXPECT_EQ(drive::text(c("cmd")), "");
    auto k = [&](const char* name) { return in(editor, "rules_editor", name); };
    HWND box = k("ini");
    const Text stored = "; 这就是一个Notepad\r\n; 没有什么其他的";
    EXPECT_EQ(drive::text(box), stored);
    // Mostly its big text field, in one colour: not blank, but nearly.
    const Shot shot = drive::capture_settled(editor);
    const Text kept = drive::keep(shot, "rules-editor.png");
    EXPECT_GE(shot.distinct_colours(), 16) << colours_of(shot) << ", kept as " << kept;

    // 应用 writes the box as it is: its code-page bytes, no line end added.
    ASSERT_TRUE(drive::click(k("按钮EX1")));
    EXPECT_TRUE(drive::wait_until([&] { return folder.read("MyChange.ini") == stored; }, kSoon))
        << "MyChange.ini holds '" << folder.read("MyChange.ini") << "'";
    EXPECT_EQ(folder.read("MyChange.ini").size(), stored.size());

    // 清空, then 应用: an empty file.
    ASSERT_TRUE(drive::click(k("按钮EX4")));
    ASSERT_TRUE(drive::click(k("按钮EX1")));
    EXPECT_TRUE(drive::wait_until([&] { return folder.has("MyChange.ini") && folder.read("MyChange.ini").empty(); },
                                  kSoon))
        << "MyChange.ini holds '" << folder.read("MyChange.ini") << "'";
    EXPECT_EQ(drive::text(box), "");

    // 读取 takes the file as it is.
    ASSERT_TRUE(folder.put("MyChange.ini", "[A]\r\nx=1"));
    ASSERT_TRUE(drive::click(k("按钮EX3")));
    EXPECT_EQ(becomes<Text>([&] { return drive::text(box); }, "[A]\r\nx=1"), "[A]\r\nx=1");

    // 默认打开 has the system open the file with the program it has for the
    // type (Wine: notepad), and does not wait for it: the editor goes on, no
    // box, no crash. Notepad shows what the file holds, so it got the file's
    // exact path, '%OS%' and all.
    const Text shown_text = "[Odd]\r\nfolder=%OS% & ^ (c)";
    ASSERT_TRUE(folder.put("MyChange.ini", shown_text));
    std::vector<HWND> before;
    for (const drive::TopWindow& w : drive::top_windows()) before.push_back(w.handle);
    auto is_new = [&](const drive::TopWindow& w) {
        return std::find(before.begin(), before.end(), w.handle) == before.end();
    };
    ASSERT_TRUE(drive::click(k("按钮EX2")));
    ASSERT_TRUE(drive::click(k("按钮EX4")));
    EXPECT_EQ(becomes<Text>([&] { return drive::text(box); }, ""), "") << "the editor stopped taking input";
    // The emulated notepad takes a while to load the file.
    HWND notepad = nullptr;
    Text notepad_text;
    drive::wait_until(
        [&] {
            for (const drive::TopWindow& w : drive::top_windows()) {
                if (!is_new(w) || w.cls != "Notepad" || w.title.find("MyChange.ini") == Text::npos) continue;
                notepad = w.handle;
                HWND edit = FindWindowExA(w.handle, nullptr, "Edit", nullptr);
                notepad_text = edit ? drive::text(edit) : Text();
                return notepad_text == shown_text;
            }
            return false;
        },
        30000);
    EXPECT_NE(notepad, nullptr) << "no notepad with MyChange.ini came; new windows: "
                                << drive::describe(drive::top_windows());
    EXPECT_EQ(notepad_text, shown_text);
    std::vector<drive::TopWindow> notepads, others;
    for (const drive::TopWindow& w : drive::top_windows()) {
        if (!is_new(w)) continue;
        if (w.cls == "Notepad") notepads.push_back(w);
        else if (w.visible) others.push_back(w);
    }
    EXPECT_TRUE(others.empty()) << "new windows: " << drive::describe(others);
    EXPECT_EQ(notepads.size(), 1u) << drive::describe(notepads);
    EXPECT_TRUE(client.running());
    EXPECT_EQ(client.windows().size(), 2u) << "the main window and the editor, no box";
    EXPECT_TRUE(IsWindowEnabled(editor));
    for (const drive::TopWindow& w : notepads) {
        drive::close(w.handle);
        if (!gone(w.handle)) {
            ADD_FAILURE() << "notepad did not close: ending it";
            if (HANDLE p = OpenProcess(PROCESS_TERMINATE, FALSE, w.pid)) {
                TerminateProcess(p, 1);
                CloseHandle(p);
            }
        }
    }
    EXPECT_EQ(folder.read("MyChange.ini"), shown_text) << "opening writes nothing";

    ASSERT_TRUE(drive::close(editor));
    EXPECT_TRUE(gone(editor));
    EXPECT_TRUE(drive::wait_until([&] { return IsWindowEnabled(main) != FALSE; }, kSoon));
    close_main();
}

// A file held open by another program (the game, say), as long as this
// lives: others may read it, nobody may write or delete it. Let go however
// the scenario ends, so that the folder can be cleaned up.
class HeldOpen {
  public:
    explicit HeldOpen(const Text& path)
        : h_(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr)) {}
    ~HeldOpen() { release(); }
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;
    bool held() const { return h_ != INVALID_HANDLE_VALUE; }
    void release() {
        if (held()) CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
    }

  private:
    HANDLE h_;
};

// A file that the file system holds in place for as long as this lives (see
// drive::hold_in_place), let go however the scenario ends.
class HeldInPlace {
  public:
    explicit HeldInPlace(const Text& path) : path_(path), held_(drive::hold_in_place(path, true)) {}
    ~HeldInPlace() { release(); }
    HeldInPlace(const HeldInPlace&) = delete;
    HeldInPlace& operator=(const HeldInPlace&) = delete;
    bool held() const { return held_; }
    bool release() {
        if (held_ && drive::hold_in_place(path_, false)) held_ = false;
        return !held_;
    }

  private:
    Text path_;
    bool held_;
};

// What the cheat editor says when 应用 left Cheats.ini as it was.
const char ruletools_not_written[] =
    "无法写入 Cheats.ini\r\n"
    "它可能是只读的、被其他程序占用或磁盘已满\r\n"
    "Cheats.ini 保持原样";

// The error box that says a file was not saved or deleted: it names the
// file, waits for its button (the window's own caption), and goes when
// pressed.
// With `shot`, what the player saw is kept under that name.
::testing::AssertionResult said_and_answered(drive::Client& client, const Text& message, const Text& button = "知道了",
                                             const char* shot = nullptr) {
    HWND box = client.wait_window("[错误] :", false, kSoon);
    if (!box) return ::testing::AssertionFailure() << "no box said \"" << message << "\"";
    if (!drive::child_with_text(box, "VUQ.Label", message))
        return ::testing::AssertionFailure() << "the box does not say \"" << message << "\"";
    if (!drive::child_with_text(box, "VUQ.Button", button))
        return ::testing::AssertionFailure() << "the box has no button " << button;
    if (shot) drive::keep(drive::capture_settled(box), shot);
    // No time-out: it stays until pressed.
    if (client.wait_window("[错误] :", false, 2500) != box) return ::testing::AssertionFailure() << "the box went by itself";
    if (!drive::press(box, button)) return ::testing::AssertionFailure() << "its button could not be pressed";
    if (!drive::wait_until([&] { return !IsWindow(box); }, kSoon))
        return ::testing::AssertionFailure() << "the box stayed after its button";
    return ::testing::AssertionSuccess();
}

TEST_F(Scenario, CheatEditorSaysWhatItCannotWriteOrDelete) {
    ASSERT_NO_FATAL_FAILURE(lay_out(kPlainIni));
    const Text old_file = "[General]\r\nBuildSpeed=.9\r\n[NAPOWR]\r\nRadar=yes\r\n";
    ASSERT_TRUE(folder.put("Cheats.ini", old_file));
    HWND cheats = nullptr;
    ASSERT_NO_FATAL_FAILURE(open_tool(kCheatPhrase, kCheatsTitle, &cheats));
    // What the launcher's start left in the game folder.
    const std::vector<Text> before = listing(folder.path());
    auto k = [&](const char* name) { return in(cheats, "cheats", name); };
    EXPECT_EQ(drive::text(k("speed")), ".9");
    EXPECT_TRUE(drive::checked(k("Radar")));
    ASSERT_NO_FATAL_FAILURE(set_tick(k("MCV"), true));
    ASSERT_NO_FATAL_FAILURE(set_tick(k("选择框EX4"), true));
    // The boxes as the file filled them, which a 清除 that fails keeps.
    auto boxes_kept = [&](const char* when) {
        ASSERT_TRUE(drive::settled(cheats));
        const struct {
            const char* box;
            const char* shown;
        } kept[] = {{"speed", ".9"}, {"money", "30"}, {"techlv", "0"}, {"unit", "XXX"}};
        for (const auto& d : kept) EXPECT_EQ(drive::text(k(d.box)), d.shown) << when << ": " << d.box;
        EXPECT_TRUE(drive::checked(k("Radar"))) << when;
        EXPECT_TRUE(drive::checked(k("MCV"))) << when;
    };

    // 应用 while another program (the game, say) holds Cheats.ini open: the
    // box answers in the editor's own words, and the file is as it was.
    {
        HeldOpen held(folder.at("Cheats.ini"));
        ASSERT_TRUE(held.held());
        ASSERT_TRUE(drive::click(k("apply")));
        EXPECT_TRUE(said_and_answered(client, "无法写入 Cheats.ini", "知道啦"));
        // Nor can 清除 take it away meanwhile: its cheats stay, and the boxes.
        ASSERT_TRUE(drive::click(k("clear")));
        EXPECT_TRUE(said_and_answered(client, "无法删除 Cheats.ini", "知道啦"));
        boxes_kept("held open");
    }
    EXPECT_EQ(folder.read("Cheats.ini"), old_file);
    EXPECT_EQ(listing(folder.path()), before) << "no copy stays";

    // 清除 on a read-only Cheats.ini: the file stays, and so do its cheats:
    // the boxes keep what they showed.
    ASSERT_TRUE(SetFileAttributesA(folder.at("Cheats.ini").c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(drive::click(k("clear")));
    EXPECT_TRUE(said_and_answered(client, "无法删除 Cheats.ini", "知道啦"));
    EXPECT_EQ(folder.read("Cheats.ini"), old_file);
    boxes_kept("read-only");
    // ... and 应用 leaves it as it was.
    ASSERT_TRUE(drive::click(k("apply")));
    EXPECT_TRUE(said_and_answered(client, "无法写入 Cheats.ini", "知道啦"));
    EXPECT_EQ(folder.read("Cheats.ini"), old_file);
    EXPECT_EQ(listing(folder.path()), before) << "no copy stays";
    ASSERT_TRUE(SetFileAttributesA(folder.at("Cheats.ini").c_str(), FILE_ATTRIBUTE_NORMAL));

    // A Cheats.ini the file system will not let go: the delete answers yes,
    // and the file is still there. 清除 judges by the file; 应用 leaves it.
    {
        HeldInPlace fixed(folder.at("Cheats.ini"));
        ASSERT_TRUE(fixed.held()) << "the file system did not hold Cheats.ini in place (chattr +i)";
        ASSERT_TRUE(drive::click(k("clear")));
        EXPECT_TRUE(said_and_answered(client, "无法删除 Cheats.ini", "知道啦", "cheats_not_deleted.png"));
        EXPECT_EQ(folder.read("Cheats.ini"), old_file);
        boxes_kept("held in place");
        ASSERT_TRUE(drive::click(k("apply")));
        EXPECT_TRUE(said_and_answered(client, "无法写入 Cheats.ini", "知道啦"));
        EXPECT_EQ(folder.read("Cheats.ini"), old_file);
        EXPECT_EQ(listing(folder.path()), before) << "no copy stays";
        ASSERT_TRUE(fixed.release());
    }

    // Once free, 应用 writes whole and 清除 deletes, without a word.
    ASSERT_TRUE(drive::click(k("apply")));
    const Text cheats_ini = folder.at("Cheats.ini");
    EXPECT_TRUE(drive::wait_until([&] { return drive::ini_value(cheats_ini, "YAPOWR", "SuperWeapon") == "GiftMCV"; }, kSoon))
        << folder.read("Cheats.ini");
    EXPECT_EQ(drive::ini_value(cheats_ini, "GiftMCV", "FlashSidebarTabFrames"), "0");
    EXPECT_EQ(drive::ini_value(cheats_ini, "General", "BuildSpeed"), ".9");
    EXPECT_EQ(drive::ini_value(cheats_ini, "NAPOWR", "Radar"), "yes");
    EXPECT_EQ(client.wait_window("[错误] :", false, 300), nullptr);
    EXPECT_EQ(listing(folder.path()), before) << "no copy stays";
    ASSERT_TRUE(drive::click(k("clear")));
    EXPECT_TRUE(drive::wait_until([&] { return !folder.has("Cheats.ini"); }, kSoon)) << "Cheats.ini stayed";
    EXPECT_EQ(becomes<Text>([&] { return drive::text(k("money")); }, "10000"), "10000");
    EXPECT_EQ(client.wait_window("[错误] :", false, 300), nullptr);

    // A folder called Cheats.ini: neither written nor deleted, and said.
    ASSERT_TRUE(drive::make_folders(drive::join(folder.at("Cheats.ini"), "inside")));
    ASSERT_TRUE(drive::click(k("apply")));
    EXPECT_TRUE(said_and_answered(client, "无法写入 Cheats.ini", "知道啦"));
    ASSERT_TRUE(drive::click(k("clear")));
    EXPECT_TRUE(said_and_answered(client, "无法删除 Cheats.ini", "知道啦"));
    EXPECT_TRUE(drive::file_exists(drive::join(folder.at("Cheats.ini"), "inside")));
    std::vector<Text> with_folder = before;
    std::replace(with_folder.begin(), with_folder.end(), Text("Cheats.ini"), Text("Cheats.ini\\"));
    std::sort(with_folder.begin(), with_folder.end());
    EXPECT_EQ(listing(folder.path()), with_folder) << "no copy stays";

    ASSERT_TRUE(drive::click(k("exit")));
    EXPECT_TRUE(gone(cheats));
    close_main();
}

// 应用 with every cheat ticked, on a game folder whose disk fills up: the
// folder lies on a small file system of its own, filled, once the editor is
// open, until it takes only so much more. Each 应用 ends whole (the bytes
// of one with room to spare) without a word, or with Cheats.ini as it was
// (or still absent) and the editor's box saying so; no copy stays. Under
// Wine the settings functions say yes to a file that the full disk cut.
TEST_F(Scenario, CheatEditorApplyOnAFullDiskEndsWholeOrAsItWas) {
    drive::SmallDisk disk(folder.path(), 8192);
    if (!disk.mounted()) GTEST_SKIP() << "not run: no small file system for the game folder: " << disk.problem();
    ASSERT_NO_FATAL_FAILURE(lay_out(kPlainIni));
    // A Cheats.ini of a few KB: one key and what the player noted below it.
    Text old_file = "[General]\r\nBuildSpeed=.3\r\n";
    for (int i = 1; i <= 120; ++i) old_file += "; " + std::to_string(i) + ": a line the player wrote\r\n";
    ASSERT_TRUE(folder.put("Cheats.ini", old_file));
    HWND cheats = nullptr;
    ASSERT_NO_FATAL_FAILURE(open_tool(kCheatPhrase, kCheatsTitle, &cheats));
    auto k = [&](const char* name) { return in(cheats, "cheats", name); };
    EXPECT_EQ(drive::text(k("speed")), ".3");
    for (const char* box : {"MCV", "Radar", "Satellite", "选择框EX1", "选择框EX2", "选择框EX4"})
        ASSERT_NO_FATAL_FAILURE(set_tick(k(box), true));
    const std::vector<Text> with_file = listing(folder.path());
    std::vector<Text> without_file = with_file;
    without_file.erase(std::find(without_file.begin(), without_file.end(), "Cheats.ini"));

    // With room to spare: what a whole 应用 writes.
    ASSERT_TRUE(drive::click(k("apply")));
    ASSERT_TRUE(drive::wait_until([&] { return folder.read("Cheats.ini") != old_file; }, kSoon));
    ASSERT_TRUE(drive::settled(cheats));
    EXPECT_EQ(client.wait_window("[错误] :", false, 300), nullptr);
    const Text whole = folder.read("Cheats.ini");
    const Text cheats_ini = folder.at("Cheats.ini");
    EXPECT_EQ(drive::ini_value(cheats_ini, "YAPOWR", "ProduceCashDelay"), "0") << whole;
    EXPECT_EQ(drive::ini_value(cheats_ini, "General", "BuildSpeed"), ".3") << whole;
    ASSERT_GT(whole.size(), 4096u) << "more than a page: a disk with a page left cuts it";
    EXPECT_EQ(listing(folder.path()), with_file) << "no copy stays";

    // The file system counts in pages of 4 KB. The copy of the old file takes
    // one; the settings functions then write it over whole, and a whole
    // 应用 needs two.
    const struct {
        bool had_file;
        ULONGLONG room;
        bool whole;   // false: it ends as it was, and the box says so
    } cases[] = {
        {true, 0, false},       // no room for the copy
        {true, 4096, false},    // the copy made, and then cut after a page
        {true, 8192, true},
        {true, 12288, true},
        {false, 0, false},      // the copy made empty, every write cut to nothing
    };
    for (const auto& c : cases) {
        const Text what = Text(c.had_file ? "Cheats.ini" : "no Cheats.ini") + ", " + std::to_string(c.room / 1024) +
                          " KB left";
        SCOPED_TRACE(what);
        if (c.had_file) {
            ASSERT_TRUE(folder.put("Cheats.ini", old_file));
        } else {
            ASSERT_TRUE(DeleteFileA(cheats_ini.c_str()));
        }
        ASSERT_TRUE(disk.leave_room(c.room)) << disk.problem();
        ASSERT_TRUE(drive::click(k("apply")));
        HWND box = nullptr;
        drive::wait_until([&] {
            box = client.wait_window("[错误] :", false, 0);
            return box || folder.read("Cheats.ini") == whole;
        }, kSoon);
        if (!c.whole) {
            EXPECT_TRUE(said_and_answered(client, ruletools_not_written, "知道啦",
                                          c.had_file && c.room == 4096 ? "cheats_full_disk.png" : nullptr));
            EXPECT_EQ(folder.has("Cheats.ini"), c.had_file);
            if (c.had_file) {
                EXPECT_EQ(folder.read("Cheats.ini"), old_file);
            }
        } else {
            EXPECT_EQ(box, nullptr) << "a box after a whole 应用";
            EXPECT_EQ(folder.read("Cheats.ini"), whole);
            ASSERT_TRUE(drive::settled(cheats));
            EXPECT_EQ(client.wait_window("[错误] :", false, 300), nullptr);
        }
        ASSERT_TRUE(disk.give_room_back());
        EXPECT_EQ(listing(folder.path()), c.had_file ? with_file : without_file) << "no copy stays";
    }

    ASSERT_TRUE(drive::click(k("exit")));
    EXPECT_TRUE(gone(cheats));
    close_main();
    EXPECT_TRUE(disk.unmount());
}

// 应用 in the rules-file editor on a game folder whose disk fills up: the
// box's text, a few characters typed into what 读取 showed, replaces
// MyChange.ini whole, or MyChange.ini stays as it was and the box says so.
TEST_F(Scenario, RulesEditorApplyOnAFullDiskEndsWholeOrAsItWas) {
    drive::SmallDisk disk(folder.path(), 8192);
    if (!disk.mounted()) GTEST_SKIP() << "not run: no small file system for the game folder: " << disk.problem();
    ASSERT_NO_FATAL_FAILURE(lay_out(kPlainIni));
    // More than a page of the file system (4 KB), less than two.
    Text old_file;
    for (int i = 1; i <= 150; ++i) old_file += "; " + std::to_string(i) + ": 玩家写下的一行 notes\r\n";
    ASSERT_GT(old_file.size(), 4096u);
    ASSERT_LT(old_file.size() + 16, 8192u);
    ASSERT_TRUE(folder.put("MyChange.ini", old_file));
    HWND editor = nullptr;
    ASSERT_NO_FATAL_FAILURE(open_tool(kRulesPhrase, kRulesTitle, &editor));
    auto k = [&](const char* name) { return in(editor, "rules_editor", name); };
    HWND box = k("ini");
    ASSERT_TRUE(drive::click(k("按钮EX3")));
    ASSERT_EQ(becomes<Text>([&] { return drive::text(box); }, old_file), old_file);
    ASSERT_TRUE(drive::click_into(box));
    ASSERT_TRUE(drive::type_keys("x=1"));
    // The keys arrive one by one. Where the click put the caret is the
    // player's business: what the box then holds is what 应用 must store.
    EXPECT_TRUE(drive::wait_until([&] { return drive::text(box).size() == old_file.size() + 3; }, kSoon))
        << "the typing did not reach the box";
    ASSERT_TRUE(drive::settled(editor));
    const Text typed = drive::text(box);
    ASSERT_NE(typed.find("x=1"), Text::npos);
    const std::vector<Text> before = listing(folder.path());

    const struct {
        ULONGLONG room;
        bool whole;   // false: it ends as it was, and the box says so
    } cases[] = {{0, false}, {4096, false}, {8192, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.room / 1024) + " KB left");
        ASSERT_TRUE(folder.put("MyChange.ini", old_file));
        ASSERT_TRUE(disk.leave_room(c.room)) << disk.problem();
        ASSERT_TRUE(drive::click(k("按钮EX1")));
        if (!c.whole) {
            EXPECT_TRUE(said_and_answered(client,
                                          "无法写入 MyChange.ini\r\n"
                                          "它可能是只读的、被其他程序占用或磁盘已满\r\n"
                                          "MyChange.ini 保持原样"));
            EXPECT_EQ(folder.read("MyChange.ini"), old_file);
        } else {
            EXPECT_EQ(becomes<Text>([&] { return folder.read("MyChange.ini"); }, typed), typed);
            ASSERT_TRUE(drive::settled(editor));
            EXPECT_EQ(client.wait_window("[错误] :", false, 300), nullptr);
        }
        ASSERT_TRUE(disk.give_room_back());
        EXPECT_EQ(listing(folder.path()), before) << "no copy stays";
    }

    ASSERT_TRUE(drive::close(editor));
    EXPECT_TRUE(gone(editor));
    close_main();
    EXPECT_TRUE(disk.unmount());
}

TEST_F(Scenario, RulesEditorSaysWhatItCannotWriteOrShowWhole) {
    ASSERT_NO_FATAL_FAILURE(lay_out(kPlainIni));
    const Text old_file = "[General]\r\nOld=1\r\n";
    ASSERT_TRUE(folder.put("MyChange.ini", old_file));
    HWND editor = nullptr;
    ASSERT_NO_FATAL_FAILURE(open_tool(kRulesPhrase, kRulesTitle, &editor));
    auto k = [&](const char* name) { return in(editor, "rules_editor", name); };
    HWND box = k("ini");
    const Text stored = "; 这就是一个Notepad\r\n; 没有什么其他的";
    const std::vector<Text> before = listing(folder.path());

    // 应用 on a file another program holds open, then on a read-only one.
    HeldOpen held(folder.at("MyChange.ini"));
    ASSERT_TRUE(held.held());
    ASSERT_TRUE(drive::click(k("按钮EX1")));
    EXPECT_TRUE(said_and_answered(client, "无法写入 MyChange.ini"));
    held.release();
    EXPECT_EQ(folder.read("MyChange.ini"), old_file);
    ASSERT_TRUE(SetFileAttributesA(folder.at("MyChange.ini").c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(drive::click(k("按钮EX1")));
    EXPECT_TRUE(said_and_answered(client, "无法写入 MyChange.ini"));
    EXPECT_EQ(folder.read("MyChange.ini"), old_file);
    EXPECT_EQ(listing(folder.path()), before) << "no temporary file stays";
    ASSERT_TRUE(SetFileAttributesA(folder.at("MyChange.ini").c_str(), FILE_ATTRIBUTE_NORMAL));

    // A file with a zero byte: 读取 says so and shows nothing of it; 应用
    // writes what the box holds over it, as over any other file.
    const Text binary("[A]\r\nx=1\0tail", 13);
    ASSERT_TRUE(folder.put("MyChange.ini", binary));
    ASSERT_TRUE(drive::click(k("按钮EX3")));
    EXPECT_TRUE(said_and_answered(client, "MyChange.ini 含有零字节", "知道了", "rules_not_whole.png"));
    ASSERT_TRUE(drive::settled(editor));
    EXPECT_EQ(drive::text(box), stored);
    ASSERT_TRUE(drive::click(k("按钮EX4")));
    ASSERT_TRUE(drive::click_into(box));
    ASSERT_TRUE(drive::type_keys("x=2"));
    EXPECT_EQ(becomes<Text>([&] { return drive::text(box); }, "x=2"), "x=2");
    ASSERT_TRUE(drive::click(k("按钮EX1")));
    EXPECT_EQ(becomes<Text>([&] { return folder.read("MyChange.ini"); }, "x=2"), "x=2");
    EXPECT_EQ(client.wait_window("[错误] :", false, 300), nullptr);

    // A MyChange.ini the file system will not let go: 应用 says it cannot
    // write it, and it is as it was.
    {
        HeldInPlace fixed(folder.at("MyChange.ini"));
        ASSERT_TRUE(fixed.held()) << "the file system did not hold MyChange.ini in place (chattr +i)";
        ASSERT_TRUE(drive::click(k("按钮EX4")));
        ASSERT_TRUE(drive::click(k("按钮EX1")));
        EXPECT_TRUE(said_and_answered(client, "无法写入 MyChange.ini"));
        EXPECT_EQ(folder.read("MyChange.ini"), "x=2");
        ASSERT_TRUE(fixed.release());
    }
    EXPECT_EQ(listing(folder.path()), before) << "no temporary file stays";

    ASSERT_TRUE(drive::close(editor));
    EXPECT_TRUE(gone(editor));
    close_main();
}

// --- the renderer -------------------------------------------------------------------------------

TEST_F(Scenario, RendererPayloadIsReplacedAndDeletedInItsOwnFolderOnly) {
    const std::optional<Text> library = drive::carried(programs.client, "DDRAW_DLL");
    const std::optional<Text> settings = drive::carried(programs.client, "DDRAW_INI");
    ASSERT_TRUE(library && settings) << "the launcher carries no renderer";
    // Its settings text: 42 lines, each ending in CR LF, the last one too.
    ASSERT_GE(settings->size(), 2u);
    std::size_t crlf = 0;
    for (std::size_t at = settings->find("\r\n"); at != Text::npos; at = settings->find("\r\n", at + 2)) ++crlf;
    EXPECT_EQ(crlf, 42u);
    EXPECT_EQ(std::count(settings->begin(), settings->end(), '\n'), 42) << "a line ends in LF alone";
    EXPECT_EQ(settings->substr(settings->size() - 2), "\r\n") << "the last line has no CR LF";
    // The launcher carries the library its own build made.
    const Text built = drive::dos_path(drive::env("VUQ_DDRAW_DLL"));
    ASSERT_FALSE(built.empty()) << "VUQ_DDRAW_DLL is not set";
    ASSERT_EQ(drive::read_file(built), *library) << built << " is not what the launcher carries";

    // The game folder, with a name a command interpreter would act on, lies
    // in a folder of its own that holds a renderer too: that one stays.
    const Text parent = drive::join(root, ::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_TRUE(drive::remove_tree(parent) || !drive::file_exists(parent));
    ASSERT_TRUE(drive::make_folders(parent));
    ASSERT_TRUE(drive::write_file(drive::join(parent, "ddraw.dll"), "not ours"));
    ASSERT_TRUE(drive::write_file(drive::join(parent, "ddraw.ini"), "[ddraw]\r\nRenderer=GDI\r\n"));
    folder = drive::GameFolder(parent, "渲染 a&b (c) ^ %OS%");
    ASSERT_TRUE(folder.ok()) << folder.path();
    ASSERT_NO_FATAL_FAILURE(lay_out(kPlainIni));
    // Beside it: files that "ddraw.*" takes along, and files it leaves.
    const char* const taken[] = {"DDRAW.bak", "ddraw", "ddraw.ini.bak"};
    const char* const left[] = {"myddraw.ini", "ddrawx.dll", "ddraw_old.dll"};
    for (const char* name : taken) ASSERT_TRUE(folder.put(name, "old"));
    for (const char* name : left) ASSERT_TRUE(folder.put(name, "mine"));
    ASSERT_TRUE(folder.put("carried-ddraw.txt", *settings));
    ASSERT_NO_FATAL_FAILURE(start_main());
    const std::vector<Text> laid_out = listing(folder.path());
    HWND renderer = c("Renderer");
    EXPECT_EQ(drive::text(renderer), "不启用");
    ASSERT_EQ(drive::combo_count(renderer), 4);
    EXPECT_EQ(drive::combo_item(renderer, 3), "Auto");
    EXPECT_EQ(drive::combo_item(renderer, 0), "不启用");

    {
        auto picked = drive::Sending::pick(renderer, 3);
        EXPECT_TRUE(picked->answered()) << "the pick was not answered";
        EXPECT_EQ(picked->result(), 3);
    }
    EXPECT_EQ(folder.read("ddraw.dll"), *library) << "not the carried library";
    EXPECT_EQ(drive::ini_value(folder.at("ddraw.ini"), "ddraw", "Renderer"), "auto");
    EXPECT_EQ(drive::ini_section(folder.at("ddraw.ini"), "ddraw"),
              drive::ini_section(folder.at("carried-ddraw.txt"), "ddraw"))
        << "the carried settings, with the renderer set";
    EXPECT_EQ(becomes<Text>([&] { return drive::text(renderer); }, "Auto"), "Auto");
    // Written through temporary files that are gone again.
    std::vector<Text> with_payload = laid_out;
    with_payload.push_back("ddraw.dll");
    with_payload.push_back("ddraw.ini");
    std::sort(with_payload.begin(), with_payload.end());
    EXPECT_EQ(listing(folder.path()), with_payload);
    // Picked again over a hand-edited file: the whole carried text again.
    ASSERT_TRUE(WritePrivateProfileStringA("ddraw", "VSync", "Yes", folder.at("ddraw.ini").c_str()));
    {
        auto picked = drive::Sending::pick(renderer, 2);
        EXPECT_TRUE(picked->answered()) << "the pick was not answered";
    }
    EXPECT_EQ(drive::ini_value(folder.at("ddraw.ini"), "ddraw", "VSync"), "No");
    EXPECT_EQ(drive::ini_value(folder.at("ddraw.ini"), "ddraw", "Renderer"), "GDI");
    EXPECT_EQ(listing(folder.path()), with_payload);

    {
        auto picked = drive::Sending::pick(renderer, 0);
        EXPECT_TRUE(picked->answered()) << "the pick was not answered";
    }
    // Exactly what `del ddraw.*` takes, in the game folder and nowhere else.
    std::vector<Text> expected;
    for (const Text& name : laid_out) {
        if (std::find(std::begin(taken), std::end(taken), name) == std::end(taken)) expected.push_back(name);
    }
    EXPECT_EQ(listing(folder.path()), expected);
    for (const char* name : left) EXPECT_EQ(folder.read(name), "mine") << name;
    EXPECT_EQ(drive::read_file(drive::join(parent, "ddraw.dll")), "not ours");
    EXPECT_EQ(drive::read_file(drive::join(parent, "ddraw.ini")), "[ddraw]\r\nRenderer=GDI\r\n");
    EXPECT_EQ(becomes<Text>([&] { return drive::text(renderer); }, "不启用"), "不启用");
    EXPECT_EQ(client.windows().size(), 1u) << "no box";
    close_main();
}

// --- the windowed launch ------------------------------------------------------------------------

// A renderer picked while the game folder's disk is full: the library
// there stays whole, and no copy stays; once there is room, the pick writes
// the carried library.
TEST_F(Scenario, RendererOnAFullDiskLeavesTheOldLibraryWhole) {
    drive::SmallDisk disk(folder.path(), 8192);
    if (!disk.mounted()) GTEST_SKIP() << "not run: no small file system for the game folder: " << disk.problem();
    const std::optional<Text> library = drive::carried(programs.client, "DDRAW_DLL");
    ASSERT_TRUE(library) << "the launcher carries no renderer";
    ASSERT_NO_FATAL_FAILURE(lay_out(kPlainIni));
    ASSERT_TRUE(folder.put("ddraw.ini", "[ddraw]\r\nRenderer=GDI\r\n"));
    ASSERT_TRUE(folder.put("ddraw.dll", "old library"));
    ASSERT_NO_FATAL_FAILURE(start_main());
    HWND renderer = c("Renderer");
    EXPECT_EQ(drive::text(renderer), "GDI");
    const std::vector<Text> before = listing(folder.path());

    ASSERT_TRUE(disk.leave_room(0)) << disk.problem();
    {
        auto picked = drive::Sending::pick(renderer, 3);
        EXPECT_TRUE(picked->answered()) << "the pick was not answered";
    }
    EXPECT_EQ(folder.read("ddraw.dll"), "old library");
    ASSERT_TRUE(disk.give_room_back());
    EXPECT_EQ(listing(folder.path()), before) << "no copy stays";

    {
        auto picked = drive::Sending::pick(renderer, 2);
        EXPECT_TRUE(picked->answered()) << "the pick was not answered";
    }
    EXPECT_EQ(folder.read("ddraw.dll"), *library);
    EXPECT_EQ(drive::ini_value(folder.at("ddraw.ini"), "ddraw", "Renderer"), "GDI");
    EXPECT_EQ(listing(folder.path()), before) << "no copy stays";
    close_main();
    EXPECT_TRUE(disk.unmount());
}

TEST_F(Scenario, WindowedLaunchFollowsTheWindowsVersion) {
    // Wine's per-program settings: the version a program is told.
    const Text kAppDefaults = "Software\\Wine\\AppDefaults\\VUQClient.exe";
    struct RemoveOverride {
        Text key;
        ~RemoveOverride() { drive::reg_delete_key(HKEY_CURRENT_USER, key); }
    } remove_override{kAppDefaults};
    ASSERT_TRUE(drive::reg_delete_key(HKEY_CURRENT_USER, kAppDefaults));
    const DWORD reported = GetVersion();
    const struct {
        const char* what;
        const char* wine_version;   // nullptr: the prefix's own
        unsigned major, minor;
    } cases[] = {
        {"the version of the prefix", nullptr, unsigned(LOBYTE(LOWORD(reported))), unsigned(HIBYTE(LOWORD(reported)))},
        {"Windows 10, told to the launcher alone", "win10", 10, 0},
    };
    for (const auto& k : cases) {
        const Text what = Text(k.what) + " (" + std::to_string(k.major) + "." + std::to_string(k.minor) + ")";
        SCOPED_TRACE(what);
        ASSERT_NO_FATAL_FAILURE(fresh_folder(k.wine_version ? k.wine_version : "prefix"));
        if (k.wine_version) {
            ASSERT_TRUE(drive::reg_set_text(HKEY_CURRENT_USER, kAppDefaults, "Version", k.wine_version));
        }
        const bool old_windows = k.major == 5 ? k.minor <= 2 : (k.major == 6 && k.minor <= 1);
        const bool new_windows = (k.major == 6 && (k.minor == 2 || k.minor == 3)) || (k.major == 10 && k.minor == 0);
        const Text game = folder.at("VUQ.exe");
        ASSERT_TRUE(drive::reg_delete(HKEY_CURRENT_USER, kLayers, game));
        ASSERT_NO_FATAL_FAILURE(lay_out("[Video]\r\nScreenWidth=1024\r\nScreenHeight=768\r\n"
                                        "[Launch.conf]\r\ncmd=-log\r\n"));
        ASSERT_NO_FATAL_FAILURE(start());
        if (!old_windows && !new_windows) {
            // A version the launcher does not know: it says so and goes on.
            HWND box = client.wait_window("[错误] :", false, kSoon);
            ASSERT_NE(box, nullptr) << "no box for an unknown version";
            ASSERT_TRUE(drive::press(box, "退出"));
        }
        main = client.wait_window(kMainTitle);
        ASSERT_NE(main, nullptr) << "no main window";
        client.wait_idle(kSoon);
        drive::wait_until([&] { return ini("Launch.conf", "transparent") != "<missing>"; }, kSoon);

        // The display-mode tool is written at start-up up to Windows 7 only.
        EXPECT_EQ(folder.has("setres.dll"), old_windows);
        if (old_windows) {
            const std::optional<Text> tool = drive::carried(programs.client, "SETRES_TOOL");
            ASSERT_TRUE(tool.has_value());
            EXPECT_EQ(folder.read("setres.dll"), *tool) << "not the carried tool";
        }

        HWND windowed = c("win_scr");
        ASSERT_TRUE(drive::click(windowed));
        EXPECT_EQ(becomes<Text>(text_of("cmd"), "-win -log"), "-win -log") << "the tick puts -win in front";
        EXPECT_TRUE(drive::checked(windowed));
        EXPECT_FALSE(drive::checked(c("full_scr")));

        ASSERT_TRUE(drive::click(c("run_game")));
        EXPECT_TRUE(drive::wait_until([&] { return folder.has("game.log"); })) << "the game did not start";
        EXPECT_TRUE(drive::wait_until([&] {
            return !drive::minimized(main) && IsWindowVisible(main) && IsWindowEnabled(main) &&
                   !drive::shown(c("photo")) && !FindWindowA("VUQStandInGame", nullptr);
        })) << "the launcher did not come back";
        const std::vector<Text> injector = drive::lines_of(folder.read("syringe.log"));
        ASSERT_GE(injector.size(), 1u);
        EXPECT_EQ(injector[0], "Syringe.exe \"VUQ.exe\" -CD -win -log");
        const std::vector<Text> played = drive::lines_of(folder.read("game.log"));
        ASSERT_EQ(played.size(), 1u) << folder.read("game.log");
        EXPECT_EQ(played[0], "\"VUQ.exe\" -CD -win -log");
        EXPECT_EQ(ini("Launch.conf", "cmd"), "-win -log");
        EXPECT_EQ(client.windows().size(), 1u) << "no box";
        EXPECT_TRUE(drive::checked(windowed)) << "the boxes stay as they were";

        // From Windows 8 on the colour depth comes from compatibility flags,
        // and the next start finds them and ticks the windowed mode even
        // when the command text does not ask for it.
        const std::optional<Text> flags = drive::reg_text(HKEY_CURRENT_USER, kLayers, game);
        if (new_windows) {
            EXPECT_EQ(flags, std::optional<Text>("DWM8And16BitMitigation 16BITCOLOR "));
        } else {
            EXPECT_EQ(flags, std::nullopt) << "no flags up to Windows 7";
        }
        close_main();
        if (new_windows) {
            ASSERT_TRUE(WritePrivateProfileStringA("Launch.conf", "cmd", "-log", folder.at("ra2md.ini").c_str()));
            ASSERT_NO_FATAL_FAILURE(start_main());
            EXPECT_EQ(drive::text(c("cmd")), "-log");
            EXPECT_TRUE(drive::checked(c("win_scr"))) << "16BITCOLOR ticks the windowed mode";
            EXPECT_TRUE(drive::checked(c("nai_comp"))) << "no layer among the flags";
            // A second windowed launch finds the words there and adds none.
            ASSERT_TRUE(drive::click(c("run_game")));
            EXPECT_TRUE(drive::wait_until([&] { return drive::lines_of(folder.read("game.log")).size() == 2; }))
                << "the game did not start again";
            EXPECT_TRUE(drive::wait_until([&] {
                return !drive::minimized(main) && IsWindowVisible(main) && IsWindowEnabled(main) &&
                       !drive::shown(c("photo")) && !FindWindowA("VUQStandInGame", nullptr);
            })) << "the launcher did not come back";
            EXPECT_EQ(drive::reg_text(HKEY_CURRENT_USER, kLayers, game),
                      std::optional<Text>("DWM8And16BitMitigation 16BITCOLOR "));
            close_main();
        }
        EXPECT_TRUE(drive::reg_delete(HKEY_CURRENT_USER, kLayers, game));
        ASSERT_TRUE(drive::reg_delete_key(HKEY_CURRENT_USER, kAppDefaults));
    }
}

TEST_F(Scenario, FixedCommandsStartTheSystemsOwnInterpreter) {
    // Windows 7, told to the launcher alone: the windowed launch switches the
    // colour depth with "cmd /c start setres.dll b16" and "... b32".
    struct RemoveOverride {
        ~RemoveOverride() { drive::reg_delete_key(HKEY_CURRENT_USER, kAppDefaults); }
    } remove_override;
    ASSERT_TRUE(drive::reg_set_text(HKEY_CURRENT_USER, kAppDefaults, "Version", "win7"));
    ASSERT_TRUE(drive::reg_delete(HKEY_CURRENT_USER, kLayers, folder.at("VUQ.exe")));
    ASSERT_NO_FATAL_FAILURE(lay_out("[Video]\r\nScreenWidth=1024\r\nScreenHeight=768\r\n"
                                    "[Launch.conf]\r\ncmd=-log\r\n"));
    // A cmd.exe in the game folder, where the system looks first for a
    // program named without its folder: the stand-in injector, which writes
    // its command line to syringe.log.
    ASSERT_TRUE(folder.copy_in(programs.syringe, "cmd.exe"));
    // The display-mode tool, which the launcher keeps once it is there: the
    // stand-in game, which writes its command line to game.log.
    ASSERT_TRUE(folder.copy_in(programs.game, "setres.dll"));
    ASSERT_NO_FATAL_FAILURE(start_main());
    ASSERT_EQ(folder.read("setres.dll"), drive::read_file(programs.game)) << "the launcher replaced setres.dll";

    ASSERT_NO_FATAL_FAILURE(set_tick(c("win_scr"), true));
    EXPECT_EQ(becomes<Text>(text_of("cmd"), "-win -log"), "-win -log");
    ASSERT_TRUE(drive::click(c("run_game")));
    // The system's cmd started the tool before the game and after it (each
    // "start" returns at once: the order of the lines is not the point).
    auto started = [&] {
        std::vector<Text> lines = drive::lines_of(folder.read("game.log"));
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    const Text tool = "\"" + folder.at("setres.dll") + "\"";
    std::vector<Text> expected = {"\"VUQ.exe\" -CD -win -log", tool + " b16", tool + " b32"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(becomes<std::vector<Text>>(started, expected, drive::kPatience), expected);
    EXPECT_TRUE(drive::wait_until([&] {
        return !drive::minimized(main) && IsWindowVisible(main) && IsWindowEnabled(main) &&
               !drive::shown(c("photo")) && !FindWindowA("VUQStandInGame", nullptr);
    })) << "the launcher did not come back";

    // The voice volume at 0 clears the console ("cmd /c cls") and asks.
    ASSERT_TRUE(drive::key(c("VoiceVolume"), VK_HOME));
    HWND box = client.wait_window("[提示] :", true, kSoon);
    ASSERT_NE(box, nullptr) << "no question";
    ASSERT_TRUE(drive::press(box, "手滑了"));
    EXPECT_TRUE(gone(box));
    EXPECT_EQ(becomes<Text>(ini_of("Audio", "VoiceVolume"), "0.1"), "0.1");

    // The game folder's cmd.exe never ran: only the injector wrote its log.
    EXPECT_EQ(drive::lines_of(folder.read("syringe.log")),
              (std::vector<Text>{"Syringe.exe \"VUQ.exe\" -CD -win -log", folder.path()}));
    close_main();
}

// --- folder names and texts that a command interpreter would act on -------------------------

TEST_F(Scenario, OddFolderTextAndFlagsReachTheInjectorAndTheRegistryUnchanged) {
    // Windows 10, told to the launcher alone: the windowed launch writes the
    // mitigation words in front of the old compatibility value.
    struct RemoveOverride {
        ~RemoveOverride() { drive::reg_delete_key(HKEY_CURRENT_USER, kAppDefaults); }
    } remove_override;
    ASSERT_TRUE(drive::reg_set_text(HKEY_CURRENT_USER, kAppDefaults, "Version", "win10"));
    // Blanks, Chinese, '&', parentheses, a caret and a defined variable.
    ASSERT_NO_FATAL_FAILURE(fresh_folder("游戏 a&b (c) ^ %OS%"));
    const Text game = folder.at("VUQ.exe");
    struct RemoveValue {
        Text name;
        ~RemoveValue() { drive::reg_delete(HKEY_CURRENT_USER, kLayers, name); }
    } remove_value{game};
    // Set by another program: no layer of ours, '&' and blanks.
    const Text old_flags = "~ HIGHDPIAWARE & mkdir Y";
    ASSERT_TRUE(drive::reg_set_text(HKEY_CURRENT_USER, kLayers, game, old_flags));
    const Text text = "-log & mkdir X %PATH% > out ^ z";
    ASSERT_NO_FATAL_FAILURE(lay_out(("[Video]\r\nScreenWidth=1024\r\nScreenHeight=768\r\n[Launch.conf]\r\ncmd=" + text +
                                     "\r\n").c_str()));
    ASSERT_EQ(ini("Launch.conf", "cmd"), text);

    // Where a command interpreter would have left something: the game
    // folder, the folder above it, the drives' roots, the Windows folder
    // (cmd's own when it cannot use a folder) and this program's folder.
    const Text parent = root;
    const std::vector<Text> watched = {folder.path(), parent, "C:\\", "C:\\windows", "Z:\\", current_folder()};
    std::vector<std::vector<Text>> before;
    for (const Text& w : watched) before.push_back(listing(w));

    ASSERT_NO_FATAL_FAILURE(start_main());
    EXPECT_EQ(drive::text(c("cmd")), text);
    EXPECT_TRUE(drive::checked(c("nai_comp"))) << "no layer of ours in the value";
    HWND windowed = c("win_scr");
    ASSERT_NO_FATAL_FAILURE(set_tick(windowed, true));
    EXPECT_EQ(becomes<Text>(text_of("cmd"), "-win " + text), "-win " + text);
    ASSERT_TRUE(drive::click(c("run_game")));
    EXPECT_TRUE(drive::wait_until([&] { return folder.has("game.log"); })) << "the game did not start";
    EXPECT_TRUE(drive::wait_until([&] {
        return !drive::minimized(main) && IsWindowVisible(main) && IsWindowEnabled(main) &&
               !drive::shown(c("photo")) && !FindWindowA("VUQStandInGame", nullptr);
    })) << "the launcher did not come back";

    // The injector got the text byte for byte, in the game folder, and
    // handed it on to the game.
    const std::vector<Text> injector = drive::lines_of(folder.read("syringe.log"));
    ASSERT_EQ(injector.size(), 2u) << folder.read("syringe.log");
    EXPECT_EQ(injector[0], "Syringe.exe \"VUQ.exe\" -CD -win " + text);
    EXPECT_EQ(injector[1], folder.path());
    const std::vector<Text> played = drive::lines_of(folder.read("game.log"));
    ASSERT_EQ(played.size(), 1u) << folder.read("game.log");
    EXPECT_EQ(played[0], "\"VUQ.exe\" -CD -win " + text);
    EXPECT_EQ(ini("Launch.conf", "cmd"), "-win " + text);
    // The value under the game's exact path: the mitigation words, then the
    // rest of the old value, behind its mark.
    EXPECT_EQ(drive::reg_text(HKEY_CURRENT_USER, kLayers, game),
              std::optional<Text>("~ DWM8And16BitMitigation 16BITCOLOR HIGHDPIAWARE & mkdir Y"))
        << "the words behind Windows' \"~ \" mark, the other flags as they were";
    EXPECT_EQ(client.windows().size(), 1u) << "no box";
    close_main();

    // Nothing appeared anywhere but the stand-ins' logs.
    for (size_t i = 0; i < watched.size(); ++i) {
        const std::vector<Text> extra = added(before[i], listing(watched[i]));
        if (watched[i] == folder.path()) {
            EXPECT_EQ(extra, (std::vector<Text>{"game.log", "syringe.log"})) << watched[i];
        } else {
            EXPECT_TRUE(extra.empty()) << watched[i] << " gained " << ::testing::PrintToString(extra);
        }
    }

    // The next start finds the value under that name: the windowed mode is
    // ticked by its 16BITCOLOR though the text does not ask for it. A layer
    // box ticked there is written at the launch and ticked again at the
    // start after.
    ASSERT_TRUE(WritePrivateProfileStringA("Launch.conf", "cmd", "-log", folder.at("ra2md.ini").c_str()));
    ASSERT_NO_FATAL_FAILURE(start_main());
    EXPECT_TRUE(drive::checked(c("win_scr")));
    EXPECT_TRUE(drive::checked(c("nai_comp")));
    HWND w98 = c("w98");
    ASSERT_TRUE(drive::click(w98));
    EXPECT_TRUE(drive::wait_until([&] { return drive::checked(w98); }, kSoon));
    ASSERT_TRUE(drive::click(c("run_game")));
    EXPECT_TRUE(drive::wait_until([&] { return drive::lines_of(folder.read("game.log")).size() == 2; }))
        << "the game did not start again";
    EXPECT_TRUE(drive::wait_until([&] {
        return !drive::minimized(main) && IsWindowVisible(main) && !FindWindowA("VUQStandInGame", nullptr);
    })) << "the launcher did not come back";
    EXPECT_EQ(drive::reg_text(HKEY_CURRENT_USER, kLayers, game),
              std::optional<Text>("DWM8And16BitMitigation 16BITCOLOR WIN98"));
    close_main();
    ASSERT_NO_FATAL_FAILURE(start_main());
    EXPECT_TRUE(drive::checked(c("w98")));
    EXPECT_FALSE(drive::checked(c("nai_comp")));
    EXPECT_TRUE(drive::checked(c("win_scr")));
    close_main();
}

}  // namespace

// A run whose every scenario said why it could not run ends with 77, which
// ctest counts as "not run" (a scenario runs alone under ctest).
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
    if (result == 0 && run.skipped_test_count() > 0 && run.successful_test_count() == 0) return 77;
    return result;
}
