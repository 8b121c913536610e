// The Windows platform services against the real API (run under Wine).
//
// Some cases need a second process: the test program starts a copy of
// itself with "--child MODE ..." and reads back what the child wrote.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "rt/exit_internal.h"
#include "rt/services.h"
#include "rt/settings_text.h"
#include "rt/text.h"

namespace {

using rt::Bytes;
using rt::Text;
using rt::TextList;

// GetModuleFileNameA with a null module gives the path of the running program, and n counts the
// bytes copied without the terminating zero. The buffer holds twice MAX_PATH bytes because a
// double-byte name can need up to two bytes a character. If the path does not fit, n equals the
// buffer size and the text comes back cut.
Text module_path() {
    char buffer[MAX_PATH * 2];
    DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    return Text(buffer, n);
}

// A missing or unreadable file gives an empty text, because read_file gives no bytes then (see
// UnreadableOrUnwritablePlaces).
Text file_text(const Text& path) {
    Bytes b = rt::read_file(path);
    return Text(b.begin(), b.end());
}

// The result is write_file's own, so a failed write shows here as false.
bool put_text(const Text& path, const Text& text) {
    return rt::write_file(path, Bytes(text.begin(), text.end()));
}

// Reads the whole file and writes it back with the text added at the end; a missing file starts
// from empty. The write's result is dropped, so a failure is not reported to the caller.
void append_text(const Text& path, const Text& text) {
    put_text(path, file_text(path) + text);
}

// Every item is followed by a line end, the last one included: {"a", "b"} gives "a\nb\n" and an
// empty list gives "". The child's output and the parent's expectation are both built this way, so
// they can be compared as whole texts.
Text join(const TextList& list) {
    Text out;
    for (const Text& t : list) out += t + "\n";
    return out;
}

// --- the child side ---------------------------------------------------------

Text g_exit_log;   // file the exit routines of a child write to

// Each exit routine adds one letter to the log file, so the file records the order in which the
// routines ran.
void exit_routine_a() { append_text(g_exit_log, "A"); }
void exit_routine_b() { append_text(g_exit_log, "B"); }
// Ends the process from inside the exit routines. EndProcessRunsThemAndEndsWithTheCode expects the
// log "ABC" and exit code 9 for this case: C still runs, and neither A nor B runs a second time.
void exit_routine_b_ends() {
    append_text(g_exit_log, "B");
    rt::end_process(9);
}
void exit_routine_c() { append_text(g_exit_log, "C"); }

// Runs in the copy of the program that a test starts. main has already checked argv[1] ==
// "--child" and argc >= 3. argv[2] is the mode and argv[3], when present, is the file the result
// goes to. The parent reads that file, or the exit code, after the child ends.
int child_main(int argc, char** argv) {
    const Text mode = argv[2];
    const Text out = argc > 3 ? argv[3] : "";
    if (mode == "args") {
        // Writes one argument per line so the parent can compare the output with join of its
        // expected list.
        put_text(out, join(rt::command_args()));
    } else if (mode == "command-line") {
        // The raw command line as the system holds it, with no splitting, so the parent can check
        // it byte for byte.
        put_text(out, GetCommandLineA());
    } else if (mode == "startup") {
        // The first line gives the show flag and the wShowWindow number, for example "show=0". The
        // second line gives the folder the child started in.
        STARTUPINFOA si;
        GetStartupInfoA(&si);
        bool uses_show = (si.dwFlags & STARTF_USESHOWWINDOW) != 0;
        put_text(out, Text(uses_show ? "show=" : "no-show=") + std::to_string(si.wShowWindow) +
                          "\n" + rt::current_dir());
    } else if (mode == "run-dir") {
        put_text(out, rt::run_dir());
    } else if (mode == "sleep-then-write") {
        // argv[4] is the delay in milliseconds. The result file appears only after the sleep,
        // which lets the parent tell a waited run from one that was not waited for.
        Sleep(static_cast<DWORD>(std::atoi(argv[4])));
        put_text(out, "done");
    } else if (mode == "exit-order" || mode == "exit-nested") {
        // Must be set before end_process, because the exit routines append to this path.
        g_exit_log = out;
        rt::register_exit_routine(exit_routine_a);
        // In "exit-nested" mode B is swapped for the routine that calls end_process(9) itself.
        rt::register_exit_routine(mode == "exit-nested" ? exit_routine_b_ends : exit_routine_b);
        rt::register_exit_routine(exit_routine_c);
        // end_process runs the registered routines and then ends the process with code 7. The
        // parent reads that number as the child's exit code.
        rt::end_process(7);
    } else {
        // 99 tells the parent that the mode was not known.
        return 99;
    }
    return 0;
}

// --- the test side ----------------------------------------------------------

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
  public:
    // The name joins the temporary folder, this process's id and a counter that counts up within
    // the process. Two TempDirs in one run, or two runs at the same time, therefore never share a
    // folder. GetTempPathA gives its path with a trailing backslash, so plain joining is enough.
    // The result of CreateDirectoryA is not checked.
    TempDir() {
        static int counter = 0;
        char base[MAX_PATH];
        GetTempPathA(MAX_PATH, base);
        path_ = Text(base) + "vuq-services-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(++counter);
        CreateDirectoryA(path_.c_str(), nullptr);
    }
    // Removes the folder and everything in it, read-only files included.
    ~TempDir() { remove_tree(path_); }
    const Text& path() const { return path_; }
    // Joins with a single backslash and does nothing to the name, so "a\\b.ini" reaches a file one
    // level down.
    Text operator/(const Text& name) const { return path_ + "\\" + name; }

  private:
    // Goes depth first: the files and subfolders in a folder go before the folder itself, because
    // RemoveDirectoryA only removes an empty folder. Anything that cannot be deleted, such as a
    // file still held open, is left behind without a report.
    static void remove_tree(const Text& dir) {
        WIN32_FIND_DATAA found;
        HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &found);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                Text name = found.cFileName;
                // Without this skip the walk would recurse into the folder itself and into its
                // parent.
                if (name == "." || name == "..") continue;
                Text full = dir + "\\" + name;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    remove_tree(full);
                } else {
                    // DeleteFileA does not delete a read-only file, and several tests leave one
                    // behind, so the attributes are cleared first.
                    SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                    DeleteFileA(full.c_str());
                }
            } while (FindNextFileA(h, &found));
            FindClose(h);
        }
        RemoveDirectoryA(dir.c_str());
    }
    Text path_;
};

// Starts `exe` with `args` and waits; the exit code, or -1 when it did not start.
long run_and_wait(const Text& exe, const Text& args, DWORD timeout_ms = 30000) {
    // The program path is quoted so that spaces in it do not split it. args go in as they are, so
    // the caller quotes whatever must stay one argument.
    Text line = "\"" + exe + "\" " + args;
    // CreateProcessA takes a writable command-line buffer, so the text is copied into a vector
    // with its terminating zero added.
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    STARTUPINFOA si;
    // Only cb is set. The child gets the default show style and the startup values this process
    // passes by default.
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    // No handles are inherited. The null current folder makes the child start in this process's
    // current folder.
    if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi)) {
        return -1;
    }
    DWORD code = 0;
    // A child still running after the timeout is killed, and the result is -2, so a hung child
    // never hangs the test. -2 also stays apart from -1, which means the program did not start.
    if (WaitForSingleObject(pi.hProcess, timeout_ms) != WAIT_OBJECT_0) {
        TerminateProcess(pi.hProcess, 1);
        code = static_cast<DWORD>(-2);
    } else {
        GetExitCodeProcess(pi.hProcess, &code);
    }
    // Both handles are closed on every path after a successful start.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return static_cast<long>(code);
}

// Starts this same program, so main sends the run to child_main.
long run_child(const Text& args) { return run_and_wait(module_path(), "--child " + args); }

// Makes `dir` the current folder for the life of the object.
class InDir {
  public:
    // The old folder is saved before the switch and put back by the destructor. Whether the switch
    // worked is not checked.
    explicit InDir(const Text& dir) : old_(rt::current_dir()) { SetCurrentDirectoryA(dir.c_str()); }
    ~InDir() { SetCurrentDirectoryA(old_.c_str()); }

  private:
    Text old_;
};

// Polls every 50 ms. The unsigned subtraction of tick counts stays right when GetTickCount wraps.
// Only the file's existence is checked, not whether its writer has finished.
bool wait_for_file(const Text& path, DWORD limit_ms) {
    DWORD start = GetTickCount();
    while (!rt::file_exists(path)) {
        if (GetTickCount() - start > limit_ms) return false;
        Sleep(50);
    }
    return true;
}

// --- the code page ---------------------------------------------------------

TEST(CodePage, ChineseLiteralsAreGbkBytes) {
    // The literal's compiled bytes must equal this byte string. The other tests write Chinese
    // literals straight into the source and rely on this match.
    EXPECT_EQ(Text("知道了"), Text("\xD6\xAA\xB5\xC0\xC1\xCB"));
}

TEST(CodePage, SystemCodePageIs936) {
    // In code page 936 each of these characters takes two bytes, so the six bytes become three
    // UTF-16 units.
    EXPECT_EQ(GetACP(), 936u);
    wchar_t wide[8] = {};
    int n = MultiByteToWideChar(CP_ACP, 0, "\xD6\xAA\xB5\xC0\xC1\xCB", 6, wide, 8);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(wide[0], 0x77E5);   // 知
    EXPECT_EQ(wide[1], 0x9053);   // 道
    EXPECT_EQ(wide[2], 0x4E86);   // 了
}

// --- settings files ----------------------------------------------------------

class Settings : public ::testing::Test {
  protected:
    // Each test gets a fresh folder. dir must be declared before ini, because members are set up
    // in declaration order and ini is built from dir.
    TempDir dir;
    Text ini = dir / "ra2md.ini";
};

// Section and key names match without regard to case. A key that is there with an empty value
// gives "", not the default. A missing key, a missing section or a missing file all give the
// default.
TEST_F(Settings, ReadsValuesAndFallsBackToTheDefault) {
    ASSERT_TRUE(put_text(ini,
                         "[Video]\r\nScreenWidth=1024\r\nEmpty=\r\n"
                         "[MultiPlayer]\r\nHandle=\xD6\xAA\xB5\xC0\xC1\xCB\r\n"));
    struct Case {
        const char* file;
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"ra2md.ini", "Video", "ScreenWidth", "1024"},
        {"ra2md.ini", "video", "screenwidth", "1024"},
        {"ra2md.ini", "Video", "Empty", ""},
        {"ra2md.ini", "MultiPlayer", "Handle", "知道了"},
        {"ra2md.ini", "Video", "NoSuchKey", "dflt"},
        {"ra2md.ini", "NoSuchSection", "ScreenWidth", "dflt"},
        {"missing.ini", "Video", "ScreenWidth", "dflt"},
    };
    for (const Case& c : cases) {
        // Labels any failure with the file, section and key of the case that failed.
        SCOPED_TRACE(Text(c.file) + " [" + c.section + "] " + c.key);
        EXPECT_EQ(rt::settings_read(dir / c.file, c.section, c.key, "dflt"), c.expected);
    }
}

// Values up to the cap come back whole, and longer ones are cut to the first 10239 bytes. For
// example, 10238 bytes give 10238 and 12000 bytes give 10239.
TEST_F(Settings, LongValuesAreCutAtTheCap) {
    ASSERT_EQ(rt::kSettingsValueCap, 10239);
    for (std::size_t length : {10238u, 10239u, 10240u, 12000u}) {
        SCOPED_TRACE(length);
        Text value;
        // The letters repeat every 26 bytes, so a value cut in the wrong place shows up in the
        // content and not only in the length.
        for (std::size_t i = 0; i < length; ++i) value += static_cast<char>('a' + i % 26);
        ASSERT_TRUE(put_text(ini, "[S]\r\nk=" + value + "\r\n"));
        Text got = rt::settings_read(ini, "S", "k", "");
        // The expected length is the smaller of the length and the cap.
        std::size_t expected = length < 10239u ? length : 10239u;
        EXPECT_EQ(got.size(), expected);
        EXPECT_EQ(got, value.substr(0, expected));
    }
}

TEST_F(Settings, ValueCutInsideADoubleByteCharacterEndsBeforeIt) {
    // 10238 bytes, then a two-byte character that the cap splits.
    const Text value = Text(10238, 'a') + "啊" + "b";
    ASSERT_TRUE(put_text(ini, "[S]\r\nk=" + value + "\r\n"));
    // The cap would keep only the lead byte of the two-byte character. The expected result drops
    // that byte, leaving 10238 bytes, with no lone lead byte and no zero byte inside.
    const Text got = rt::settings_read(ini, "S", "k", "");
    EXPECT_EQ(got, Text(10238, 'a'));
    EXPECT_EQ(got.find('\0'), Text::npos);
}

// The first write creates the file and each section. An empty value writes the key, so reading it
// gives "" rather than the default "x". A second write to the same key replaces the value.
TEST_F(Settings, WrittenValuesReadBack) {
    EXPECT_TRUE(rt::settings_write(ini, "Audio", "SoundVolume", "0.7"));
    EXPECT_TRUE(rt::settings_write(ini, "MultiPlayer", "Handle", "知道了"));
    EXPECT_TRUE(rt::settings_write(ini, "Video", "Blank", ""));
    EXPECT_TRUE(rt::file_exists(ini));
    EXPECT_EQ(rt::settings_read(ini, "Audio", "SoundVolume", "x"), "0.7");
    EXPECT_EQ(rt::settings_read(ini, "MultiPlayer", "Handle", "x"), "知道了");
    EXPECT_EQ(rt::settings_read(ini, "Video", "Blank", "x"), "");
    EXPECT_TRUE(rt::settings_write(ini, "Audio", "SoundVolume", "0.25"));
    EXPECT_EQ(rt::settings_read(ini, "Audio", "SoundVolume", "x"), "0.25");
}

TEST_F(Settings, WritingIntoAMissingFolderFails) {
    // The folder is missing, so the write must report failure.
    EXPECT_FALSE(rt::settings_write(dir / "no-folder\\a.ini", "S", "k", "v"));
}

// What the system's own settings functions make of a file holds by the
// settings rules; the same file cut short after any line does not. (The
// cheat editor judges its copy of Cheats.ini so; a good save must never be
// taken for a cut one.)
TEST_F(Settings, WhatTheSettingsFunctionsMakeHoldsAndACutFileDoesNot) {
    // The writes name existing sections in other cases ("napowr" for [NAPOWR], "General" for
    // [general]) and add to a section not in the files (GAPOWR). They also repeat the key "+",
    // give a value with leading spaces and give one Chinese value.
    const std::vector<rt::SettingsWrite> writes = {
        {"General", "BuildSpeed", ".6"},   {"napowr", "RADAR", "yes"},      {"GAPOWR", "Radar", "yes"},
        {"SuperWeaponTypes", "+", "GiftMCV"}, {"SuperWeaponTypes", "+", "Gift"}, {"General", "Max", "  30"},
        {"General", "Name", "中文"}};
    const struct {
        const char* what;
        Text before;
        bool ascii_only;   // a file with a byte-order mark takes only ASCII
    } cases[] = {
        {"no file", "", false},
        {"odd lines", "; top\r\n[General]\r\n  BuildSpeed = .3  \r\n\r\n; a note = with equals\r\nBuildSpeed=dup\r\n"
                      "[NAPOWR]\r\nRadar=no\r\n[]\r\nunder=empty\r\n[general]\r\nSecond=1\r\n[Two\r\nx=1\r\n", false},
        {"Chinese text", "[General]\r\n; 这是说明\r\nName=旧\r\n[中文]\r\n键=值\r\n", false},
        {"UTF-8 with its mark", "\xEF\xBB\xBF[General]\r\nBuildSpeed=.3\r\n; note\r\n", true},
        {"UTF-16 with its mark", Text("\xFF\xFE[\0G\0]\0\r\0\n\0k\0=\0" "1\0\r\0\n\0", 22), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is named after the case's index, from hold0.ini to hold4.ini, so no case sees
        // another case's file.
        const Text file = dir / (Text("hold") + std::to_string(&c - cases) + ".ini");
        // For "no file" nothing is written beforehand, and before stays empty.
        if (!c.before.empty()) {
            ASSERT_TRUE(rt::write_file(file, rt::Bytes(c.before.begin(), c.before.end())));
        }
        std::vector<rt::SettingsWrite> made;
        for (const rt::SettingsWrite& w : writes) {
            // made keeps only the writes really done, so settings_hold is checked against exactly
            // those.
            if (c.ascii_only && w.value == "中文") continue;
            ASSERT_TRUE(rt::settings_write(file, w.section, w.key, w.value));
            made.push_back(w);
        }
        const rt::Bytes before(c.before.begin(), c.before.end());
        // The bytes as the system's settings functions left them, including any byte-order mark.
        const rt::Bytes after = rt::read_whole(file).bytes;
        EXPECT_TRUE(rt::settings_hold(before, after, made)) << Text(after.begin(), after.end());
        // Cut after each line but the last (a line end in UTF-16 is two
        // bytes a character).
        const std::size_t unit = after.size() >= 2 && after[0] == 0xFF ? 2 : 1;
        for (std::size_t at = 0; at < after.size(); ++at) {
            const std::size_t end = at + unit;
            // end is just past the line end. A cut at the very end would be the whole file, so it
            // is skipped. For example, in the UTF-16 file a '\n' at index 10 gives a cut of 12
            // bytes.
            if (after[at] != '\n' || end >= after.size()) continue;
            const rt::Bytes short_file(after.begin(), after.begin() + end);
            EXPECT_FALSE(rt::settings_hold(before, short_file, made)) << "cut after " << end << " bytes";
        }
    }
}

// --- files and folders ---------------------------------------------------------

class Files : public ::testing::Test {
  protected:
    TempDir dir;
};

// file_exists is true for folders as well as files, the temporary folder itself included, and
// false for a name that is not there.
TEST_F(Files, ExistenceCountsFilesAndFolders) {
    ASSERT_TRUE(put_text(dir / "a.txt", "x"));
    CreateDirectoryA((dir / "sub").c_str(), nullptr);
    EXPECT_TRUE(rt::file_exists(dir / "a.txt"));
    EXPECT_TRUE(rt::file_exists(dir / "sub"));
    EXPECT_TRUE(rt::file_exists(dir.path()));
    EXPECT_FALSE(rt::file_exists(dir / "b.txt"));
    EXPECT_FALSE(rt::file_exists(dir / "sub\\a.txt"));
}

// 70000 bytes go past 65535, and i * 7 wraps modulo 256, so every byte value appears. A later,
// shorter write must leave only the new bytes. An empty write leaves an existing file of zero
// bytes.
TEST_F(Files, WholeFilesRoundTripAndWritingTruncates) {
    Bytes data;
    for (int i = 0; i < 70000; ++i) data.push_back(static_cast<unsigned char>(i * 7));
    data[10] = 0;   // zero bytes are data like any other
    ASSERT_TRUE(rt::write_file(dir / "blob.bin", data));
    EXPECT_EQ(rt::read_file(dir / "blob.bin"), data);

    Bytes shorter = {1, 2, 3};
    ASSERT_TRUE(rt::write_file(dir / "blob.bin", shorter));
    EXPECT_EQ(rt::read_file(dir / "blob.bin"), shorter);

    ASSERT_TRUE(rt::write_file(dir / "blob.bin", Bytes()));
    EXPECT_TRUE(rt::file_exists(dir / "blob.bin"));
    EXPECT_TRUE(rt::read_file(dir / "blob.bin").empty());
}

// Reading a missing file or a folder gives no bytes. Writing into a missing folder, or onto a
// folder's name, gives false.
TEST_F(Files, UnreadableOrUnwritablePlaces) {
    CreateDirectoryA((dir / "sub").c_str(), nullptr);
    EXPECT_TRUE(rt::read_file(dir / "missing.bin").empty());
    EXPECT_TRUE(rt::read_file(dir / "sub").empty());
    EXPECT_FALSE(rt::write_file(dir / "no-folder\\x.bin", Bytes{1}));
    EXPECT_FALSE(rt::write_file(dir / "sub", Bytes{1}));
}

// A second delete of the same name finds nothing and gives false.
TEST_F(Files, DeleteRemovesOnlyWhatIsThere) {
    ASSERT_TRUE(put_text(dir / "a.txt", "x"));
    EXPECT_TRUE(rt::delete_file(dir / "a.txt"));
    EXPECT_FALSE(rt::file_exists(dir / "a.txt"));
    EXPECT_FALSE(rt::delete_file(dir / "a.txt"));
}

// What is in a folder: its names, sorted, folders marked with a slash.
std::vector<Text> listing(const Text& folder) {
    std::vector<Text> names;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        const Text name = found.cFileName;
        if (name == "." || name == "..") continue;
        names.push_back(name + (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? "/" : ""));
    } while (FindNextFileA(h, &found));
    FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
}

// A folder whose name a command interpreter would read as commands,
// redirections, escapes and variables.
const char kOddFolder[] = "100%OS% a&b (^) 游戏";

// replace_file writes the whole new content, so the old, longer text leaves nothing behind. It
// also makes a file that was not there.
TEST_F(Files, ReplacingLeavesTheNewFileOrTheOldOneAndNothingElse) {
    const Text odd = dir / kOddFolder;
    ASSERT_TRUE(CreateDirectoryA(odd.c_str(), nullptr));
    const Text target = odd + "\\ddraw.ini";
    ASSERT_TRUE(put_text(target, "old, longer than the new text"));
    EXPECT_TRUE(rt::replace_file(target, Bytes{'n', 'e', 'w'}));
    EXPECT_EQ(file_text(target), "new");
    EXPECT_TRUE(rt::replace_file(odd + "\\fresh.dll", Bytes{0, 1, 2}));
    EXPECT_EQ(rt::read_file(odd + "\\fresh.dll"), (Bytes{0, 1, 2}));

    // A folder of that name, a read-only file, a file another program holds
    // open (as a running game holds its ddraw.dll): each stays as it was.
    ASSERT_TRUE(CreateDirectoryA((odd + "\\setres.dll").c_str(), nullptr));
    EXPECT_FALSE(rt::replace_file(odd + "\\setres.dll", Bytes{1}));
    ASSERT_TRUE(put_text(odd + "\\locked.ini", "read-only"));
    ASSERT_TRUE(SetFileAttributesA((odd + "\\locked.ini").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(rt::replace_file(odd + "\\locked.ini", Bytes{1}));
    EXPECT_EQ(file_text(odd + "\\locked.ini"), "read-only");
    ASSERT_TRUE(put_text(odd + "\\ddraw.dll", "loaded"));
    // Read sharing only: others may read the file but not write, rename or delete it while it is
    // held.
    HANDLE held = CreateFileA((odd + "\\ddraw.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(rt::replace_file(odd + "\\ddraw.dll", Bytes{1}));
    CloseHandle(held);
    EXPECT_EQ(file_text(odd + "\\ddraw.dll"), "loaded");

    // The exact listing shows that no temporary file made during the failed replacements stays
    // beside the others.
    EXPECT_EQ(listing(odd), (std::vector<Text>{"ddraw.dll", "ddraw.ini", "fresh.dll", "locked.ini", "setres.dll/"}))
        << "no temporary file stays";
    // Clears the read-only flag that the test set.
    SetFileAttributesA((odd + "\\locked.ini").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A missing file and a missing folder are readable but not present. A folder, and a file held open
// with no sharing, are not readable; present is then false as well and the bytes are empty.
TEST_F(Files, ReadingWholeTellsAMissingFileFromOneThatCannotBeRead) {
    ASSERT_TRUE(put_text(dir / "a.ini", "abc"));
    ASSERT_TRUE(CreateDirectoryA((dir / "folder.ini").c_str(), nullptr));
    ASSERT_TRUE(put_text(dir / "kept.ini", "theirs"));
    // Another program keeps this one to itself.
    HANDLE kept = CreateFileA((dir / "kept.ini").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(kept, INVALID_HANDLE_VALUE);
    const struct {
        const char* name;
        bool readable, present;
        const char* bytes;
    } cases[] = {
        {"a.ini", true, true, "abc"},
        {"missing.ini", true, false, ""},
        {"no folder\\x.ini", true, false, ""},
        {"folder.ini", false, false, ""},
        {"kept.ini", false, false, ""},
    };
    for (const auto& c : cases) {
        const rt::FileContent got = rt::read_whole(dir / c.name);
        EXPECT_EQ(got.readable, c.readable) << c.name;
        EXPECT_EQ(got.present, c.present) << c.name;
        EXPECT_EQ(Text(got.bytes.begin(), got.bytes.end()), c.bytes) << c.name;
    }
    // Closed only after all cases, so "kept.ini" stays unopenable through the whole loop.
    CloseHandle(kept);
}

// A file made in its replacement through the settings functions, round after
// round, takes the file's place whole; the settings functions then read the
// new file, not what they kept of the old one.
TEST_F(Files, AReplacementTakesSettingsWritesAndThenTheFilesPlace) {
    // begin_replacement writes the given bytes to the copy at replacement_path(target, 0) and
    // returns that path. The settings writes go to the copy, and finish_replacement moves the copy
    // over the target. Three rounds check that each read sees the newly moved file and not an
    // earlier one.
    const Text target = dir / "Cheats.ini";
    ASSERT_TRUE(put_text(target, "[A]\r\nold=1\r\n"));
    EXPECT_EQ(rt::settings_read(target, "A", "old", "-"), "1");
    for (const char* round : {"1", "2", "3"}) {
        const rt::FileContent before = rt::read_whole(target);
        ASSERT_TRUE(before.present);
        const Text copy = rt::begin_replacement(target, before.bytes);
        ASSERT_FALSE(copy.empty()) << round;
        EXPECT_EQ(copy, rt::replacement_path(target, 0));
        ASSERT_TRUE(rt::settings_write(copy, "A", "old", round)) << round;
        ASSERT_TRUE(rt::settings_write(copy, "B", Text("k") + round, round)) << round;
        // Up to finish_replacement the target keeps its old bytes.
        EXPECT_EQ(file_text(target), Text(before.bytes.begin(), before.bytes.end())) << "untouched until the move";
        ASSERT_TRUE(rt::finish_replacement(copy, target)) << round;
        EXPECT_FALSE(rt::file_exists(copy)) << round;
        EXPECT_EQ(rt::settings_read(target, "A", "old", "-"), round);
        EXPECT_EQ(rt::settings_read(target, "B", Text("k") + round, "-"), round);
    }
    // After three rounds "old" has been replaced in place, and section B holds k1 to k3 in the
    // order they were written.
    EXPECT_EQ(file_text(target), "[A]\r\nold=3\r\n[B]\r\nk1=1\r\nk2=2\r\nk3=3\r\n");

    // A file another program holds open is not replaced; the copy goes. A
    // copy no longer wanted goes too.
    HANDLE held = CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The target is held open with read sharing only. finish_replacement must then give false,
    // keep the target's content and remove the copy.
    Text copy = rt::begin_replacement(target, Bytes{'n', 'e', 'w'});
    ASSERT_FALSE(copy.empty());
    EXPECT_FALSE(rt::finish_replacement(copy, target));
    CloseHandle(held);
    EXPECT_EQ(file_text(target), "[A]\r\nold=3\r\n[B]\r\nk1=1\r\nk2=2\r\nk3=3\r\n");
    copy = rt::begin_replacement(target, Bytes{'n', 'e', 'w'});
    ASSERT_FALSE(copy.empty());
    // drop_replacement removes a copy that will not be moved.
    rt::drop_replacement(copy);
    // A listing with only Cheats.ini shows that both the copy of the failed move and the dropped
    // copy are gone.
    EXPECT_EQ(listing(dir.path()), std::vector<Text>{"Cheats.ini"}) << "no copy stays";
}

// Characters of a path as the system counts them (UTF-16 units).
int path_characters(const Text& path) {
    // With no output buffer, MultiByteToWideChar gives the number of UTF-16 units the text needs,
    // so each double-byte character counts as one.
    return MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
}

// Gives the part after the last backslash. With no backslash, npos + 1 wraps to 0 and the whole
// text comes back.
Text name_of(const Text& path) { return path.substr(path.rfind('\\') + 1); }

TEST_F(Files, ReplacingWorksWhereverWritingTheFileItselfWorks) {
    // A game folder of 242 characters, with double-byte names among its
    // parts: the file's own names fit below the 260-character limit.
    Text folder = dir / "游戏";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    while (path_characters(folder) < 242) {
        const int left = 242 - path_characters(folder);
        // Each part takes the characters left less one for its backslash, at most 50. When 52 are
        // left, 50 would leave only one character, too few for a backslash and a name. So 49 is
        // taken: 2 are left, and the last part is "x". Example: 52, then 49, then 1.
        const int part = left - 1 > 50 ? (left - 1 - 50 == 1 ? 49 : 50) : left - 1;
        folder += "\\" + Text(static_cast<std::size_t>(part), 'x');
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder.size();
    }
    ASSERT_EQ(path_characters(folder), 242);
    // The file path is 242 + 1 + the name. "abcdefghijkl.ini" gives 259 and "abcdefghijklmn.ini"
    // gives 261. A plain write and replace_file must succeed or fail on exactly the same names.
    const struct {
        const char* name;
        bool fits;
    } cases[] = {
        {"setres.dll", true},   {"ddraw.dll", true},         {"ddraw.ini", true},
        {"MyChange.ini", true}, {"游戏设置文件.ini", true},  // 16 bytes, 10 characters
        {"abcdefghijkl.ini", true},                          // 259 characters: the longest path there is
        {"abcdefghijklmn.ini", false},                       // 261 (Wine takes 260 too)
    };
    std::vector<Text> written;
    for (const auto& c : cases) {
        const Text path = folder + "\\" + c.name;
        EXPECT_EQ(put_text(path, "old"), c.fits) << c.name;
        EXPECT_EQ(rt::replace_file(path, Bytes{'n', 'e', 'w'}), c.fits) << c.name;
        if (c.fits) {
            EXPECT_EQ(file_text(path), "new") << c.name;
            written.push_back(c.name);
        }
    }
    std::sort(written.begin(), written.end());
    // Only the written names may be in the folder, so no temporary file stays after any case,
    // failed ones included.
    EXPECT_EQ(listing(folder), written) << "no temporary file stays";
}

TEST_F(Files, ALeftoverTemporaryFileNeverBlocksAndNothingElseIsTouched) {
    const Text target = dir / "MyChange.ini";
    // Index 0 and index 1 give two different names in the file's own folder.
    const Text ours = rt::replacement_path(target, 0);
    const Text next = rt::replacement_path(target, 1);
    ASSERT_EQ(ours.substr(0, ours.rfind('\\')), dir.path()) << "beside the file";
    ASSERT_NE(ours, next);
    // What a crash left behind, made read-only since.
    ASSERT_TRUE(put_text(ours, "half a file"));
    ASSERT_TRUE(SetFileAttributesA(ours.c_str(), FILE_ATTRIBUTE_READONLY));
    // Other people's files, named much like ours; one of them read-only.
    const std::vector<Text> foreign = {"MyChange.ini.vuq-new", "~MyChange.ini", "MyChange.tmp", "~vq",
                                       name_of(rt::replacement_path(dir / "Cheats.ini", 0))};
    for (const Text& name : foreign) ASSERT_TRUE(put_text(dir / name, "theirs")) << name;
    ASSERT_TRUE(SetFileAttributesA((dir / foreign[0]).c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(put_text(target, "old"));

    // The read-only leftover at index 0 does not stop the replacement and is removed. Every
    // look-alike name, another file's temporary name included, keeps its content.
    EXPECT_TRUE(rt::replace_file(target, Bytes{'n', 'e', 'w'}));
    EXPECT_EQ(file_text(target), "new");
    std::vector<Text> expected = foreign;
    expected.push_back("MyChange.ini");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listing(dir.path()), expected) << "the leftover went, the rest stayed";
    for (const Text& name : foreign) EXPECT_EQ(file_text(dir / name), "theirs") << name;

    // A hidden file, or a folder, where our temporary file would go: not
    // ours (we make neither). It stays, and the next name is taken.
    ASSERT_FALSE(rt::file_exists(ours));
    ASSERT_TRUE(put_text(ours, "hidden, theirs"));
    ASSERT_TRUE(SetFileAttributesA(ours.c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_NE(GetFileAttributesA(ours.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u) << "the system keeps no hidden flag";
    // A hidden file at the index-0 name is not taken for a leftover. It keeps its content, the
    // replacement still succeeds, and nothing stays at the index-1 name.
    EXPECT_TRUE(rt::replace_file(target, Bytes{'t', 'w', 'o'}));
    EXPECT_EQ(file_text(target), "two");
    EXPECT_EQ(file_text(ours), "hidden, theirs");
    EXPECT_FALSE(rt::file_exists(next));
    SetFileAttributesA(ours.c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(DeleteFileA(ours.c_str()));
    ASSERT_TRUE(CreateDirectoryA(ours.c_str(), nullptr));
    ASSERT_TRUE(put_text(ours + "\\inside.txt", "theirs"));
    // A folder at the index-0 name works the same way: its content stays, the replacement succeeds
    // and nothing stays at the next name.
    EXPECT_TRUE(rt::replace_file(target, Bytes{'3'}));
    EXPECT_EQ(file_text(target), "3");
    EXPECT_EQ(file_text(ours + "\\inside.txt"), "theirs");
    EXPECT_FALSE(rt::file_exists(next));
    // Clears the read-only flag that the test set.
    SetFileAttributesA((dir / foreign[0]).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(Files, MatchingFilesAreDeletedAsDelWouldDeleteThem) {
    const Text odd = dir / kOddFolder;
    ASSERT_TRUE(CreateDirectoryA(odd.c_str(), nullptr));
    struct Case {
        const char* name;
        bool taken;   // by "ddraw.*"
    };
    // The pattern matches without regard to case. The "*" after the dot also matches a name with
    // no extension at all ("ddraw") and one with more dots ("ddraw.ini.bak"), but never a name
    // that only starts with "ddraw" and has no dot after it.
    const Case cases[] = {
        {"ddraw.dll", true},     {"DDRAW.INI", true},      {"ddraw", true},   // no extension: taken too
        {"ddraw.ini.bak", true}, {"ddrawx", false},        {"myddraw.dll", false},
        {"ddraw_old.dll", false}, {"ddraw dll", false},    {"东.dll", false},
    };
    for (const Case& c : cases) ASSERT_TRUE(put_text(odd + "\\" + c.name, "x")) << c.name;
    // Left as `del` leaves them: folders, hidden and system files; a
    // read-only file cannot be deleted.
    ASSERT_TRUE(CreateDirectoryA((odd + "\\ddraw.d").c_str(), nullptr));
    ASSERT_TRUE(put_text(odd + "\\ddraw.hid", "x"));
    ASSERT_TRUE(SetFileAttributesA((odd + "\\ddraw.hid").c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(put_text(odd + "\\ddraw.sys", "x"));
    ASSERT_TRUE(SetFileAttributesA((odd + "\\ddraw.sys").c_str(), FILE_ATTRIBUTE_SYSTEM));
    ASSERT_TRUE(put_text(odd + "\\ddraw.ro", "x"));
    ASSERT_TRUE(SetFileAttributesA((odd + "\\ddraw.ro").c_str(), FILE_ATTRIBUTE_READONLY));
    // The same names one folder up stay.
    ASSERT_TRUE(put_text(dir / "ddraw.dll", "x"));

    // The count is of files deleted. Exactly four cases are marked taken, and the folder and the
    // hidden, system and read-only files are all left.
    EXPECT_EQ(rt::delete_matching_files(odd, "ddraw.*"), 4);
    for (const Case& c : cases) EXPECT_EQ(rt::file_exists(odd + "\\" + c.name), !c.taken) << c.name;
    for (const char* kept : {"ddraw.d", "ddraw.hid", "ddraw.sys", "ddraw.ro"})
        EXPECT_TRUE(rt::file_exists(odd + "\\" + kept)) << kept;
    EXPECT_TRUE(rt::file_exists(dir / "ddraw.dll"));
    // With nothing left to match, and in a folder that does not exist, the count is 0.
    EXPECT_EQ(rt::delete_matching_files(odd, "ddraw.*"), 0);
    EXPECT_EQ(rt::delete_matching_files(dir / "missing", "ddraw.*"), 0);
    // Clears the flags so the folder can be removed afterwards.
    for (const char* name : {"ddraw.hid", "ddraw.sys", "ddraw.ro"})
        SetFileAttributesA((odd + "\\" + name).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(Files, CurrentFolderFollowsTheProcess) {
    InDir in(dir.path());
    // The temporary folder may be reached through another spelling; compare
    // what the system itself reports.
    char expected[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, expected);
    EXPECT_EQ(rt::current_dir(), Text(expected));
    // A relative name lands in the current folder that current_dir reports.
    ASSERT_TRUE(put_text("here.txt", "x"));
    EXPECT_TRUE(rt::file_exists(rt::current_dir() + "\\here.txt"));
}

// --- the run folder ----------------------------------------------------------

TEST(RunDir, IsTheProgramsFolderWithoutTrailingSeparator) {
    // run_dir is the program's folder with no trailing backslash. The program path is that folder,
    // one backslash and a name that holds no further backslash.
    Text dir = rt::run_dir();
    Text exe = module_path();
    ASSERT_FALSE(dir.empty());
    EXPECT_NE(dir.back(), '\\');
    ASSERT_LT(dir.size(), exe.size());
    EXPECT_EQ(exe.substr(0, dir.size() + 1), dir + "\\");
    EXPECT_EQ(exe.find('\\', dir.size() + 1), Text::npos);
    EXPECT_TRUE(rt::file_exists(exe));
}

TEST(RunDir, ChineseNamesWhoseTrailByteLooksLikeABackslash) {
    // 誠 is D5 5C in code page 936: its trail byte is the backslash's code.
    // A program named after it must not be taken for a folder.
    TempDir tmp;
    Text folder = tmp / "\xD5\x5C";
    ASSERT_EQ(Text("誠"), Text("\xD5\x5C"));
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    Text copy = folder + "\\\xD5\x5C.exe";
    // The copy has to be started from the odd folder, because run_dir reports the folder of the
    // program that is actually running.
    ASSERT_TRUE(CopyFileA(module_path().c_str(), copy.c_str(), FALSE));
    Text out = tmp / "run-dir.txt";
    // The child writes its own run_dir to out. That text must equal the folder exactly, so the
    // folder must end at the real separator and not at the trail byte inside the name.
    ASSERT_EQ(run_and_wait(copy, "--child run-dir \"" + out + "\""), 0);
    EXPECT_EQ(file_text(out), folder);
}

// --- the command line ----------------------------------------------------------

TEST(CommandArgs, ChildSeesItsArgumentsSplit) {
    TempDir tmp;
    Text out = tmp / "args.txt";
    struct Case {
        Text args;
        TextList expected;
    } cases[] = {
        {"a b", {"a", "b"}},
        {"\"two words\" x", {"two words", "x"}},
        {"\"\" end", {"", "end"}},
        {"a\tb   c", {"a", "b", "c"}},
        {"知道了 \"游戏 目录\"", {"知道了", "游戏 目录"}},
        {"-SPAWN -CD -LAN", {"-SPAWN", "-CD", "-LAN"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // Deleting the file first keeps an earlier case's output from passing for this one.
        rt::delete_file(out);
        ASSERT_EQ(run_child("args \"" + out + "\" " + c.args), 0);
        // Only the program path is dropped, so the list starts with "--child", "args" and the
        // output path.
        TextList expected = {"--child", "args", out};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(file_text(out), join(expected));
    }
}

// The program's own path holds "services_test", so no argument may contain it.
TEST(CommandArgs, OwnArgumentsSkipTheProgramPath) {
    TextList args = rt::command_args();
    for (const Text& a : args) EXPECT_EQ(a.find("services_test"), Text::npos) << a;
}

// --- running commands ----------------------------------------------------------

class Commands : public ::testing::Test {
  protected:
    // Members are set up in declaration order and torn down in reverse. The current folder is
    // therefore restored before TempDir removes a folder that would otherwise still be current.
    TempDir dir;
    InDir in{dir.path()};
    Text self = "\"" + module_path() + "\" --child ";
};

TEST_F(Commands, WaitReturnsAfterTheCommandEnded) {
    // With no space before ">", cmd writes "x" and a line end into out.txt in the current folder.
    // Only the first byte is compared.
    ASSERT_TRUE(rt::run_command("cmd /c echo x> out.txt", true, rt::kShowHidden));
    EXPECT_EQ(file_text(dir / "out.txt").substr(0, 1), "x");

    DWORD start = GetTickCount();
    ASSERT_TRUE(rt::run_command(self + "sleep-then-write done.txt 1200", true, rt::kShowHidden));
    // The child sleeps 1200 ms. The 1100 ms floor leaves room for the tick count's coarse steps.
    EXPECT_GE(GetTickCount() - start, 1100u);
    EXPECT_EQ(file_text(dir / "done.txt"), "done");
}

TEST_F(Commands, WithoutWaitReturnsWhileTheCommandRuns) {
    DWORD start = GetTickCount();
    // The child sleeps 4000 ms before writing. A return within 3000 ms, with the file not yet
    // there, shows that the call did not wait. The file must still appear within 20 s.
    ASSERT_TRUE(rt::run_command(self + "sleep-then-write late.txt 4000", false, rt::kShowHidden));
    DWORD took = GetTickCount() - start;
    EXPECT_LT(took, 3000u);
    EXPECT_FALSE(rt::file_exists(dir / "late.txt"));
    EXPECT_TRUE(wait_for_file(dir / "late.txt", 20000));
}

TEST_F(Commands, ShowStyleAndCurrentFolderReachTheChild) {
    struct Case {
        int style;
        const char* expected_show;
    } cases[] = {
        {rt::kShowHidden, "show=0"},   // SW_HIDE
        {rt::kShowNormal, "show=1"},   // SW_SHOWNORMAL
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        rt::delete_file(dir / "startup.txt");
        ASSERT_TRUE(rt::run_command(self + "startup startup.txt", true, c.style));
        // The "show=" prefix shows that run_command sets STARTF_USESHOWWINDOW. The second line
        // shows the child started in this test's current folder.
        EXPECT_EQ(file_text(dir / "startup.txt"), Text(c.expected_show) + "\n" + rt::current_dir());
    }
}

TEST_F(Commands, AProgramGetsItsCommandLineByteForByte) {
    // The program in a folder with an odd name, the line full of what a
    // command interpreter would act on: it reaches the program unchanged,
    // and nothing else happens.
    const Text odd = dir / kOddFolder;
    ASSERT_TRUE(CreateDirectoryA(odd.c_str(), nullptr));
    const Text program = odd + "\\inj ector.exe";
    ASSERT_TRUE(CopyFileA(module_path().c_str(), program.c_str(), FALSE));
    // The first word stands in the child's argv[0] and is not the program started. argv[1] to
    // argv[3] are then "--child", "command-line" and "line.txt", so the child writes its raw
    // command line to line.txt.
    const Text line = "Syringe.exe --child command-line line.txt \"VUQ.exe\" -CD -log & mkdir X %PATH% > out ^ \"q\"";
    ASSERT_TRUE(rt::start_program(program, line, true, rt::kShowNormal));
    EXPECT_EQ(file_text(dir / "line.txt"), line);
    // No folder X and no file "out" appear, so nothing acted on "&", ">" or "%PATH%".
    EXPECT_EQ(listing(dir.path()), (std::vector<Text>{Text(kOddFolder) + "/", "line.txt"}));
    EXPECT_EQ(listing(odd), (std::vector<Text>{"inj ector.exe"}));

    // The show style and the current folder reach it as with run_command.
    ASSERT_TRUE(rt::start_program(program, "x --child startup startup.txt", true, rt::kShowHidden));
    EXPECT_EQ(file_text(dir / "startup.txt"), "show=0\n" + rt::current_dir());
    // A program that is not there gives false; the show style is left to its default.
    EXPECT_FALSE(rt::start_program(odd + "\\missing.exe", "missing.exe", true));
}

TEST_F(Commands, AProgramThatCannotStartGivesFalse) {
    // A program that cannot be found gives false whether or not the call waits, and so does an
    // empty command.
    EXPECT_FALSE(rt::run_command("vuq-no-such-program-4711.exe", true));
    EXPECT_FALSE(rt::run_command("vuq-no-such-program-4711.exe", false));
    EXPECT_FALSE(rt::run_command("", true));
}

// --- system ----------------------------------------------------------------------

TEST(System, VersionIsTheKernelsRawValue) {
    // The low byte is the major version. A clear top bit marks the NT family.
    uint32_t v = rt::system_version();
    EXPECT_GE(v & 0xFF, 5u);          // major version: Windows 2000 or later
    EXPECT_EQ(v & 0x80000000u, 0u);   // the NT family
}

class Registry : public ::testing::Test {
  protected:
    void SetUp() override {
        // The key name holds the process id, so runs at the same time do not share values.
        path = "Software\\VUQTest\\" + std::to_string(GetCurrentProcessId());
        ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, path.c_str(), &key), ERROR_SUCCESS);
        set("Text", REG_SZ, "知道了");
        set("Empty", REG_SZ, "");
        // The number's bytes are written in memory order and read back whole in SizeFirstThenData.
        DWORD number = 0x12345678;
        ASSERT_EQ(RegSetValueExA(key, "Number", 0, REG_DWORD,
                                 reinterpret_cast<const BYTE*>(&number), sizeof number),
                  ERROR_SUCCESS);
    }
    // The handle is closed before the key is deleted. A key with subkeys is not deleted by
    // RegDeleteKeyA, so tests that make subkeys delete them themselves.
    void TearDown() override {
        RegCloseKey(key);
        RegDeleteKeyA(HKEY_CURRENT_USER, path.c_str());
        RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\VUQTest");   // only when nothing else is in it
    }
    // The size counts the terminating zero, so "知道了" takes 7 bytes and "" takes 1.
    void set(const char* name, DWORD type, const Text& text) {
        ASSERT_EQ(RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>(text.size() + 1)),
                  ERROR_SUCCESS);
    }
    Text path;
    HKEY key = nullptr;
};

TEST_F(Registry, OpenGivesAHandleOrTheErrorAndZero) {
    rt::RegKey k = 0;
    ASSERT_EQ(rt::reg_open_key(rt::kHkeyCurrentUser, path, &k), rt::kErrorSuccess);
    EXPECT_NE(k, 0u);
    rt::reg_close_key(k);

    // The handle starts at a value that is not zero to show that a failed open sets it to 0.
    rt::RegKey missing = 0x1234;
    EXPECT_EQ(rt::reg_open_key(rt::kHkeyCurrentUser, path + "\\Nope", &missing),
              rt::kErrorFileNotFound);
    EXPECT_EQ(missing, 0u);
    rt::reg_close_key(missing);   // closing nothing is harmless
}

TEST_F(Registry, SizeFirstThenData) {
    rt::RegKey k = 0;
    ASSERT_EQ(rt::reg_open_key(rt::kHkeyCurrentUser, path, &k), rt::kErrorSuccess);

    uint32_t type = 0, size = 0;
    // A null data pointer asks only for the type and the size.
    ASSERT_EQ(rt::reg_query_value(k, "Text", &type, nullptr, &size), rt::kErrorSuccess);
    EXPECT_EQ(type, static_cast<uint32_t>(rt::kRegSz));
    EXPECT_EQ(size, 7u);   // six bytes and the terminating zero

    std::vector<unsigned char> data(size);
    ASSERT_EQ(rt::reg_query_value(k, "Text", &type, data.data(), &size), rt::kErrorSuccess);
    EXPECT_EQ(rt::bytes_to_text(Bytes(data.begin(), data.end())), "知道了");

    unsigned char small[3] = {};
    uint32_t small_size = sizeof small;
    // With a buffer too small, the call gives the more-data code and puts the size needed in
    // small_size.
    EXPECT_EQ(rt::reg_query_value(k, "Text", &type, small, &small_size), rt::kErrorMoreData);
    EXPECT_EQ(small_size, 7u);

    uint32_t number = 0, number_size = sizeof number;
    ASSERT_EQ(rt::reg_query_value(k, "Number", &type, reinterpret_cast<unsigned char*>(&number),
                                  &number_size),
              rt::kErrorSuccess);
    EXPECT_EQ(type, static_cast<uint32_t>(rt::kRegDword));
    EXPECT_EQ(number, 0x12345678u);

    size = 0;
    // The type pointer may be null as well.
    ASSERT_EQ(rt::reg_query_value(k, "Empty", nullptr, nullptr, &size), rt::kErrorSuccess);
    EXPECT_EQ(size, 1u);

    EXPECT_EQ(rt::reg_query_value(k, "Missing", &type, nullptr, &size), rt::kErrorFileNotFound);
    rt::reg_close_key(k);
}

TEST_F(Registry, ValuesAreWrittenAndDeletedThroughTheKey) {
    // The key and those above it are created when missing.
    const Text below = path + "\\Layers";
    rt::RegKey k = 0;
    ASSERT_EQ(rt::reg_create_key(rt::kHkeyCurrentUser, below, &k), rt::kErrorSuccess);
    EXPECT_NE(k, 0u);
    const Text name = "C:\\Games\\" + Text(kOddFolder) + "\\VUQ.exe";
    const Text data = "DWM8And16BitMitigation 16BITCOLOR ~ HIGHDPIAWARE & mkdir X";
    Bytes sz(data.begin(), data.end());
    // The terminating zero is added by hand, and the size read back (data.size() + 1) shows that
    // reg_set_value stores exactly the bytes it is given.
    sz.push_back(0);
    EXPECT_EQ(rt::reg_set_value(k, name, rt::kRegSz, sz), rt::kErrorSuccess);
    rt::reg_close_key(k);

    HKEY check = nullptr;
    ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, below.c_str(), &check), ERROR_SUCCESS);
    char buffer[256] = {};
    DWORD size = sizeof buffer, type = 0;
    ASSERT_EQ(RegQueryValueExA(check, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(Text(buffer), data);
    EXPECT_EQ(size, data.size() + 1);

    // An existing key opens again; the value goes.
    ASSERT_EQ(rt::reg_create_key(rt::kHkeyCurrentUser, below, &k), rt::kErrorSuccess);
    EXPECT_EQ(rt::reg_delete_value(k, name), rt::kErrorSuccess);
    // A second delete finds nothing and gives the file-not-found code.
    EXPECT_EQ(rt::reg_delete_value(k, name), rt::kErrorFileNotFound);
    rt::reg_close_key(k);
    size = sizeof buffer;
    // The handle opened through the system sees the deletion too.
    EXPECT_EQ(RegQueryValueExA(check, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size),
              ERROR_FILE_NOT_FOUND);
    RegCloseKey(check);
    // The subkey goes here so that TearDown can delete the test's own key.
    RegDeleteKeyA(HKEY_CURRENT_USER, below.c_str());
}

TEST(RegistryRoots, EachRootReachesItsOwnPredefinedKey) {
    // A value of our own under each root, written through the system with
    // the root's own name as its data: read back through the run time, each
    // root constant must find its own, not another root's or none.
    const Text own = "Software\\VUQTest\\Roots" + std::to_string(GetCurrentProcessId());
    struct Root {
        const char* name;
        rt::RegKey root;
        HKEY hkey;
        Text path;
    };
    const Root roots[] = {
        {"HKEY_CLASSES_ROOT", rt::kHkeyClassesRoot, HKEY_CLASSES_ROOT, own},
        {"HKEY_CURRENT_USER", rt::kHkeyCurrentUser, HKEY_CURRENT_USER, own},
        {"HKEY_LOCAL_MACHINE", rt::kHkeyLocalMachine, HKEY_LOCAL_MACHINE, own},
        {"HKEY_USERS", rt::kHkeyUsers, HKEY_USERS, ".DEFAULT\\" + own},
        {"HKEY_CURRENT_CONFIG", rt::kHkeyCurrentConfig, HKEY_CURRENT_CONFIG, own},
    };
    for (const Root& r : roots) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(r.hkey, r.path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS) << r.name;
        ASSERT_EQ(RegSetValueExA(key, "Root", 0, REG_SZ, reinterpret_cast<const BYTE*>(r.name),
                                 static_cast<DWORD>(strlen(r.name) + 1)),
                  ERROR_SUCCESS) << r.name;
        RegCloseKey(key);
    }
    for (const Root& r : roots) {
        SCOPED_TRACE(r.name);
        rt::RegKey k = 0;
        ASSERT_EQ(rt::reg_open_key(r.root, r.path, &k), rt::kErrorSuccess);
        char data[64] = {};
        // One byte less than the buffer keeps a zero at the end, so Text(data) stops even if the
        // value fills the rest.
        uint32_t type = 0, size = sizeof data - 1;
        EXPECT_EQ(rt::reg_query_value(k, "Root", &type, reinterpret_cast<unsigned char*>(data), &size),
                  rt::kErrorSuccess);
        EXPECT_EQ(type, static_cast<uint32_t>(rt::kRegSz));
        EXPECT_EQ(Text(data), r.name);
        rt::reg_close_key(k);
    }
    for (const Root& r : roots) {
        EXPECT_EQ(RegDeleteKeyA(r.hkey, r.path.c_str()), ERROR_SUCCESS) << r.name;
        // The parent key goes only when nothing else is in it.
        const Text parent = r.path.substr(0, r.path.rfind('\\'));
        RegDeleteKeyA(r.hkey, parent.c_str());   // only when nothing else is in it
    }
}

// --- carried resources ---------------------------------------------------------

TEST(Resources, FoundByNameInAnyCase) {
    // The program must carry a resource by this name whose data is "VUQ test data". Names match
    // without regard to case. A missing name, an empty name and a null name all give an empty
    // view.
    rt::ByteView upper = rt::resource("VUQ_TEST_DATA");
    rt::ByteView lower = rt::resource("vuq_test_data");
    ASSERT_FALSE(upper.empty());
    EXPECT_EQ(upper, lower);
    EXPECT_EQ(Text(reinterpret_cast<const char*>(upper.data), upper.size), "VUQ test data");
    EXPECT_TRUE(rt::resource("VUQ_NO_SUCH_DATA").empty());
    EXPECT_TRUE(rt::resource("").empty());
    EXPECT_TRUE(rt::resource(nullptr).empty());
}

// --- exit routines -----------------------------------------------------------------

std::vector<int> g_ran;
void record_1() { g_ran.push_back(1); }
void record_2() { g_ran.push_back(2); }
void record_3() { g_ran.push_back(3); }

TEST(ExitRoutines, RunOnceInTheOrderRegistered) {
    // Clears whatever was registered before, so only this test's routines count.
    rt::detail::reset_exit_routines();
    g_ran.clear();
    rt::register_exit_routine(record_2);
    rt::register_exit_routine(record_1);
    // A null routine is not kept, so three are pending.
    rt::register_exit_routine(nullptr);
    rt::register_exit_routine(record_3);
    EXPECT_EQ(rt::detail::pending_exit_routines(), 3u);
    rt::run_exit_routines();
    // A second call runs nothing, because each routine runs once.
    rt::run_exit_routines();
    EXPECT_EQ(g_ran, (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(rt::detail::pending_exit_routines(), 0u);

    rt::register_exit_routine(record_1);   // registered late: runs at the next call only
    rt::run_exit_routines();
    rt::run_exit_routines();
    EXPECT_EQ(g_ran, (std::vector<int>{2, 1, 3, 1}));
    // Leaves no routine behind for the end of the test program.
    rt::detail::reset_exit_routines();
}

TEST(ExitRoutines, EndProcessRunsThemAndEndsWithTheCode) {
    TempDir tmp;
    struct Case {
        const char* mode;
        const char* expected_log;
        long expected_code;
    } cases[] = {
        {"exit-order", "ABC", 7},
        // B ends the process itself: C still runs once, A and B not again.
        {"exit-nested", "ABC", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The log has to be a file, because the routines run in the child process.
        Text log = tmp / (Text(c.mode) + ".txt");
        EXPECT_EQ(run_child(Text(c.mode) + " \"" + log + "\""), c.expected_code);
        EXPECT_EQ(file_text(log), c.expected_log);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Child mode is checked before InitGoogleTest, so the child never parses test options and runs
    // no tests. argc >= 3 makes sure argv[2] is there for child_main.
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) return child_main(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
