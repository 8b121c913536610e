// The rules-file editor: a bare text editor for MyChange.ini, read and
// written whole, byte for byte.
#include "ruletools.h"

namespace ruletools {
namespace {

const char kRulesName[] = "MyChange.ini";
Text rules_path() { return rt::run_dir() + "\\" + kRulesName; }
ui::Ctl box() { return ui::ctl("rules_editor", "ini"); }

// The box holds a text up to its first zero byte: a file with a zero byte
// in it, or a 16-bit text (which begins with its byte-order mark, and whose
// Latin letters each bring a zero byte), would be shown cut, and saving it
// back would cut the file.
bool shows_whole(const rt::Bytes& file) {
    if (file.size() >= 2 && ((file[0] == 0xFF && file[1] == 0xFE) || (file[0] == 0xFE && file[1] == 0xFF))) {
        return false;
    }
    for (unsigned char b : file) {
        if (b == 0) return false;
    }
    return true;
}

}  // namespace

// A file that cannot be shown whole is not shown: the box keeps its text.
void on_rules_read() {
    const rt::Bytes file = rt::read_file(rules_path());
    if (!shows_whole(file)) {
        tell_file_error(kRulesNotWhole);
        return;
    }
    ui::set_text(box(), rt::bytes_to_text(file));
}

// Through a temporary file that then replaces the old one: the old text
// stays whole when the write fails. A file that the box cannot show whole
// is never written over.
void on_rules_save() {
    if (!shows_whole(rt::read_file(rules_path()))) {
        tell_file_error(kRulesNotWhole);
        return;
    }
    if (!rt::replace_file(rules_path(), rt::text_to_bytes(ui::text(box())))) tell_file_error(kRulesNotWritten);
}

// The system hands the file to the program associated with its type; the
// path reaches it as it is, through no command interpreter.
void on_rules_open() { rt::open_document(rt::run_dir(), kRulesName); }

void on_rules_empty() { ui::set_text(box(), ""); }

void on_rules_changed() { ui::set_color(box(), rt::random_colour()); }

}  // namespace ruletools
