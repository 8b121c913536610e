// The stand-in injector and game, run inside a game folder laid out by
// scripts/make-game-folder.sh (standins_test.sh makes one and starts this
// program in it).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Text = std::string;

// Returns this process's working directory; on success GetCurrentDirectoryA returns the length
// without the terminating null, so the Text holds just the path.
Text current_folder() {
    char buffer[MAX_PATH * 2];
    DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
    return Text(buffer, n);
}

// Reads the whole file in 4096-byte chunks until ReadFile fails or returns zero bytes. A file that
// is missing or cannot be opened gives an empty string, so a log check then fails on its text.
// Sharing write access lets the read go ahead while another process still has the file open for
// writing.
Text file_text(const Text& path) {
    Text out;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return out;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) out.append(buffer, got);
    CloseHandle(h);
    return out;
}

bool exists(const Text& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

struct Started {
    HANDLE process = nullptr;
    explicit operator bool() const { return process != nullptr; }
};

// CreateProcessA may write into its command-line buffer, so the text is copied into a writable,
// null-terminated vector. The thread handle is closed at once and only the process handle is kept
// for finish. If the start fails, process stays null and the Started tests false.
Started start(const Text& command_line, const Text& folder) {
    std::vector<char> line(command_line.begin(), command_line.end());
    line.push_back('\0');
    STARTUPINFOA si;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    Started s;
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                       &si, &pi)) {
        CloseHandle(pi.hThread);
        s.process = pi.hProcess;
    }
    return s;
}

// Waits at most `limit_ms`; the exit code, or -1 when still running.
long finish(Started& s, DWORD limit_ms) {
    // On a timeout the handle stays open and process stays set, so finish can be called again on
    // the same Started, as the held-game test does.
    if (WaitForSingleObject(s.process, limit_ms) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(s.process, &code);
    CloseHandle(s.process);
    s.process = nullptr;
    return static_cast<long>(code);
}

class GameFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(exists(at("Syringe.exe"))) << "run inside a game folder";
        ASSERT_TRUE(exists(at("VUQ.exe")));
        // Clears earlier output so each test reads only what its own run wrote.
        for (const char* name : {"syringe.log", "game.log", "game-hold.txt"}) DeleteFileA(at(name).c_str());
    }
    void TearDown() override {
        DeleteFileA(at("game-hold.txt").c_str());
        // RemoveDirectoryA removes only an empty folder, which holds when no log was written into
        // sub.
        RemoveDirectoryA(at("sub").c_str());
    }
    Text at(const Text& name) const { return game + "\\" + name; }
    // Set when the fixture is built, to the folder the test runs in; at joins every file name onto
    // it.
    const Text game = current_folder();
};

TEST_F(GameFolder, InjectorLogsItsLineAndStartsTheGameWithTheRest) {
    struct Case {
        Text line;
        Text game_line;
    } cases[] = {
        {"Syringe.exe \"VUQ.exe\" -SPAWN -CD", "\"VUQ.exe\" -SPAWN -CD"},
        {"\"" + game + "\\Syringe.exe\" \"VUQ.exe\"  -SPAWN\t-LAN ",
         "\"VUQ.exe\"  -SPAWN\t-LAN "},
        {"Syringe.exe VUQ.exe -SPAWN", "\"VUQ.exe\" -SPAWN"},
        {"Syringe.exe \"VUQ.exe\"", "\"VUQ.exe\""},
    };
    // The injector quotes an unquoted game name and passes the rest through untouched, including
    // double spaces, tabs and trailing blanks. For example, "Syringe.exe VUQ.exe -SPAWN" becomes
    // "\"VUQ.exe\" -SPAWN". syringe.log holds the injector's own line and then its current folder,
    // each ending in CRLF.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Logs are cleared per case so a previous case's output cannot pass for this one.
        DeleteFileA(at("syringe.log").c_str());
        DeleteFileA(at("game.log").c_str());
        Started s = start(c.line, game);
        ASSERT_TRUE(s);
        EXPECT_EQ(finish(s, 30000), 0);
        EXPECT_EQ(file_text(at("syringe.log")), c.line + "\r\n" + game + "\r\n");
        EXPECT_EQ(file_text(at("game.log")), c.game_line + "\r\n");
    }
}

TEST_F(GameFolder, InjectorEndsWithTheGamesExitCode) {
    // cmd.exe runs as the game and exits with 7, which the injector must pass on. cmd.exe writes
    // no game.log.
    Started s = start("Syringe.exe \"cmd.exe\" /c exit 7", game);
    ASSERT_TRUE(s);
    EXPECT_EQ(finish(s, 30000), 7);
    EXPECT_FALSE(exists(at("game.log")));
}

TEST_F(GameFolder, InjectorWithoutAGameToStart) {
    struct Case {
        Text line;
        Text last_log_line;
    } cases[] = {
        {"Syringe.exe \"NoSuchGame.exe\" -SPAWN", "cannot start the game (error 2)"},
        {"Syringe.exe", "no game given"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        DeleteFileA(at("syringe.log").c_str());
        Started s = start(c.line, game);
        ASSERT_TRUE(s);
        // When no game starts, the exit code is 255 and a reason line follows the usual two log
        // lines.
        EXPECT_EQ(finish(s, 30000), 255);
        EXPECT_EQ(file_text(at("syringe.log")), c.line + "\r\n" + game + "\r\n" + c.last_log_line + "\r\n");
    }
}

TEST_F(GameFolder, LogsStayInTheProgramsFolderWhateverTheCurrentOne) {
    ASSERT_TRUE(CreateDirectoryA(at("sub").c_str(), nullptr));
    Text line = "\"" + at("Syringe.exe") + "\" \"VUQ.exe\" -SPAWN";
    // The working directory is sub, yet both logs must appear beside the programs, and the second
    // syringe.log line records sub.
    Started s = start(line, at("sub"));
    ASSERT_TRUE(s);
    EXPECT_EQ(finish(s, 30000), 0);
    EXPECT_EQ(file_text(at("syringe.log")), line + "\r\n" + at("sub") + "\r\n");
    EXPECT_EQ(file_text(at("game.log")), "\"VUQ.exe\" -SPAWN\r\n");
    EXPECT_FALSE(exists(at("sub\\syringe.log")));
    EXPECT_FALSE(exists(at("sub\\game.log")));
}

TEST_F(GameFolder, GameShowsItsLineForAMomentThenEnds) {
    DWORD begin = GetTickCount();
    Started s = start("VUQ.exe -SPAWN", game);
    ASSERT_TRUE(s);
    EXPECT_EQ(finish(s, 30000), 0);
    // Unsigned subtraction stays correct across a tick-count wrap; the game must stay up for at
    // least 1400 ms.
    EXPECT_GE(GetTickCount() - begin, 1400u);
    EXPECT_EQ(file_text(at("game.log")), "VUQ.exe -SPAWN\r\n");
}

TEST_F(GameFolder, HeldGameStaysUntilClosed) {
    // While game-hold.txt exists the game stays open, so an empty file is created and its handle
    // closed.
    HANDLE hold = CreateFileA(at("game-hold.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(hold, INVALID_HANDLE_VALUE);
    CloseHandle(hold);
    Started s = start("VUQ.exe \"held\" -CD", game);
    ASSERT_TRUE(s);
    EXPECT_EQ(finish(s, 3000), -1) << "a held game must not end by itself";

    // The window is found by its class and title, and its control with ID 100 shows the game's
    // command line.
    HWND window = FindWindowA("VUQStandInGame", "VUQ");
    ASSERT_NE(window, nullptr);
    char text[256] = {};
    GetWindowTextA(GetDlgItem(window, 100), text, sizeof text);
    EXPECT_STREQ(text, "VUQ.exe \"held\" -CD");

    // Asks the window to close; the game must then exit with 0 within ten seconds.
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(finish(s, 10000), 0);
}

}  // namespace
