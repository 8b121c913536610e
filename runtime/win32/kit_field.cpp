// Edit boxes and combo boxes: a native EDIT or drop-down COMBOBOX inside our
// own control window, which draws the frame. The player's typing reaches the
// model as a change, and the keyboard coming and going as the box's focus;
// the program's writes change what the box shows and leave the player's
// caret where it was.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <map>

#include "kit_face.h"
#include "rt/text.h"

namespace kit {

namespace {

// Our own message: make a combo box's edit part show the model's text.
constexpr UINT kSyncCombo = WM_APP + 0x52;

HINSTANCE instance() { return GetModuleHandleA(nullptr); }

rt::Text window_text(HWND h) {
    int n = GetWindowTextLengthA(h);
    rt::Text t(size_t(std::max(n, 0)) + 1, '\0');
    int got = GetWindowTextA(h, &t[0], n + 1);
    t.resize(size_t(std::max(got, 0)));
    return t;
}

HBRUSH brush(COLORREF c) {
    static std::map<COLORREF, HBRUSH> brushes;
    auto it = brushes.find(c);
    if (it != brushes.end()) return it->second;
    HBRUSH b = CreateSolidBrush(c);
    brushes[c] = b;
    return b;
}

COLORREF field_text(const ui::Control& c) { return RGB(c.color & 0xFF, (c.color >> 8) & 0xFF, (c.color >> 16) & 0xFF); }

// Light text on a deep field, dark text on a near-white one.
COLORREF field_background(const ui::Control& c) {
    int r = c.color & 0xFF, g = (c.color >> 8) & 0xFF, b = (c.color >> 16) & 0xFF;
    int luma = (299 * r + 587 * g + 114 * b) / 1000;
    return luma >= 140 ? RGB(24, 31, 44) : RGB(250, 251, 253);
}

// Where the native edit sits inside an edit box.
RECT edit_inner_rect(const ui::Control& c) {
    if (c.multiline) return RECT{5, 4, std::max(6, c.w - 2), std::max(5, c.h - 3)};
    int lh = fonts().line_height;
    int top = std::max(1, (c.h - lh) / 2);
    return RECT{6, top, std::max(7, c.w - 5), std::min(c.h - 1, top + lh)};
}

// The native field shows another text than the model's, as a program write
// would leave it (whole characters only).
bool shows_other_text(FieldData* fd) { return window_text(fd->inner) != rt::whole_characters(model(fd).text); }
// A combo box that a program write would change: another text, or an item
// picked (a program write leaves none).
bool combo_needs_write(FieldData* fd) {
    return shows_other_text(fd) || SendMessageA(fd->inner, CB_GETCURSEL, 0, 0) >= 0;
}

// Writes the program's text into the native field, whole characters only.
// While the player types in it, the caret and selection stay (see
// ui::selection_after_write).
void write_native_text(FieldData* fd, const rt::Text& model_text) {
    HWND target = fd->edit();
    if (!target) return;
    const rt::Text text = rt::whole_characters(model_text);
    ProgramWrite quiet(*fd);
    const bool typing = GetFocus() == target;
    DWORD start = 0, end = 0;
    size_t old_length = 0;
    if (typing) {
        SendMessageA(target, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        old_length = size_t(std::max(GetWindowTextLengthA(target), 0));
    }
    if (fd->kind == ui::Kind::Combo) SendMessageA(fd->inner, CB_SETCURSEL, WPARAM(-1), 0);
    SetWindowTextA(target, text.c_str());
    if (typing) {
        ui::Selection s = ui::selection_after_write(ui::Selection{start, end}, old_length, text);
        SendMessageA(target, EM_SETSEL, WPARAM(s.start), LPARAM(s.end));
    }
}

// Centres the drop-down box (at its own height) in the control.
void fit_combo(FieldData* fd) {
    if (!fd->inner) return;
    const ui::Control& c = model(fd);
    RECT r;
    GetWindowRect(fd->inner, &r);
    int field = r.bottom - r.top;
    int rows = std::clamp(int(c.items.size()), 4, 12);
    int drop = rows * (fonts().line_height + 2) + 4;
    int top = std::max(0, (c.h - field) / 2);
    RECT now;
    GetWindowRect(fd->inner, &now);
    MapWindowPoints(nullptr, fd->hwnd, reinterpret_cast<POINT*>(&now), 2);
    if (now.left == 0 && now.top == top && now.right == c.w && fd->fitted_height == field + drop) return;
    fd->fitted_height = field + drop;
    MoveWindow(fd->inner, 0, top, c.w, field + drop, TRUE);
}

void fill_combo(FieldData* fd) {
    const ui::Control& c = model(fd);
    {
        ProgramWrite quiet(*fd);
        // Items are only ever added: the new ones go after those shown.
        size_t shown = size_t(std::max<LRESULT>(0, SendMessageA(fd->inner, CB_GETCOUNT, 0, 0)));
        if (shown > c.items.size()) {
            SendMessageA(fd->inner, CB_RESETCONTENT, 0, 0);
            shown = 0;
        }
        for (size_t i = shown; i < c.items.size(); ++i)
            SendMessageA(fd->inner, CB_ADDSTRING, 0, LPARAM(rt::whole_characters(c.items[i]).c_str()));
        // The text stays what the model says; the item it names stays selected.
        int keep = -1;
        if (fd->last_pick >= 0 && size_t(fd->last_pick) < c.items.size() && c.items[size_t(fd->last_pick)] == c.text)
            keep = fd->last_pick;
        if (keep >= 0) {
            SendMessageA(fd->inner, CB_SETCURSEL, WPARAM(keep), 0);
        } else {
            fd->last_pick = -1;
            if (combo_needs_write(fd)) write_native_text(fd, c.text);
        }
    }
    fit_combo(fd);
}

}  // namespace

void create_field(FieldData* fd) {
    const ui::Control& c = model(fd);
    bool on = ui::effectively_enabled(*fd->wd->win, fd->index);
    ProgramWrite quiet(*fd);
    if (c.kind == ui::Kind::Edit) {
        DWORD es = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | ES_LEFT;
        if (c.multiline) es |= ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL | ES_AUTOVSCROLL;
        RECT r = edit_inner_rect(c);
        fd->inner = CreateWindowExA(0, "EDIT", "", es, r.left, r.top, r.right - r.left, r.bottom - r.top, fd->hwnd,
                                    reinterpret_cast<HMENU>(1), instance(), nullptr);
        if (fd->inner) {
            SendMessageA(fd->inner, WM_SETFONT, WPARAM(fonts().ui), FALSE);
            SendMessageA(fd->inner, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
            SendMessageA(fd->inner, EM_SETLIMITTEXT, 0, 0);
            SetWindowTextA(fd->inner, rt::whole_characters(c.text).c_str());
            EnableWindow(fd->inner, on);
        }
    } else {
        DWORD cs = WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL;
        fd->inner = CreateWindowExA(0, "COMBOBOX", "", cs, 0, 0, c.w, c.h + 200, fd->hwnd, reinterpret_cast<HMENU>(1),
                                    instance(), nullptr);
        if (fd->inner) {
            SendMessageA(fd->inner, WM_SETFONT, WPARAM(fonts().ui), FALSE);
            fd->inner_edit = FindWindowExA(fd->inner, nullptr, "Edit", nullptr);
            SendMessageA(fd->inner, CB_LIMITTEXT, 0, 0);
            fill_combo(fd);
            EnableWindow(fd->inner, on);
        }
    }
}

void field_text_changed(FieldData* fd) {
    const ui::Control& c = model(fd);
    if (!fd->inner) return;
    if (c.kind == ui::Kind::Edit) {
        if (shows_other_text(fd)) write_native_text(fd, c.text);
        return;
    }
    if (fd->picking) {
        // The native box writes the item's text after the notification.
        PostMessageA(fd->hwnd, kSyncCombo, 0, 0);
        return;
    }
    fd->last_pick = -1;
    if (combo_needs_write(fd)) write_native_text(fd, c.text);
}

void field_items_changed(FieldData* fd) {
    if (fd->inner) fill_combo(fd);
}

void field_colour_changed(FieldData* fd) {
    invalidate_control(fd);
    if (fd->inner) RedrawWindow(fd->inner, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void sync_fields_enabled(WinData& wd) {
    for (auto& p : wd.ctls) {
        auto* fd = dynamic_cast<FieldData*>(p.get());
        if (fd && fd->inner) EnableWindow(fd->inner, ui::effectively_enabled(*wd.win, fd->index));
    }
}

void focus_field(FieldData* fd) {
    if (!fd->inner) return;
    SetFocus(fd->inner);
    if (fd->kind == ui::Kind::Edit) SendMessageA(fd->inner, EM_SETSEL, 0, -1);
    else SendMessageA(fd->inner, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
}

void report_text(FieldData* fd) {
    if (!alive(fd) || !fd->inner) return;
    rt::Text t = window_text(fd->inner);
    ModelCall call;
    ui::player_set_text(*fd->wd->win, fd->index, t);
}

// The player's keyboard came into the field or left it.
void report_focus(FieldData* fd, bool has) {
    fd->inner_focus = has;
    if (fd->kind == ui::Kind::Edit) invalidate_control(fd);   // its frame shows the focus
    if (!alive(fd)) return;
    ModelCall call;
    ui::player_focus(*fd->wd->win, fd->index, has);
}

void report_pick(FieldData* fd, int item) {
    if (!alive(fd)) return;
    fd->last_pick = item;
    fd->picking = true;
    {
        ModelCall call;
        ui::player_pick(*fd->wd->win, fd->index, item);
    }
    fd->picking = false;
    // The native box writes the item's text into its edit part after this
    // notification; a handler may have written something else meanwhile.
    if (alive(fd)) PostMessageA(fd->hwnd, kSyncCombo, 0, 0);
}

LRESULT field_message(FieldData* fd, UINT msg, WPARAM wp, LPARAM lp, bool& handled) {
    handled = true;
    const ui::Control& c = model(fd);
    switch (msg) {
        case WM_SETFOCUS:
            if (fd->inner) SetFocus(fd->inner);
            return 0;
        case WM_SIZE:
            if (fd->kind == ui::Kind::Edit && fd->inner) {
                RECT r = edit_inner_rect(c);
                MoveWindow(fd->inner, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
            } else if (fd->kind == ui::Kind::Combo) {
                fit_combo(fd);
            }
            return 0;
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORSTATIC: {
            HDC dc = reinterpret_cast<HDC>(wp);
            COLORREF bg = field_background(c), fg = field_text(c);
            if (msg == WM_CTLCOLORSTATIC || !IsWindowEnabled(fd->inner)) {
                // Read-only or disabled: a quieter field, greyed text.
                bg = RGB((GetRValue(bg) * 3 + 128) / 4, (GetGValue(bg) * 3 + 128) / 4, (GetBValue(bg) * 3 + 128) / 4);
                fg = RGB((GetRValue(fg) + GetRValue(bg)) / 2, (GetGValue(fg) + GetGValue(bg)) / 2,
                         (GetBValue(fg) + GetBValue(bg)) / 2);
            }
            SetTextColor(dc, fg);
            SetBkColor(dc, bg);
            return reinterpret_cast<LRESULT>(brush(bg));
        }
        case WM_COMMAND: {
            UINT code = HIWORD(wp);
            if (reinterpret_cast<HWND>(lp) != fd->inner) break;
            if (fd->kind == ui::Kind::Edit) {
                if (code == EN_CHANGE && !fd->program_writing) {
                    report_text(fd);
                } else if (code == EN_SETFOCUS || code == EN_KILLFOCUS) {
                    report_focus(fd, code == EN_SETFOCUS);
                }
            } else {
                if (code == CBN_SELCHANGE || code == CBN_SELENDOK) {
                    if (fd->program_writing) return 0;
                    int sel = int(SendMessageA(fd->inner, CB_GETCURSEL, 0, 0));
                    if (sel >= 0 && sel != fd->last_pick) report_pick(fd, sel);
                } else if (code == CBN_EDITCHANGE && !fd->program_writing) {
                    fd->last_pick = -1;
                    report_text(fd);
                } else if (code == CBN_SETFOCUS || code == CBN_KILLFOCUS) {
                    report_focus(fd, code == CBN_SETFOCUS);
                }
            }
            return 0;
        }
        case kSyncCombo:
            if (fd->inner && shows_other_text(fd)) write_native_text(fd, c.text);
            return 0;
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH:
            if (!fd->inner) break;
            return SendMessageA(fd->inner, msg, wp, lp);
        case WM_SETTEXT: {
            // From outside, as if the player typed it: the change is raised.
            if (!fd->inner || fd->program_writing) break;
            const char* t = reinterpret_cast<const char*>(lp);
            {
                ProgramWrite quiet(*fd);
                SetWindowTextA(fd->edit(), rt::whole_characters(t ? t : "").c_str());
            }
            if (fd->kind == ui::Kind::Combo) fd->last_pick = -1;
            report_text(fd);
            return TRUE;
        }
        default:
            break;
    }
    if (fd->kind == ui::Kind::Combo && fd->inner && msg >= CB_GETEDITSEL && msg <= CB_MSGMAX) {
        switch (msg) {
            case CB_SETCURSEL: {
                // From outside, as if the player picked the item.
                LRESULT r = SendMessageA(fd->inner, CB_SETCURSEL, wp, 0);
                if (r != CB_ERR && int(wp) >= 0) report_pick(fd, int(wp));
                return r;
            }
            case CB_ADDSTRING:
            case CB_INSERTSTRING:
            case CB_DELETESTRING:
            case CB_RESETCONTENT:
            case CB_DIR:
                return CB_ERR;   // the items are the program's
            default:
                return SendMessageA(fd->inner, msg, wp, lp);
        }
    }
    if (fd->kind == ui::Kind::Edit && fd->inner && msg >= EM_GETSEL && msg <= EM_GETIMESTATUS)
        return SendMessageA(fd->inner, msg, wp, lp);
    handled = false;
    return 0;
}

void paint_field(Canvas& cv, const ui::Control& c, int ox, int oy, bool on, const FieldData* st) {
    if (c.kind == ui::Kind::Combo) return;   // the native combo box covers it
    COLORREF bg = field_background(c);
    Argb fill = argb(255, GetRValue(bg), GetGValue(bg), GetBValue(bg));
    if (!on)
        fill = argb(255, (GetRValue(bg) * 3 + 128) / 4, (GetGValue(bg) * 3 + 128) / 4, (GetBValue(bg) * 3 + 128) / 4);
    float x = float(ox), y = float(oy), w = float(c.w), h = float(c.h);
    cv.fill_round(x, y, w, h, 3.f, fill, fill);
    bool light = GetRValue(bg) + GetGValue(bg) + GetBValue(bg) > 384;
    Argb border = light ? argb(255, 150, 162, 182) : argb(150, 255, 255, 255);
    bool focused = st && st->inner_focus;
    cv.stroke_round(x, y, w, h, 3.f, focused ? 1.5f : 1.f, focused ? kAccent : border);
}

}  // namespace kit
