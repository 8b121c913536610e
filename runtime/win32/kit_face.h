// The kit's Windows face: what its parts share.
//
// Layout of the face, one concept a file:
//   kit_face.cpp      the face the model talks to, the message pump, start-up
//   kit_window.cpp    the top-level window: procedure, title bar, chrome,
//                     composing the window, control windows, model changes
//   kit_scenery.cpp   pictures, group boxes, labels (they take no input)
//   kit_choice.cpp    buttons, check boxes, radio boxes
//   kit_slider.cpp    sliders
//   kit_field.cpp     edit boxes and combo boxes (native edit controls inside)
//   kit_keyboard.cpp  focus, Tab, Enter and Escape in message boxes, the wheel
//   kit_canvas.cpp    the drawing surface; kit_pictures.cpp, kit_fonts.cpp
//
// Painting: a window is composed once per paint into one back buffer: the
// skin, the scenery and the title bar, then the controls in layout order.
// The control windows paint nothing themselves; they exist for input, focus
// and the messages automation sends. A change invalidates only the part of
// the window it touches.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "kit_canvas.h"
#include "rt/ui_model.h"

namespace kit {

struct WinData;

// One control's window, with its state. Kinds with state of their own
// derive from it; the window keeps a pointer to it (GWLP_USERDATA).
struct CtlData {
    virtual ~CtlData() = default;
    WinData* wd = nullptr;
    int index = -1;
    ui::Kind kind = ui::Kind::Label;
    HWND hwnd = nullptr;
    bool hover = false;
    bool pressed = false;        // mouse held down on it
    bool key_down = false;       // space held down on it
    bool tracking = false;       // TrackMouseEvent asked for the leave message
    bool program_writing = false;   // the text is being written by the program: raise no event
};

struct SliderData : CtlData {
    bool dragging = false;
    int drag_offset = 0;
};

struct FieldData : CtlData {
    HWND inner = nullptr;        // native EDIT / COMBOBOX inside the box
    HWND inner_edit = nullptr;   // the combo box's edit part
    int last_pick = -1;          // combo: the item last reported as picked
    bool picking = false;        // combo: a pick is being reported
    bool inner_focus = false;
    int fitted_height = 0;       // combo: the height the drop-down box was given
    // Where the player types: the edit, or the combo box's edit part.
    HWND edit() const { return inner_edit ? inner_edit : inner; }
};

// While it lives, changes of the control's text are the program's own
// writes: they raise no event.
class ProgramWrite {
  public:
    explicit ProgramWrite(CtlData& c) : c_(c), was_(c.program_writing) { c.program_writing = true; }
    ~ProgramWrite() { c_.program_writing = was_; }
    ProgramWrite(const ProgramWrite&) = delete;
    ProgramWrite& operator=(const ProgramWrite&) = delete;

  private:
    CtlData& c_;
    bool was_;
};

// One open window.
struct WinData {
    ui::Window* win = nullptr;   // null once the model let go of it
    HWND hwnd = nullptr;
    std::vector<std::unique_ptr<CtlData>> ctls;   // by control index; null: no window
    std::unique_ptr<Canvas> background;           // skin composed at client size
    // Group boxes of the window itself framed over the skin, by control
    // index, kept with the skin (a recolouring repaints only the caption).
    std::vector<std::unique_ptr<Canvas>> framed;
    int hot = 0;                 // title-bar button under the mouse (1 minimise, 2 close)
    int held = 0;                // title-bar button pressed
    bool tracking = false;
    bool cues = false;           // the keyboard was used: show the focus cue
    HWND last_focus = nullptr;
    bool has_minimize = true;
    bool shown = false;          // shown the first time (see build_window)
};

// The kit's colours.
constexpr Argb kBase = argb(255, 17, 22, 31);          // behind everything
constexpr Argb kAccent = argb(255, 64, 156, 240);      // ticked, dragged, focused fields
constexpr Argb kAccentDeep = argb(255, 38, 118, 206);
constexpr Argb kFocus = argb(255, 130, 196, 255);      // the keyboard's focus cue

// Kinds the keyboard can reach.
inline bool takes_focus(ui::Kind k) {
    return k == ui::Kind::Slider || k == ui::Kind::Check || k == ui::Kind::Radio || k == ui::Kind::Button ||
           k == ui::Kind::Edit || k == ui::Kind::Combo;
}

// Title-bar geometry.
constexpr int kTitleHeight = 28;
constexpr int kTitleButtonWidth = 34;

// --- the window (kit_window.cpp) --------------------------------------------------
bool register_classes();
void build_window(WinData& wd);
void apply_change(WinData& wd, int index, ui::Prop prop);
// A new window shows once the program is done setting it up (its first
// pass through the loop, or its modal loop beginning), so that it is
// composed once, as the program left it.
void show_first(WinData& wd);
CtlData* ctl_data(HWND hwnd);
WinData* win_data(HWND hwnd);
const ui::Control& model(const CtlData* cd);
bool alive(const CtlData* cd);
// The control's rectangle in window coordinates.
RECT control_rect(const ui::Window& w, int index);
// Invalidation: the window repaints the part at its next paint.
void invalidate_rect(WinData& wd, const RECT& r);
void invalidate_control(const CtlData* cd);
void invalidate_all(WinData& wd);
// The player's actions, reported to the model.
void report_click(CtlData* cd);
void report_slide(CtlData* cd, int pos, bool release);
void report_text(FieldData* fd);
void report_pick(FieldData* fd, int item);
// Mouse helpers shared by the kinds.
bool inside(HWND hwnd, LPARAM lp);
void track_leave(CtlData* cd);
void set_hover(CtlData* cd, bool on);
bool has_focus(const CtlData* cd);
Argb dim_if(Argb c, bool dim);
void focus_ring(Canvas& cv, float x, float y, float w, float h, float r);

// --- scenery (kit_scenery.cpp) --------------------------------------------------------
void paint_picture(Canvas& cv, const ui::Control& c, int ox, int oy);
void paint_group(Canvas& cv, const ui::Control& c, int ox, int oy, bool on);
// The two parts of a group box: its frame, which only its size decides, and
// its caption (icon and text).
void paint_group_frame(Canvas& cv, const ui::Control& c, int ox, int oy);
void paint_group_caption(Canvas& cv, const ui::Control& c, int ox, int oy, bool on);
void paint_label(Canvas& cv, const ui::Control& c, int ox, int oy, bool on);
// The caption row of a group box, in the box's coordinates.
RECT group_caption_rect(const ui::Control& c);

// --- buttons, check and radio boxes (kit_choice.cpp) ------------------------------
LRESULT choice_message(CtlData* cd, UINT msg, WPARAM wp, LPARAM lp, bool& handled);
void paint_choice(Canvas& cv, const ui::Control& c, int ox, int oy, bool on, const CtlData* st, bool cues);
void paint_button(Canvas& cv, const ui::Control& c, int ox, int oy, bool on, const CtlData* st, bool cues);

// --- sliders (kit_slider.cpp) ----------------------------------------------------------
struct SliderGeometry {
    bool vertical = false;
    float start = 0, end = 0;   // track ends along the main axis (thumb centre range)
    float across = 0;           // track centre on the other axis
    float thumb = 0;            // thumb centre along the main axis
};
SliderGeometry slider_geometry(const ui::Control& c);
// The slider position under a point (control coordinates).
int slider_position_at(const ui::Control& c, int x, int y);
LRESULT slider_message(SliderData* sd, UINT msg, WPARAM wp, LPARAM lp, bool& handled);
void paint_slider(Canvas& cv, const ui::Control& c, int ox, int oy, bool on, const SliderData* st, bool cues);

// --- edit and combo boxes (kit_field.cpp) ----------------------------------------------
void create_field(FieldData* fd);
LRESULT field_message(FieldData* fd, UINT msg, WPARAM wp, LPARAM lp, bool& handled);
void paint_field(Canvas& cv, const ui::Control& c, int ox, int oy, bool on, const FieldData* st);
// The model's text changed: show it, keeping the player's caret.
void field_text_changed(FieldData* fd);
void field_items_changed(FieldData* fd);
void field_colour_changed(FieldData* fd);
// The native controls follow the enabled state through the parent chain.
void sync_fields_enabled(WinData& wd);
// Gives the keyboard to the field (its text selected, as Tab does).
void focus_field(FieldData* fd);

// --- the keyboard (kit_keyboard.cpp) ---------------------------------------------------
bool handle_key_navigation(const MSG& msg);
// Keeps the keyboard focus out of hidden and disabled controls.
void rescue_focus(WinData& wd);
// The control whose window holds `h` (or is `h`).
CtlData* control_holding(HWND h);

// --- the face (kit_face.cpp) -------------------------------------------------------------
// Brings the innermost modal window to the front.
void raise_modal();

// Calls into the model are counted: face data is only freed when no call is
// under way (a handler may close the window whose message is being handled).
struct ModelCall {
    ModelCall();
    ~ModelCall();
};
bool model_busy();

}  // namespace kit
