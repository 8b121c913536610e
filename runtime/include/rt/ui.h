// The skinned-control kit as the handlers see it.
//
// Windows are created from stored layouts; controls are addressed by the
// names the layouts give them. A property read returns the live state (what
// the player typed or clicked); a property write shows at once and never
// raises an event; events come from the player only.
//
// One write waits: while the player types in an edit or combo box (the box
// has the keyboard), a text that the box's own change handler writes into it
// and that only adds to what the player left there (a stored value written
// back, which would put back what the player just deleted) is held back.
// The box and its text stay as the player typed them; the held text shows
// when the player leaves the box, unless a later write or key replaced it.
#pragma once

#include "rt/types.h"

namespace ui {

using rt::ByteView;
using rt::Text;
using rt::TextList;

struct Window;
using Handler = void (*)();

// A control of an open window: its index in the window's control list. The
// window's skin control is one of them (the layout names it).
struct Ctl {
    Window* window = nullptr;
    int index = -1;
    explicit operator bool() const { return window != nullptr; }
};

// --- layouts and windows ------------------------------------------------
// Adds a layout (its text, see runtime/common/layout.cpp for the format).
void add_layout(const Text& layout_text);
// Binds a handler to a control's event ("click", "change", "moved", "tick")
// or, with an empty control name, to the window's "created" event.
void bind(const char* layout, const char* control, Handler handler);

// Loads a window from its layout. Not modal: returns at once; a window of
// that layout that is already open is restored and brought to the front,
// with no second created event. Modal: returns when the window has closed
// (then the result is null).
Window* load_window(const char* layout, bool modal);
void destroy_window(Window* window);
// The open window of a layout, or null.
Window* find_window(const char* layout);
bool is_open(const Window* window);

Ctl ctl(Window* window, const char* name);   // a missing name is a programming error
Ctl ctl(const char* layout, const char* name);
Ctl skin(Window* window);

// --- control properties -------------------------------------------------
Text text(Ctl c);                 // caption, content, combo edit text, skin title
void set_text(Ctl c, const Text& text);   // see above for a box the player types in
bool checked(Ctl c);
void set_checked(Ctl c, bool on);
bool visible(Ctl c);
void set_visible(Ctl c, bool on);
bool enabled(Ctl c);
void set_enabled(Ctl c, bool on);
int32_t color(Ctl c);             // text colour, caption colour, skin title colour
void set_color(Ctl c, int32_t colour);
int opacity(Ctl c);               // 0..255; on the skin: the whole window
void set_opacity(Ctl c, int opacity);
int skin_draw_opacity(Window* window);
void set_skin_draw_opacity(Window* window, int opacity);
ByteView picture(Ctl c);          // picture box picture, skin background
void set_picture(Ctl c, ByteView picture);
ByteView icon(Ctl c);             // skin title-bar icon, group caption icon
void set_icon(Ctl c, ByteView icon);
int position(Ctl c);              // slider
void set_position(Ctl c, int position);   // clamped into the slider's range
int left(Ctl c);
int top(Ctl c);
void set_left(Ctl c, int left);
void set_top(Ctl c, int top);
void combo_add(Ctl c, const Text& item);
int combo_count(Ctl c);
Text combo_item(Ctl c, int index);

// --- the window itself --------------------------------------------------
int width(Window* window);
int height(Window* window);
void set_size(Window* window, int width, int height);
enum ShowState { kShowNormally = 0, kMinimized = 2 };
void set_show_state(Window* window, int state);
int show_state(Window* window);

// --- message box --------------------------------------------------------
struct MessageBoxArgs {
    ByteView icon;
    Text title;
    ByteView side_picture;
    Text text;
    ByteView sound;
    const TextList* captions = nullptr;
    int default_button = 0;       // valid from 1 to the number of captions
    const Text* check_caption = nullptr;   // null: no check box
    bool check_state = false;
    int timeout_ms = 0;           // 0: no time-out
};
// The 1-based button pressed (negated when the check box is ticked), 0 when
// the box was closed, on time-out the default button or -9999 when there is
// no valid default.
int message_box(const MessageBoxArgs& args);
constexpr int kNoValidDefault = -9999;

// --- the event loop -----------------------------------------------------
// Runs until the last open window has closed.
void message_loop();
// Waits `ms` milliseconds while handling events.
void wait_ms(int ms);

}  // namespace ui
