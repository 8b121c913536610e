// The platform services on Windows: the real API, its ANSI ("A") functions,
// so that every text is in the system code page (936 for our players).
//
// rt::start lives in entry_win.cpp with the program's entry, so that a
// program which only needs these services (the Windows-side tests) does not
// pull in the window kit.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <vector>

#include "rt/services.h"
#include "rt/text.h"

namespace rt {

namespace {

// The settings functions read into a buffer of this size: a longer value
// comes back cut to one byte less.
constexpr DWORD kSettingsBufferSize = kSettingsValueCap + 1;

// The position just past the last path separator of `path`, stepping over
// double-byte characters by the text operations' rule (a trail byte may be
// 0x5C, the backslash); 0 when there is none.
std::size_t after_last_separator(const Text& path) {
    std::size_t after = 0;
    for (std::size_t i = 0; i < path.size(); i += text_char_width(path, i)) {
        if (path[i] == '\\' || path[i] == '/') after = i + 1;
    }
    return after;
}

// The predefined roots are sign-extended handle values in a 64-bit program;
// map our constants onto the system's own.
HKEY to_hkey(RegKey key) {
    switch (key) {
        case kHkeyClassesRoot: return HKEY_CLASSES_ROOT;
        case kHkeyCurrentUser: return HKEY_CURRENT_USER;
        case kHkeyLocalMachine: return HKEY_LOCAL_MACHINE;
        case kHkeyUsers: return HKEY_USERS;
        case kHkeyCurrentConfig: return HKEY_CURRENT_CONFIG;
        default: return reinterpret_cast<HKEY>(key);
    }
}

}  // namespace

// --- process -----------------------------------------------------------

[[noreturn]] void end_process(int code) {
    run_exit_routines();
    ExitProcess(static_cast<UINT>(code));
}

TextList command_args() { return split_command_line(GetCommandLineA()); }

// --- settings (INI) files -----------------------------------------------

Text settings_read(const Text& file, const Text& section, const Text& key, const Text& def) {
    std::vector<char> buffer(kSettingsBufferSize);
    DWORD n = GetPrivateProfileStringA(whole_characters(section).c_str(), whole_characters(key).c_str(),
                                       whole_characters(def).c_str(), buffer.data(), kSettingsBufferSize,
                                       whole_characters(file).c_str());
    // A value cut inside a double-byte character counts the dropped lead
    // byte in `n` but leaves a zero there: the text ends before it.
    return whole_characters(Text(buffer.data(), std::min<std::size_t>(n, buffer.size())));
}

bool settings_write(const Text& file, const Text& section, const Text& key, const Text& value) {
    return WritePrivateProfileStringA(whole_characters(section).c_str(), whole_characters(key).c_str(),
                                      whole_characters(value).c_str(), whole_characters(file).c_str()) != 0;
}

// --- files and folders --------------------------------------------------

bool file_exists(const Text& path) {
    return GetFileAttributesA(whole_characters(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

Bytes read_file(const Text& path) { return read_whole(path).bytes; }

FileContent read_whole(const Text& path) {
    FileContent got;
    HANDLE h = CreateFileA(whole_characters(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        got.readable = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return got;
    }
    DWORD high = 0;
    const DWORD size = GetFileSize(h, &high);
    if (size != INVALID_FILE_SIZE && high == 0) {
        got.bytes.resize(size);
        DWORD done = 0;
        while (done < size) {
            DWORD n = 0;
            if (!ReadFile(h, got.bytes.data() + done, size - done, &n, nullptr) || n == 0) break;
            done += n;
        }
        got.readable = got.present = done == size;
        if (!got.readable) got.bytes.clear();
    }
    CloseHandle(h);
    return got;
}

namespace {

// Creates or truncates the file and writes all of `data`.
bool write_whole(const Text& path, const Bytes& data) {
    HANDLE h = CreateFileA(whole_characters(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    std::size_t done = 0;
    bool ok = true;
    while (done < data.size()) {
        DWORD put = 0;
        DWORD chunk = static_cast<DWORD>(data.size() - done);
        if (!WriteFile(h, data.data() + done, chunk, &put, nullptr) || put == 0) {
            ok = false;
            break;
        }
        done += put;
    }
    if (!CloseHandle(h)) ok = false;
    return ok;
}

}  // namespace

bool write_file(const Text& path, const Bytes& data) { return write_whole(path, data); }

Text begin_replacement(const Text& given, const Bytes& data) {
    const Text path = whole_characters(given);
    // A read-only file stays, as it would for a plain write (Wine's
    // MoveFileEx would replace it). So does a path that the file functions
    // do not take (too long, say), which MoveFileEx may still take as its
    // target: a file is replaced only where it could be written itself.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() != ERROR_FILE_NOT_FOUND
                                              : (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return Text();
    }
    for (int attempt = 0; attempt < kReplacementAttempts; ++attempt) {
        const Text replacement = replacement_path(path, attempt);
        const DWORD found = GetFileAttributesA(replacement.c_str());
        if (found != INVALID_FILE_ATTRIBUTES) {
            // Ours are plain files; a crash may have left one, and the
            // player or a copy may have made it read-only since.
            const DWORD foreign = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
            if (found & foreign) continue;
            if ((found & FILE_ATTRIBUTE_READONLY) &&
                !SetFileAttributesA(replacement.c_str(), found & ~FILE_ATTRIBUTE_READONLY)) {
                return Text();
            }
        }
        if (!write_whole(replacement, data)) {
            DeleteFileA(replacement.c_str());
            return Text();
        }
        return replacement;
    }
    return Text();
}

bool finish_replacement(const Text& replacement, const Text& given) {
    const Text path = whole_characters(given);
    // Whatever made the replacement (a whole write, settings writes), it is
    // on the disk before it takes the file's place.
    HANDLE h = CreateFileA(replacement.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool ok = h != INVALID_HANDLE_VALUE && FlushFileBuffers(h);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    ok = ok && MoveFileExA(replacement.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) DeleteFileA(replacement.c_str());
    return ok;
}

void drop_replacement(const Text& replacement) { DeleteFileA(replacement.c_str()); }


bool delete_file(const Text& path) { return DeleteFileA(whole_characters(path).c_str()) != 0; }

int delete_matching_files(const Text& given_folder, const Text& given_pattern) {
    const Text folder = whole_characters(given_folder);
    const Text pattern = whole_characters(given_pattern);
    // The listing is FindFirstFileA's, as for `del`: the pattern is matched
    // against the long names and the short (8.3) ones, without regard to
    // case, and "name.*" takes "name" itself too.
    const Text prefix = folder.empty() || after_last_separator(folder) == folder.size() ? folder : folder + "\\";
    struct Found {
        Text name, short_name;
    };
    std::vector<Found> doomed;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((prefix + pattern).c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return 0;
    const DWORD kept = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    do {
        if (found.dwFileAttributes & kept) continue;
        doomed.push_back({found.cFileName, found.cAlternateFileName});
    } while (FindNextFileA(h, &found));
    FindClose(h);
    int deleted = 0;
    for (const Found& f : doomed) {
        // A long name that the code page cannot spell comes with '?' in it:
        // the short name still reaches the file.
        if (DeleteFileA((prefix + f.name).c_str()) ||
            (!f.short_name.empty() && DeleteFileA((prefix + f.short_name).c_str()))) {
            ++deleted;
        }
    }
    return deleted;
}

Text run_dir() {
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return Text();
        if (n < buffer.size()) {
            Text path(buffer.data(), n);
            std::size_t after = after_last_separator(path);
            return after == 0 ? Text() : path.substr(0, after - 1);
        }
        buffer.resize(buffer.size() * 2);   // cut short: try a larger buffer
    }
}

Text current_dir() {
    DWORD need = GetCurrentDirectoryA(0, nullptr);
    if (need == 0) return Text();
    std::vector<char> buffer(need);
    DWORD n = GetCurrentDirectoryA(need, buffer.data());
    if (n == 0 || n >= need) return Text();
    return Text(buffer.data(), n);
}

Text system_dir() {
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        UINT n = GetSystemDirectoryA(buffer.data(), static_cast<UINT>(buffer.size()));
        if (n == 0) return Text();
        if (n < buffer.size()) return Text(buffer.data(), n);
        buffer.resize(n);   // too small: n is the size it needs
    }
}

// --- commands -----------------------------------------------------------

namespace {

bool start_process(const char* application, const Text& command_line, bool wait, int show_style) {
    // CreateProcessA may write into the command line: give it a copy.
    const Text whole_line = whole_characters(command_line);
    std::vector<char> line(whole_line.begin(), whole_line.end());
    line.push_back('\0');
    STARTUPINFOA si;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = static_cast<WORD>(show_style == kShowHidden ? SW_HIDE : SW_SHOWNORMAL);
    PROCESS_INFORMATION pi;
    ZeroMemory(&pi, sizeof pi);
    if (!CreateProcessA(application, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi)) {
        return false;
    }
    if (wait) {
        // No message pumping here: the caller blocks until the program ends.
        WaitForSingleObject(pi.hProcess, INFINITE);
    } else {
        // A console program has no input to wait for: this returns at once.
        WaitForInputIdle(pi.hProcess, 1000);
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

}  // namespace

bool run_command(const Text& command_line, bool wait, int show_style) {
    return start_process(nullptr, command_line, wait, show_style);
}

bool start_program(const Text& application, const Text& command_line, bool wait, int show_style) {
    return start_process(whole_characters(application).c_str(), command_line, wait, show_style);
}

bool open_document(const Text& folder, const Text& name) {
    // The shell may hand the work to extensions that need COM on this thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SHELLEXECUTEINFOA info;
    ZeroMemory(&info, sizeof info);
    info.cbSize = sizeof info;
    // Done before it returns; a failure shows no box of the system's.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = "open";
    const Text file = whole_characters(name);
    const Text directory = whole_characters(folder);
    info.lpFile = file.c_str();
    info.lpDirectory = directory.c_str();
    info.nShow = SW_SHOWNORMAL;
    const BOOL opened = ShellExecuteExA(&info);
    if (SUCCEEDED(com)) CoUninitialize();
    return opened != FALSE;
}

// --- system -------------------------------------------------------------

uint32_t system_version() { return GetVersion(); }

long reg_open_key(RegKey root, const Text& path, RegKey* out) {
    HKEY key = nullptr;
    LONG status = RegOpenKeyA(to_hkey(root), whole_characters(path).c_str(), &key);
    if (out) *out = status == ERROR_SUCCESS ? reinterpret_cast<RegKey>(key) : 0;
    return status;
}

long reg_query_value(RegKey key, const Text& name, uint32_t* type, unsigned char* data,
                     uint32_t* size) {
    DWORD t = type ? *type : 0;
    DWORD s = size ? *size : 0;
    LONG status = RegQueryValueExA(to_hkey(key), whole_characters(name).c_str(), nullptr, type ? &t : nullptr, data,
                                   size ? &s : nullptr);
    if (type) *type = t;
    if (size) *size = s;
    return status;
}

long reg_create_key(RegKey root, const Text& path, RegKey* out) {
    HKEY key = nullptr;
    LONG status = RegCreateKeyExA(to_hkey(root), whole_characters(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr);
    if (out) *out = status == ERROR_SUCCESS ? reinterpret_cast<RegKey>(key) : 0;
    return status;
}

long reg_set_value(RegKey key, const Text& name, uint32_t type, const Bytes& data) {
    return RegSetValueExA(to_hkey(key), whole_characters(name).c_str(), 0, type, data.empty() ? nullptr : data.data(),
                          static_cast<DWORD>(data.size()));
}

long reg_delete_value(RegKey key, const Text& name) {
    return RegDeleteValueA(to_hkey(key), whole_characters(name).c_str());
}

void reg_close_key(RegKey key) {
    if (key != 0) RegCloseKey(to_hkey(key));
}

}  // namespace rt
