// The keyboard across a window: Tab walks the controls in layout order,
// Enter and Escape answer a message box, the wheel reaches the slider under
// the mouse; the focus never stays in a hidden or disabled control.
#include <windows.h>
#include <windowsx.h>

#include "kit_face.h"

namespace kit {

namespace {

void focus_control(CtlData* cd) {
    if (auto* fd = dynamic_cast<FieldData*>(cd); fd && fd->inner) focus_field(fd);
    else SetFocus(cd->hwnd);
}

bool can_focus(WinData& wd, int i) {
    CtlData* cd = wd.ctls[size_t(i)].get();
    if (!cd || !cd->hwnd || !takes_focus(cd->kind)) return false;
    if (!IsWindowVisible(cd->hwnd)) return false;
    return ui::reachable(*wd.win, i) && IsWindowEnabled(cd->hwnd);
}

void move_focus(WinData& wd, bool back) {
    int n = int(wd.win->controls.size());
    CtlData* current = control_holding(GetFocus());
    int from = current && current->wd == &wd ? current->index : (back ? n : -1);
    for (int step = 1; step <= n; ++step) {
        int i = back ? ((from - step) % n + n) % n : (from + step) % n;
        if (from < 0 || from >= n) i = back ? n - step : step - 1;
        if (can_focus(wd, i)) {
            bool had_cues = wd.cues;
            wd.cues = true;
            focus_control(wd.ctls[size_t(i)].get());
            if (!had_cues) invalidate_all(wd);
            return;
        }
    }
}

}  // namespace

CtlData* control_holding(HWND h) {
    for (; h; h = GetParent(h)) {
        if (CtlData* cd = ctl_data(h)) return cd;
        if (win_data(h)) return nullptr;
    }
    return nullptr;
}

void rescue_focus(WinData& wd) {
    HWND f = GetFocus();
    if (!f || !wd.hwnd || !IsChild(wd.hwnd, f)) return;
    for (HWND h = f; h && h != wd.hwnd; h = GetParent(h))
        if (!IsWindowVisible(h) || !IsWindowEnabled(h)) {
            SetFocus(wd.hwnd);
            return;
        }
}

bool handle_key_navigation(const MSG& msg) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_MOUSEWHEEL) return false;
    if (msg.message == WM_MOUSEWHEEL) {
        // The wheel moves the slider under the mouse, focused or not.
        POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
        HWND under = WindowFromPoint(p);
        CtlData* cd = ctl_data(under);
        if (cd && cd->kind == ui::Kind::Slider && under != msg.hwnd && IsWindowEnabled(under)) {
            SendMessageA(under, WM_MOUSEWHEEL, msg.wParam, msg.lParam);
            return true;
        }
        return false;
    }
    HWND root = GetAncestor(msg.hwnd, GA_ROOT);
    WinData* wd = win_data(root);
    if (!wd || !wd->win) return false;
    if (msg.wParam == VK_TAB) {
        if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return false;
        move_focus(*wd, GetKeyState(VK_SHIFT) < 0);
        return true;
    }
    if (msg.wParam == VK_ESCAPE && wd->win->message_box) {
        auto* fd = dynamic_cast<FieldData*>(control_holding(msg.hwnd));
        if (fd && fd->kind == ui::Kind::Combo && SendMessageA(fd->inner, CB_GETDROPPEDSTATE, 0, 0)) return false;
        ModelCall call;
        ui::player_close(*wd->win);
        return true;
    }
    if (msg.wParam == VK_RETURN && wd->win->message_box && wd->win->default_control >= 0) {
        // Enter presses the box's default button unless a button has the focus.
        CtlData* cd = control_holding(msg.hwnd);
        if (cd && cd->kind == ui::Kind::Button) return false;
        ModelCall call;
        ui::player_click(*wd->win, wd->win->default_control);
        return true;
    }
    return false;
}

}  // namespace kit
