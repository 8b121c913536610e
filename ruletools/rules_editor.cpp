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
// Latin letters each bring a zero byte), would be shown cut.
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
        tell_file_error(kRulesNotWhole, plain_captions());
        return;
    }
    ui::set_text(box(), rt::bytes_to_text(file));
}

// What the box holds replaces the file whole, whatever the file held, in one
// step: the old text stays whole when the write fails, and the player hears
// of it, the box judging by what the file holds.
void on_rules_save() {
    const Text path = rules_path();
    const rt::Bytes wanted = rt::text_to_bytes(ui::text(box()));
    const rt::FileContent before = rt::read_whole(path);
    const bool done = rt::replace_file(path, wanted);
    tell_save_end(judge_save(path, done, before, wanted), kRulesNotWritten, kRulesChanged, plain_captions());
}

// The system hands the file to the program associated with its type; the
// path reaches it as it is, through no command interpreter.
void on_rules_open() { rt::open_document(rt::run_dir(), kRulesName); }

void on_rules_empty() { ui::set_text(box(), ""); }

void on_rules_changed() { ui::set_color(box(), rt::random_colour()); }

}  // namespace ruletools
