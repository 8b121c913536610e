// The cheat editor's input checks, which only warn, and its once-a-second
// recolouring.
#include "ruletools.h"

namespace ruletools {
namespace {

// Default button 1 and a six-second time-out; the buttons come from cheat_captions(), which is an
// empty list until the cheat editor window has opened.
void warn(const Text& message) {
    const rt::TextList& captions = cheat_captions();
    ui::MessageBoxArgs box;
    box.title = "[错误] :";
    box.text = message;
    box.sound = rt::resource("check_sound");
    box.captions = &captions;
    box.default_button = 1;
    box.timeout_ms = 6000;
    ui::message_box(box);
}

int value_of(const char* box) { return rt::text_to_int(ui::text(cheat(box))); }
bool contains(const char* box, const char* what) { return rt::find_text(ui::text(cheat(box)), what, true) != -1; }

// One box's test set: a bound applies only when its flag is set, and its message is read only
// then, so an unused message may be null.
struct Bounds {
    const char* box;
    bool has_upper;
    int upper;
    const char* upper_message;
    bool has_lower;
    int lower;
    const char* lower_message;
    bool decimal_test;
};

// Each test reads the box afresh and warns on its own.
void run_checks(const Bounds& b) {
    // One input can raise several boxes in turn: "-5" in unit gives the below-1 box when it reads
    // below 1, then the negative-number box, since the minus test always runs.
    if (b.has_upper && value_of(b.box) > b.upper) warn(b.upper_message);
    if (b.has_lower && value_of(b.box) < b.lower) warn(b.lower_message);
    if (b.decimal_test && contains(b.box, ".")) warn("此处不应有小数");
    if (contains(b.box, "-")) warn("此处不应有负数");
}

}  // namespace

void check_unit() { run_checks({"unit", true, 99, "此处不应大于99", true, 1, "此处不应小于1", true}); }
void check_money() { run_checks({"money", true, 999, "此处不应大于999", true, 30, "此处不应小于30", true}); }
void check_techlv() {
    run_checks({"techlv", true, kTechlvUpperBound, "此处不应大于3000", true, 0, "此处不应小于0", true});
}
// Only the upper bound 1 and the minus sign are tested here; a decimal such as the loaded default
// ".7" passes.
void check_speed() { run_checks({"speed", true, 1, "此处不应大于1", false, 0, nullptr, false}); }

void on_cheats_tick() {
    static const char* const kTargets[] = {"apply", "clear", "exit", "load", "money", "speed", "techlv", "unit"};
    // The cheats window is looked up by name on every tick.
    ui::Window* w = ui::find_window("cheats");
    for (const char* name : kTargets) ui::set_color(ui::ctl(w, name), rt::random_colour());
    ui::set_color(ui::skin(w), rt::random_colour());
    for (const char* name : {"选择框EX1", "选择框EX2", "选择框EX3", "选择框EX4", "MCV1"})
        ui::set_color(ui::ctl(w, name), rt::random_colour());
}

}  // namespace ruletools
