// The launch-options window: three game options as check boxes, added to or
// removed from the command text. In the theme mode it also reaches the
// hidden tools without typing a phrase.
#include "launcher.h"

namespace launcher {
namespace {

struct Option {
    const char* box;
    const char* text;   // with its leading blank: what is removed and appended
    const char* word;   // what the window looks for when it opens
};
const Option kOptions[] = {
    {"选择框EX1", " -nologo", "-nologo"},
    {"选择框EX2", " -speedcontrol", "-speedcontrol"},
    {"选择框EX3", " -log", "-log"},
};

ui::Ctl option_ctl(const char* name) { return ui::ctl("options", name); }

// Feeds a phrase through the command box and puts the player's text back.
void feed_phrase(const char* phrase) {
    const Text held = ui::text(main_ctl("cmd"));
    ui::set_text(main_ctl("cmd"), phrase);
    on_cmd_changed();
    ui::set_text(main_ctl("cmd"), held);
}

}  // namespace

void on_quick_input_clicked() { ui::load_window("options", false); }

void on_options_created() {
    ui::Window* w = ui::find_window("options");
    if (state().theme_mode != 1) {
        ui::set_size(w, 240, 360);
        ui::set_picture(ui::skin(w), art::narrow_background());
        ui::set_visible(option_ctl("图片框EX1"), false);
    }
    if (state().theme_mode == 1) {
        ui::set_visible(option_ctl("图片框EX1"), false);
        ui::set_size(w, 214, 300);
        state().options_theme = 1;
        apply_options_theme_layout();
    }
    for (const Option& o : kOptions)
        if (rt::find_text(ui::text(main_ctl("cmd")), o.word, true) != -1) ui::set_checked(option_ctl(o.box), true);
}

void apply_options_theme_layout() {
    for (const char* name : {"选择框EX1", "选择框EX2", "选择框EX3", "按钮EX1"}) ui::set_left(option_ctl(name), 25);
    ui::set_top(option_ctl("按钮EX1"), 240);
    for (const char* name : {"按钮EX2", "按钮EX3", "选择框EX4"}) ui::set_visible(option_ctl(name), true);
}

void on_options_cheat_clicked() { feed_phrase(kCheatPhrase); }
void on_options_rules_clicked() { feed_phrase(kRulesPhrase); }

void on_options_apply_clicked() {
    if (!ui::checked(option_ctl("选择框EX4"))) feed_phrase(kNormalPhrase);
    ui::Ctl cmd = main_ctl("cmd");
    for (const Option& o : kOptions) {
        if (!ui::checked(option_ctl(o.box))) continue;
        ui::set_text(cmd, rt::replace_text(ui::text(cmd), o.text, ""));
        ui::set_text(cmd, ui::text(cmd) + o.text);
    }
    for (const Option& o : kOptions) {
        if (ui::checked(option_ctl(o.box))) continue;
        ui::set_text(cmd, rt::replace_text(ui::text(cmd), o.text, ""));
    }
    ui::destroy_window(ui::find_window("options"));
}

void on_options_tick() {
    if (state().options_theme != 1) return;
    ui::Window* w = ui::find_window("options");
    ui::set_color(ui::ctl(w, "按钮EX1"), rt::random_colour());
    ui::set_color(ui::skin(w), rt::random_colour());
    for (const char* name : {"选择框EX1", "选择框EX2", "选择框EX3"}) ui::set_color(ui::ctl(w, name), rt::random_colour());
}

}  // namespace launcher
