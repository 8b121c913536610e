// The rules-file editor: a bare text editor for MyChange.ini, read and
// written whole, byte for byte.
#include "ruletools.h"

namespace ruletools {
namespace {

const char kRulesName[] = "MyChange.ini";
Text rules_path() { return rt::run_dir() + "\\" + kRulesName; }
ui::Ctl box() { return ui::ctl("rules_editor", "ini"); }

}  // namespace

void on_rules_read() { ui::set_text(box(), rt::bytes_to_text(rt::read_file(rules_path()))); }

// Through a temporary file that then replaces the old one: the old text
// stays whole when the write fails.
void on_rules_save() { rt::replace_file(rules_path(), rt::text_to_bytes(ui::text(box()))); }

// The system hands the file to the program associated with its type; the
// path reaches it as it is, through no command interpreter.
void on_rules_open() { rt::open_document(rt::run_dir(), kRulesName); }

void on_rules_empty() { ui::set_text(box(), ""); }

void on_rules_changed() { ui::set_color(box(), rt::random_colour()); }

void bind_handlers() {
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

}  // namespace ruletools
