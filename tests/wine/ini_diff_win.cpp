// Runs settings-file cases through the system's profile functions.
//
//   ini_diff_win.exe run CASE.txt         prints the output of one case
//   ini_diff_win.exe check CASE.txt...    compares each case's output with
//                                         the NAME.expected beside it
//   ini_diff_win.exe check FOLDER         every NAME.txt in the folder
//
// Exit code: 0 when all compared equal, 1 on a difference, 2 on a usage or
// set-up error (no code page 936, unreadable case).
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ini_diff_case.h"

namespace {

// Unix-style absolute paths (as ctest passes them) are reached through the
// drive that maps the Unix root.
std::string windows_path(std::string p) {
    if (!p.empty() && p[0] == '/') p = "Z:" + p;
    for (char& c : p)
        if (c == '/') c = '\\';
    return p;
}

// FILE_SHARE_WRITE lets it read a file another process still holds open for writing. An open
// failure leaves out unchanged.
bool read_whole(const std::string& path, std::string* out) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    out->clear();
    char buf[65536];
    DWORD got = 0;
    bool ok = true;
    // Reads until ReadFile reports zero bytes, which is end of file; a read error returns false
    // with out holding what arrived so far.
    while (true) {
        if (!ReadFile(h, buf, sizeof buf, &got, nullptr)) {
            ok = false;
            break;
        }
        if (got == 0) break;
        out->append(buf, got);
    }
    CloseHandle(h);
    return ok;
}

// CREATE_ALWAYS truncates any existing file; empty data skips WriteFile, so an empty start file
// becomes a zero-byte file, and a short write counts as failure.
bool write_whole(const std::string& path, const std::string& data) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD put = 0;
    bool ok = data.empty() || (WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &put, nullptr) &&
                               put == data.size());
    CloseHandle(h);
    return ok;
}

// The Windows half behind ini_diff::Side: reads and writes go to GetPrivateProfileStringA and
// WritePrivateProfileStringA on a file in the working directory, and file_bytes reads that file
// back raw.
class ProfileSide : public ini_diff::Side {
public:
    explicit ProfileSide(std::string work_dir) : dir_(std::move(work_dir)) {}

    bool prepare(const ini_diff::Case& c, std::string* error) override {
        // A new file name for every case, so no case sees another's file
        // through the profile functions' cache.
        ++serial_;
        // Cases one, two and three of process 4000 use ini_diff_4000_1.ini, ini_diff_4000_2.ini
        // and ini_diff_4000_3.ini.
        const std::string name = "ini_diff_" + std::to_string(GetCurrentProcessId()) + "_" +
                                 std::to_string(serial_) + ".ini";
        // The previous case's file is removed before path_ moves on; on the first case path_ is
        // still empty and the call just fails.
        DeleteFileA(path_.c_str());
        path_ = c.missing_folder ? dir_ + "\\no such folder\\" + name : dir_ + "\\" + name;
        // Clears a file that an earlier process with the same id may have left under this name.
        DeleteFileA(path_.c_str());
        if (c.has_file && !write_whole(path_, c.initial)) {
            *error = "cannot write " + path_;
            return false;
        }
        return true;
    }

    std::string read(const ini_diff::Step& s, long* count) override {
        // The returned count is the number of characters copied, not counting the terminating NUL;
        // the buffer is zero-filled.
        std::vector<char> buffer(10240, 0);
        DWORD n = GetPrivateProfileStringA(s.section.c_str(), s.key.c_str(), s.text.c_str(),
                                           buffer.data(), static_cast<DWORD>(buffer.size()),
                                           path_.c_str());
        *count = static_cast<long>(n);
        // The text stops at the first NUL in the buffer.
        return std::string(buffer.data());
    }

    bool write(const ini_diff::Step& s) override {
        return WritePrivateProfileStringA(s.section.c_str(), s.key.c_str(), s.text.c_str(),
                                          path_.c_str()) != FALSE;
    }

    // read_whole fails when no file exists, which is how a missing file is reported.
    bool file_bytes(std::string* bytes) override { return read_whole(path_, bytes); }

    // Only the last case's file is left for this; prepare removes each earlier one.
    void clean_up() { DeleteFileA(path_.c_str()); }

private:
    std::string dir_;
    std::string path_;
    int serial_ = 0;
};

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// NAME.txt files of a folder, in name order.
std::vector<std::string> cases_in(const std::string& folder) {
    std::vector<std::string> out;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "\\*.txt").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return out;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) out.push_back(folder + "\\" + fd.cFileName);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    // FindFirstFileA promises no order, so an insertion sort by full path puts the cases in name
    // order.
    for (std::size_t i = 1; i < out.size(); ++i)
        for (std::size_t j = i; j > 0 && out[j] < out[j - 1]; --j) std::swap(out[j], out[j - 1]);
    return out;
}

int usage() {
    std::fprintf(stderr, "usage: ini_diff_win run CASE.txt | check CASE.txt...|FOLDER\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // The output is compared byte for byte: no CR added to line ends.
    _setmode(_fileno(stdout), _O_BINARY);
    // The A profile functions convert between the case bytes and the system's ANSI code page, so
    // the output can match the recorded files only under code page 936.
    if (GetACP() != 936) {
        std::fprintf(stderr, "ini_diff_win: the system code page is %u, not 936\n", GetACP());
        return 2;
    }
    if (argc < 3) return usage();
    const std::string mode = argv[1];
    char cwd[MAX_PATH];
    // Case files are created in the directory the program starts in.
    GetCurrentDirectoryA(MAX_PATH, cwd);
    ProfileSide side(cwd);

    // run prints the raw output for recording, without comparing; a failed read leaves error
    // empty, which selects "cannot read" for the message.
    if (mode == "run") {
        std::string text, error;
        ini_diff::Case c;
        if (!read_whole(windows_path(argv[2]), &text) || !ini_diff::parse_case(text, &c, &error)) {
            std::fprintf(stderr, "ini_diff_win: %s: %s\n", argv[2], error.empty() ? "cannot read" : error.c_str());
            return 2;
        }
        std::string out = ini_diff::run_case(c, side);
        side.clean_up();
        std::fwrite(out.data(), 1, out.size(), stdout);
        return 0;
    }
    if (mode != "check") return usage();

    std::vector<std::string> files;
    // A folder argument adds its .txt files in name order; any other argument is taken as a case
    // path, and a missing one shows up later as BAD.
    for (int i = 2; i < argc; ++i) {
        std::string p = windows_path(argv[i]);
        DWORD attr = GetFileAttributesA(p.c_str());
        if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY)) {
            for (const std::string& f : cases_in(p)) files.push_back(f);
        } else {
            files.push_back(p);
        }
    }
    // Reached when the only arguments were folders holding no .txt file.
    if (files.empty()) {
        std::fprintf(stderr, "ini_diff_win: no cases\n");
        return 2;
    }
    int failed = 0, passed = 0;
    for (const std::string& f : files) {
        std::string text, expected, error;
        ini_diff::Case c;
        // "C:\t\a.txt" gives "C:\t\a.expected"; a path without .txt just gets ".expected"
        // appended.
        const std::string expected_path = f.substr(0, f.size() - (ends_with(f, ".txt") ? 4 : 0)) + ".expected";
        // A BAD case counts as failed and the loop goes on to the next file.
        if (!read_whole(f, &text) || !ini_diff::parse_case(text, &c, &error)) {
            std::printf("BAD   %s: %s\n", f.c_str(), error.empty() ? "cannot read" : error.c_str());
            ++failed;
            continue;
        }
        if (!read_whole(expected_path, &expected)) {
            std::printf("BAD   %s: no %s\n", f.c_str(), expected_path.c_str());
            ++failed;
            continue;
        }
        // One side serves all cases; prepare gives each case a fresh file name.
        std::string out = ini_diff::run_case(c, side);
        std::string diff = ini_diff::first_difference(expected, out);
        if (diff.empty()) {
            std::printf("same  %s\n", f.c_str());
            ++passed;
        } else {
            std::printf("DIFF  %s\n%s\n", f.c_str(), diff.c_str());
            ++failed;
        }
    }
    side.clean_up();
    std::printf("%d passed, %d failed\n", passed, failed);
    // BAD and DIFF both end in exit code 1; code 2 is kept for the set-up errors above.
    return failed ? 1 : 0;
}
