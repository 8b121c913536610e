// Bringing the main window from its stored layout to the player's saved
// state, once per run.
#include "launcher.h"

namespace launcher {

void fill_choice_lists() {
    static const char* const kSizes[] = {
        "640*480",   "720*480",   "720*576",   "800*600",   "848*480",   "1024*768",  "1152*864",
        "1280*720",  "1280*768",  "1280*800",  "1280*873",  "1280*960",  "1280*1024", "1360*768",
        "1360*1024", "1440*900",  "1552*873",  "1680*945",  "1680*1050", "1776*1000", "1920*1080",
    };
    static const char* const kRenderers[] = {"不启用", "OpenGL", "GDI", "Auto"};
    for (const char* size : kSizes) ui::combo_add(main_ctl("Screen"), size);
    for (const char* renderer : kRenderers) ui::combo_add(main_ctl("Renderer"), renderer);
}

// Filling a control raises no event, so the sequence runs exactly the
// handlers it calls itself (through the command text and the
// transparencies) and no other.
void run_startup_sequence() {
    ui::set_position(main_ctl("ScoreVolume"), volume_read("ScoreVolume"));
    ui::set_position(main_ctl("SoundVolume"), volume_read("SoundVolume"));
    ui::set_position(main_ctl("VoiceVolume"), volume_read("VoiceVolume"));
    ui::set_text(main_ctl("Screen"), resolution_read());
    ui::set_text(main_ctl("Handle"), read_player_name());
    ui::set_text(main_ctl("Renderer"), read_renderer_choice());
    detect_windows_version();
    read_theme_mode();
    fill_command_text();
    load_transparencies();
    const Text flags = read_registry_text(kRootCurrentUser, kLayersKeyPath, compatibility_value_name());
    select_compatibility_mode(flags);
    apply_narrow_layout();
}

}  // namespace launcher
