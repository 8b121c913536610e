// The platform services on Windows: the real API, its ANSI ("A") functions,
// so that every text is in the system code page (936 for our players).
//
// rt::start lives in entry_win.cpp with the program's entry, so that a
// program which only needs these services (the Windows-side tests) does not
// pull in the window kit.
#include <windows.h>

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
    DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), def.c_str(), buffer.data(),
                                       kSettingsBufferSize, file.c_str());
    // A value cut inside a double-byte character counts the dropped lead
    // byte in `n` but leaves a zero there: the text ends at the first zero.
    std::size_t length = 0;
    while (length < n && buffer[length] != '\0') ++length;
    return Text(buffer.data(), length);
}

bool settings_write(const Text& file, const Text& section, const Text& key, const Text& value) {
    return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(),
                                      file.c_str()) != 0;
}

// --- files and folders --------------------------------------------------

bool file_exists(const Text& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

Bytes read_file(const Text& path) {
    Bytes data;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return data;
    DWORD high = 0;
    DWORD size = GetFileSize(h, &high);
    if (size != INVALID_FILE_SIZE && high == 0) {
        data.resize(size);
        DWORD done = 0;
        while (done < size) {
            DWORD got = 0;
            if (!ReadFile(h, data.data() + done, size - done, &got, nullptr) || got == 0) break;
            done += got;
        }
        data.resize(done);
    }
    CloseHandle(h);
    return data;
}

bool write_file(const Text& path, const Bytes& data) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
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

bool delete_file(const Text& path) { return DeleteFileA(path.c_str()) != 0; }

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

// --- commands -----------------------------------------------------------

bool run_command(const Text& command_line, bool wait, int show_style) {
    // CreateProcessA may write into the command line: give it a copy.
    std::vector<char> line(command_line.begin(), command_line.end());
    line.push_back('\0');
    STARTUPINFOA si;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = static_cast<WORD>(show_style == kShowHidden ? SW_HIDE : SW_SHOWNORMAL);
    PROCESS_INFORMATION pi;
    ZeroMemory(&pi, sizeof pi);
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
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

// --- system -------------------------------------------------------------

uint32_t system_version() { return GetVersion(); }

long reg_open_key(RegKey root, const Text& path, RegKey* out) {
    HKEY key = nullptr;
    LONG status = RegOpenKeyA(to_hkey(root), path.c_str(), &key);
    if (out) *out = status == ERROR_SUCCESS ? reinterpret_cast<RegKey>(key) : 0;
    return status;
}

long reg_query_value(RegKey key, const Text& name, uint32_t* type, unsigned char* data,
                     uint32_t* size) {
    DWORD t = type ? *type : 0;
    DWORD s = size ? *size : 0;
    LONG status = RegQueryValueExA(to_hkey(key), name.c_str(), nullptr, type ? &t : nullptr, data,
                                   size ? &s : nullptr);
    if (type) *type = t;
    if (size) *size = s;
    return status;
}

void reg_close_key(RegKey key) {
    if (key != 0) RegCloseKey(to_hkey(key));
}

}  // namespace rt
