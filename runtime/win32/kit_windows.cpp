// The kit's windows on Win32: the frameless top-level window with its own
// title bar, and one child window per control. The model is the truth; these
// procedures show it and report the player's actions to it.
#include <windows.h>
#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "kit_face.h"

namespace kit {

namespace {

using ui::Control;
using ui::Kind;
using ui::Prop;
using ui::Window;

// Class names registered by register_classes: the top-level kit window uses window_proc, and the
// owner class uses plain DefWindowProcA for the hidden window that owns non-taskbar windows.
const char kWindowClass[] = "VUQ.Window";
const char kOwnerClass[] = "VUQ.Owner";

// Our own message: bring the innermost modal window to the front.
constexpr UINT kRaiseModal = WM_APP + 0x51;
// Our own message: make a combo box's edit part show the model's text.
constexpr UINT kSyncCombo = WM_APP + 0x52;

// Maps each control's HWND to its CtlData from WM_NCCREATE to WM_NCDESTROY in control_proc. The
// pointers are not owned here; create_control stores the owning unique_ptr in WinData::ctls.
std::unordered_map<HWND, CtlData*> g_ctls;
// Maps each top-level HWND to the WinData that build_window passed as the create parameter;
// window_proc adds and removes the entries.
std::unordered_map<HWND, WinData*> g_wins;
// Number of ModelCall objects currently alive; model_busy reports whether any are.
int g_model_calls = 0;
// Hidden popup created by the first build_window for a non-taskbar window, then reused as the
// owner of every later such window.
HWND g_owner = nullptr;

// A null module name gives the handle of the executable, which is used both to register the
// classes and to create the windows.
HINSTANCE instance() { return GetModuleHandleA(nullptr); }

// Kinds without a class name get no child window, because create_control returns early when this
// gives null.
const char* class_of(Kind k) {
    switch (k) {
        case Kind::Picture: return "VUQ.Picture";
        case Kind::Group: return "VUQ.Group";
        case Kind::Label: return "VUQ.Label";
        case Kind::Slider: return "VUQ.Slider";
        case Kind::Check: return "VUQ.Check";
        case Kind::Radio: return "VUQ.Radio";
        case Kind::Button: return "VUQ.Button";
        case Kind::Edit: return "VUQ.Edit";
        case Kind::Combo: return "VUQ.Combo";
        default: return nullptr;
    }
}

// Picture and Group let clicks fall through (HTTRANSPARENT), and changes to them repaint the whole
// area beneath them.
bool scenery(Kind k) { return k == Kind::Picture || k == Kind::Group; }
// These kinds get WS_TABSTOP and are the only ones can_focus accepts.
bool takes_focus(Kind k) {
    return k == Kind::Slider || k == Kind::Check || k == Kind::Radio || k == Kind::Button ||
           k == Kind::Edit || k == Kind::Combo;
}
bool clickable(Kind k) { return k == Kind::Check || k == Kind::Radio || k == Kind::Button; }

// Requires alive(cd) and an index within the window's controls. The reference points into the
// model's vector.
const Control& model(const CtlData* cd) { return cd->wd->win->controls[size_t(cd->index)]; }
// control_proc's WM_NCDESTROY nulls hwnd, so the data of a destroyed control fails this test even
// while its CtlData still exists.
bool alive(const CtlData* cd) { return cd && cd->wd && cd->wd->win && cd->hwnd; }

// One extra byte is allocated for the terminator, and the result is trimmed to the count actually
// copied. For an empty window n is 0, the buffer is 1 byte, got is 0, and the result is empty.
rt::Text window_text(HWND h) {
    int n = GetWindowTextLengthA(h);
    rt::Text t(size_t(std::max(n, 0)) + 1, '\0');
    int got = GetWindowTextA(h, &t[0], n + 1);
    t.resize(size_t(std::max(got, 0)));
    return t;
}

// Keeps one solid brush per colour for the life of the process, so WM_CTLCOLOR* can hand back a
// brush on each message without creating a new one. Entries are never removed.
HBRUSH brush(COLORREF c) {
    static std::map<COLORREF, HBRUSH> brushes;
    auto it = brushes.find(c);
    if (it != brushes.end()) return it->second;
    HBRUSH b = CreateSolidBrush(c);
    brushes[c] = b;
    return b;
}

// The control's rectangle in window coordinates.
RECT window_rect_of(const Window& w, int i) {
    // Adds each offset up the parent chain until a negative parent is reached. For example, a
    // control at (10,5) inside a group at (20,30) with no parent gives (30,35) to (30+w,35+h). The
    // chain must end and must not loop.
    POINT p{0, 0};
    for (int k = i; k >= 0; k = w.controls[size_t(k)].parent) {
        p.x += w.controls[size_t(k)].x;
        p.y += w.controls[size_t(k)].y;
    }
    const Control& c = w.controls[size_t(i)];
    return RECT{p.x, p.y, p.x + c.w, p.y + c.h};
}

void redraw_area(WinData& wd, const RECT& r) {
    // Does nothing before the window exists or after WM_NCDESTROY has nulled hwnd; RDW_ALLCHILDREN
    // repaints the controls over the area as well.
    if (wd.hwnd) RedrawWindow(wd.hwnd, &r, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void redraw_title(WinData& wd) {
    if (!wd.win) return;
    // The strip runs from the top to kTitleHeight across the model's full width.
    RECT r{0, 0, wd.win->width, kTitleHeight};
    redraw_area(wd, r);
}

// Scenery shows through the controls above it: repaint the whole area.
void redraw_control(CtlData* cd) {
    if (!alive(cd)) return;
    if (scenery(cd->kind)) {
        redraw_area(*cd->wd, window_rect_of(*cd->wd->win, cd->index));
    } else {
        // Other controls paint only their own window and its children.
        RedrawWindow(cd->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    }
}


// The control whose window holds `h` (or is `h`), in the window `root`.
CtlData* control_holding(HWND h) {
    // Stops at the first window registered as a control and returns null if a kit top-level window
    // is reached first. A combo's inner EDIT walks up through the COMBOBOX to the kit control.
    for (; h; h = GetParent(h)) {
        if (CtlData* cd = ctl_data(h)) return cd;
        if (win_data(h)) return nullptr;
    }
    return nullptr;
}

// --- reporting the player's actions --------------------------------------------

void report_click(CtlData* cd) {
    // Drops the click when either the native window or the model's effectively_enabled check says
    // the control is disabled.
    if (!alive(cd) || !clickable(cd->kind)) return;
    if (!IsWindowEnabled(cd->hwnd) || !ui::effectively_enabled(*cd->wd->win, cd->index)) return;
    // Keeps model_busy true for as long as player_click runs.
    ModelCall call;
    ui::player_click(*cd->wd->win, cd->index);
}

void report_text(CtlData* cd) {
    // Only Edit and Combo controls have an inner native field; for the others nothing is reported.
    if (!alive(cd) || !cd->inner) return;
    rt::Text t = window_text(cd->inner);
    ModelCall call;
    ui::player_set_text(*cd->wd->win, cd->index, t);
}

void report_pick(CtlData* cd, int item) {
    if (!alive(cd)) return;
    // last_pick is set before the model is called, so fill_combo and later CBN notifications
    // compare against this item.
    cd->last_pick = item;
    // While picking is set, apply_change's Text path posts kSyncCombo instead of writing into a
    // box that is still in the middle of a selection.
    cd->picking = true;
    {
        ModelCall call;
        ui::player_pick(*cd->wd->win, cd->index, item);
    }
    cd->picking = false;
    // The native box writes the item's text into its edit part after this
    // notification; a handler may have written something else meanwhile.
    if (alive(cd)) PostMessageA(cd->hwnd, kSyncCombo, 0, 0);
}

void report_slide(CtlData* cd, int pos, bool release) {
    if (!alive(cd)) return;
    const Control& c = model(cd);
    // Using max(min, max) as the upper bound keeps clamp valid when max < min. For example, with
    // 0..100, 130 becomes 100; with min 5 and max 2, every position becomes 5.
    pos = std::clamp(pos, c.min, std::max(c.min, c.max));
    ModelCall call;
    ui::player_slide(*cd->wd->win, cd->index, pos, release);
}

// --- program writes into the native controls ------------------------------------

void set_native_text(CtlData* cd, const rt::Text& text) {
    // A combo is written through its inner edit part when one was found, otherwise through the
    // COMBOBOX itself.
    HWND target = cd->kind == Kind::Combo ? (cd->inner_edit ? cd->inner_edit : cd->inner) : cd->inner;
    if (!target) return;
    // The raised quiet counter makes field_message ignore the EN_CHANGE/CBN_EDITCHANGE this write
    // causes, so a program write is not reported back as typing.
    ++cd->quiet;
    // The list selection is cleared first, so that no item stays selected under text the model
    // chose.
    if (cd->kind == Kind::Combo) SendMessageA(cd->inner, CB_SETCURSEL, WPARAM(-1), 0);
    SetWindowTextA(target, text.c_str());
    --cd->quiet;
}

// Centres the drop-down box (at its own height) in the control.
void fit_combo(CtlData* cd) {
    if (!cd->inner) return;
    const Control& c = model(cd);
    RECT r;
    GetWindowRect(cd->inner, &r);
    // GetWindowRect on a drop-down combobox gives the height of the closed field.
    int field = r.bottom - r.top;
    // The drop-down list is sized for 4 to 12 rows. For example, with 3 items and a line_height of
    // 16 it gets 4 rows: 4*18+4 = 76 pixels.
    int rows = std::clamp(int(c.items.size()), 4, 12);
    int drop = rows * (fonts().line_height + 2) + 4;
    // Centres the field vertically: with c.h 30 and a field of 22, y is 4. A field taller than the
    // control sits at 0.
    MoveWindow(cd->inner, 0, std::max(0, (c.h - field) / 2), c.w, field + drop, TRUE);
}

void fill_combo(CtlData* cd) {
    const Control& c = model(cd);
    // The list is rebuilt under quiet, so the CBN notifications it causes are not reported.
    ++cd->quiet;
    SendMessageA(cd->inner, CB_RESETCONTENT, 0, 0);
    for (const rt::Text& item : c.items) SendMessageA(cd->inner, CB_ADDSTRING, 0, LPARAM(item.c_str()));
    // The text stays what the model says; the item it names stays selected.
    int keep = -1;
    // The last pick is kept only if it is still in range and its item's text equals the model's
    // text. For example, if items[2] was picked but now reads differently, the selection is
    // dropped and the edit shows c.text.
    if (cd->last_pick >= 0 && size_t(cd->last_pick) < c.items.size() && c.items[size_t(cd->last_pick)] == c.text)
        keep = cd->last_pick;
    if (keep >= 0) {
        SendMessageA(cd->inner, CB_SETCURSEL, WPARAM(keep), 0);
    } else {
        cd->last_pick = -1;
        SendMessageA(cd->inner, CB_SETCURSEL, WPARAM(-1), 0);
        SetWindowTextA(cd->inner_edit ? cd->inner_edit : cd->inner, c.text.c_str());
    }
    --cd->quiet;
    // Refits because the row count, and with it the drop height, may have changed.
    fit_combo(cd);
}

void sync_inner_enabled(WinData& wd) {
    // Walks every control with an inner field, not only the one that changed, so each field
    // matches effectively_enabled after any Enabled change.
    for (auto& p : wd.ctls) {
        CtlData* cd = p.get();
        if (cd && cd->inner) EnableWindow(cd->inner, ui::effectively_enabled(*wd.win, cd->index));
    }
}

// Keeps the keyboard focus out of hidden and disabled controls.
void rescue_focus(WinData& wd) {
    HWND f = GetFocus();
    // Acts only when the focus is inside this window.
    if (!f || !wd.hwnd || !IsChild(wd.hwnd, f)) return;
    // Walks from the focused window up to the top-level one. If any window on the way is hidden or
    // disabled, the focus is parked on the top-level window itself.
    for (HWND h = f; h && h != wd.hwnd; h = GetParent(h))
        if (!IsWindowVisible(h) || !IsWindowEnabled(h)) {
            SetFocus(wd.hwnd);
            return;
        }
}

void set_layered(HWND hwnd, int alpha) {
    alpha = std::clamp(alpha, 0, 255);
    LONG_PTR ex = GetWindowLongPtrA(hwnd, GWL_EXSTYLE);
    // Below 255 the layered style is added once and a constant alpha is set. At 255 the style is
    // removed and the whole window, frame included, is repainted, because it is not drawn again on
    // its own after the layered style is dropped.
    if (alpha < 255) {
        if (!(ex & WS_EX_LAYERED)) SetWindowLongPtrA(hwnd, GWL_EXSTYLE, ex | WS_EX_LAYERED);
        SetLayeredWindowAttributes(hwnd, 0, BYTE(alpha), LWA_ALPHA);
    } else if (ex & WS_EX_LAYERED) {
        SetWindowLongPtrA(hwnd, GWL_EXSTYLE, ex & ~LONG_PTR(WS_EX_LAYERED));
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
}

void set_icons(WinData& wd) {
    const Window& w = *wd.win;
    // The icon bytes come from the skin control. With no skin or an empty icon both icons are set
    // to null, which clears them.
    rt::ByteView icon = w.skin >= 0 ? w.controls[size_t(w.skin)].icon : rt::ByteView();
    HICON small_icon = icon.empty() ? nullptr : picture_icon(icon, GetSystemMetrics(SM_CXSMICON));
    HICON big_icon = icon.empty() ? nullptr : picture_icon(icon, GetSystemMetrics(SM_CXICON));
    SendMessageA(wd.hwnd, WM_SETICON, ICON_SMALL, LPARAM(small_icon));
    SendMessageA(wd.hwnd, WM_SETICON, ICON_BIG, LPARAM(big_icon));
}

rt::Text native_title(const Window& w) {
    // An explicit native title wins; otherwise the skin's text is used, or an empty title when
    // there is no skin.
    if (!w.native_title.empty()) return w.native_title;
    return w.skin >= 0 ? w.controls[size_t(w.skin)].text : rt::Text();
}

// --- focus and the keyboard ------------------------------------------------------

void focus_control(CtlData* cd) {
    // Edit and Combo controls hand the focus to their native field and select all of its text;
    // other kinds take the focus on their own window.
    if (cd->kind == Kind::Edit && cd->inner) {
        SetFocus(cd->inner);
        SendMessageA(cd->inner, EM_SETSEL, 0, -1);
    } else if (cd->kind == Kind::Combo && cd->inner) {
        SetFocus(cd->inner);
        // CB_SETEDITSEL with start 0 and end -1 selects everything in the edit part.
        SendMessageA(cd->inner, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    } else {
        SetFocus(cd->hwnd);
    }
}

bool can_focus(WinData& wd, int i) {
    CtlData* cd = wd.ctls[size_t(i)].get();
    // The control must have a window, be of a focusable kind, be visible, and be enabled both in
    // the model and natively.
    if (!cd || !cd->hwnd || !takes_focus(cd->kind)) return false;
    if (!IsWindowVisible(cd->hwnd)) return false;
    return ui::effectively_enabled(*wd.win, i) && IsWindowEnabled(cd->hwnd);
}

void move_focus(WinData& wd, bool back) {
    int n = int(wd.win->controls.size());
    CtlData* current = control_holding(GetFocus());
    // When the focus is not on one of this window's controls, the search starts from -1 (forward)
    // or n (backward), so the first candidate tried is the first or the last control.
    int from = current && current->wd == &wd ? current->index : (back ? n : -1);
    for (int step = 1; step <= n; ++step) {
        // Wraps round. With n = 5, forward from 3 tries 4,0,1,2,3, and backward from 1 tries
        // 0,4,3,2,1. If no control qualifies, the focus stays where it is.
        int i = back ? ((from - step) % n + n) % n : (from + step) % n;
        // With an out-of-range start the index is taken directly: forward tries step-1, backward
        // tries n-step.
        if (from < 0 || from >= n) i = back ? n - step : step - 1;
        if (can_focus(wd, i)) {
            // Keyboard navigation turns wd.cues on. The first time it does so, the whole window is
            // invalidated so every control repaints with it.
            bool had_cues = wd.cues;
            wd.cues = true;
            focus_control(wd.ctls[size_t(i)].get());
            if (!had_cues) invalidate_all(wd);
            return;
        }
    }
}

// --- the top-level window ----------------------------------------------------------

int title_button_at(const WinData& wd, POINT p) {
    // Button 1 is minimise and button 2 is close, as WM_LBUTTONUP shows. Without a minimise box
    // only button 2 is tested. Returns 0 when the point is on neither button.
    for (int which = wd.has_minimize ? 1 : 2; which <= 2; ++which) {
        RECT r = title_button_rect(wd, which);
        if (PtInRect(&r, p)) return which;
    }
    return 0;
}

void set_hot(WinData& wd, int hot) {
    // The title is repainted only when the hot button changes.
    if (wd.hot == hot) return;
    wd.hot = hot;
    redraw_title(wd);
}

LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // The WinData from build_window's create parameter is bound here, before any other message, so
    // win_data works from then on and build_window sees wd.hwnd set once CreateWindowExA returns.
    if (msg == WM_NCCREATE) {
        auto* wd = static_cast<WinData*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
        wd->hwnd = hwnd;
        g_wins[hwnd] = wd;
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
    // Unbinding and nulling hwnd makes apply_change and the redraw helpers skip a window that is
    // gone.
    if (msg == WM_NCDESTROY) {
        auto it = g_wins.find(hwnd);
        if (it != g_wins.end()) {
            it->second->hwnd = nullptr;
            g_wins.erase(it);
        }
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
    WinData* wd = win_data(hwnd);
    if (!wd || !wd->win) {
        // With no model attached, WM_CLOSE is swallowed rather than left to DefWindowProcA, which
        // would destroy the window.
        if (msg == WM_CLOSE) return 0;
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
    switch (msg) {
        case WM_NCHITTEST: {
            POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            ScreenToClient(hwnd, &p);
            // The title strip, outside the buttons, reports HTCAPTION so the system drags this
            // frameless window; everything else is client area.
            if (p.y >= 0 && p.y < kTitleHeight && !title_button_at(*wd, p)) return HTCAPTION;
            return HTCLIENT;
        }
        // Background erasing is skipped; painting goes through the canvas.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT r = ps.rcPaint;
            // Only the invalid rectangle is drawn, into a canvas of its size offset by its
            // top-left corner. An empty rectangle, or a canvas that fails, draws nothing.
            if (r.right > r.left && r.bottom > r.top) {
                Canvas cv(r.right - r.left, r.bottom - r.top);
                if (cv.ok()) {
                    draw_window(cv, *wd, r.left, r.top);
                    cv.present(dc, r.left, r.top);
                }
            }
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_PRINTCLIENT: {
            RECT r;
            GetClientRect(hwnd, &r);
            // WM_PRINTCLIENT draws the whole client area into the DC passed in wp.
            Canvas cv(r.right, r.bottom);
            if (cv.ok()) {
                draw_window(cv, *wd, 0, 0);
                cv.present(reinterpret_cast<HDC>(wp), 0, 0);
            }
            return 0;
        }
        case WM_MOUSEMOVE: {
            POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            // One WM_MOUSELEAVE is requested per entry; the tracking flag stops a new request on
            // every move.
            if (!wd->tracking) {
                TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, hwnd, 0};
                wd->tracking = TrackMouseEvent(&t) != FALSE;
            }
            set_hot(*wd, title_button_at(*wd, p));
            return 0;
        }
        case WM_NCMOUSEMOVE:
            // Over the caption area the title buttons lose their hot state; break lets the default
            // handling run as well.
            set_hot(*wd, 0);
            break;
        case WM_MOUSELEAVE:
            wd->tracking = false;
            // While a button is held the capture keeps it hot, even when the pointer has left.
            if (!wd->held) set_hot(*wd, 0);
            return 0;
        case WM_LBUTTONDOWN: {
            POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            int which = title_button_at(*wd, p);
            // Only presses on a title button are handled here. Capturing the mouse makes the
            // release arrive even if it happens outside the window.
            if (which) {
                wd->held = which;
                SetCapture(hwnd);
                redraw_title(*wd);
            }
            return 0;
        }
        case WM_LBUTTONUP: {
            POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            int which = wd->held;
            if (!which) return 0;
            wd->held = 0;
            ReleaseCapture();
            int under = title_button_at(*wd, p);
            set_hot(*wd, under);
            redraw_title(*wd);
            // Acts only when the release happens over the same button that was pressed; sliding
            // off cancels the press.
            if (under != which) return 0;
            if (which == 1) {
                ShowWindow(hwnd, SW_MINIMIZE);
            } else {
                // Close goes to the model, which decides what happens to the window.
                ModelCall call;
                ui::player_close(*wd->win);
            }
            return 0;
        }
        case WM_CAPTURECHANGED:
            // Losing the capture drops a held button without acting on it.
            if (wd->held) {
                wd->held = 0;
                redraw_title(*wd);
            }
            return 0;
        case WM_CLOSE: {
            // Alt+F4 and the system menu's Close also reach the model, and the window is not
            // destroyed here.
            ModelCall call;
            ui::player_close(*wd->win);
            return 0;
        }
        case WM_SIZE:
            // show_state in the model follows the native state. Restoring or maximising also
            // invalidates the background and repaints everything; break then passes the message on
            // to DefWindowProcA.
            if (wp == SIZE_MINIMIZED) {
                wd->win->show_state = ui::kMinimized;
            } else if (wp == SIZE_RESTORED || wp == SIZE_MAXIMIZED) {
                wd->win->show_state = ui::kShowNormally;
                invalidate_background(*wd);
                RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
            }
            break;
        case WM_ACTIVATE:
            if (LOWORD(wp) == WA_INACTIVE) {
                HWND f = GetFocus();
                // On deactivation the focused child is remembered, so it can be given back on the
                // next activation.
                if (f && IsChild(hwnd, f)) wd->last_focus = f;
            } else {
                // A disabled window that gets activated has the modal window raised after this
                // message has been handled.
                if (!IsWindowEnabled(hwnd)) PostMessageA(hwnd, kRaiseModal, 0, 0);
                // HIWORD(wp) is nonzero when the window is minimised, and then the focus is left
                // alone. Returning 0 keeps DefWindowProcA from setting the focus itself.
                if (!HIWORD(wp)) {
                    HWND f = wd->last_focus;
                    if (f && IsWindow(f) && IsChild(hwnd, f) && IsWindowVisible(f) && IsWindowEnabled(f))
                        SetFocus(f);
                    else
                        SetFocus(hwnd);
                }
            }
            return 0;
        case kRaiseModal:
            raise_modal();
            return 0;
        default:
            break;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

// --- controls ------------------------------------------------------------------------

bool inside(HWND hwnd, LPARAM lp) {
    // lp holds the client coordinates of a mouse message; this decides hover and whether a release
    // counts as a click.
    RECT r;
    GetClientRect(hwnd, &r);
    POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    return PtInRect(&r, p) != FALSE;
}

void track_leave(CtlData* cd) {
    // Asks for a single WM_MOUSELEAVE, which control_proc answers by clearing tracking and hover.
    if (cd->tracking) return;
    TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, cd->hwnd, 0};
    cd->tracking = TrackMouseEvent(&t) != FALSE;
}

void set_hover(CtlData* cd, bool on) {
    // The control is invalidated without erasing, and only when the hover state changes.
    if (cd->hover == on) return;
    cd->hover = on;
    InvalidateRect(cd->hwnd, nullptr, FALSE);
}

void step_slider(CtlData* cd, int to) {
    const Control& c = model(cd);
    // Reports a move, as a release, only when the clamped value differs. With a range of 0..10 at
    // 10, Right asks for 11, gets 10 back, and reports nothing.
    to = std::clamp(to, c.min, std::max(c.min, c.max));
    if (to != c.pos) report_slide(cd, to, true);
}

LRESULT slider_message(CtlData* cd, UINT msg, WPARAM wp, LPARAM lp, bool& handled) {
    handled = true;
    const Control& c = model(cd);
    switch (msg) {
        case WM_LBUTTONDOWN: {
            SetFocus(cd->hwnd);
            int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
            SliderGeometry g = slider_geometry(c);
            // along runs down the track and across runs perpendicular to it.
            float along = float(g.vertical ? y : x), across = float(g.vertical ? x : y);
            // The thumb radius is half the slider's thickness minus half a pixel, kept between 3
            // and 7: a thickness of 20 gives 7 and a thickness of 8 gives 3.5.
            float r = std::max(3.f, std::min(7.f, (g.vertical ? c.w : c.h) / 2.f - 0.5f));
            // A press within r+2 along the track and r+3 across it grabs the thumb.
            if (std::abs(along - g.thumb) <= r + 2 && std::abs(across - g.across) <= r + 3) {
                cd->dragging = true;
                // The offset keeps the grab point under the cursor. With the thumb at 50 and a
                // press at 53 the offset is 3, so a later move to 80 asks for the position at 77.
                cd->drag_offset = int(std::lround(along - g.thumb));
                SetCapture(cd->hwnd);
                InvalidateRect(cd->hwnd, nullptr, FALSE);
            } else {
                // A click on the track moves there and lets go at once.
                report_slide(cd, slider_position_at(c, x, y), true);
            }
            return 0;
        }
        case WM_MOUSEMOVE:
            track_leave(cd);
            set_hover(cd, true);
            if (cd->dragging) {
                int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
                SliderGeometry g = slider_geometry(c);
                int pos = g.vertical ? slider_position_at(c, x, y - cd->drag_offset)
                                     : slider_position_at(c, x - cd->drag_offset, y);
                // Live moves are reported with release false, and only when the position changes.
                if (pos != c.pos) report_slide(cd, pos, false);
            }
            return 0;
        case WM_LBUTTONUP:
            if (cd->dragging) {
                cd->dragging = false;
                ReleaseCapture();
                InvalidateRect(cd->hwnd, nullptr, FALSE);
                int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
                SliderGeometry g = slider_geometry(c);
                int pos = g.vertical ? slider_position_at(c, x, y - cd->drag_offset)
                                     : slider_position_at(c, x - cd->drag_offset, y);
                // The final position is always reported as released, even when it has not changed.
                report_slide(cd, pos, true);
            }
            return 0;
        case WM_CAPTURECHANGED:
            if (cd->dragging) {
                cd->dragging = false;
                InvalidateRect(cd->hwnd, nullptr, FALSE);
                // If the capture is lost mid-drag, the model's current position is reported as
                // released, so the model still sees the drag end.
                report_slide(cd, c.pos, true);
            }
            return 0;
        case WM_MOUSEWHEEL: {
            int delta = GET_WHEEL_DELTA_WPARAM(wp);
            // Each wheel message moves one step whatever the size of delta; a positive delta
            // raises the value.
            if (delta) step_slider(cd, c.pos + (delta > 0 ? 1 : -1));
            return 0;
        }
        case WM_KEYDOWN: {
            int span = std::max(0, c.max - c.min);
            // A page is a tenth of the span and at least 1: a range of 0..250 gives 25, and 0..5
            // gives 1.
            int page = std::max(1, span / 10);
            switch (wp) {
                case VK_LEFT:
                case VK_DOWN: step_slider(cd, c.pos - 1); break;
                case VK_RIGHT:
                case VK_UP: step_slider(cd, c.pos + 1); break;
                // Page Up raises the value and Page Down lowers it.
                case VK_PRIOR: step_slider(cd, c.pos + page); break;
                case VK_NEXT: step_slider(cd, c.pos - page); break;
                case VK_HOME: step_slider(cd, c.min); break;
                case VK_END: step_slider(cd, c.max); break;
                // Other keys are left to DefWindowProcA.
                default: handled = false; return 0;
            }
            // The control is checked again because the step ran model code.
            if (alive(cd) && !cd->wd->cues) {
                cd->wd->cues = true;
                InvalidateRect(cd->hwnd, nullptr, FALSE);
            }
            return 0;
        }
        // These queries are answered from the model. TBM_SETPOS takes the position from lp and
        // writes it through ui::set_position.
        case TBM_GETPOS: return c.pos;
        case TBM_GETRANGEMIN: return c.min;
        case TBM_GETRANGEMAX: return c.max;
        case TBM_SETPOS:
            ui::set_position(ui::Ctl{cd->wd->win, cd->index}, int(lp));
            return 0;
        default:
            handled = false;
            return 0;
    }
}

LRESULT choice_message(CtlData* cd, UINT msg, WPARAM wp, LPARAM lp, bool& handled) {
    handled = true;
    switch (msg) {
        case WM_LBUTTONDOWN:
            // The press only shows the pressed state; the click is counted on release, and only if
            // the release is inside.
            SetFocus(cd->hwnd);
            cd->pressed = true;
            SetCapture(cd->hwnd);
            InvalidateRect(cd->hwnd, nullptr, FALSE);
            return 0;
        case WM_MOUSEMOVE:
            track_leave(cd);
            set_hover(cd, inside(cd->hwnd, lp));
            return 0;
        case WM_LBUTTONUP: {
            if (!cd->pressed) return 0;
            cd->pressed = false;
            ReleaseCapture();
            InvalidateRect(cd->hwnd, nullptr, FALSE);
            if (inside(cd->hwnd, lp)) report_click(cd);
            return 0;
        }
        case WM_CAPTURECHANGED:
            if (cd->pressed) {
                cd->pressed = false;
                InvalidateRect(cd->hwnd, nullptr, FALSE);
            }
            return 0;
        case WM_KEYDOWN:
            if (wp == VK_SPACE) {
                // Auto-repeat does not press again while key_down is set. The click fires on the
                // Space key-up, while Return clicks at once.
                if (!cd->key_down) {
                    cd->key_down = true;
                    cd->wd->cues = true;
                    InvalidateRect(cd->hwnd, nullptr, FALSE);
                }
                return 0;
            }
            if (wp == VK_RETURN) {
                cd->wd->cues = true;
                report_click(cd);
                return 0;
            }
            break;
        case WM_KEYUP:
            if (wp == VK_SPACE && cd->key_down) {
                cd->key_down = false;
                InvalidateRect(cd->hwnd, nullptr, FALSE);
                report_click(cd);
                return 0;
            }
            break;
        // BM_CLICK from outside counts as a player click and goes through the same enabled checks.
        case BM_CLICK:
            report_click(cd);
            return 0;
        case BM_GETCHECK:
            // The check state comes from the model.
            return model(cd).checked ? BST_CHECKED : BST_UNCHECKED;
        case BM_SETCHECK:
            // Push buttons ignore BM_SETCHECK. For check boxes and radios, any state other than
            // BST_CHECKED sets the model's checked to false.
            if (cd->kind != Kind::Button) ui::set_checked(ui::Ctl{cd->wd->win, cd->index}, wp == BST_CHECKED);
            return 0;
        default:
            break;
    }
    // Messages not handled here fall through to DefWindowProcA in control_proc.
    handled = false;
    return 0;
}

LRESULT field_message(CtlData* cd, UINT msg, WPARAM wp, LPARAM lp, bool& handled) {
    handled = true;
    const Control& c = model(cd);
    switch (msg) {
        case WM_SETFOCUS:
            // The outer window passes the focus straight on to the native field.
            if (cd->inner) SetFocus(cd->inner);
            return 0;
        case WM_SIZE:
            if (cd->kind == Kind::Edit && cd->inner) {
                // Edits are moved to edit_inner_rect; combos are refitted, since their height
                // depends on c.h.
                RECT r = edit_inner_rect(c);
                MoveWindow(cd->inner, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
            } else if (cd->kind == Kind::Combo) {
                fit_combo(cd);
            }
            return 0;
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORSTATIC: {
            HDC dc = reinterpret_cast<HDC>(wp);
            COLORREF bg = field_background(c), fg = field_text(c);
            // A read-only or disabled edit sends WM_CTLCOLORSTATIC.
            if (msg == WM_CTLCOLORSTATIC || !IsWindowEnabled(cd->inner)) {
                // Read-only or disabled: a quieter field, greyed text.
                bg = RGB((GetRValue(bg) * 3 + 128) / 4, (GetGValue(bg) * 3 + 128) / 4, (GetBValue(bg) * 3 + 128) / 4);
                // The text colour is the midpoint between it and the already-lightened background:
                // black on 223 becomes 111.
                fg = RGB((GetRValue(fg) + GetRValue(bg)) / 2, (GetGValue(fg) + GetGValue(bg)) / 2,
                         (GetBValue(fg) + GetBValue(bg)) / 2);
            }
            SetTextColor(dc, fg);
            SetBkColor(dc, bg);
            // The brush comes from the shared cache, so each colour's brush is created once and
            // reused.
            return reinterpret_cast<LRESULT>(brush(bg));
        }
        case WM_COMMAND: {
            UINT code = HIWORD(wp);
            // Only notifications from this control's own inner field are handled.
            if (reinterpret_cast<HWND>(lp) != cd->inner) break;
            if (cd->kind == Kind::Edit) {
                // Edits changed by kit code are ignored through quiet; focus changes repaint the
                // outer frame.
                if (code == EN_CHANGE && cd->quiet == 0) report_text(cd);
                else if (code == EN_SETFOCUS || code == EN_KILLFOCUS) {
                    cd->inner_focus = code == EN_SETFOCUS;
                    InvalidateRect(cd->hwnd, nullptr, FALSE);
                }
            } else {
                if (code == CBN_SELCHANGE || code == CBN_SELENDOK) {
                    if (cd->quiet) return 0;
                    int sel = int(SendMessageA(cd->inner, CB_GETCURSEL, 0, 0));
                    // A pick is reported only when the selected item differs from last_pick, so
                    // SELCHANGE followed by SELENDOK for the same item reports it once.
                    if (sel >= 0 && sel != cd->last_pick) report_pick(cd, sel);
                } else if (code == CBN_EDITCHANGE && cd->quiet == 0) {
                    // Typed text no longer names an item, so last_pick is cleared before the text
                    // is reported.
                    cd->last_pick = -1;
                    report_text(cd);
                } else if (code == CBN_SETFOCUS || code == CBN_KILLFOCUS) {
                    cd->inner_focus = code == CBN_SETFOCUS;
                }
            }
            return 0;
        }
        case kSyncCombo:
            // The native text is rewritten only when it differs from the model's.
            if (cd->inner && window_text(cd->inner) != c.text) set_native_text(cd, c.text);
            return 0;
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH:
            if (!cd->inner) break;
            // Text queries go to the native field, which holds what the player sees.
            return SendMessageA(cd->inner, msg, wp, lp);
        case WM_SETTEXT: {
            // From outside, as if the player typed it: the change is raised.
            if (!cd->inner || cd->quiet) break;
            const char* t = reinterpret_cast<const char*>(lp);
            ++cd->quiet;
            SetWindowTextA(cd->kind == Kind::Combo && cd->inner_edit ? cd->inner_edit : cd->inner, t ? t : "");
            --cd->quiet;
            if (cd->kind == Kind::Combo) cd->last_pick = -1;
            report_text(cd);
            return TRUE;
        }
        default:
            break;
    }
    // CB_GETEDITSEL is the lowest CB_ message number, so this range covers the combobox messages.
    if (cd->kind == Kind::Combo && cd->inner && msg >= CB_GETEDITSEL && msg <= CB_MSGMAX) {
        switch (msg) {
            case CB_SETCURSEL: {
                // From outside, as if the player picked the item.
                LRESULT r = SendMessageA(cd->inner, CB_SETCURSEL, wp, 0);
                // Only a successful selection of a real item counts as a pick.
                if (r != CB_ERR && int(wp) >= 0) report_pick(cd, int(wp));
                return r;
            }
            case CB_ADDSTRING:
            case CB_INSERTSTRING:
            case CB_DELETESTRING:
            case CB_RESETCONTENT:
            case CB_DIR:
                return CB_ERR;   // the items are the program's
            default:
                return SendMessageA(cd->inner, msg, wp, lp);
        }
    }
    // The EM_ range sent to an Edit is handled by its inner EDIT.
    if (cd->kind == Kind::Edit && cd->inner && msg >= EM_GETSEL && msg <= EM_GETIMESTATUS)
        return SendMessageA(cd->inner, msg, wp, lp);
    handled = false;
    return 0;
}

LRESULT CALLBACK control_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // The CtlData that create_control passed is bound here, so ctl_data and alive work for every
    // later message.
    if (msg == WM_NCCREATE) {
        auto* cd = static_cast<CtlData*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
        cd->hwnd = hwnd;
        g_ctls[hwnd] = cd;
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
    if (msg == WM_NCDESTROY) {
        auto it = g_ctls.find(hwnd);
        if (it != g_ctls.end()) {
            // Nulling hwnd makes alive fail for this CtlData, and nulling the inner handles makes
            // the helpers that test them skip this control.
            it->second->hwnd = nullptr;
            it->second->inner = nullptr;
            it->second->inner_edit = nullptr;
            g_ctls.erase(it);
        }
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
    CtlData* cd = ctl_data(hwnd);
    // Messages before binding, or after the model is gone, get the default handling.
    if (!alive(cd)) return DefWindowProcA(hwnd, msg, wp, lp);

    switch (msg) {
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT r = ps.rcPaint;
            if (r.right > r.left && r.bottom > r.top) {
                // Painting works as in window_proc, but for this one control.
                Canvas cv(r.right - r.left, r.bottom - r.top);
                if (cv.ok()) {
                    draw_control(cv, *cd->wd, cd->index, r.left, r.top);
                    cv.present(dc, r.left, r.top);
                }
            }
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_PRINTCLIENT: {
            RECT r;
            GetClientRect(hwnd, &r);
            Canvas cv(r.right, r.bottom);
            if (cv.ok()) {
                draw_control(cv, *cd->wd, cd->index, 0, 0);
                cv.present(reinterpret_cast<HDC>(wp), 0, 0);
            }
            return 0;
        }
        case WM_NCHITTEST:
            // Scenery and captions take no input: the window beneath gets it
            // (so the title bar drags and closes over a full-window picture).
            if (scenery(cd->kind) || cd->kind == Kind::Label) return HTTRANSPARENT;
            break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // Losing the focus cancels a Space press, so the later key-up does not click.
            if (msg == WM_KILLFOCUS) cd->key_down = false;
            // Custom-drawn kinds repaint to show or hide their focus. Edit and Combo go on to
            // field_message, which passes the focus to the inner field.
            if (cd->kind != Kind::Edit && cd->kind != Kind::Combo) {
                InvalidateRect(hwnd, nullptr, FALSE);
                return 0;
            }
            break;
        case WM_MOUSELEAVE:
            cd->tracking = false;
            set_hover(cd, false);
            return 0;
        case WM_SETTEXT:
            if (cd->kind != Kind::Edit && cd->kind != Kind::Combo) {
                // The window text mirrors the model's; a write from outside
                // is a program-style write.
                LRESULT r = DefWindowProcA(hwnd, msg, wp, lp);
                if (!cd->quiet) {
                    const char* t = reinterpret_cast<const char*>(lp);
                    ++cd->quiet;
                    ui::set_text(ui::Ctl{cd->wd->win, cd->index}, t ? t : "");
                    --cd->quiet;
                }
                return r;
            }
            break;
        default:
            break;
    }
    bool handled = false;
    LRESULT r = 0;
    switch (cd->kind) {
        case Kind::Button:
        case Kind::Check:
        case Kind::Radio: r = choice_message(cd, msg, wp, lp, handled); break;
        case Kind::Slider: r = slider_message(cd, msg, wp, lp, handled); break;
        case Kind::Edit:
        case Kind::Combo: r = field_message(cd, msg, wp, lp, handled); break;
        // Picture, Group and Label get only the default handling.
        default: break;
    }
    if (handled) return r;
    return DefWindowProcA(hwnd, msg, wp, lp);
}

void create_control(WinData& wd, int i) {
    Window& w = *wd.win;
    // Creating the same index twice does nothing, which lets the recursion below create parents on
    // demand.
    if (wd.ctls[size_t(i)]) return;
    const Control& c = w.controls[size_t(i)];
    const char* cls = class_of(c.kind);
    if (!cls) return;
    HWND parent = wd.hwnd;
    if (c.parent >= 0) {
        // The parent is created first so the child can sit in its window. If the parent has no
        // window, the child goes on the top-level window instead. The parent chain must not loop.
        create_control(wd, c.parent);
        CtlData* p = wd.ctls[size_t(c.parent)].get();
        if (p && p->hwnd) parent = p->hwnd;
    }
    auto cd = std::make_unique<CtlData>();
    cd->wd = &wd;
    cd->index = i;
    cd->kind = c.kind;
    CtlData* raw = cd.get();
    // The CtlData is stored before CreateWindowExA, so the pointer control_proc binds already has
    // an owner. If creation fails, it stays with a null hwnd and alive is false.
    wd.ctls[size_t(i)] = std::move(cd);
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
    if (c.visible) style |= WS_VISIBLE;
    if (!c.enabled) style |= WS_DISABLED;
    // Groups, edits and combos clip their children, so their own drawing does not cover the native
    // windows inside them.
    if (c.kind == Kind::Group || c.kind == Kind::Edit || c.kind == Kind::Combo) style |= WS_CLIPCHILDREN;
    if (takes_focus(c.kind)) style |= WS_TABSTOP;
    // The window text is given at creation time, under quiet.
    ++raw->quiet;
    CreateWindowExA(0, cls, c.text.c_str(), style, c.x, c.y, c.w, c.h, parent,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), instance(), raw);
    --raw->quiet;
    if (!raw->hwnd) return;

    bool on = ui::effectively_enabled(w, i);
    if (c.kind == Kind::Edit) {
        // The native EDIT fills edit_inner_rect and has no margins. A limit of 0 lifts the default
        // length limit, and the initial text is set under quiet so its EN_CHANGE is not reported.
        DWORD es = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | ES_LEFT;
        if (c.multiline) es |= ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL | ES_AUTOVSCROLL;
        RECT r = edit_inner_rect(c);
        ++raw->quiet;
        raw->inner = CreateWindowExA(0, "EDIT", "", es, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                     raw->hwnd, reinterpret_cast<HMENU>(1), instance(), nullptr);
        if (raw->inner) {
            SendMessageA(raw->inner, WM_SETFONT, WPARAM(fonts().ui), FALSE);
            SendMessageA(raw->inner, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
            SendMessageA(raw->inner, EM_SETLIMITTEXT, 0, 0);
            SetWindowTextA(raw->inner, c.text.c_str());
            // The inner field takes the model's effective enabled state.
            EnableWindow(raw->inner, on);
        }
        --raw->quiet;
    } else if (c.kind == Kind::Combo) {
        DWORD cs = WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL;
        ++raw->quiet;
        // The extra 200 pixels of height give the list room until fill_combo's fit_combo sizes it.
        raw->inner = CreateWindowExA(0, "COMBOBOX", "", cs, 0, 0, c.w, c.h + 200, raw->hwnd,
                                     reinterpret_cast<HMENU>(1), instance(), nullptr);
        if (raw->inner) {
            SendMessageA(raw->inner, WM_SETFONT, WPARAM(fonts().ui), FALSE);
            // inner_edit is the EDIT child of the CBS_DROPDOWN box; when none is found, writes go
            // to the box itself.
            raw->inner_edit = FindWindowExA(raw->inner, nullptr, "Edit", nullptr);
            // A limit of 0 on CB_LIMITTEXT removes the limit on the edit part's length.
            SendMessageA(raw->inner, CB_LIMITTEXT, 0, 0);
            fill_combo(raw);
            EnableWindow(raw->inner, on);
        }
        --raw->quiet;
    }
}

}  // namespace

// --- shared with the face -------------------------------------------------------------

CtlData* ctl_data(HWND hwnd) {
    auto it = g_ctls.find(hwnd);
    return it == g_ctls.end() ? nullptr : it->second;
}

WinData* win_data(HWND hwnd) {
    auto it = g_wins.find(hwnd);
    return it == g_wins.end() ? nullptr : it->second;
}

// Scoped around each model call, so model_busy is true for as long as the call runs, nested calls
// included.
ModelCall::ModelCall() { ++g_model_calls; }
ModelCall::~ModelCall() { --g_model_calls; }
bool model_busy() { return g_model_calls > 0; }

bool register_classes() {
    // One structure is reused for every class. Its background brush stays null, so the procedures
    // do all of the painting.
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.hInstance = instance();
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpfnWndProc = window_proc;
    wc.lpszClassName = kWindowClass;
    // Returns false at the first failure; classes already registered stay registered.
    if (!RegisterClassExA(&wc)) return false;
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = kOwnerClass;
    if (!RegisterClassExA(&wc)) return false;
    wc.lpfnWndProc = control_proc;
    // One class per kind, the same list for which class_of gives a name, all handled by
    // control_proc.
    for (Kind k : {Kind::Picture, Kind::Group, Kind::Label, Kind::Slider, Kind::Check, Kind::Radio,
                   Kind::Button, Kind::Edit, Kind::Combo}) {
        wc.lpszClassName = class_of(k);
        if (!RegisterClassExA(&wc)) return false;
    }
    return true;
}

void build_window(WinData& wd) {
    Window& w = *wd.win;
    // The ctls table is reset to one empty slot per model control.
    wd.ctls.clear();
    wd.ctls.resize(w.controls.size());
    wd.has_minimize = w.taskbar && !w.message_box;

    HWND owner = nullptr;
    DWORD ex = 0;
    // Taskbar windows get WS_EX_APPWINDOW. The others are owned by the hidden g_owner, which keeps
    // them off the taskbar.
    if (w.taskbar) {
        ex |= WS_EX_APPWINDOW;
    } else {
        // Owned by a hidden window: no taskbar button.
        if (!g_owner)
            g_owner = CreateWindowExA(0, kOwnerClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance(), nullptr);
        owner = g_owner;
    }
    if (w.message_box) ex |= WS_EX_TOPMOST;
    DWORD style = WS_POPUP | WS_SYSMENU | WS_CLIPCHILDREN;
    if (wd.has_minimize) style |= WS_MINIMIZEBOX;

    // The screen size is the fallback if SystemParametersInfoA cannot fill in the work area.
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    int x = area.left + 48, y = area.top + 48;
    if (w.centered) {
        // For a 1920-wide work area and a 600-wide window, x is 660. y never goes above the top of
        // the area, even when the window is taller than it.
        x = area.left + ((area.right - area.left) - w.width) / 2;
        y = std::max<int>(area.top, area.top + ((area.bottom - area.top) - w.height) / 2);
    }
    rt::Text title = native_title(w);
    // The WinData is passed as the create parameter, and window_proc's WM_NCCREATE sets wd.hwnd
    // from it.
    CreateWindowExA(ex, kWindowClass, title.c_str(), style, x, y, w.width, w.height, owner, nullptr,
                    instance(), &wd);
    if (!wd.hwnd) return;
    if (w.skin >= 0 && w.controls[size_t(w.skin)].opacity < 255)
        set_layered(wd.hwnd, w.controls[size_t(w.skin)].opacity);
    set_icons(wd);
    // Controls are created in model order; create_control makes parents first where needed.
    for (int i = 0; i < int(w.controls.size()); ++i) create_control(wd, i);
    // A later control lies over an earlier one.
    for (auto& cd : wd.ctls)
        if (cd && cd->hwnd)
            SetWindowPos(cd->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ShowWindow(wd.hwnd, w.show_state == ui::kMinimized ? SW_SHOWMINIMIZED : SW_SHOWNORMAL);
    UpdateWindow(wd.hwnd);
    // A window shown minimised is neither brought to the foreground nor given the focus.
    if (w.show_state != ui::kMinimized) {
        SetForegroundWindow(wd.hwnd);
        SetFocus(wd.hwnd);
    }
}

void invalidate_all(WinData& wd) {
    if (wd.hwnd) RedrawWindow(wd.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// A negative index means a window-wide property, and the skin's index means the window's own
// appearance; every other index is a control.
void apply_change(WinData& wd, int index, Prop prop) {
    if (!wd.win || !wd.hwnd) return;
    Window& w = *wd.win;
    if (index < 0) {
        if (prop == Prop::WindowSize) {
            invalidate_background(wd);
            SetWindowPos(wd.hwnd, nullptr, 0, 0, w.width, w.height,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            invalidate_all(wd);
        } else if (prop == Prop::WindowShow) {
            if (w.show_state == ui::kMinimized) {
                if (!IsIconic(wd.hwnd)) ShowWindow(wd.hwnd, SW_MINIMIZE);
            } else {
                // Restores a minimised window; otherwise shows it normally.
                ShowWindow(wd.hwnd, IsIconic(wd.hwnd) ? SW_RESTORE : SW_SHOWNORMAL);
            }
        }
        return;
    }
    if (size_t(index) >= w.controls.size()) return;
    const Control& c = w.controls[size_t(index)];
    if (index == w.skin) {
        switch (prop) {
            case Prop::Text:
                SetWindowTextA(wd.hwnd, native_title(w).c_str());
                redraw_title(wd);
                break;
            case Prop::Color: redraw_title(wd); break;
            case Prop::Opacity: set_layered(wd.hwnd, c.opacity); break;
            case Prop::DrawOpacity:
            case Prop::Picture:
                invalidate_background(wd);
                invalidate_all(wd);
                break;
            case Prop::Icon:
                set_icons(wd);
                redraw_title(wd);
                break;
            default: break;
        }
        return;
    }
    CtlData* cd = wd.ctls[size_t(index)].get();
    if (!alive(cd)) return;
    switch (prop) {
        case Prop::Text:
            if (c.kind == Kind::Edit) {
                // Edits are rewritten only when the text differs. set_native_text's quiet keeps
                // the write from being reported.
                if (cd->inner && window_text(cd->inner) != c.text) set_native_text(cd, c.text);
            } else if (c.kind == Kind::Combo) {
                if (cd->picking) {
                    // During a pick the write is deferred through kSyncCombo, so the native box
                    // can finish its own update first.
                    PostMessageA(cd->hwnd, kSyncCombo, 0, 0);
                } else if (cd->inner) {
                    cd->last_pick = -1;
                    // The box is rewritten when its text differs or an item is still selected, so
                    // setting text equal to an item's text still clears the selection.
                    if (window_text(cd->inner) != c.text || SendMessageA(cd->inner, CB_GETCURSEL, 0, 0) >= 0)
                        set_native_text(cd, c.text);
                }
            } else {
                // quiet stops control_proc's WM_SETTEXT from echoing this write back to the model.
                ++cd->quiet;
                SetWindowTextA(cd->hwnd, c.text.c_str());
                --cd->quiet;
                redraw_control(cd);
            }
            break;
        case Prop::Visible:
            // Scenery's area is invalidated before it is hidden or shown, so what lies beneath it
            // repaints.
            if (scenery(c.kind)) redraw_area(wd, window_rect_of(w, index));
            // SW_SHOWNA shows the control without activating it.
            ShowWindow(cd->hwnd, c.visible ? SW_SHOWNA : SW_HIDE);
            if (!c.visible) rescue_focus(wd);
            break;
        case Prop::Enabled:
            EnableWindow(cd->hwnd, c.enabled);
            sync_inner_enabled(wd);
            RedrawWindow(cd->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
            if (!c.enabled) rescue_focus(wd);
            break;
        case Prop::Geometry: {
            RECT before;
            GetWindowRect(cd->hwnd, &before);
            // The old rectangle is mapped into the top-level window's client coordinates (two
            // points); c.x and c.y are relative to the parent window.
            MapWindowPoints(nullptr, wd.hwnd, reinterpret_cast<POINT*>(&before), 2);
            // SWP_NOCOPYBITS makes the control repaint instead of keeping its old pixels.
            SetWindowPos(cd->hwnd, nullptr, c.x, c.y, c.w, c.h, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
            if (scenery(c.kind)) {
                // For scenery both the old area and the new one are repainted.
                redraw_area(wd, before);
                redraw_area(wd, window_rect_of(w, index));
            } else {
                RedrawWindow(cd->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
            }
            break;
        }
        case Prop::Items:
            if (cd->inner) fill_combo(cd);
            break;
        default:   // Checked, Color, Opacity, Picture, Icon, Position
            redraw_control(cd);
            break;
    }
}

bool handle_key_navigation(const MSG& msg) {
    // Returns true when the message has been used up here; only key presses and wheel messages are
    // examined.
    if (msg.message != WM_KEYDOWN && msg.message != WM_MOUSEWHEEL) return false;
    if (msg.message == WM_MOUSEWHEEL) {
        // The wheel moves the slider under the mouse, focused or not.
        POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
        // The wheel message's coordinates are screen coordinates, so they find the window under
        // the cursor.
        HWND under = WindowFromPoint(p);
        CtlData* cd = ctl_data(under);
        // A slider under the cursor takes the wheel even without the focus, unless the message is
        // already going to it.
        if (cd && cd->kind == Kind::Slider && under != msg.hwnd && IsWindowEnabled(under)) {
            SendMessageA(under, WM_MOUSEWHEEL, msg.wParam, msg.lParam);
            return true;
        }
        return false;
    }
    HWND root = GetAncestor(msg.hwnd, GA_ROOT);
    WinData* wd = win_data(root);
    if (!wd || !wd->win) return false;
    if (msg.wParam == VK_TAB) {
        // Ctrl+Tab and Alt+Tab are left alone; Shift reverses the direction.
        if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return false;
        move_focus(*wd, GetKeyState(VK_SHIFT) < 0);
        return true;
    }
    if (msg.wParam == VK_ESCAPE && wd->win->message_box) {
        HWND list = nullptr;
        CtlData* cd = control_holding(msg.hwnd);
        // With a combo's list open, Escape is left to the list to close first.
        if (cd && cd->kind == Kind::Combo && SendMessageA(cd->inner, CB_GETDROPPEDSTATE, 0, 0)) list = cd->inner;
        if (list) return false;
        ModelCall call;
        ui::player_close(*wd->win);
        return true;
    }
    if (msg.wParam == VK_RETURN && wd->win->message_box && wd->win->default_control >= 0) {
        // Enter presses the box's default button unless a button has the focus.
        CtlData* cd = control_holding(msg.hwnd);
        // A focused button handles Return itself through choice_message; any other focus clicks
        // the box's default control.
        if (cd && cd->kind == Kind::Button) return false;
        ModelCall call;
        ui::player_click(*wd->win, wd->win->default_control);
        return true;
    }
    return false;
}

}  // namespace kit
