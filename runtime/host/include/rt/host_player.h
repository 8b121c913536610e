// The host face of the kit: a test plays the player. Actions are queued
// before the program code runs; the event loop runs them one by one, in
// order, on a virtual clock (timers and time-outs follow it). A loop that
// waits for a modal window runs the queued actions until that window closes.
#pragma once

#include <functional>

#include "rt/ui_model.h"

namespace rt::host {

// A message box as the player saw it when it opened.
struct BoxSeen {
    Text title;          // without the countdown
    Text text;
    TextList buttons;    // captions without the countdown
    bool has_check = false;
    Text check_caption;
    bool check_state = false;
    ByteView icon;
    ByteView side_picture;
    ByteView sound;
    long long opened_at = 0;
    Text first_title_shown;    // the title with its countdown, as first shown
    TextList first_buttons_shown;
};

// Makes the host face current and adds the carried layouts (rt::start
// does this too).
void install_face();
// Forgets queued actions, seen boxes and sounds; the clock restarts at 0.
void reset_player();

long long now_ms();
const std::vector<BoxSeen>& boxes_seen();
const std::vector<ByteView>& sounds_played();

// --- actions (queued) ---------------------------------------------------
// The player's keyboard goes to the control a click, a pick, a slide or a
// key (type, backspace, caret) acts on, and leaves it for a window that
// opens; leave() takes it out of every box (as Tab, or a click elsewhere).
void click(const char* layout, const char* control);
// The whole text replaced at once (a paste over a selection), as a text put
// into the box from outside: the keyboard stays where it is.
void paste(const char* layout, const char* control, const Text& text);
// Typed where the caret is (over the selection), one character
// (double-byte aware) per change event. The caret of a box the player has
// not worked in yet stands at the end of its text; a program write keeps it
// (ui::selection_after_write).
void type(const char* layout, const char* control, const Text& text);
// Backspace where the caret is, `count` times: the selection, or the
// character before the caret.
void backspace(const char* layout, const char* control, int count = 1);
// The caret keys: Home, End, Shift+Home, Shift+End, Ctrl+A.
enum class CaretMove { Home, End, SelectToHome, SelectToEnd, SelectAll };
void caret(const char* layout, const char* control, CaretMove move);
void pick(const char* layout, const char* control, int item);
void slide(const char* layout, const char* control, int position);
void close(const char* layout);
void leave();
// The innermost open message box: tick its check box first when `tick`,
// then press button `number` (1-based).
void press_box_button(int number, bool tick = false);
void close_box(bool tick = false);
// Lets `ms` milliseconds pass before the next action.
void wait(long long ms);
void act(std::function<void()> action);

// The innermost open message box, or null.
ui::Window* open_box();

}  // namespace rt::host
