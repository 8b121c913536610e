// Test control of the host (Linux) services.
//
// On the host the program runs against a game folder that a test prepares:
// every Windows path the program uses is mapped onto a real folder, the
// registry is a small store of its own, and what the program does outside
// itself (programs started, documents opened, registry values written or
// deleted, files deleted) is recorded as events.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "rt/services.h"

namespace rt::host {

// --- the game folder and paths --------------------------------------------
// The real folder that stands for the Windows run directory. run_dir() and
// current_dir() return `windows_run_dir` (no trailing backslash).
void set_game_folder(const std::string& real_dir, const Text& windows_run_dir = "D:\\Games\\Mod");
// What system_dir() returns.
inline constexpr char kSystemDir[] = "C:\\WINDOWS\\system32";
// Maps one more Windows path (a file or a folder and all below it) onto a
// real path. Without it, paths outside the run directory lead nowhere.
void map_path(const Text& windows_path, const std::string& real);
// The real path a Windows path stands for: relative paths start at the
// current directory, each name is matched without regard to case against
// what the real folder holds. Empty when the path leads nowhere.
std::string real_path(const Text& windows_path);

// --- registry --------------------------------------------------------------
// Keeps the registry in a text file (loaded now, saved at every change)
// instead of in memory.
void set_registry_file(const std::string& path);
void reg_set_text(RegKey root, const Text& key, const Text& name, const Text& text);
std::optional<Text> reg_get_text(RegKey root, const Text& key, const Text& name);
bool reg_delete_value(RegKey root, const Text& key, const Text& name);
void reg_clear();

// --- what the program does outside itself ----------------------------------
// Every program it starts, document it opens, registry value it writes or
// deletes and file it deletes, in the order it did them.
struct Event {
    enum Kind {
        kCommandLine,   // run_command: `line`
        kProgram,       // start_program: `target` the program file, `line` its command line
        kOpen,          // open_document: `target` the document (its folder, a backslash, its name)
        kRegSet,        // `target` the key ("HKCU\..."), `name`, `data` (a text value's text), `type`
        kRegDelete,     // `target` the key, `name` (recorded whether or not the value was there)
        kFileDelete,    // `target` the file (the folder as the program named it, then the name)
    };
    Kind kind = kCommandLine;
    Text target;
    Text line;
    Text name;
    Text data;
    uint32_t type = kRegNone;
    bool wait = false;
    int show_style = kShowNormal;

    // One line that says what happened, for comparisons and messages:
    //   run cmd /c cls
    //   start [D:\Games\Mod\Syringe.exe] Syringe.exe "VUQ.exe" -CD -log
    //   open [D:\Games\Mod\MyChange.ini]
    //   reg set [HKCU\Software\VUQ] [Name] = [text]
    //   reg delete [HKCU\Software\VUQ] [Name]
    //   delete [D:\Games\Mod\ddraw.dll]
    Text str() const;
};
const std::vector<Event>& events();
// The events as their one-line forms.
std::vector<Text> event_lines();
void clear_events();
// What happens when the program starts a command line or a program or opens
// a document; the result tells whether it started. Without an effect
// everything starts and does nothing.
void on_start(std::function<bool(const Event&)> effect);
// Splits a command line's arguments as a Windows C program sees them (quotes
// toggle, backslashes before a quote escape it).
TextList split_program_args(const Text& args);

// --- files -------------------------------------------------------------------
// As on Windows: a path of 260 characters or more (a double-byte character
// counting as one) leads nowhere; a file without any write permission is a
// read-only file, which is neither written, replaced nor deleted (whoever
// the host's user is).
// From now on the disk takes only `bytes` more bytes: a write that would go
// beyond stops there and fails, as on a full disk. Negative: no limit.
// A settings write is made as the settings functions make it under Wine:
// the file is written whole in one go, whatever of it fits. When the disk
// cuts it, the answer is still yes (or no, after
// set_cut_settings_write_answer(false)); and while the file holds what they
// left there, the settings functions read and write on from what they
// meant to write, as Wine's do from what they remember of the file.
void set_disk_space(long long bytes);
void set_cut_settings_write_answer(bool yes);
// A file the file system will not let go, as an immutable file under Wine
// (chattr +i): a delete answers yes and the file stays; nothing writes it or
// moves another file over it. Until let_go.
void hold_in_place(const Text& path);
void let_go(const Text& path);
// Plays another program at work on the files: `effect` runs just before
// each of these services acts, with the service's name and the path it was
// given: "read" (read_whole, read_file), "write" (write_file), "settings write",
// "replace begin", "replace finish" (the file's own path) and "delete".
void on_file_service(std::function<void(const char* service, const Text& path)> effect);

// --- system and process ----------------------------------------------------
void set_version(uint32_t version);
// The whole process command line, program path first.
void set_command_line(const Text& command_line);

// Thrown by end_process after the exit routines ran.
struct ProcessEnded {
    int code;
};
// Runs an entry routine as the process would: its return value (after the
// exit routines ran), or the code given to end_process (and then the
// windows that were open are gone).
int run_program(int (*entry)());

// Back to the start state: no events, no effects, no disk limit (a cut
// settings write answering yes), nothing remembered of a settings file, no file
// held in place, an empty in-memory registry, the default version and
// command line, no paths mapped beyond the game folder (which stays), no
// exit routines waiting.
void reset();

}  // namespace rt::host
