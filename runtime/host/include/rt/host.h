// Test control of the host (Linux) services.
//
// On the host the program runs against a game folder that a test prepares:
// every Windows path the program uses is mapped onto a real folder, the
// registry is a small store of its own, and started commands are recorded
// (and, when a test asks for it, acted out).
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

// --- started commands ------------------------------------------------------
struct Command {
    Text line;
    bool wait = false;
    int show_style = kShowNormal;
};
const std::vector<Command>& commands();
void clear_commands();
// What happens when the program starts a command; the result tells whether
// the process started. Without an effect every command starts and does
// nothing.
void on_command(std::function<bool(const Command&)> effect);
// An effect that acts out the command lines the launcher uses: `cmd /c reg
// add|delete ...` on the registry store (HKCU and friends) and `cmd /c del
// pattern` in the current directory. Anything else only starts.
bool simulated_cmd(const Command& command);
// Splits a command line's arguments as a Windows C program sees them (quotes
// toggle, backslashes before a quote escape it).
TextList split_program_args(const Text& args);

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

// Back to the start state: no commands, no effect, an empty in-memory
// registry, the default version and command line, no paths mapped beyond
// the game folder (which stays), no exit routines waiting.
void reset();

}  // namespace rt::host
