/*
 * Holds the launcher's shared state in a single static object and adds small helpers around it:
 * paths beside the program, running a command line through the system folder's cmd.exe, finding
 * main-window controls by name, building the alert message box, and named lookups of carried
 * resources.
 */
#include "launcher.h"

namespace launcher {

// The object is built on the first call, and every caller then gets the same instance for the rest
// of the program.
State& state() {
    static State s;
    return s;
}

Text ra2md_path() { return rt::run_dir() + "\\ra2md.ini"; }

// Returns false without starting anything when the system folder is not known (empty text);
// otherwise it returns what starting cmd.exe with this command line returned, waiting when `wait`
// is set.
bool run_fixed_command(const char* command_line, bool wait) {
    const Text system = rt::system_dir();
    if (system.empty()) return false;
    return rt::start_program(system + "\\cmd.exe", command_line, wait, rt::kShowNormal);
}

// Looks the control up in state().main, so the main window must be loaded first; start_launcher
// assigns it before start_up runs.
ui::Ctl main_ctl(const char* name) { return ui::ctl(state().main, name); }

// The box keeps only a pointer to `captions`, so the list must outlive the box's use; no default
// button or time-out is set here, callers add them.
ui::MessageBoxArgs alert_box(const Text& title, const Text& text, const TextList& captions) {
    ui::MessageBoxArgs box;
    box.icon = art::msgbox_icon();
    box.title = title;
    box.side_picture = art::msgbox_icon();
    box.text = text;
    box.sound = art::alert_sound();
    box.captions = &captions;
    return box;
}

namespace art {
ByteView msgbox_icon() { return rt::resource("msgbox_icon"); }
ByteView normal_cover() { return rt::resource("normal_cover"); }
ByteView theme_cover() { return rt::resource("theme_cover"); }
ByteView narrow_background() { return rt::resource("narrow_bg"); }
ByteView theme_narrow_background() { return rt::resource("theme_narrow_bg"); }
// The number becomes part of the name: 3 looks up "title_icon_3".
ByteView title_icon(int n) { return rt::resource(("title_icon_" + rt::int_to_text(n)).c_str()); }
ByteView caption_icon(int n) { return rt::resource(("caption_icon_" + rt::int_to_text(n)).c_str()); }
ByteView credits_icon() { return rt::resource("credits_icon"); }
ByteView credits_picture() { return rt::resource("credits_picture"); }
ByteView alert_sound() { return rt::resource("alert_sound"); }
}  // namespace art

}  // namespace launcher
