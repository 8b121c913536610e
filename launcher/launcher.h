// The launcher core: start-up, the main window's settings, the hidden
// phrases, the launch-options window and the launch of the game.
#pragma once

#include <optional>

#include "rt/services.h"
#include "rt/text.h"
#include "rt/ui.h"

namespace launcher {

using rt::ByteView;
using rt::Bytes;
using rt::Text;
using rt::TextList;

// --- global state -------------------------------------------------------
struct State {
    ui::Window* main = nullptr;
    int wide_layout = 0;            // 0 narrow, 1 wide
    int new_windows = 0;            // 1 on Windows 6.2, 6.3 and 10.0
    int theme_mode = 0;             // 0 normal, 1 theme mode (never back to 0 in a run)
    int options_theme = 0;          // the launch-options window was opened in theme mode
    std::optional<Text> last_compat_flags;
    std::optional<TextList> box_captions;   // message-box caption list
    std::optional<Text> box_caption_text;   // message-box caption text
};
State& state();

// Paths in the run directory.
Text ra2md_path();   // ...\ra2md.ini

// Starts one of the launcher's fixed command lines ("cmd /c ...", nothing
// from outside in them) in a normal window. The interpreter is the system's
// own cmd.exe, named by its full path: a cmd.exe in the game folder (which
// the system would look in first) never runs in its place. False when it
// could not be started.
bool run_fixed_command(const char* command_line, bool wait);

// Controls of the main window.
ui::Ctl main_ctl(const char* name);

// Carried pictures and sounds.
namespace art {
ByteView msgbox_icon();
ByteView normal_cover();
ByteView theme_cover();
ByteView narrow_background();
ByteView theme_narrow_background();
ByteView title_icon(int n);     // 1..5
ByteView caption_icon(int n);   // 1..13
ByteView credits_icon();
ByteView credits_picture();
ByteView alert_sound();
}  // namespace art

// A message box with the launcher's icon as its icon and side picture, and
// the alert sound.
ui::MessageBoxArgs alert_box(const Text& title, const Text& text, const TextList& captions);

// --- program start and start-up checks ----------------------------------
void start_launcher();
void start_up();
void check_game_folder();
void exit_cleanup();

// --- main window start-up sequence ----------------------------------------
void fill_choice_lists();
void run_startup_sequence();

// --- settings store ------------------------------------------------------
// The launcher's own section of ra2md.ini.
constexpr char kLaunchSection[] = "Launch.conf";
int volume_read(const Text& key);
void volume_write(const Text& key, const Text& position);
Text resolution_read();
void resolution_write(const Text& resolution);
void on_screen_changed();
void on_score_volume_moved();
void on_sound_volume_moved();
void on_voice_volume_moved();

// --- player name -----------------------------------------------------------
Text read_player_name();
void write_player_name(const Text& name);
int64_t parse_hex_piece(const Text& piece);
Text format_hex_byte(int value);
void on_handle_changed();

// --- layouts and theme mode ---------------------------------------------------
void read_theme_mode();
void run_clock_in_theme_only();
void apply_narrow_layout();
void apply_wide_layout();
void pick_random_icons();
ByteView pick_caption_icon();
void on_more_clicked();
void on_main_tick();

// --- skin transparency ----------------------------------------------------------
void load_transparencies();
void on_transparent1_moved();
void on_transparent2_moved();
void on_transparent3_moved();

// --- command text, window-mode boxes and hidden phrases ----------------------
extern const char* const kThemePhrase;
extern const char* const kNormalPhrase;
extern const char* const kCheatPhrase;
extern const char* const kRulesPhrase;
void fill_command_text();
void on_cmd_changed();
void on_full_scr_clicked();
void on_win_scr_clicked();

// --- game launch -----------------------------------------------------------
void on_run_game_clicked();

// --- launch-options window -------------------------------------------------------
void on_quick_input_clicked();
void on_options_created();
void apply_options_theme_layout();
void on_options_cheat_clicked();
void on_options_rules_clicked();
void on_options_apply_clicked();
void on_options_tick();

// --- compatibility mode -------------------------------------------------------
// The key below HKEY_CURRENT_USER where Windows keeps the compatibility layers
// of programs, each in a value named by the program's full path.
extern const char kLayersKey[];       // as the writers open it
extern const char kLayersKeyPath[];   // as the reader is given it: ends in a backslash
// The root and value-type numbers of read_registry_bytes that the launcher
// uses: HKEY_CURRENT_USER and REG_SZ.
constexpr int kRootCurrentUser = 3;
constexpr int kTypeText = 11;
// The name of the game's compatibility value: run directory + "\VUQ.exe".
Text compatibility_value_name();
// Stores `data` as the game's compatibility value (REG_SZ), creating the
// key when it is missing; deletes the value.
void write_compatibility_value(const Text& data);
void delete_compatibility_value();
// The compatibility flags with the 16-bit colour mitigation: its two words
// in front of the old flags, each only when the flags do not hold it yet.
Text with_mitigation_words(const Text& flags);
Bytes read_registry_bytes(int root_number, const Text& key_path, const Text& value_name, int type_number);
Text read_registry_text(int root_number, const Text& key_path, const Text& value_name);
rt::RegKey registry_root_for_number(int root_number);
uint32_t registry_type_for_number(int type_number);
void select_compatibility_mode(const Text& flags);
void write_compatibility_layers();
void on_nai_comp_clicked();

// --- Windows version and display-mode tool --------------------------------------
void detect_windows_version();

// --- renderer choice ---------------------------------------------------------------
Text read_renderer_choice();
void apply_renderer_choice(const Text& choice);
void on_renderer_changed();

}  // namespace launcher
