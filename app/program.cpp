// The program as a whole: its entry routine and which routine answers which
// event of its windows. This is the one place that puts the launcher core
// and the rule tools together; neither library knows the other's handlers.
#include "launcher.h"
#include "rt/entry.h"
#include "ruletools.h"

namespace {

// Each binding pairs a window and a control name with a routine, so the same control name (按钮EX1,
// 时钟1) in different windows reaches different routines. The empty name is paired with each
// window's created routine.
void bind_handlers() {
    using namespace launcher;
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
    ui::bind("main", "cmd", on_cmd_changed);
    ui::bind("main", "Handle", on_handle_changed);
    ui::bind("main", "ScoreVolume", on_score_volume_moved);
    ui::bind("main", "SoundVolume", on_sound_volume_moved);
    ui::bind("main", "VoiceVolume", on_voice_volume_moved);
    ui::bind("main", "按钮EX1", on_quick_input_clicked);
    ui::bind("options", "", on_options_created);
    ui::bind("options", "按钮EX2", on_options_cheat_clicked);
    ui::bind("options", "按钮EX3", on_options_rules_clicked);
    ui::bind("options", "按钮EX1", on_options_apply_clicked);
    ui::bind("options", "时钟1", on_options_tick);

    using namespace ruletools;
    ui::bind("cheats", "", on_cheats_created);
    ui::bind("cheats", "load", on_cheats_load);
    ui::bind("cheats", "apply", on_cheats_apply);
    ui::bind("cheats", "clear", on_cheats_clear);
    ui::bind("cheats", "exit", on_cheats_exit);
    ui::bind("cheats", "unit", check_unit);
    ui::bind("cheats", "money", check_money);
    ui::bind("cheats", "techlv", check_techlv);
    ui::bind("cheats", "speed", check_speed);
    ui::bind("cheats", "时钟1", on_cheats_tick);
    ui::bind("rules_editor", "按钮EX3", on_rules_read);
    ui::bind("rules_editor", "按钮EX1", on_rules_save);
    ui::bind("rules_editor", "按钮EX2", on_rules_open);
    ui::bind("rules_editor", "按钮EX4", on_rules_empty);
    ui::bind("rules_editor", "ini", on_rules_changed);
}

}  // namespace

int program_entry() {
    // The runtime is started before any other call touches it.
    rt::start();
    // Bound before start_launcher, so the windows it loads already answer their events.
    bind_handlers();
    // Gives the optional a value, an empty caption list, rather than leaving it without one.
    launcher::state().box_captions = rt::TextList();
    // Registered before the loop, so exit_cleanup is in place for the whole life of the windows.
    rt::register_exit_routine(launcher::exit_cleanup);
    launcher::start_launcher();
    // Blocks here while the windows run; the entry then always returns 0.
    ui::message_loop();
    return 0;
}
