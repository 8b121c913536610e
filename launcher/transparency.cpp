// The three transparency sliders: the whole window, the skin's drawing and
// a fixed set of controls.
#include "launcher.h"

namespace launcher {
namespace {

// Reads `key` from the launch section of ra2md.ini, falling back to `def` when it is absent, and
// moves the slider to that number.
void load_slider(const char* key, const char* def, const char* slider) {
    const Text v = rt::settings_read(ra2md_path(), kLaunchSection, key, def);
    ui::set_position(main_ctl(slider), rt::text_to_int(v));
}

void store(const char* key, const char* slider) {
    rt::settings_write(ra2md_path(), kLaunchSection, key, rt::int_to_text(ui::position(main_ctl(slider))));
}

}  // namespace

// All three positions are set before the handlers run; each handler then applies its value and
// writes it back, so absent keys are created with their defaults.
void load_transparencies() {
    load_slider("windowtransparent", "255", "transparent2");
    load_slider("transparent", "255", "transparent3");
    load_slider("alltransparent", "200", "transparent1");
    on_transparent1_moved();
    on_transparent2_moved();
    on_transparent3_moved();
}

void on_transparent1_moved() {
    ui::set_opacity(ui::skin(state().main), ui::position(main_ctl("transparent1")));
    store("alltransparent", "transparent1");
}

void on_transparent2_moved() {
    ui::set_skin_draw_opacity(state().main, ui::position(main_ctl("transparent2")));
    store("windowtransparent", "transparent2");
}

void on_transparent3_moved() {
    static const char* const kComponents[] = {
        "分组框EX1", "分组框EX2", "分组框EX3", "分组框EX7", "分组框EX5", "分组框EX6", "分组框EX8", "tagEX1",
        "tagEX2",    "tagEX3",    "tagEX4",    "tagEX5",    "tagEX6",    "run_game",  "more",
    };
    // Each listed control gets the same opacity, the third slider's position.
    for (const char* name : kComponents) ui::set_opacity(main_ctl(name), ui::position(main_ctl("transparent3")));
    store("transparent", "transparent3");
}

}  // namespace launcher
