// The rules-file editor: a bare text editor for MyChange.ini, read and
// written whole, byte for byte.
#include "ruletools.h"

namespace ruletools {
namespace {

Text rules_path() { return rt::run_dir() + "\\MyChange.ini"; }
ui::Ctl box() { return ui::ctl("rules_editor", "ini"); }

}  // namespace

void on_rules_read() { ui::set_text(box(), rt::bytes_to_text(rt::read_file(rules_path()))); }

void on_rules_save() { rt::write_file(rules_path(), rt::text_to_bytes(ui::text(box()))); }

// cmd hands the file to the program that Windows associates with its type.
// The path is quoted (and the whole command once more, which cmd strips), so
// that a game folder with blanks, '&' or parentheses in its path opens the
// file instead of running something else.
void on_rules_open() { rt::run_command("cmd /c \"\"" + rules_path() + "\"\"", false, rt::kShowHidden); }

void on_rules_empty() { ui::set_text(box(), ""); }

void on_rules_changed() { ui::set_color(box(), rt::random_colour()); }

}  // namespace ruletools
