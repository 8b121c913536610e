// The narrow and wide layouts of the main window, and the theme mode: other
// backgrounds and, every second, random text colours and icons.
#include "launcher.h"

namespace launcher {
namespace {

const char* const kGroupBoxes[] = {"分组框EX1", "分组框EX2", "分组框EX3", "分组框EX4",
                                   "分组框EX5", "分组框EX6", "分组框EX7", "分组框EX8"};

}  // namespace

void read_theme_mode() {
    const Text mode = rt::settings_read(ra2md_path(), kLaunchSection, "Other", "Normal");
    if (mode == "UnNormal") {
        state().theme_mode = 1;
        apply_narrow_layout();
    }
    if (state().theme_mode != 1) ui::set_picture(main_ctl("photo"), art::normal_cover());
    run_clock_in_theme_only();
}

// The main window's clock has work only in the theme mode: in the normal
// mode it is stopped, so an idle launcher does nothing at all. A stopped
// clock keeps its beat: started again it ticks when it would have ticked.
void run_clock_in_theme_only() { ui::set_enabled(main_ctl("oclock"), state().theme_mode == 1); }

void apply_narrow_layout() {
    ui::Window* w = state().main;
    ui::set_visible(main_ctl("photo"), true);
    ui::set_picture(ui::skin(w), state().theme_mode == 1 ? art::theme_narrow_background() : art::narrow_background());
    ui::set_size(w, 240, ui::height(w));
    ui::set_visible(main_ctl("photo"), false);
}

void apply_wide_layout() {
    ui::Window* w = state().main;
    ui::set_visible(main_ctl("photo"), true);
    ui::set_size(w, 480, ui::height(w));
    ui::set_picture(ui::skin(w), state().theme_mode == 1 ? art::theme_cover() : art::normal_cover());
    ui::set_visible(main_ctl("photo"), false);
}

void on_more_clicked() {
    if (state().wide_layout == 0) {
        apply_wide_layout();
        ui::set_text(main_ctl("more"), "<<");
        state().wide_layout = 1;
    } else {
        apply_narrow_layout();
        ui::set_text(main_ctl("more"), ">>");
        state().wide_layout = 0;
    }
}

ByteView pick_caption_icon() { return art::caption_icon(rt::random_int(1, 13)); }

void pick_random_icons() {
    const int n = rt::random_int(1, 5);
    ui::set_icon(ui::skin(state().main), art::title_icon(n));
    for (const char* group : kGroupBoxes) ui::set_icon(main_ctl(group), pick_caption_icon());
}

void on_main_tick() {
    if (state().theme_mode != 1) return;
    static const char* const kTextTargets[] = {
        "cmd",    "full_scr", "Handle", "more",   "nai_comp", "Renderer", "run_game", "Screen",
        "tagEX1", "tagEX2",   "tagEX3", "tagEX4", "tagEX5",   "tagEX6",   "w7",       "w95",
        "w98",    "win_scr",
    };
    for (const char* name : kTextTargets) ui::set_color(main_ctl(name), rt::random_colour());
    ui::set_color(ui::skin(state().main), rt::random_colour());
    ui::set_color(main_ctl("xp2"), rt::random_colour());
    ui::set_color(main_ctl("xp3"), rt::random_colour());
    for (const char* group : kGroupBoxes) ui::set_color(main_ctl(group), rt::random_colour());
    pick_random_icons();
}

}  // namespace launcher
