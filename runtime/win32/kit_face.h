// The kit's Windows face: internal declarations shared by its parts.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "kit_canvas.h"
#include "rt/ui_model.h"

namespace kit {

struct WinData;

// One skinned control's window.
struct CtlData {
    WinData* wd = nullptr;
    int index = -1;
    ui::Kind kind = ui::Kind::Label;
    HWND hwnd = nullptr;
    HWND inner = nullptr;        // native EDIT / COMBOBOX inside an edit or combo box
    HWND inner_edit = nullptr;   // the combo box's edit part
    bool hover = false;
    bool pressed = false;        // mouse held down on it
    bool key_down = false;       // space held down on it
    bool tracking = false;       // TrackMouseEvent asked for the leave message
    bool dragging = false;       // slider thumb
    int drag_offset = 0;
    int quiet = 0;               // > 0: text changes are our own writes
    int last_pick = -1;          // combo: the item last reported as picked
    bool picking = false;        // combo: a pick is being reported
    bool inner_focus = false;
};

// One open window.
struct WinData {
    ui::Window* win = nullptr;   // null once the model let go of it
    HWND hwnd = nullptr;
    std::vector<std::unique_ptr<CtlData>> ctls;   // by control index; null: no window
    std::unique_ptr<Canvas> background;           // skin composed at client size
    int hot = 0;                 // title-bar button under the mouse (1 minimise, 2 close)
    int held = 0;                // title-bar button pressed
    bool tracking = false;
    bool cues = false;           // the keyboard was used: show the focus cue
    HWND last_focus = nullptr;
    bool has_minimize = true;
};

// Title-bar geometry.
constexpr int kTitleHeight = 28;
constexpr int kTitleButtonWidth = 34;

// --- drawing (kit_draw.cpp) ---------------------------------------------------
// The window's skin at its client size, cached until invalidate_background.
const Canvas* window_background(WinData& wd);
void invalidate_background(WinData& wd);
// Paints the window's own surface (skin and title bar); the canvas shows
// the window from (x, y) on.
void draw_window(Canvas& cv, WinData& wd, int x, int y);
// Paints everything beneath control `index` and the control itself; the
// canvas shows the control from (x, y) on (control coordinates).
void draw_control(Canvas& cv, WinData& wd, int index, int x, int y);
// The rectangle of the title-bar buttons (1 minimise, 2 close), client coords.
RECT title_button_rect(const WinData& wd, int which);
// Where the native edit sits inside an edit box of size w x h.
RECT edit_inner_rect(const ui::Control& c);
// The background colour an edit or combo box uses behind its text.
COLORREF field_background(const ui::Control& c);
COLORREF field_text(const ui::Control& c);
// Slider geometry shared by drawing and mouse handling.
struct SliderGeometry {
    bool vertical = false;
    float start = 0, end = 0;   // track ends along the main axis (thumb centre range)
    float across = 0;           // track centre on the other axis
    float thumb = 0;            // thumb centre along the main axis
};
SliderGeometry slider_geometry(const ui::Control& c);
// The slider position under a point (control coordinates).
int slider_position_at(const ui::Control& c, int x, int y);

// --- windows (kit_windows.cpp) ------------------------------------------------
bool register_classes();
void build_window(WinData& wd);
void apply_change(WinData& wd, int index, ui::Prop prop);
bool handle_key_navigation(const MSG& msg);
void invalidate_all(WinData& wd);
CtlData* ctl_data(HWND hwnd);
WinData* win_data(HWND hwnd);

// --- the face (kit_face.cpp) ----------------------------------------------------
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
