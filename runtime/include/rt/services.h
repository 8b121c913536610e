// Platform services of the run time. One implementation per platform:
// runtime/win32 (the real Windows API) and runtime/host (Linux, for tests).
// Paths are Windows paths in the system code page.
#pragma once

#include "rt/types.h"

namespace rt {

// --- process -----------------------------------------------------------
// Makes the run directory current, starts the window kit and loads the
// window layouts. Called once at the start of the program.
void start();
// Registers a routine that runs at every orderly end of the process.
void register_exit_routine(void (*routine)());
// Runs the exit routines, then ends the process with `code`.
[[noreturn]] void end_process(int code);
// Runs the exit routines once (used by the platform's own orderly end).
void run_exit_routines();

// The process command line's arguments, program path skipped.
TextList command_args();

// --- settings (INI) files -----------------------------------------------
constexpr int kSettingsValueCap = 10239;
Text settings_read(const Text& file, const Text& section, const Text& key, const Text& def);
// False when the file was not written (read-only, held by another program,
// a folder of that name, a full disk, as far as the system tells).
bool settings_write(const Text& file, const Text& section, const Text& key, const Text& value);

// --- files and folders --------------------------------------------------
bool file_exists(const Text& path);   // a file or a folder
Bytes read_file(const Text& path);    // empty when missing or unreadable
// A file read whole, telling a missing file from one that could not be read
// (a folder of that name, a file another program lets nobody read, a read
// that stopped short).
struct FileContent {
    bool readable = false;   // missing, or read whole
    bool present = false;    // there, and read whole
    Bytes bytes;
    bool operator==(const FileContent& o) const {
        return readable == o.readable && present == o.present && bytes == o.bytes;
    }
};
FileContent read_whole(const Text& path);
// Each false when it was not done.
bool write_file(const Text& path, const Bytes& data);   // creates or truncates
bool delete_file(const Text& path);                     // a file, not a folder; not a read-only one

// --- replacing a file in one step -----------------------------------------
// A file's new contents are made in a copy beside it, its replacement, which
// then takes the file's place in one step (MoveFileExA, replacing,
// write-through): a crash, a full disk or a refused write leaves either the
// old file or the new one, never a torn one.
//
// begin_replacement makes the replacement of `path` holding `data` and
// gives its path, or "" when it could not be made (nothing stays behind
// then). A read-only file is not replaced, nor one whose path the file
// functions do not take. The replacement is replacement_path(path, 0); a
// file that a crash left there is taken up again, read-only or not. When a
// folder, or a hidden or system file, stands there (nothing we ever make),
// it is left alone and the next attempt's name is used.
Text begin_replacement(const Text& path, const Bytes& data);
// Moves the replacement over `path`. False when it did not; the replacement
// is gone either way.
bool finish_replacement(const Text& replacement, const Text& path);
// Deletes a replacement that is no longer wanted.
void drop_replacement(const Text& replacement);
// Both steps at once: `path` then holds exactly `data`, or what it held.
bool replace_file(const Text& path, const Bytes& data);
// The replacement's name for `path`: in the same folder, named "~vq" and
// hexadecimal digits worked out from the file's name (and `attempt`), so
// that it is never longer than that name: its path fits wherever the file's
// own path fits (for names of four characters or more).
constexpr char kReplacementPrefix[] = "~vq";
constexpr std::size_t kReplacementPrefixLength = sizeof kReplacementPrefix - 1;
constexpr int kReplacementAttempts = 4;
Text replacement_path(const Text& path, int attempt);
// Deletes, in `folder`, the files that FindFirstFileA lists for `pattern`
// (the wildcards * and ?, with Windows' rules: "ddraw.*" also names a file
// "ddraw" without an extension, and "ddraw.ini.bak"); folders, hidden and
// system files are left, as `del` leaves them. The number of files deleted.
int delete_matching_files(const Text& folder, const Text& pattern);
Text run_dir();        // the executable's folder, no trailing backslash
Text current_dir();
// The system folder (GetSystemDirectoryA), no trailing backslash; empty when
// the system does not say.
Text system_dir();

// --- commands -----------------------------------------------------------
enum ShowStyle { kShowHidden = 1, kShowNormal = 2 };
// Starts a command line in the current directory. With wait it returns when
// the process has ended; otherwise when it awaits input or after 1000 ms.
// False when the process could not be started.
bool run_command(const Text& command_line, bool wait, int show_style = kShowNormal);
// Starts the program file `application` with `command_line` as its whole
// command line (CreateProcessA with both): no command interpreter reads
// either, so any text reaches the program byte for byte. It runs in the
// current directory; waiting as for run_command.
bool start_program(const Text& application, const Text& command_line, bool wait,
                   int show_style = kShowNormal);
// Opens the document `name` of `folder` with the program Windows associates
// with its type (ShellExecute, verb "open"), shown normally, without waiting
// and without any message from the system when that fails; the program gets
// the document's full path. The name is given apart from its folder: the
// shell may take "%...%" in the file name for an environment variable (Wine's
// does), never in the folder. False when nothing opened.
bool open_document(const Text& folder, const Text& name);

// --- system -------------------------------------------------------------
// The raw result of kernel32's GetVersion.
uint32_t system_version();

// Registry access, the thin layer over RegOpenKeyA / RegQueryValueExA /
// RegCreateKeyExA / RegSetValueExA / RegDeleteValueA / RegCloseKey. Roots
// are the predefined HKEY values below; types are the REG_* codes. Status
// values are Win32 error codes (0 = success).
using RegKey = uintptr_t;
constexpr RegKey kHkeyClassesRoot = 0x80000000u;
constexpr RegKey kHkeyCurrentUser = 0x80000001u;
constexpr RegKey kHkeyLocalMachine = 0x80000002u;
constexpr RegKey kHkeyUsers = 0x80000003u;
constexpr RegKey kHkeyCurrentConfig = 0x80000005u;
enum RegType : uint32_t {
    kRegNone = 0, kRegSz = 1, kRegExpandSz = 2, kRegBinary = 3, kRegDword = 4,
    kRegDwordBigEndian = 5, kRegLink = 6, kRegMultiSz = 7, kRegQword = 11,
};
constexpr long kErrorSuccess = 0;
constexpr long kErrorFileNotFound = 2;
constexpr long kErrorMoreData = 234;
long reg_open_key(RegKey root, const Text& path, RegKey* out);
// As RegQueryValueExA: data may be null to ask for the size; *type is in/out.
long reg_query_value(RegKey key, const Text& name, uint32_t* type, unsigned char* data,
                     uint32_t* size);
// As RegCreateKeyExA: opens the key for writing its values, creating it
// (and the keys above it) when missing.
long reg_create_key(RegKey root, const Text& path, RegKey* out);
// As RegSetValueExA: the value `name` of an open key := `data` of `type`.
long reg_set_value(RegKey key, const Text& name, uint32_t type, const Bytes& data);
// As RegDeleteValueA.
long reg_delete_value(RegKey key, const Text& name);
void reg_close_key(RegKey key);

// --- carried resources --------------------------------------------------
// A resource carried inside the program, by its catalogue name; an empty
// view when there is none of that name. Its own small library
// (vuq_resource_lookup: runtime/resource_lookup on Windows, the carried
// bytes' library on the host), so that the model can use it too.
ByteView resource(const char* name);

}  // namespace rt
