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

}  // namespace ruletools
