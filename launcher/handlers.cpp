// Which routine answers which event of the launcher's windows.
#include "launcher.h"
#include "rt/ui_model.h"

namespace launcher {

// Binds the main and options windows only. A binding is keyed by window and control name, so 按钮EX1
// reaches on_quick_input_clicked in main but on_options_apply_clicked in options.
void bind_handlers() {
    ui::bind("main", "oclock", on_main_tick);
    ui::bind("main", "full_scr", on_full_scr_clicked);
    ui::bind("main", "win_scr", on_win_scr_clicked);
    ui::bind("main", "Screen", on_screen_changed);
    ui::bind("main", "Renderer", on_renderer_changed);
    ui::bind("main", "nai_comp", on_nai_comp_clicked);
    ui::bind("main", "run_game", on_run_game_clicked);
    ui::bind("main", "more", on_more_clicked);
    ui::bind("main", "transparent1", on_transparent1_moved);
    ui::bind("main", "transparent2", on_transparent2_moved);
    ui::bind("main", "transparent3", on_transparent3_moved);
    // Every edit of the command box runs the phrase tests and resets the two window-mode boxes.
    ui::bind("main", "cmd", on_cmd_changed);
    ui::bind("main", "Handle", on_handle_changed);
    ui::bind("main", "ScoreVolume", on_score_volume_moved);
    ui::bind("main", "SoundVolume", on_sound_volume_moved);
    ui::bind("main", "VoiceVolume", on_voice_volume_moved);
    ui::bind("main", "按钮EX1", on_quick_input_clicked);
    // The empty control name is paired with the routine that sizes the window once it is created.
    ui::bind("options", "", on_options_created);
    ui::bind("options", "按钮EX2", on_options_cheat_clicked);
    ui::bind("options", "按钮EX3", on_options_rules_clicked);
    ui::bind("options", "按钮EX1", on_options_apply_clicked);
    ui::bind("options", "时钟1", on_options_tick);
}

}  // namespace launcher
