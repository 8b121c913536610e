// The compatibility mode, the Windows version, the renderer payload and the
// launch of the game.
#include "game_folder.h"

namespace {

using rt::host::Event;

// The registry key under HKCU whose value, named by the game's full path kGame, holds the
// compatibility flags.
const char kLayers[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";
const char kGame[] = "D:\\Games\\Mod\\VUQ.exe";
// Version words are laid out as the WindowsVersions cases show: major version in the low byte,
// minor in the next byte, build above. kWin7 is 6.1 and kWin8 is 6.2.
constexpr uint32_t kWin7 = 0x1DB10106;
constexpr uint32_t kWin8 = 0x23F00206;

// The events of the launch, as their one-line forms.
const std::string kSetLayers = "reg set [HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers] "
                               "[D:\\Games\\Mod\\VUQ.exe] = ";
// Event lines print a target in brackets, and a start line is followed by its command line.
// kInjector plus a text is therefore the injector started with that text after "-CD ".
const std::string kDeleteLayers = "reg delete [HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers] "
                                  "[D:\\Games\\Mod\\VUQ.exe]";
const std::string kInjector = "start [D:\\Games\\Mod\\Syringe.exe] Syringe.exe \"VUQ.exe\" -CD ";
// The system's own command interpreter, by its full path.
const std::string kSystemCmd = "start [C:\\WINDOWS\\system32\\cmd.exe] ";

class LaunchTest : public GameFolder {
  protected:
    // The version is set before run so that start-up sees it. Clearing the events afterwards
    // leaves in lines() only what the case's own actions cause.
    void start(uint32_t version = kWin7, const std::string& ini = "") {
        complete_folder(ini);
        rt::host::set_version(version);
        run();
        rt::host::clear_events();
    }
    std::vector<std::string> lines() { return rt::host::event_lines(); }
    // Reads the game's flags value back, giving nullopt when it is absent.
    std::optional<rt::Text> layers() { return rt::host::reg_get_text(rt::kHkeyCurrentUser, kLayers, kGame); }
};

// The cases show how the value is read. Letter case and a leading "~ " do not matter. With two
// layer words, WINXPSP3 wins over WIN98 and WIN7RTM over WIN95. 16BITCOLOR ticks windowed mode but
// no layer, and an unknown word like HIGHDPIAWARE leaves "None" ticked.
TEST_F(LaunchTest, CompatibilityValueTicksOneBox) {
    const struct {
        const char* value;   // nullptr: none
        const char* box;
        bool windowed;
    } cases[] = {
        {nullptr, "nai_comp", false},
        {"~ WINXPSP3", "xp3", false},
        {"winxpsp3", "xp3", false},
        {"WINXPSP2", "xp2", false},
        {"WIN98 WINXPSP3", "xp3", false},
        {"WIN95 WIN7RTM", "w7", false},
        {"DWM8And16BitMitigation 16BITCOLOR WIN95", "w95", true},
        {"16BITCOLOR", "nai_comp", true},
        {"HIGHDPIAWARE", "nai_comp", false},
    };
    for (const auto& k : cases) {
        // TearDown and SetUp around each case give it a fresh fixture, so a value set for one case
        // does not carry into the next.
        TearDown();
        SetUp();
        if (k.value) rt::host::reg_set_text(rt::kHkeyCurrentUser, kLayers, kGame, k.value);
        start();
        const char* what = k.value ? k.value : "(none)";
        // Exactly the expected box among the six is ticked, and every other is clear.
        for (const char* box : {"xp3", "xp2", "w98", "w95", "w7", "nai_comp"})
            EXPECT_EQ(ui::checked(c(box)), std::string(box) == k.box) << what << " " << box;
        EXPECT_EQ(ui::checked(c("win_scr")), k.windowed) << what;
        // The registry value is read at start-up but never written then.
        EXPECT_EQ(layers(), k.value ? std::optional<rt::Text>(k.value) : std::nullopt) << "start-up writes nothing";
    }
}

TEST_F(LaunchTest, NoneDeletesTheValueAtOnceEveryTime) {
    rt::host::reg_set_text(rt::kHkeyCurrentUser, kLayers, kGame, "WIN98");
    start();
    // Each click on "None" deletes the value at once. The second click deletes too, although the
    // value is already gone, giving two delete events and no value afterwards.
    rt::host::click("main", "nai_comp");
    rt::host::click("main", "nai_comp");
    ui::message_loop();
    EXPECT_EQ(lines(), (std::vector<std::string>{kDeleteLayers, kDeleteLayers}));
    EXPECT_FALSE(layers().has_value());
}

TEST_F(LaunchTest, LaunchWritesTheTickedLayerAndStartsTheInjector) {
    start();
    rt::host::paste("main", "cmd", "-speedcontrol");
    rt::host::click("main", "w95");
    rt::host::click("main", "run_game");
    ui::message_loop();
    // The ticked layer is written as REG_SZ before the injector starts, and the pasted command
    // text follows "-CD ".
    EXPECT_EQ(lines(), (std::vector<std::string>{kSetLayers + "[WIN95]", kInjector + "-speedcontrol"}));
    EXPECT_EQ(rt::host::events()[0].type, rt::kRegSz);
    EXPECT_EQ(layers(), std::optional<rt::Text>("WIN95"));
    // After the game, the command text is kept in Launch.conf and the flags just written are
    // recorded. The window is back to normal with its photo cover hidden.
    EXPECT_EQ(ini("Launch.conf", "cmd"), "-speedcontrol");
    EXPECT_EQ(launcher::state().last_compat_flags, std::optional<rt::Text>("WIN95"));
    EXPECT_EQ(ui::show_state(main()), ui::kShowNormally);
    EXPECT_FALSE(ui::visible(c("photo")));
}

TEST_F(LaunchTest, DuringTheGameTheWindowIsMinimisedUnderItsCover) {
    start();
    bool seen = false;
    // The hook runs as the program starts, so it checks the window during the game: minimised with
    // the photo cover shown. The start waits for the program and shows it normally.
    rt::host::on_start([&](const Event& e) {
        if (e.kind == Event::kProgram) {
            seen = true;
            EXPECT_EQ(ui::show_state(main()), ui::kMinimized);
            EXPECT_TRUE(ui::visible(c("photo")));
            EXPECT_TRUE(e.wait);
            EXPECT_EQ(e.show_style, rt::kShowNormal);
        }
        return true;
    });
    rt::host::click("main", "run_game");
    ui::message_loop();
    EXPECT_TRUE(seen);
}

// With "None" ticked and no value, nothing is written to the registry, and the injector line ends
// in "-CD " with nothing after it. The empty text is still stored.
TEST_F(LaunchTest, EmptyCommandText) {
    start();
    rt::host::click("main", "run_game");
    ui::message_loop();
    EXPECT_EQ(lines(), (std::vector<std::string>{kInjector}));
    EXPECT_EQ(ini("Launch.conf", "cmd"), "");
}

// On 6.1 the display tool is written at start-up. A windowed launch switches to 16 bits through
// the system's cmd.exe before the injector and back to 32 after it, and the injector gets "-win ".
// The first switch is waited for, so it ends before the injector starts.
TEST_F(LaunchTest, WindowedOnOldWindowsSwitchesTheColourDepthAroundTheGame) {
    start(kWin7);
    EXPECT_TRUE(exists("setres.dll"));
    rt::host::click("main", "win_scr");
    rt::host::click("main", "run_game");
    ui::message_loop();
    EXPECT_EQ(lines(), (std::vector<std::string>{kSystemCmd + "cmd /c start setres.dll b16", kInjector + "-win ",
                                                 kSystemCmd + "cmd /c start setres.dll b32"}));
    EXPECT_EQ(rt::host::events()[0].show_style, rt::kShowNormal);
    EXPECT_TRUE(rt::host::events()[0].wait);
}

// On 6.2 no tool is written. Instead the chosen layer is written alone, then written again with
// the mitigation words in front of it.
TEST_F(LaunchTest, WindowedOnNewWindowsAddsTheMitigationFlags) {
    start(kWin8);
    EXPECT_FALSE(exists("setres.dll"));
    rt::host::click("main", "w7");
    rt::host::click("main", "win_scr");
    rt::host::click("main", "run_game");
    ui::message_loop();
    EXPECT_EQ(lines(), (std::vector<std::string>{kSetLayers + "[WIN7RTM]",
                                                 kSetLayers + "[DWM8And16BitMitigation 16BITCOLOR WIN7RTM]",
                                                 kInjector + "-win "}));
    EXPECT_EQ(layers(), std::optional<rt::Text>("DWM8And16BitMitigation 16BITCOLOR WIN7RTM"));
    EXPECT_EQ(launcher::state().last_compat_flags, layers()) << "read back after the game as well";

    // The next start finds 16BITCOLOR and ticks the windowed mode.
    ui::close_all_windows();
    // The windows are closed and the launcher state reset, so the second run learns the ticks only
    // from the registry value: 16BITCOLOR ticks windowed mode and WIN7RTM ticks w7.
    rt::host::reset_player();
    launcher::state() = launcher::State();
    run();
    EXPECT_TRUE(ui::checked(c("win_scr")));
    EXPECT_TRUE(ui::checked(c("w7")));
}

// With "None" ticked and no old value, the words are written with their trailing blank and nothing
// after it.
TEST_F(LaunchTest, MitigationWithNoneAndNoValueEndsInTheClosingQuote) {
    start(kWin8);
    rt::host::click("main", "win_scr");
    rt::host::click("main", "run_game");
    ui::message_loop();
    EXPECT_EQ(lines(), (std::vector<std::string>{kSetLayers + "[DWM8And16BitMitigation 16BITCOLOR ]",
                                                 kInjector + "-win "}));
    EXPECT_EQ(layers(), std::optional<rt::Text>("DWM8And16BitMitigation 16BITCOLOR "));
}

TEST_F(LaunchTest, MitigationKeepsTheWholeOldValue) {
    // Values another program (or Windows itself) wrote, none of our layers
    // among them: "None" stays ticked, and the mitigation words go in front
    // of the whole old text, blanks, quotes and all.
    for (const char* old : {"HIGHDPIAWARE & mkdir X", "  two  blanks \"q\" %OS% ^ > x  "}) {
        // Each old value gets a fresh fixture. Neither value holds a known layer, so "None" stays
        // ticked and the words go in front of the old text byte for byte.
        TearDown();
        SetUp();
        rt::host::reg_set_text(rt::kHkeyCurrentUser, kLayers, kGame, old);
        start(kWin8);
        EXPECT_TRUE(ui::checked(c("nai_comp"))) << old;
        rt::host::click("main", "win_scr");
        rt::host::click("main", "run_game");
        ui::message_loop();
        EXPECT_EQ(layers(), std::optional<rt::Text>(std::string("DWM8And16BitMitigation 16BITCOLOR ") + old));
        EXPECT_EQ(lines(), (std::vector<std::string>{kSetLayers + "[DWM8And16BitMitigation 16BITCOLOR " + old + "]",
                                                     kInjector + "-win "}));
    }
}

TEST_F(LaunchTest, MitigationWordsAreAddedOnceAndTheMarkStaysFirst) {
    // Three windowed launches with "None" ticked: the words go in at most
    // once, only those missing, behind Windows' "~ " mark; every other flag
    // stays as it was.
    const struct {
        const char* old;     // nullptr: no value
        const char* after;   // after every one of the launches
    } cases[] = {
        {nullptr, "DWM8And16BitMitigation 16BITCOLOR "},
        {"~ RUNASADMIN", "~ DWM8And16BitMitigation 16BITCOLOR RUNASADMIN"},
        {"~ 16BITCOLOR HIGHDPIAWARE", "~ DWM8And16BitMitigation 16BITCOLOR HIGHDPIAWARE"},
        {"16BITCOLOR HIGHDPIAWARE", "DWM8And16BitMitigation 16BITCOLOR HIGHDPIAWARE"},
        {"dwm8and16bitmitigation  16bitcolor RUNASADMIN", "dwm8and16bitmitigation  16bitcolor RUNASADMIN"},
        {"X16BITCOLOR DWM8And16BitMitigationX", "DWM8And16BitMitigation 16BITCOLOR X16BITCOLOR DWM8And16BitMitigationX"},
        {"~RUNASADMIN", "DWM8And16BitMitigation 16BITCOLOR ~RUNASADMIN"},
    };
    // With "~ RUNASADMIN" the mark stays first and the two words go right after it. "~RUNASADMIN"
    // lacks the blank, so it is no mark and the words go in front. "X16BITCOLOR" and
    // "DWM8And16BitMitigationX" do not count as the words, so both words are added.
    for (const auto& k : cases) {
        const char* what = k.old ? k.old : "(none)";
        TearDown();
        SetUp();
        if (k.old) rt::host::reg_set_text(rt::kHkeyCurrentUser, kLayers, kGame, k.old);
        start(kWin8);
        EXPECT_TRUE(ui::checked(c("nai_comp"))) << what;
        // 16BITCOLOR among the flags has ticked it already.
        if (!ui::checked(c("win_scr"))) rt::host::click("main", "win_scr");
        int writes = 0;
        // After each of three launches in a row the value must be the same, so the words are added
        // at most once.
        for (int launch = 1; launch <= 3; ++launch) {
            rt::host::clear_events();
            rt::host::click("main", "run_game");
            ui::message_loop();
            ASSERT_TRUE(ui::checked(c("win_scr"))) << what;
            EXPECT_EQ(layers(), std::optional<rt::Text>(k.after)) << what << ", launch " << launch;
            // Counts flags writes by their line prefix across all three launches.
            for (const std::string& line : lines())
                if (line.compare(0, kSetLayers.size(), kSetLayers) == 0) ++writes;
        }
        // The lower-case case already holds both words, letter case aside, so it is never written.
        // Every other case is written exactly once, on the first launch, since its value already
        // equals after then.
        EXPECT_EQ(writes, (k.old && std::string(k.old) == k.after) ? 0 : 1) << what;
    }
}

TEST_F(LaunchTest, OddFolderNamesAndTextsReachTheSystemUnchanged) {
    // What a command interpreter would take for commands, redirections,
    // escapes and variables: here only names and data.
    const rt::Text folder = "\\\\server\\share\\100%PATH% x%OS%y a&b (^) 游戏";
    const rt::Text text = "-log & mkdir X %PATH% > out ^ \"q\"";
    // The host directory stands for a game folder of this name, which names both the injector and
    // the flags value.
    rt::host::set_game_folder(dir.string(), folder);
    const rt::Text game = folder + "\\VUQ.exe";
    rt::host::reg_set_text(rt::kHkeyCurrentUser, kLayers, game, "HIGHDPIAWARE & mkdir X");
    // The stored command text comes back into cmd unchanged, shell characters and all.
    start(kWin8, std::string("[Launch.conf]\r\ncmd=") + text + "\r\n");
    EXPECT_EQ(ui::text(c("cmd")), text);
    rt::host::click("main", "w7");
    rt::host::click("main", "win_scr");
    rt::host::click("main", "run_game");
    ui::message_loop();

    const std::vector<Event>& seen = rt::host::events();
    // Exactly three events: two flags writes and one program start. On 6.2 no cmd.exe is started
    // for the colour depth.
    ASSERT_EQ(seen.size(), 3u) << ::testing::PrintToString(lines());
    for (int i : {0, 1}) {
        EXPECT_EQ(seen[i].kind, Event::kRegSet);
        EXPECT_EQ(seen[i].target, std::string("HKCU\\") + kLayers);
        EXPECT_EQ(seen[i].name, game);
    }
    EXPECT_EQ(seen[0].data, "WIN7RTM");
    EXPECT_EQ(seen[1].data, "DWM8And16BitMitigation 16BITCOLOR WIN7RTM");
    EXPECT_EQ(seen[2].kind, Event::kProgram);
    EXPECT_EQ(seen[2].target, folder + "\\Syringe.exe");
    EXPECT_EQ(seen[2].line, "Syringe.exe \"VUQ.exe\" -CD -win " + text);
    EXPECT_EQ(rt::host::reg_get_text(rt::kHkeyCurrentUser, kLayers, game),
              std::optional<rt::Text>("DWM8And16BitMitigation 16BITCOLOR WIN7RTM"));
    // The stored command text now begins with "-win ", followed by the text unchanged.
    EXPECT_EQ(rt::settings_read(folder + "\\ra2md.ini", "Launch.conf", "cmd", "<missing>"), "-win " + text);
}

// 5.1 and 6.1, whatever the build, get the display tool. 6.2, 6.3 and 10.0 count as new Windows.
// 4.0 and 6.4 are neither: they get no tool and an error box with one button and no time-out,
// after which start-up goes on.
TEST_F(LaunchTest, WindowsVersions) {
    const struct {
        uint32_t version;
        int new_windows;
        bool tool_written;
        bool box;
    } cases[] = {
        {0x0105, 0, true, false},      // 5.1 (XP)
        {0x0A0B0106, 0, true, false},  // 6.1 with another build number
        {0x0206, 1, false, false},     // 6.2
        {0x0306, 1, false, false},     // 6.3
        {0x000A, 1, false, false},     // 10.0
        {0x0004, 0, false, true},      // 4.0
        {0x0406, 0, false, true},      // 6.4
    };
    for (const auto& k : cases) {
        TearDown();
        SetUp();
        // The press is queued before run, so the error box opened during start-up is answered.
        if (k.box) rt::host::press_box_button(1);
        start(k.version);
        EXPECT_EQ(launcher::state().new_windows, k.new_windows) << std::hex << k.version;
        EXPECT_EQ(exists("setres.dll"), k.tool_written) << std::hex << k.version;
        if (k.tool_written) {
            // The tool is written in full, at the size of the carried tool.
            EXPECT_EQ(read("setres.dll").size(), 137728u);
        }
        ASSERT_EQ(rt::host::boxes_seen().size(), k.box ? 1u : 0u) << std::hex << k.version;
        if (k.box) {
            EXPECT_EQ(rt::host::boxes_seen()[0].title, "[错误] :");
            EXPECT_EQ(rt::host::boxes_seen()[0].buttons, rt::TextList{"退出"});
            EXPECT_EQ(rt::host::boxes_seen()[0].first_title_shown, "[错误] :") << "no time-out";
            EXPECT_NE(main(), nullptr) << "the start goes on";
        }
    }
}

TEST_F(LaunchTest, DisplayToolIsWrittenWholeOrNotAtAll) {
    complete_folder();
    const std::vector<std::string> before = names();
    // 1000 bytes of space is too little for the tool, so the write leaves neither the tool nor any
    // temporary file. After set_disk_space(-1), the next run writes the whole tool.
    rt::host::set_disk_space(1000);
    run();
    EXPECT_FALSE(exists("setres.dll")) << "a torn tool would be taken for the tool at every start";
    EXPECT_EQ(names(), before) << "no temporary file stays";
    ui::close_all_windows();
    rt::host::set_disk_space(-1);
    run();
    EXPECT_EQ(read("setres.dll").size(), 137728u);
}

// Worked length: starting from "D:\\Games" (8 characters), a backslash goes in whenever the length
// is a multiple of 50 (at 50, 100, 150 and 200) and "m" otherwise, up to 242. Adding
// "\\setres.dll" gives 253.
TEST_F(LaunchTest, DisplayToolIsWrittenInAFolderOfTheLongestUsualPath) {
    // 242 characters: "setres.dll" still fits below the 260-character limit.
    rt::Text folder = "D:\\Games";
    while (folder.size() < 242) folder += folder.size() % 50 == 0 ? "\\" : "m";
    rt::host::set_game_folder(dir.string(), folder);
    start(kWin7);
    EXPECT_EQ(read("setres.dll").size(), 137728u);
}

TEST_F(LaunchTest, ExistingDisplayToolIsLeftAlone) {
    // A file of that name is kept whatever its content, and so is a folder of that name at the
    // next run.
    write("setres.dll", "mine");
    start(kWin7);
    EXPECT_EQ(read("setres.dll"), "mine");
    std::filesystem::remove(dir / "setres.dll");
    std::filesystem::create_directory(dir / "setres.dll");
    ui::close_all_windows();
    run();
    EXPECT_TRUE(std::filesystem::is_directory(dir / "setres.dll"));
}

// --- the renderer ------------------------------------------------------------

TEST_F(LaunchTest, RendererChoices) {
    // Items 1 to 3 store fixed names in the letter case shown. Typed text is stored as typed but
    // shows an item only when it matches that item's stored name exactly, so "opengl" shows
    // "OpenGL" while "gdi" shows nothing.
    const struct {
        int item;   // -1: typed text
        const char* typed;
        const char* stored;
        const char* shown;
    } cases[] = {
        {3, nullptr, "auto", "Auto"},
        {2, nullptr, "GDI", "GDI"},
        {1, nullptr, "opengl", "OpenGL"},
        {-1, "opengl", "opengl", "OpenGL"},
        {-1, "gdi", "gdi", ""},
        {-1, "", "", ""},
    };
    for (const auto& k : cases) {
        TearDown();
        SetUp();
        start();
        // Before any choice the box shows item 0, the off choice.
        EXPECT_EQ(ui::text(c("Renderer")), "不启用");
        if (k.item >= 0) rt::host::pick("main", "Renderer", k.item);
        else rt::host::paste("main", "Renderer", k.typed);
        ui::message_loop();
        // Any choice other than off writes ddraw.dll in full from the carried resource.
        EXPECT_TRUE(exists("ddraw.dll"));
        EXPECT_EQ(rt::settings_read("D:\\Games\\Mod\\ddraw.ini", "ddraw", "Renderer", "<missing>"), k.stored);
        EXPECT_EQ(ui::text(c("Renderer")), k.shown);
        EXPECT_EQ(read("ddraw.dll").size(), rt::resource("ddraw_dll").size);
    }
}

TEST_F(LaunchTest, RendererOffDeletesThePayload) {
    write("ddraw.ini", "[ddraw]\r\nRenderer=gdi\r\n");
    write("ddraw.dll", "x");
    // Names that begin with "ddraw" but go on with anything other than a dot, or have more before
    // it, must survive.
    for (const char* other : {"DDRAW.bak", "ddraw", "ddraw.ini.bak", "myddraw.ini", "ddrawx.dll", "ddraw_old.dll"})
        write(other, "x");
    start();
    EXPECT_EQ(ui::text(c("Renderer")), "") << "gdi in lower case is not recognised";
    rt::host::pick("main", "Renderer", 0);
    ui::message_loop();
    // Choosing item 0 deletes every file named "ddraw" in any letter case, alone or followed by a
    // dot and more. The ini is deleted too, so gdi's unrecognised setting goes with it.
    EXPECT_EQ(lines(), (std::vector<std::string>{"delete [D:\\Games\\Mod\\DDRAW.bak]", "delete [D:\\Games\\Mod\\ddraw]",
                                                 "delete [D:\\Games\\Mod\\ddraw.dll]", "delete [D:\\Games\\Mod\\ddraw.ini]",
                                                 "delete [D:\\Games\\Mod\\ddraw.ini.bak]"}));
    for (const char* gone : {"ddraw.ini", "ddraw.dll", "DDRAW.bak", "ddraw", "ddraw.ini.bak"})
        EXPECT_FALSE(exists(gone)) << gone;
    for (const char* kept : {"myddraw.ini", "ddrawx.dll", "ddraw_old.dll"}) EXPECT_TRUE(exists(kept)) << kept;
    // With both files gone, the box is back on the off choice.
    EXPECT_EQ(ui::text(c("Renderer")), "不启用");
}

TEST_F(LaunchTest, RendererOnAFullDiskLeavesTheOldLibraryWhole) {
    // (The key is still written into ddraw.ini afterwards, by the system's
    // settings functions, whatever became of the file.)
    write("ddraw.ini", "[ddraw]\r\nRenderer=GDI\r\n");
    write("ddraw.dll", "old library");
    start();
    const std::vector<std::string> before = names();
    // 100 bytes is too little for the library, so the old ddraw.dll stays whole and no temporary
    // file is left.
    rt::host::set_disk_space(100);
    rt::host::pick("main", "Renderer", 3);
    ui::message_loop();
    EXPECT_EQ(read("ddraw.dll"), "old library");
    EXPECT_EQ(names(), before) << "no temporary file stays";
}

// Picking a renderer rewrites ddraw.ini from the carried settings text with only Renderer set, so
// hand edits such as VSync=Yes are lost.
TEST_F(LaunchTest, PickingARendererResetsHandEdits) {
    write("ddraw.ini", "[ddraw]\r\nRenderer=auto\r\nVSync=Yes\r\n");
    start();
    EXPECT_EQ(ui::text(c("Renderer")), "Auto");
    rt::host::pick("main", "Renderer", 2);
    ui::message_loop();
    // What the carried text becomes once its key is set, in a folder of its own.
    write("fresh.ini", rt::bytes_to_text(rt::resource("ddraw_ini")));
    // fresh.ini is built the same way, from the carried text with Renderer set to GDI by the same
    // settings call, to give the expected bytes.
    rt::settings_write("D:\\Games\\Mod\\fresh.ini", "ddraw", "Renderer", "GDI");
    const std::string expected = read("fresh.ini");
    EXPECT_EQ(expected.find("VSync=Yes"), std::string::npos);
    EXPECT_EQ(read("ddraw.ini"), expected);
}

// A library without ddraw.ini counts as off.
TEST_F(LaunchTest, LibraryWithoutSettingsShowsOff) {
    write("ddraw.dll", "x");
    start();
    EXPECT_EQ(ui::text(c("Renderer")), "不启用");
}

}  // namespace
