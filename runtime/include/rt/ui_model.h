// The kit's control model, as the platform faces see it. Handlers use
// rt/ui.h only.
//
// The model is the truth: every control's state lives here. A face shows the
// model (the Windows face with real windows, the host face not at all) and
// reports the player's actions through the player_* entry points, which
// update the model first and then raise the control's event.
#pragma once

#include <functional>
#include <optional>

#include "rt/ui.h"

namespace ui {

enum class Kind : uint8_t {
    Skin,      // WindowEx: the window's skin (title, background, icon, opacities)
    Picture,   // PictureEx
    Group,     // MinutesboxEx
    Label,     // LabelEx
    Slider,    // SliderbarEx
    Check,     // ChoiceboxEx
    Radio,     // RadiobuttonsEx
    Button,    // ButtonEx
    Edit,      // EditboxEx (multiline or not)
    Combo,     // ComboboxEx (editable drop-down)
    Timer,     // timer of the window engine, never shown
};

// Which property changed, for the face.
enum class Prop : uint8_t {
    Text, Checked, Visible, Enabled, Color, Opacity, DrawOpacity, Picture, Icon,
    Position, Geometry, Items,
    WindowSize, WindowShow,   // control index -1
};

struct Control {
    Text name;
    Kind kind = Kind::Label;
    int parent = -1;               // index of the containing group box, -1: the window
    int x = 0, y = 0, w = 0, h = 0;   // relative to the parent
    Text text;
    bool checked = false;
    bool visible = true;
    bool enabled = true;
    int32_t color = 0;             // text / caption / title colour, r | g<<8 | b<<16
    int opacity = 255;             // skin: whole-window opacity
    int draw_opacity = 255;        // skin only: opacity of the skin drawing
    ByteView picture;              // picture box picture; skin background
    ByteView icon;                 // skin title-bar icon; group caption icon
    int min = 0, max = 100, pos = 0;   // slider
    TextList items;                // combo
    bool multiline = false;        // edit
    bool has_focus = false;        // edit, combo: the player's keyboard is in it
    std::optional<Text> held_text; // edit, combo: a write held back while the player types (set_text)
    int interval = 0;              // timer, ms
    long long next_tick = 0;       // timer, next due time
    Handler handler = nullptr;     // click / change / moved / tick
    int id = 0;                    // native control id: 1000 + index
};

constexpr int kControlIdBase = 1000;

struct Window {
    Text layout;                   // layout name ("" for a message box)
    int width = 0, height = 0;     // outer size
    int show_state = kShowNormally;
    bool open = true;
    bool modal = false;
    bool centered = true;          // opens centred on the screen
    bool taskbar = true;           // has a taskbar button
    Text native_title;             // the system's window title; empty: the skin's title
    bool message_box = false;
    int default_control = -1;      // the control that Enter presses (message boxes)
    std::vector<Control> controls;
    int skin = -1;                 // index of the skin control
    Handler created = nullptr;
    void* face_data = nullptr;     // owned by the face
    // Internal per-window timer (message boxes): called every `tick_ms`.
    std::function<void()> internal_tick;
    int tick_ms = 0;
    long long next_internal_tick = 0;
};

// --- faces -------------------------------------------------------------
class Face {
  public:
    virtual ~Face() = default;
    // A window's model is complete: show it (before its created event).
    virtual void create(Window& window) = 0;
    virtual void destroy(Window& window) = 0;
    // A property changed by the program; index -1 for the window itself.
    virtual void changed(Window& window, int index, Prop prop) = 0;
    // Restore an open window and bring it to the front.
    virtual void activate(Window& window) = 0;
    // A modal window's loop begins / ends (disable / enable the others).
    virtual void modal_begin(Window& window) = 0;
    virtual void modal_end(Window& window) = 0;
    virtual void play_sound(ByteView wav) = 0;
    virtual long long now_ms() = 0;
    enum class Pump { Progress, Idle };
    // Handles pending events, waiting for them at most until `deadline_ms`
    // (-1: no deadline). `waiting` is true when the program itself waits
    // (wait_ms): a face without a player may then let time pass up to the
    // deadline. Idle: nothing will ever happen (the host's script ran out).
    virtual Pump pump(long long deadline_ms, bool waiting) = 0;
};

void set_face(Face* face);
Face* face();

// Starts the platform's face: creates it, calls set_face and adds the
// carried layouts. Called by rt::start().
void start_kit();

// Called on a programming fault (an unknown layout or control name, a
// malformed layout). Tests make it a failure; the shipped program ignores it.
extern std::function<void(const Text& what)> on_fault;

// All open windows, oldest first.
const std::vector<Window*>& open_windows();
Window* window_of_face_data(void* face_data);

// Builds a window model from a layout (not shown, no event) - used by
// tests and tools that need a layout's control ids.
bool build_from_layout(const char* layout, Window& out);
const std::vector<Text>& layout_names();

// Closes every open window without events (tests start afresh with it).
void close_all_windows();

// Opens a window model built in code (message boxes); not modal.
Window* open_built_window(Window* window);

// Runs the loop until `done` returns true. Top-level loops return when the
// face goes idle; nested ones report a stuck loop and close `waiting_for`.
// `wait_until` >= 0: the program itself waits until that time.
void run_until(const std::function<bool()>& done, Window* waiting_for, long long wait_until);
// Called by the host face when a modal loop can never end.
extern std::function<void(const Text& what)> on_stuck;

// --- rules both faces follow ----------------------------------------------
// Enabled, every group box it lies in included.
bool effectively_enabled(const Window& window, int index);
// Shown, every group box it lies in included.
bool effectively_visible(const Window& window, int index);
// The player can act on it: shown and enabled through its parent chain. A
// player action on a control that is not reachable does nothing.
bool reachable(const Window& window, int index);
// The control's top-left in window coordinates (its parents' positions added).
void absolute_origin(const Window& window, int index, int& x, int& y);
// Pictures and group boxes: they take no input, and what lies on them shows
// them through its own background.
inline bool is_scenery(Kind k) { return k == Kind::Picture || k == Kind::Group; }

// The player's caret and selection in an edit box or a combo box's edit
// part, as positions in its text (start <= end).
struct Selection {
    std::size_t start = 0, end = 0;
};
// A program write to a box the player is typing in changes only what the box
// shows: the selection stays where it was, clamped to the new text and moved
// back to the start of a double-byte character it would fall inside. A box
// the player emptied shows the new text selected, so the next key replaces it.
Selection selection_after_write(Selection before, std::size_t old_length, const Text& new_text);

// --- the player's actions, as reported by a face -------------------------
// Each does nothing on a control that is not reachable.
// Button: click. Check box: flip, then click. Radio box: tick it and clear
// the other radio boxes of its parent, then click.
void player_click(Window& window, int index);
// Edit or combo text changed by typing, deleting, cutting, pasting, undo.
void player_set_text(Window& window, int index, const Text& text);
// The player's keyboard came into an edit or combo box, or left it. A write
// held back while the player typed in it (see ui::set_text) shows as it
// leaves. Reported even when the control is not reachable.
void player_focus(Window& window, int index, bool has);
// Combo item picked: the text becomes the item, then the change event.
void player_pick(Window& window, int index, int item);
// Slider moved; `release` raises the moved event (after a drag, on release;
// at once for a track click, the keyboard or the wheel).
void player_slide(Window& window, int index, int position, bool release);
// Title-bar close, Alt+F4.
void player_close(Window& window);

}  // namespace ui
