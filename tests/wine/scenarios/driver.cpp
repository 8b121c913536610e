/*
 * Drives the launcher under test from outside its process on Wine. It starts and kills the
 * launcher's process, finds its top-level windows and kit controls, reads and sets control state
 * through cross-process messages with a time limit, and sends keyboard and mouse input. Helpers
 * around it convert between Linux and DOS paths through Wine's exports, handle files, INI data,
 * resources and registry values, and mount a small tmpfs so the launcher can be run on a nearly
 * full disk. Screenshots copy a window's screen rectangle into a DIB and can be saved as
 * uncompressed PNG files. Control lookups go through layout_ids, which registers the carried
 * layouts once and caches one name-to-id map per layout, and polling waits go through wait_until,
 * which probes every 50 ms.
 */
#include "driver.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "rt/ui_model.h"
#include "vuq/layouts.h"

namespace drive {

namespace {

// How long one message to the launcher may take before we stop waiting for
// its answer.
constexpr UINT kAnswerMs = 5000;

// Returns false when the window does not answer within kAnswerMs, so a hung launcher fails the
// call instead of blocking the scenario. result is written only on success and may be null.
bool send(HWND h, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    DWORD_PTR r = 0;
    if (!SendMessageTimeoutA(h, msg, wp, lp, SMTO_NORMAL, kAnswerMs, &r)) return false;
    if (result) *result = static_cast<LRESULT>(r);
    return true;
}

// The control ids of a layout, read with the kit's own layout parser from
// the layouts the launcher carries.
const std::map<Text, int>& layout_ids(const char* layout) {
    // One id map per layout name, kept for the life of the program. The returned reference stays
    // valid because std::map nodes never move when others are added.
    static std::map<Text, std::map<Text, int>> cache;
    static bool loaded = false;
    // The carried layouts are registered with the kit once, before the first build_from_layout, so
    // any of them can be built by name.
    if (!loaded) {
        loaded = true;
        for (int i = 0; i < vuq::kCarriedLayoutCount; ++i) ui::add_layout(vuq::kCarriedLayouts[i].text);
    }
    auto it = cache.find(layout);
    if (it != cache.end()) return it->second;
    // The entry is cached even when building fails, so an unknown layout yields an empty map and
    // is not rebuilt on later calls.
    std::map<Text, int>& ids = cache[layout];
    ui::Window w;
    if (ui::build_from_layout(layout, w))
        for (const ui::Control& c : w.controls) ids[c.name] = c.id;
    return ids;
}

// Criteria for find_child. An id of 0 or more searches by control id among kit controls; otherwise
// cls and a text prefix must match. found stays null when nothing matches.
struct ChildSearch {
    int id = -1;
    const char* cls = nullptr;
    Text text;
    HWND found = nullptr;
};

// A window counts as a kit control when its class name starts with "VUQ.", so "VUQ.Button" matches
// and "Button" does not.
bool is_kit_control(HWND h) { return class_of(h).rfind("VUQ.", 0) == 0; }

// Callback for EnumChildWindows, which visits descendants at every depth. Returning FALSE stops
// the walk at the first match.
BOOL CALLBACK find_child(HWND h, LPARAM lp) {
    auto* s = reinterpret_cast<ChildSearch*>(lp);
    if (s->id >= 0) {
        if (GetDlgCtrlID(h) == s->id && is_kit_control(h)) {
            s->found = h;
            return FALSE;
        }
        return TRUE;
    }
    // An empty text matches any child of the class, because every string starts with the empty
    // prefix. tick passes "" this way to get the first check box.
    if (class_of(h) == s->cls && text(h).rfind(s->text, 0) == 0) {
        s->found = h;
        return FALSE;
    }
    return TRUE;
}

// Collects the visible top-level windows owned by process pid, in EnumWindows order.
struct WindowSearch {
    DWORD pid = 0;
    std::vector<HWND> found;
};

// Always returns TRUE so every window of the process is gathered; hidden ones are skipped.
BOOL CALLBACK find_top(HWND h, LPARAM lp) {
    auto* s = reinterpret_cast<WindowSearch*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid == s->pid && IsWindowVisible(h)) s->found.push_back(h);
    return TRUE;
}

// The native edit field inside a kit edit or combo box.
HWND inner_edit(HWND box) {
    // A kit edit holds an Edit directly, while a kit combo box holds a ComboBox whose own Edit is
    // the field. Anything else yields null.
    HWND e = FindWindowExA(box, nullptr, "Edit", nullptr);
    if (e) return e;
    HWND combo = FindWindowExA(box, nullptr, "ComboBox", nullptr);
    return combo ? FindWindowExA(combo, nullptr, "Edit", nullptr) : nullptr;
}

// --- PNG -----------------------------------------------------------------------

uint32_t crc32(const uint8_t* p, size_t n, uint32_t crc = 0) {
    // The table is built on the first call. crc is inverted before and after, so passing a
    // previous result as crc continues the checksum over more bytes.
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        ready = true;
    }
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    // Writes big-endian, as PNG lengths, sizes and CRCs are: 0x0000010A becomes 00 00 01 0A.
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

// Writes one PNG chunk: the length of data, the four-byte type, the data, then the CRC over type
// and data but not the length. type must have at least four characters.
void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    put32(out, uint32_t(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put32(out, crc32(body.data(), body.size()));
}

}  // namespace

// --- waiting --------------------------------------------------------------------

bool wait_until(const std::function<bool()>& probe, DWORD ms) {
    // The elapsed time is an unsigned difference, so it stays right across a GetTickCount wrap.
    const DWORD start = GetTickCount();
    for (;;) {
        if (probe()) return true;
        // One last probe after the deadline, so a condition met during the final sleep still
        // counts. An ms of 0 probes twice.
        if (GetTickCount() - start >= ms) return probe();
        Sleep(50);
    }
}

// --- paths, files, settings ---------------------------------------------------

Text dos_path(const Text& path) {
    // Only absolute Linux paths are converted. DOS paths, relative paths and the empty string come
    // back unchanged.
    if (path.empty() || path[0] != '/') return path;
    using ToDos = WCHAR*(CDECL*)(LPCSTR);
    // Looked up at run time, so without the Wine export the Z: fallback below is used.
    auto to_dos = reinterpret_cast<ToDos>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
    if (to_dos) {
        if (WCHAR* w = to_dos(path.c_str())) {
            // n counts the terminating zero. The string is sized to n for the conversion and then
            // cut to n - 1 characters; a failed conversion gives n = 0 and an empty result.
            int n = WideCharToMultiByte(CP_ACP, 0, w, -1, nullptr, 0, nullptr, nullptr);
            Text out(size_t(std::max(n, 1)), '\0');
            WideCharToMultiByte(CP_ACP, 0, w, -1, &out[0], n, nullptr, nullptr);
            out.resize(size_t(std::max(n - 1, 0)));
            HeapFree(GetProcessHeap(), 0, w);
            return out;
        }
    }
    // Wine's drive Z: is the Linux root.
    Text out = "Z:" + path;
    std::replace(out.begin(), out.end(), '/', '\\');
    return out;
}

// An unset variable and an empty one both give an empty Text.
Text env(const char* name) {
    const char* v = std::getenv(name);
    return v ? Text(v) : Text();
}

// Adds a backslash only when folder does not already end with one, so join("C:\\a", "b") is
// "C:\\a\\b". An empty folder gives name alone.
Text join(const Text& folder, const Text& name) {
    if (folder.empty()) return name;
    if (folder.back() == '\\') return folder + name;
    return folder + "\\" + name;
}

// The folder of this executable without a trailing backslash. It is "." when the module path has
// no backslash, including when GetModuleFileNameA fails and n is 0.
Text own_folder() {
    char buffer[MAX_PATH * 2];
    DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    Text p(buffer, n);
    size_t cut = p.find_last_of('\\');
    return cut == Text::npos ? Text(".") : p.substr(0, cut);
}

// True for folders as well as files.
bool file_exists(const Text& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

namespace {

// The Linux path of a Windows one (UTF-8), empty when Wine does not say.
Text unix_path(const Text& path) {
    using ToUnix = char*(CDECL*)(LPCWSTR);
    auto to_unix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!to_unix) return Text();
    // The export takes a wide path, so the ANSI text is widened first. n includes the terminator,
    // which the export needs.
    const int n = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    std::wstring w(size_t(std::max(n, 1)), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, &w[0], n);
    char* got = to_unix(w.c_str());
    if (!got) return Text();
    Text out = got;
    // The buffer is copied and then released with HeapFree on the process heap.
    HeapFree(GetProcessHeap(), 0, got);
    return out;
}

// Opens an existing file for writing without changing it. hold_in_place uses this to see whether
// the immutable flag has taken effect.
bool open_for_writing(const Text& path) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

// Starts a Linux program by its command line (UTF-8, as Wine hands it on
// from the wide line); its output goes where this program's goes. Wine does
// not wait for a Linux program: what it does tells when it is done.
bool start_linux(const Text& line) {
    // The line is read as UTF-8 here, unlike unix_path's ANSI input, so non-ASCII Linux paths
    // reach the program intact.
    const int n = MultiByteToWideChar(CP_UTF8, 0, line.c_str(), -1, nullptr, 0);
    std::wstring w(size_t(std::max(n, 1)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, line.c_str(), -1, &w[0], n);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, &w[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
    // Both handles are closed at once, so the exit code is never read.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

// The size of the file system that holds `path`, and what it still takes.
struct Room {
    // Both fields stay zero when the query fails.
    ULONGLONG total = 0, free = 0;
};
Room room_of(const Text& path) {
    ULARGE_INTEGER free_to_caller, total, free;
    Room r;
    if (GetDiskFreeSpaceExA(path.c_str(), &free_to_caller, &total, &free)) {
        r.total = total.QuadPart;
        // free is what this caller may still use, which GetDiskFreeSpaceExA can report as less
        // than the disk's free bytes.
        r.free = free_to_caller.QuadPart;
    }
    return r;
}

}  // namespace

// Sets (held) or clears the Linux immutable flag with chattr, then waits up to 10 s until a
// write-open fails when held or succeeds when released. Returns false when Wine gives no Linux
// path, chattr cannot start, or the change never shows.
bool hold_in_place(const Text& path, bool held) {
    const Text linux_path = unix_path(path);
    if (linux_path.empty()) return false;
    if (!start_linux(Text("/usr/bin/chattr ") + (held ? "+i" : "-i") + " \"" + linux_path + "\"")) return false;
    return wait_until([&] { return open_for_writing(path) != held; }, 10000);
}

// On any failure problem_ says why and mounted_ stays false, so the destructor does nothing.
SmallDisk::SmallDisk(const Text& folder, unsigned kilobytes) : folder_(folder) {
    const Text linux_path = unix_path(folder);
    if (linux_path.empty()) {
        problem_ = "Wine gives no Linux path for " + folder;
        return;
    }
    // What mount says goes to this program's own output.
    const Text line = "/bin/mount -t tmpfs -o size=" + std::to_string(kilobytes) + "k vuq-small-disk \"" +
                      linux_path + "\"";
    const bool started = start_linux(line);
    const ULONGLONG size = ULONGLONG(kilobytes) * 1024;
    // Success means the file system at the folder reaching exactly kilobytes * 1024 bytes; 512 KB
    // gives 524288. The 10 s wait is needed because mount runs unobserved.
    mounted_ = started && wait_until([&] { return room_of(folder).total == size; }, 10000);
    if (!mounted_) {
        problem_ = !started ? "/bin/mount could not be started"
                            : "mount gave no file system of " + std::to_string(kilobytes) + " KB on " + linux_path +
                                  " (what it said is above)";
    }
}

SmallDisk::~SmallDisk() { unmount(); }

// Returns true when nothing is left mounted. The unmount counts as done once the total size at the
// folder moves away from the tmpfs size within 10 s.
bool SmallDisk::unmount() {
    if (!mounted_) return true;
    // Lazily: a program that still holds a file there (a launcher a failed
    // scenario left) does not keep the file system in place.
    const ULONGLONG size = room_of(folder_).total;
    if (start_linux("/bin/umount -l \"" + unix_path(folder_) + "\"") &&
        wait_until([&] { return room_of(folder_).total != size; }, 10000)) {
        mounted_ = false;
    }
    return !mounted_;
}

// The bytes this program may still write at the folder.
ULONGLONG SmallDisk::room() const { return room_of(folder_).free; }

// Fills the disk with filler.bin until writes fail, then shrinks the file so that exactly bytes
// stay free. problem_ is cleared on success and set otherwise.
bool SmallDisk::leave_room(ULONGLONG bytes) {
    const Text filler = join(folder_, "filler.bin");
    HANDLE h = CreateFileA(filler.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        problem_ = "no filler: error " + std::to_string(GetLastError());
        return false;
    }
    // Filled up in whole pages, larger pieces first; then as much given back.
    std::vector<char> piece(1 << 16, 'f');
    // Appends, so a filler left by an earlier call is extended rather than rewritten.
    SetFilePointer(h, 0, nullptr, FILE_END);
    // Writes 64 KiB pieces until one falls short, then 4 KiB pieces to use up the rest.
    for (DWORD size : {DWORD(1 << 16), DWORD(4096)}) {
        DWORD put = 0;
        while (WriteFile(h, piece.data(), size, &put, nullptr) && put == size) {
        }
    }
    LARGE_INTEGER end{};
    if (!GetFileSizeEx(h, &end)) {
        problem_ = "the filler's size: error " + std::to_string(GetLastError());
    } else if (room() != 0 || ULONGLONG(end.QuadPart) < bytes) {
        problem_ = "filled with " + std::to_string(end.QuadPart) + " bytes, the disk still takes " +
                   std::to_string(room());
    } else {
        const LONGLONG filled = end.QuadPart;
        // Cuts to the filled size rounded down to 4096, minus bytes. With 1000000 filled and 8192
        // asked: 244 * 4096 = 999424, minus 8192 gives 991232.
        end.QuadPart = LONGLONG((ULONGLONG(filled) / 4096) * 4096 - bytes);
        // (Wine's SetEndOfFile fails on a full disk even where the size
        // stays.)
        if (end.QuadPart != filled && (!SetFilePointerEx(h, end, nullptr, FILE_BEGIN) || !SetEndOfFile(h)))
            problem_ = "the filler not cut to " + std::to_string(end.QuadPart) + ": error " + std::to_string(GetLastError());
        else
            problem_.clear();
    }
    CloseHandle(h);
    // Checked after the handle is closed, so the free space counted is what remains with the
    // shortened filler in place.
    if (problem_.empty() && room() != bytes) problem_ = "the disk takes " + std::to_string(room()) + " bytes";
    return problem_.empty();
}

// True when the filler is gone, including when it never existed.
bool SmallDisk::give_room_back() { return DeleteFileA(join(folder_, "filler.bin").c_str()) || !file_exists(join(folder_, "filler.bin")); }

// Returns the whole file, or empty for an empty file and for one that cannot be opened. The
// sharing flags let it read a file the launcher still holds open.
Text read_file(const Text& path) {
    Text out;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return out;
    char buffer[8192];
    DWORD got = 0;
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) out.append(buffer, got);
    CloseHandle(h);
    return out;
}

bool write_file(const Text& path, const Text& content) {
    // Replaces any existing file. Empty content makes an empty file and succeeds, since put stays
    // 0.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD put = 0;
    BOOL ok = content.empty() || WriteFile(h, content.data(), DWORD(content.size()), &put, nullptr);
    CloseHandle(h);
    return ok && put == content.size();
}

// Creates missing parents first, recursing towards the root. Returns false when the path already
// exists as a file.
bool make_folders(const Text& path) {
    if (path.empty()) return false;
    DWORD a = GetFileAttributesA(path.c_str());
    if (a != INVALID_FILE_ATTRIBUTES) return (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
    size_t cut = path.find_last_of('\\');
    // cut > 2 stops before a drive root such as "C:\". A failing parent is not checked here;
    // CreateDirectoryA then reports the error.
    if (cut != Text::npos && cut > 2) make_folders(path.substr(0, cut));
    return CreateDirectoryA(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// A missing path counts as removed, and files are reset to normal attributes so read-only ones can
// be deleted. Failures inside a folder are not returned directly but make the final
// RemoveDirectoryA fail.
bool remove_tree(const Text& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) return true;
    if (!(a & FILE_ATTRIBUTE_DIRECTORY)) {
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        return DeleteFileA(path.c_str()) != 0;
    }
    WIN32_FIND_DATAA fd;
    HANDLE f = FindFirstFileA(join(path, "*").c_str(), &fd);
    if (f != INVALID_HANDLE_VALUE) {
        do {
            Text name = fd.cFileName;
            if (name == "." || name == "..") continue;
            remove_tree(join(path, name));
        } while (FindNextFileA(f, &fd));
        FindClose(f);
    }
    return RemoveDirectoryA(path.c_str()) != 0;
}

// Splits on \n and drops one trailing \r per line. A final newline adds no empty line, so
// "a\r\nb\n" gives "a" and "b", and "" gives nothing.
std::vector<Text> lines_of(const Text& text) {
    std::vector<Text> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == Text::npos) end = text.size();
        Text line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
        at = end + 1;
    }
    return out;
}

Text ini_value(const Text& file, const Text& section, const Text& key, const Text& def) {
    std::vector<char> buffer(16384);
    // n is the length copied, without the terminator. Values longer than the 16 KiB buffer come
    // back cut short.
    DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), def.c_str(), buffer.data(),
                                       DWORD(buffer.size()), file.c_str());
    return Text(buffer.data(), n);
}

// Reads the file text directly, so sections keep their file order and repeated names appear each
// time. Leading spaces and tabs are skipped, and a line without ']' is ignored.
std::vector<Text> ini_sections(const Text& file) {
    std::vector<Text> out;
    for (Text line : lines_of(read_file(file))) {
        const size_t first = line.find_first_not_of(" \t");
        if (first == Text::npos || line[first] != '[') continue;
        const size_t end = line.find(']', first);
        if (end != Text::npos) out.push_back(line.substr(first + 1, end - first - 1));
    }
    return out;
}

std::vector<Text> ini_section(const Text& file, const Text& section) {
    std::vector<char> buffer(32768);
    // The API returns key=value strings separated by zeros and ended by an empty one. The loop
    // stops at that empty string or at n.
    DWORD n = GetPrivateProfileSectionA(section.c_str(), buffer.data(), DWORD(buffer.size()), file.c_str());
    std::vector<Text> out;
    for (DWORD at = 0; at < n && buffer[at];) {
        Text line(&buffer[at]);
        at += DWORD(line.size()) + 1;
        out.push_back(line);
    }
    return out;
}

// Reads an RCDATA resource by name from program without running its code. Returns nullopt when the
// file cannot be loaded or has no such resource. The data is copied before FreeLibrary, because
// the pointer goes with the module.
std::optional<Text> carried(const Text& program, const Text& name) {
    HMODULE m = LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!m) return std::nullopt;
    std::optional<Text> out;
    if (HRSRC r = FindResourceA(m, name.c_str(), MAKEINTRESOURCEA(10) /* RT_RCDATA */)) {
        const DWORD size = SizeofResource(m, r);
        HGLOBAL g = LoadResource(m, r);
        const void* data = g ? LockResource(g) : nullptr;
        if (data) out = Text(static_cast<const char*>(data), size);
    }
    FreeLibrary(m);
    return out;
}

// --- registry -----------------------------------------------------------------

std::optional<Text> reg_text(HKEY root, const Text& key, const Text& value) {
    HKEY k = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS) return std::nullopt;
    DWORD type = 0, size = 0;
    LONG r = RegQueryValueExA(k, value.c_str(), nullptr, &type, nullptr, &size);
    std::optional<Text> out;
    if (r == ERROR_SUCCESS) {
        std::vector<char> data(size + 1, '\0');
        r = RegQueryValueExA(k, value.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
        if (r == ERROR_SUCCESS) out = Text(data.data());   // up to the terminating zero
    }
    RegCloseKey(k);
    return out;
}

bool reg_set_text(HKEY root, const Text& key, const Text& value, const Text& data) {
    HKEY k = nullptr;
    // Creates the key if it is missing. The size passed includes the terminating zero that REG_SZ
    // data carries.
    if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr) != ERROR_SUCCESS)
        return false;
    LONG r = RegSetValueExA(k, value.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                            DWORD(data.size() + 1));
    RegCloseKey(k);
    return r == ERROR_SUCCESS;
}

bool reg_delete_key(HKEY root, const Text& key) {
    // A missing key counts as deleted. RegDeleteKeyA only removes a key that has no subkeys.
    const LONG r = RegDeleteKeyA(root, key.c_str());
    return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND;
}

bool reg_delete(HKEY root, const Text& key, const Text& value) {
    HKEY k = nullptr;
    // A missing key or value counts as deleted, so cleanup can run again without failing.
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_SET_VALUE, &k) != ERROR_SUCCESS) return true;
    LONG r = RegDeleteValueA(k, value.c_str());
    RegCloseKey(k);
    return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND;
}

// --- the programs under test ------------------------------------------------------

Programs Programs::from_environment() {
    // Each path is read from its variable and turned into a DOS path. Unset variables give empty
    // paths, which problem() reports.
    Programs p;
    p.client = dos_path(env("VUQ_CLIENT_EXE"));
    p.syringe = dos_path(env("VUQ_SYRINGE_EXE"));
    p.game = dos_path(env("VUQ_GAME_EXE"));
    return p;
}

// Reports the first of the three variables, in order, that is unset or names no existing file.
// Returns empty text when all three are fine.
Text Programs::problem() const {
    const struct { const char* var; const Text& path; } all[] = {
        {"VUQ_CLIENT_EXE", client}, {"VUQ_SYRINGE_EXE", syringe}, {"VUQ_GAME_EXE", game}};
    for (const auto& p : all) {
        if (p.path.empty()) return Text(p.var) + " is not set";
        if (!file_exists(p.path)) return Text(p.var) + ": no file " + p.path;
    }
    return "";
}

// Starts from an empty folder: any earlier tree is removed, and ok_ holds only if nothing was left
// and the folder was made anew.
GameFolder::GameFolder(const Text& root, const Text& name) : path_(join(root, name)) {
    remove_tree(path_);
    ok_ = !file_exists(path_) && make_folders(path_);
}

bool GameFolder::copy_in(const Text& from, const Text& name) const {
    // Overwrites an existing file of that name, because bFailIfExists is FALSE.
    return CopyFileA(from.c_str(), at(name).c_str(), FALSE) != 0;
}

// --- the launcher's process ---------------------------------------------------

Client::~Client() { kill(); }

bool Client::start(const Text& exe, const Text& folder, const Text& args) {
    // Kills any process this object already holds, so one Client tracks at most one launcher. The
    // exe is quoted as the first word, args are appended as given, and folder becomes the working
    // folder.
    kill();
    Text line = "\"" + exe + "\"";
    if (!args.empty()) line += " " + args;
    // CreateProcessA may write into its command line, so it gets a writable copy.
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    STARTUPINFOA si;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    if (!CreateProcessA(exe.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi))
        return false;
    CloseHandle(pi.hThread);
    // Only the process handle is kept; running, wait_exit and kill wait on it.
    process_ = pi.hProcess;
    pid_ = pi.dwProcessId;
    return true;
}

bool Client::running() const { return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

std::optional<DWORD> Client::wait_exit(DWORD ms) {
    // Returns nullopt when no process was started or it did not end within ms.
    if (!process_) return std::nullopt;
    if (WaitForSingleObject(process_, ms) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return code;
}

// A process that is still running is ended with exit code 99 and given up to 5 s to go. The handle
// is closed either way, so running() is false afterwards.
void Client::kill() {
    if (!process_) return;
    if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_, 99);
        WaitForSingleObject(process_, 5000);
    }
    CloseHandle(process_);
    process_ = nullptr;
    pid_ = 0;
}

// Waits until the launcher's thread is idle and waiting for input. Returns false on timeout, on
// failure or when there is no process.
bool Client::wait_idle(DWORD ms) const { return process_ && WaitForInputIdle(process_, ms) == 0; }

std::vector<HWND> Client::windows() const {
    WindowSearch s;
    s.pid = pid_;
    // Empty when no process has started; otherwise the process's visible top-level windows at this
    // moment.
    if (pid_) EnumWindows(find_top, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// Polls the launcher's windows until a title equals title, or starts with it when prefix is set.
// Returns null when none appears within ms. Titles longer than 512 bytes are cut.
HWND Client::wait_window(const Text& title, bool prefix, DWORD ms) const {
    HWND found = nullptr;
    wait_until(
        [&] {
            for (HWND h : windows()) {
                char buffer[512];
                int n = GetWindowTextA(h, buffer, sizeof buffer);
                Text t(buffer, size_t(std::max(n, 0)));
                if (prefix ? t.rfind(title, 0) == 0 : t == title) {
                    found = h;
                    return true;
                }
            }
            return false;
        },
        ms);
    return found;
}

// Returns the launcher window that holds a descendant of class cls whose text starts with t.
HWND Client::wait_window_with(const char* cls, const Text& t, DWORD ms) const {
    HWND found = nullptr;
    wait_until(
        [&] {
            for (HWND h : windows())
                if (child_with_text(h, cls, t)) {
                    found = h;
                    return true;
                }
            return false;
        },
        ms);
    return found;
}

// --- every program's windows -----------------------------------------------------

namespace {

// Records every top-level window of every process, hidden ones included, for describe.
BOOL CALLBACK list_top(HWND h, LPARAM lp) {
    auto* out = reinterpret_cast<std::vector<TopWindow>*>(lp);
    TopWindow w;
    w.handle = h;
    GetWindowThreadProcessId(h, &w.pid);
    w.cls = class_of(h);
    char buffer[512];
    int n = GetWindowTextA(h, buffer, sizeof buffer);
    w.title.assign(buffer, size_t(std::max(n, 0)));
    w.visible = IsWindowVisible(h) != FALSE;
    out->push_back(w);
    return TRUE;
}

}  // namespace

std::vector<TopWindow> top_windows() {
    std::vector<TopWindow> out;
    EnumWindows(list_top, reinterpret_cast<LPARAM>(&out));
    return out;
}

// Builds text such as: Cls 'Title' (1234); Other '' (56, hidden). An empty list gives "none".
Text describe(const std::vector<TopWindow>& windows) {
    Text out;
    for (const TopWindow& w : windows) {
        if (!out.empty()) out += "; ";
        out += w.cls + " '" + w.title + "' (" + std::to_string(w.pid) + (w.visible ? "" : ", hidden") + ")";
    }
    return out.empty() ? Text("none") : out;
}

// --- windows and controls -----------------------------------------------------

HWND control(HWND window, const char* layout, const char* name) {
    // Returns null when the layout has no control of that name, when window is null, or when no
    // kit control with that id is among the window's descendants.
    const std::map<Text, int>& ids = layout_ids(layout);
    auto it = ids.find(name);
    if (it == ids.end() || !window) return nullptr;
    ChildSearch s;
    s.id = it->second;
    EnumChildWindows(window, find_child, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

HWND child_with_text(HWND window, const char* cls, const Text& t) {
    if (!window) return nullptr;
    ChildSearch s;
    s.cls = cls;
    s.text = t;
    EnumChildWindows(window, find_child, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

Text class_of(HWND h) {
    char buffer[256];
    int n = GetClassNameA(h, buffer, sizeof buffer);
    return Text(buffer, size_t(std::max(n, 0)));
}

Text text(HWND h) {
    LRESULT n = 0;
    // Both messages go through send and its time limit. The buffer has two spare bytes over the
    // reported length, and the returned count is clamped to the buffer size.
    if (!h || !send(h, WM_GETTEXTLENGTH, 0, 0, &n) || n < 0) return "";
    std::vector<char> buffer(size_t(n) + 2, '\0');
    LRESULT got = 0;
    if (!send(h, WM_GETTEXT, WPARAM(buffer.size()), reinterpret_cast<LPARAM>(buffer.data()), &got)) return "";
    return Text(buffer.data(), size_t(std::clamp<LRESULT>(got, 0, LRESULT(buffer.size()))));
}

bool set_text(HWND h, const Text& t) {
    LRESULT r = 0;
    // Succeeds only when the window answered and returned nonzero for WM_SETTEXT.
    return h && send(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str()), &r) && r;
}

// Selects all the field's text, then posts each byte as WM_CHAR, so the typed text replaces it.
// Returns before the launcher has handled the characters. Bytes are sent as unsigned, so
// characters above 127 stay positive.
bool type(HWND edit_box, const Text& t) {
    HWND field = inner_edit(edit_box);
    if (!field) return false;
    if (!send(field, EM_SETSEL, 0, -1, nullptr)) return false;
    for (char c : t)
        if (!PostMessageA(field, WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 1)) return false;
    return true;
}

// Posted, so it returns at once; the click happens when the launcher's thread gets to it.
bool click(HWND h) { return h && PostMessageA(h, BM_CLICK, 0, 0); }

HWND edit_field(HWND box) { return inner_edit(box); }

namespace {

bool send_inputs(std::vector<INPUT>& inputs) {
    // True only when every event was inserted. An empty list counts as failure.
    return !inputs.empty() && SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
}

INPUT key_input(WORD vk, bool up) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = WORD(MapVirtualKeyA(vk, 0 /* MAPVK_VK_TO_VSC */));
    // Navigation keys get the extended flag, which marks them as the dedicated keys and not the
    // numeric keypad ones.
    switch (vk) {
        case VK_HOME:
        case VK_END:
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
        case VK_DELETE:
        case VK_INSERT:
        case VK_PRIOR:
        case VK_NEXT: in.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY; break;
        default: break;
    }
    if (up) in.ki.dwFlags |= KEYEVENTF_KEYUP;
    return in;
}

// Presses and releases vk, inside a Shift press when shift is set.
void add_key(std::vector<INPUT>& inputs, WORD vk, bool shift) {
    if (shift) inputs.push_back(key_input(VK_SHIFT, false));
    inputs.push_back(key_input(vk, false));
    inputs.push_back(key_input(vk, true));
    if (shift) inputs.push_back(key_input(VK_SHIFT, true));
}

}  // namespace

// Brings the root window to the foreground, then moves the real pointer and clicks at client point
// x,y of h. Fails when the window does not come forward within 3 s.
bool mouse_click(HWND h, int x, int y) {
    if (!h) return false;
    HWND top = GetAncestor(h, GA_ROOT);
    SetForegroundWindow(top);
    if (!wait_until([&] { return GetForegroundWindow() == top; }, 3000)) return false;
    POINT p{x, y};
    ClientToScreen(h, &p);
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    std::vector<INPUT> inputs(3);
    for (INPUT& in : inputs) {
        in.type = INPUT_MOUSE;
        // Absolute coordinates span 0 to 65536 across the primary screen, rounded to nearest. On a
        // 1024-wide screen, x = 512 gives (512 * 65536 + 512) / 1024 = 32768.
        in.mi.dx = LONG((p.x * 65536 + sw / 2) / sw);
        in.mi.dy = LONG((p.y * 65536 + sh / 2) / sh);
        in.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
    }
    // The three events are a move, a press and a release at the same point.
    inputs[1].mi.dwFlags |= MOUSEEVENTF_LEFTDOWN;
    inputs[2].mi.dwFlags |= MOUSEEVENTF_LEFTUP;
    return send_inputs(inputs);
}

// Clicks 3 pixels inside the field's right edge, halfway down, then waits up to 5 s until the
// field has focus on its own thread.
bool click_into(HWND box) {
    HWND field = inner_edit(box);
    if (!field) return false;
    RECT r;
    GetClientRect(field, &r);
    if (!mouse_click(field, r.right - 3, r.bottom / 2)) return false;
    // Whose keyboard focus it is, asked of the launcher's thread.
    DWORD thread = GetWindowThreadProcessId(field, nullptr);
    // GetFocus would only see this program's own thread, so the launcher's thread is asked through
    // GetGUIThreadInfo.
    return wait_until([&] {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        return GetGUIThreadInfo(thread, &info) && info.hwndFocus == field;
    }, 5000);
}

bool press_key(WORD vk, bool shift) {
    std::vector<INPUT> inputs;
    add_key(inputs, vk, shift);
    return send_inputs(inputs);
}

// Fails before sending anything when a character has no key on the current keyboard layout. Bit 0
// of the high byte means Shift is needed; the Ctrl and Alt bits are ignored.
bool type_keys(const Text& t) {
    std::vector<INPUT> inputs;
    for (char ch : t) {
        SHORT k = VkKeyScanA(ch);
        if (k == -1) return false;
        add_key(inputs, WORD(LOBYTE(k)), (HIBYTE(k) & 1) != 0);
    }
    return send_inputs(inputs);
}

std::pair<DWORD, DWORD> selection(HWND field) {
    DWORD start = 0, end = 0;
    LRESULT r = 0;
    // EM_GETSEL packs start in the low word and end in the high word, so positions above 65535 are
    // cut. {0, 0} when the field does not answer.
    if (!field || !send(field, EM_GETSEL, 0, 0, &r)) return {0, 0};
    start = LOWORD(DWORD(r));
    end = HIWORD(DWORD(r));
    return {start, end};
}

bool checked(HWND h) {
    LRESULT r = 0;
    // An indeterminate state counts as not checked.
    return h && send(h, BM_GETCHECK, 0, 0, &r) && r == BST_CHECKED;
}

int position(HWND h) {
    LRESULT r = 0;
    // Returns -1 when h is null or does not answer; otherwise the trackbar position as the control
    // reports it.
    if (!h || !send(h, TBM_GETPOS, 0, 0, &r)) return -1;
    return int(r);
}

// Posts a press and a release straight to h, whatever has focus. lParam holds a repeat count of 1
// and the scan code from bit 16; the release also sets bits 30 and 31 (previously down, now going
// up).
bool key(HWND h, UINT vk) {
    const UINT scan = MapVirtualKeyA(vk, 0 /* MAPVK_VK_TO_VSC */);
    const LPARAM down = 1 | LPARAM(scan << 16);
    const LPARAM up = down | (LPARAM(1) << 30) | (LPARAM(1) << 31);
    return h && PostMessageA(h, WM_KEYDOWN, vk, down) && PostMessageA(h, WM_KEYUP, vk, up);
}

int combo_count(HWND h) {
    LRESULT r = 0;
    // -1 when there is no answer; a CB_ERR reply also comes out as -1.
    if (!h || !send(h, CB_GETCOUNT, 0, 0, &r)) return -1;
    return int(r);
}

Text combo_item(HWND h, int index) {
    // Asked for in UTF-16 and turned into the code page here: Wine 8 hands an
    // ANSI caller in another process the item's UTF-16 text (even from a
    // system combo box).
    LRESULT n = 0;
    if (!h || !send(h, CB_GETLBTEXTLEN, WPARAM(index), 0, &n) || n == CB_ERR || n < 0) return "";
    // n counts characters. The buffer holds twice that plus two, which leaves room whichever unit
    // the count was taken in.
    std::vector<WCHAR> buffer(size_t(n) * 2 + 2, 0);
    DWORD_PTR got = 0;
    if (!SendMessageTimeoutW(h, CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(buffer.data()), SMTO_NORMAL,
                             kAnswerMs, &got) ||
        LRESULT(got) == CB_ERR)
        return "";
    // Forces a terminator in case the answer filled the buffer.
    buffer.back() = 0;
    int len = WideCharToMultiByte(CP_ACP, 0, buffer.data(), -1, nullptr, 0, nullptr, nullptr);
    Text out(size_t(std::max(len, 1)), '\0');
    WideCharToMultiByte(CP_ACP, 0, buffer.data(), -1, &out[0], len, nullptr, nullptr);
    out.resize(size_t(std::max(len - 1, 0)));
    return out;
}

bool pick(HWND h, int index) {
    LRESULT r = 0;
    // CB_SETCURSEL returns the new index, so any other answer, such as CB_ERR for an index out of
    // range, fails. Index -1 clears the selection and also compares equal.
    return h && send(h, CB_SETCURSEL, WPARAM(index), 0, &r) && r == index;
}

// Reads the window's own WS_VISIBLE bit, unlike IsWindowVisible, which also needs every parent
// shown.
bool shown(HWND h) { return h && (GetWindowLongPtrA(h, GWL_STYLE) & WS_VISIBLE) != 0; }

bool minimized(HWND h) { return h && IsIconic(h); }

SIZE size_of(HWND h) {
    RECT r{};
    if (!h || !GetWindowRect(h, &r)) return SIZE{0, 0};
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// Returns 255 for a window that is not layered or has no alpha set; otherwise its constant alpha
// from 0 to 255.
int opacity_of(HWND h) {
    if (!(GetWindowLongPtrA(h, GWL_EXSTYLE) & WS_EX_LAYERED)) return 255;
    BYTE alpha = 255;
    DWORD flags = 0;
    if (!GetLayeredWindowAttributes(h, nullptr, &alpha, &flags) || !(flags & LWA_ALPHA)) return 255;
    return alpha;
}

// Clicks the first kit button under box whose caption starts with caption.
bool press(HWND box, const Text& caption) { return click(child_with_text(box, "VUQ.Button", caption)); }

bool tick(HWND box) { return click(child_with_text(box, "VUQ.Check", "")); }

// Times out while the window's thread is busy, so true means its queue handled a message within
// ms.
bool settled(HWND h, DWORD ms) {
    DWORD_PTR r = 0;
    return h && SendMessageTimeoutA(h, WM_NULL, 0, 0, SMTO_NORMAL, ms, &r) != 0;
}

bool close(HWND h) { return h && PostMessageA(h, WM_CLOSE, 0, 0); }

bool alt_f4(HWND h) {
    const UINT scan = MapVirtualKeyA(VK_F4, 0);
    const LPARAM alt = LPARAM(1) << 29;   // the context code: Alt is held
    // Posted like key(): bit 29 tells the window Alt is down without changing the real keyboard
    // state.
    return h && PostMessageA(h, WM_SYSKEYDOWN, VK_F4, 1 | LPARAM(scan << 16) | alt) &&
           PostMessageA(h, WM_SYSKEYUP, VK_F4, 1 | LPARAM(scan << 16) | alt | (LPARAM(1) << 30) | (LPARAM(1) << 31));
}

// Sends one message from a worker thread, so the caller can keep watching the launcher while the
// send blocks. The object owns the text the worker reads by pointer, and the destructor joins the
// thread so the object outlives it.
Sending::Sending(HWND h, UINT msg, WPARAM wp, const Text& t, bool with_text)
    : h_(h), msg_(msg), wp_(wp), text_(t), with_text_(with_text) {
    thread_ = CreateThread(nullptr, 0, run, this, 0, nullptr);
}

Sending::~Sending() {
    if (!thread_) return;
    // Waits for the send, which its own 60 s limit bounds.
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
}

DWORD WINAPI Sending::run(void* self) {
    auto* s = static_cast<Sending*>(self);
    const LPARAM lp = s->with_text_ ? reinterpret_cast<LPARAM>(s->text_.c_str()) : 0;
    DWORD_PTR r = 0;
    // ok_ and result_ are written only here and are read through answered only after the thread
    // has ended.
    s->ok_ = SendMessageTimeoutA(s->h_, s->msg_, s->wp_, lp, SMTO_NORMAL, 60000, &r) != 0;
    s->result_ = static_cast<LRESULT>(r);
    return 0;
}

std::unique_ptr<Sending> Sending::text(HWND h, const Text& t) {
    return std::unique_ptr<Sending>(new Sending(h, WM_SETTEXT, 0, t, true));
}

std::unique_ptr<Sending> Sending::pick(HWND h, int index) {
    return std::unique_ptr<Sending>(new Sending(h, CB_SETCURSEL, WPARAM(index), "", false));
}

bool Sending::answered(DWORD ms) {
    // True once the thread finished within ms and the send got an answer. False while it is still
    // waiting.
    return thread_ && WaitForSingleObject(thread_, ms) == WAIT_OBJECT_0 && ok_;
}

// --- screenshots --------------------------------------------------------------

int Shot::distinct_colours() const {
    // Packs each pixel as 0xRRGGBB, sorts the values, and counts the distinct ones.
    std::vector<uint32_t> colours;
    colours.reserve(rgb.size() / 3);
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        colours.push_back(uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2]);
    std::sort(colours.begin(), colours.end());
    return int(std::unique(colours.begin(), colours.end()) - colours.begin());
}

// The share of pixels that have the most frequent colour; 1.0 for an empty shot.
double Shot::commonest_share() const {
    std::map<uint32_t, size_t> count;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        ++count[uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2]];
    size_t best = 0;
    for (const auto& c : count) best = std::max(best, c.second);
    const size_t pixels = rgb.size() / 3;
    return pixels ? double(best) / double(pixels) : 1.0;
}

// The share of pixels whose largest channel difference is over 24; shots of different size or
// failed shots give 1.0. For example, (100,100,100) against (120,130,100) differs by 30 and is
// counted.
double Shot::difference(const Shot& other) const {
    if (width != other.width || height != other.height || !ok() || !other.ok()) return 1.0;
    size_t differ = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        int d = 0;
        for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(int(rgb[i + k]) - int(other.rgb[i + k])));
        if (d > 24) ++differ;
    }
    return double(differ) / double(rgb.size() / 3);
}

// Copies what the screen shows inside the window's rectangle, including windows on top of it,
// through a top-down 24-bit DIB. Returns an empty Shot when the window is null or gone, has no
// area, or the copy fails.
Shot capture(HWND h) {
    Shot s;
    RECT r{};
    if (!h || !GetWindowRect(h, &r)) return s;
    const int w = r.right - r.left, ht = r.bottom - r.top;
    if (w <= 0 || ht <= 0) return s;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -ht;   // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dib && bits) {
        HGDIOBJ old = SelectObject(mem, dib);
        if (BitBlt(mem, 0, 0, w, ht, screen, r.left, r.top, SRCCOPY | CAPTUREBLT)) {
            // Makes GDI finish writing into bits before they are read.
            GdiFlush();
            // DIB rows are padded to four bytes: w = 5 gives 15 bytes of pixels and a stride of
            // 16.
            const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
            s.width = w;
            s.height = ht;
            s.rgb.resize(size_t(w) * ht * 3);
            const auto* src = static_cast<const uint8_t*>(bits);
            for (int y = 0; y < ht; ++y)
                for (int x = 0; x < w; ++x) {
                    const uint8_t* p = src + size_t(y) * stride + size_t(x) * 3;   // blue, green, red
                    uint8_t* q = &s.rgb[(size_t(y) * w + x) * 3];
                    q[0] = p[2];
                    q[1] = p[1];
                    q[2] = p[0];
                }
        }
        SelectObject(mem, old);
    }
    if (dib) DeleteObject(dib);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return s;
}

// Recaptures every 150 ms until two shots in a row are identical and not blank, or ms runs out.
// The last shot is returned either way, so callers must check it.
Shot capture_settled(HWND h, DWORD ms) {
    Shot last = capture(h);
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
        Sleep(150);
        Shot next = capture(h);
        // Width and pixel data are compared; equal data with equal width also means equal height.
        const bool same = next.ok() && last.ok() && next.rgb == last.rgb && next.width == last.width;
        last = next;
        if (same && !looks_blank(last)) break;
    }
    return last;
}

// Blank means no shot, fewer than 16 colours, or one colour covering more than 90% of the pixels.
bool looks_blank(const Shot& s) { return !s.ok() || s.distinct_colours() < 16 || s.commonest_share() > 0.9; }

// Writes 8-bit RGB without compression. Each row gets filter byte 0, the rows go into stored
// deflate blocks of at most 65535 bytes, and the zlib stream ends with the Adler-32 of the raw
// bytes.
bool save_png(const Shot& s, const Text& path) {
    if (!s.ok()) return false;
    std::vector<uint8_t> raw;
    raw.reserve((size_t(s.width) * 3 + 1) * s.height);
    for (int y = 0; y < s.height; ++y) {
        raw.push_back(0);   // no filter
        const uint8_t* row = &s.rgb[size_t(y) * s.width * 3];
        raw.insert(raw.end(), row, row + size_t(s.width) * 3);
    }
    // zlib stream of stored (uncompressed) deflate blocks.
    std::vector<uint8_t> z{0x78, 0x01};
    // at == 0 makes the loop run at least once. Each block header is the final-block flag, then
    // the length and its one's complement, both little-endian.
    for (size_t at = 0; at < raw.size() || at == 0;) {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        const bool last = at + n >= raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(uint8_t(n));
        z.push_back(uint8_t(n >> 8));
        z.push_back(uint8_t(~n));
        z.push_back(uint8_t(~n >> 8));
        z.insert(z.end(), raw.begin() + long(at), raw.begin() + long(at + n));
        at += n;
        if (last) break;
    }
    // The Adler-32 sums, each reduced mod 65521 after every byte.
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    // Stored big-endian, with b in the high half.
    put32(z, b << 16 | a);

    // The PNG signature, followed by IHDR, one IDAT and IEND.
    std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> head;
    put32(head, uint32_t(s.width));
    put32(head, uint32_t(s.height));
    head.insert(head.end(), {8, 2, 0, 0, 0});   // 8 bits, RGB, deflate, no filter choice, not interlaced
    chunk(png, "IHDR", head);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", {});
    return write_file(path, Text(png.begin(), png.end()));
}

Text artifacts_folder() {
    // VUQ_ARTIFACTS as a DOS path, or else an artifacts folder beside this program. It is created
    // if missing, and a failure there is not reported.
    Text folder = dos_path(env("VUQ_ARTIFACTS"));
    if (folder.empty()) folder = join(own_folder(), "artifacts");
    make_folders(folder);
    return folder;
}

Text keep(const Shot& s, const Text& file_name) {
    // Returns the path of the saved PNG, or empty when saving failed.
    const Text path = join(artifacts_folder(), file_name);
    return save_png(s, path) ? path : Text();
}

}  // namespace drive
