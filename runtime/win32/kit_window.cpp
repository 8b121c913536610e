// The kit's windows on Win32: the frameless top-level window with its own
// title bar, one child window per control, and the composing of a window's
// picture. The model is the truth; these procedures show it and report the
// player's actions to it.
#include <windows.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>

#include "kit_face.h"
#include "rt/text.h"

namespace kit {

namespace {

using ui::Control;
using ui::Kind;
using ui::Prop;
using ui::Window;

// Class of the top-level windows; kOwnerClass is the hidden owner that keeps non-taskbar windows
// off the taskbar.
const char kWindowClass[] = "VUQ.Window";
const char kOwnerClass[] = "VUQ.Owner";

// Our own message: bring the innermost modal window to the front.
constexpr UINT kRaiseModal = WM_APP + 0x51;
// Our own message: show a new window once the program is done setting it
// up, so that it is composed once, as the program left it.
constexpr UINT kShowFirst = WM_APP + 0x53;

// Depth of open ModelCall scopes; model_busy reports whether any is open.
int g_model_calls = 0;
// The back buffer every window's paint is composed in (one paint at a time).
std::unique_ptr<Canvas> g_back;
// Made once, on the first window without a taskbar button, and shared by every such window.
HWND g_owner = nullptr;
ATOM g_window_atom = 0;
// Atoms of the control classes, filled by register_classes (nine kinds) and searched by
// is_control_window.
ATOM g_control_atoms[16] = {};
int g_control_atom_count = 0;

HINSTANCE instance() { return GetModuleHandleA(nullptr); }

// Window class per control kind; null marks kinds that get no window of their own.
// register_classes and has_window both rely on it.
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

// Only these kinds are passed on to the model by report_click.
bool clickable(Kind k) { return k == Kind::Check || k == Kind::Radio || k == Kind::Button; }

// Shown as a window of its own (the skin and timers are not).
bool has_window(const Control& c) { return class_of(c.kind) != nullptr; }

// A null handle gives atom 0, which matches no registered class.
ATOM atom_of(HWND h) { return h ? ATOM(GetClassLongPtrA(h, GCW_ATOM)) : 0; }

// A window of this program. Another program's windows of the same class
// names (a second launcher's) have the same class atoms, and their data
// pointers point into that program.
bool of_this_process(HWND h) {
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    return pid == GetCurrentProcessId();
}

// Only a handle of one of our control classes that also belongs to this process may have its
// GWLP_USERDATA read as CtlData.
bool is_control_window(HWND h) {
    ATOM a = atom_of(h);
    if (!a) return false;
    for (int i = 0; i < g_control_atom_count; ++i)
        if (g_control_atoms[i] == a) return of_this_process(h);
    return false;
}

// --- invalidation -------------------------------------------------------------------

void redraw_title(WinData& wd) {
    if (!wd.win) return;
    // The full width of the title bar strip, in window coordinates.
    invalidate_rect(wd, RECT{0, 0, wd.win->width, kTitleHeight});
}

// What a change of the property shows on: a group box's caption and icon
// lie in its caption row.
RECT changed_area(const Window& w, int index, Prop prop) {
    // Example: a group at (20,40) of 200x150 repaints only {20,40,220,70} when its text, colour or
    // icon changes. Any other change or kind repaints the whole control.
    RECT r = control_rect(w, index);
    const Control& c = w.controls[size_t(index)];
    if (c.kind == Kind::Group && (prop == Prop::Color || prop == Prop::Icon || prop == Prop::Text)) {
        RECT caption = group_caption_rect(c);
        OffsetRect(&caption, r.left, r.top);
        return caption;
    }
    return r;
}

// --- composing the window ---------------------------------------------------------------

RECT title_button_rect(const WinData& wd, int which) {
    // which 2 is the close button at the right edge and which 1 the minimize button just left of
    // it; each is kTitleButtonWidth wide and the title bar high.
    int w = wd.win ? wd.win->width : 0;
    int right = w - (which == 2 ? 0 : kTitleButtonWidth);
    return RECT{right - kTitleButtonWidth, 0, right, kTitleHeight};
}

// The window's skin at its client size, kept until invalidate_background.
const Canvas* window_background(WinData& wd) {
    // Kept by size alone; a zero size is treated as 1 so a canvas can still be made.
    const Window& w = *wd.win;
    int width = std::max(1, w.width), height = std::max(1, w.height);
    if (wd.background && wd.background->width() == width && wd.background->height() == height)
        return wd.background.get();
    auto cv = std::make_unique<Canvas>(width, height);
    // Returns null when the canvas cannot be made; compose then fills kBase instead.
    if (!cv->ok()) return nullptr;
    // A quiet gradient where no picture covers the window.
    cv->fill_rect(0, 0, float(width), float(height), kBase);
    cv->fill_round(0, 0, float(width), float(height), 0, argb(255, 34, 44, 62), kBase);
    if (w.skin >= 0) {
        const Control& sk = w.controls[size_t(w.skin)];
        if (!sk.picture.empty())
            cv->draw(picture_at(sk.picture, width, height), 0, 0, std::clamp(sk.draw_opacity, 0, 255));
    }
    wd.background = std::move(cv);
    return wd.background.get();
}

// Framed groups hold a copy of the background, so they are dropped with it.
void invalidate_background(WinData& wd) {
    wd.background.reset();
    wd.framed.clear();
}

// Group box `i` of the window framed over the skin, when nothing else of
// the window lies beneath it; null otherwise.
const Canvas* framed_group(WinData& wd, int i) {
    // Caches the frame over the skin for a top-level group when no earlier visible top-level
    // scenery overlaps it, since such scenery would be missing from the copy. Entries are indexed
    // by control and rebuilt when the group's size changes. A move must clear the cache
    // (apply_change does, on Geometry).
    const Window& w = *wd.win;
    const Control& c = w.controls[size_t(i)];
    if (c.parent >= 0 || c.kind != Kind::Group) return nullptr;
    RECT own = control_rect(w, i);
    for (int j = 0; j < i; ++j) {
        const Control& o = w.controls[size_t(j)];
        RECT other = control_rect(w, j), x;
        if (o.parent < 0 && o.visible && ui::is_scenery(o.kind) && IntersectRect(&x, &own, &other)) return nullptr;
    }
    if (wd.framed.size() != w.controls.size()) wd.framed.resize(w.controls.size());
    std::unique_ptr<Canvas>& f = wd.framed[size_t(i)];
    if (f && f->width() == std::max(1, c.w) && f->height() == std::max(1, c.h)) return f.get();
    const Canvas* bg = window_background(wd);
    if (!bg) return nullptr;
    f = std::make_unique<Canvas>(c.w, c.h);
    if (!f->ok()) {
        f.reset();
        return nullptr;
    }
    // Shifts the background so the group's own area lands at the canvas's (0,0).
    f->blit(*bg, -own.left, -own.top, kBase);
    paint_group_frame(*f, c, 0, 0);
    return f.get();
}

// The window's own chrome (outline and title bar), with (ox, oy) the
// window's origin on the canvas.
void paint_chrome(Canvas& cv, WinData& wd, int ox, int oy) {
    const Window& w = *wd.win;
    int width = w.width;
    // Nothing is drawn when the window lies wholly off the canvas.
    if (oy >= cv.height() || oy + w.height <= 0 || ox >= cv.width() || ox + width <= 0) return;
    cv.fill_rect(float(ox), float(oy), float(width), float(kTitleHeight), argb(104, 4, 8, 16));
    cv.fill_rect(float(ox), float(oy + kTitleHeight - 1), float(width), 1, argb(34, 255, 255, 255));
    // A hairline round the window keeps it apart from what lies behind.
    Argb edge = argb(70, 255, 255, 255);
    cv.fill_rect(float(ox), float(oy), float(width), 1, edge);
    cv.fill_rect(float(ox), float(oy + w.height - 1), float(width), 1, edge);
    // The side lines start and end one pixel in, leaving the corners to the top and bottom lines.
    cv.fill_rect(float(ox), float(oy + 1), 1, float(w.height - 2), edge);
    cv.fill_rect(float(ox + width - 1), float(oy + 1), 1, float(w.height - 2), edge);
    RECT clip = cv.clip();
    // A clip that starts below the title bar can show none of the icon, text or buttons that
    // follow.
    if (clip.top >= oy + kTitleHeight) return;   // the rest lies in the title bar
    const Control* sk = w.skin >= 0 ? &w.controls[size_t(w.skin)] : nullptr;
    // The leftmost title button; the title text stops 6 px short of it.
    RECT first_button = title_button_rect(wd, wd.has_minimize ? 1 : 2);
    int tx = ox + 10;
    if (sk && !sk->icon.empty()) {
        // A 16x16 icon, vertically centred, pushes the title text from x+10 to x+30.
        cv.draw(picture_at(sk->icon, 16, 16), ox + 8, oy + (kTitleHeight - 16) / 2);
        tx = ox + 30;
    }
    if (sk) {
        RECT tr{tx, oy, ox + first_button.left - 6, oy + kTitleHeight};
        cv.text(sk->text, tr, fonts().title, from_model(sk->color), DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    }
    // Starts at 1 (minimize) only when the window has one; otherwise only the close button is
    // drawn.
    for (int which = wd.has_minimize ? 1 : 2; which <= 2; ++which) {
        RECT r = title_button_rect(wd, which);
        OffsetRect(&r, ox, oy);
        // A held button looks pressed only while the pointer is still over it.
        bool hot = wd.hot == which, held = wd.held == which && hot;
        if (hot || held) {
            // The close button lights red and the minimize button with translucent white.
            Argb fill = which == 2 ? (held ? argb(255, 196, 18, 34) : argb(255, 226, 36, 52))
                                   : (held ? argb(40, 255, 255, 255) : argb(64, 255, 255, 255));
            cv.fill_rect(float(r.left), float(r.top), float(r.right - r.left), float(r.bottom - r.top), fill);
        }
        float cx = (r.left + r.right) / 2.f, cy = (r.top + r.bottom) / 2.f;
        Argb glyph = argb(240, 255, 255, 255);
        if (which == 1) {
            cv.line(cx - 5, cy + 0.5f, cx + 5, cy + 0.5f, 1.2f, glyph);
        } else {
            cv.line(cx - 4.5f, cy - 4.5f, cx + 4.5f, cy + 4.5f, 1.3f, glyph);
            cv.line(cx - 4.5f, cy + 4.5f, cx + 4.5f, cy - 4.5f, 1.3f, glyph);
        }
    }
}

// on follows ui::effectively_enabled. Slider and field state arrive through dynamic_cast, so the
// painters can receive null.
void paint_kind(Canvas& cv, WinData& wd, int i, int ox, int oy) {
    const Control& c = wd.win->controls[size_t(i)];
    const CtlData* st = wd.ctls[size_t(i)].get();
    bool on = ui::effectively_enabled(*wd.win, i);
    switch (c.kind) {
        case Kind::Picture: paint_picture(cv, c, ox, oy); break;
        case Kind::Group:
            // The cached frame stands in for the body; the caption is always drawn live, since
            // text, colour and enablement change it.
            if (const Canvas* framed = framed_group(wd, i)) {
                cv.blit(*framed, ox, oy, kBase);
                paint_group_caption(cv, c, ox, oy, on);
            } else {
                paint_group(cv, c, ox, oy, on);
            }
            break;
        case Kind::Label: paint_label(cv, c, ox, oy, on); break;
        case Kind::Check:
        case Kind::Radio: paint_choice(cv, c, ox, oy, on, st, wd.cues); break;
        case Kind::Button: paint_button(cv, c, ox, oy, on, st, wd.cues); break;
        case Kind::Slider: paint_slider(cv, c, ox, oy, on, dynamic_cast<const SliderData*>(st), wd.cues); break;
        case Kind::Edit:
        case Kind::Combo: paint_field(cv, c, ox, oy, on, dynamic_cast<const FieldData*>(st)); break;
        default: break;
    }
}

// Paints control `i` itself, its top-left at (ox, oy), within its own
// rectangle and the canvas's clip, at its opacity.
void paint_control(Canvas& cv, WinData& wd, int i, int ox, int oy) {
    const Control& c = wd.win->controls[size_t(i)];
    int alpha = std::clamp(c.opacity, 0, 255);
    // A fully transparent control paints nothing of itself; paint_children still reaches its
    // children.
    if (alpha == 0) return;
    RECT saved = cv.clip();
    RECT own{ox, oy, ox + c.w, oy + c.h};
    // Skipped when the control's rectangle misses the clip; otherwise the clip shrinks to their
    // overlap.
    if (!IntersectRect(&own, &own, &saved)) return;
    cv.set_clip(own);
    if (alpha == 255) {
        paint_kind(cv, wd, i, ox, oy);
    } else {
        // Drawn on a copy of what lies beneath, then blended back.
        Canvas layer(own.right - own.left, own.bottom - own.top);
        if (layer.ok()) {
            layer.blit(cv, -own.left, -own.top, 0);
            paint_kind(layer, wd, i, ox - own.left, oy - own.top);
            cv.blend_from(layer, own.left, own.top, alpha);
        }
    }
    // The caller's clip is put back for the controls that follow.
    cv.set_clip(saved);
}

// Takes `cut` out of a set of rectangles.
void subtract(std::vector<RECT>& rects, const RECT& cut) {
    // Each rectangle hit by cut splits into at most four non-overlapping pieces: full-width bands
    // above and below, and side pieces within the cut's rows. Example: {0,0,100,100} minus
    // {40,40,60,60} gives {0,0,100,40}, {0,60,100,100}, {0,40,40,60} and {60,40,100,60}. A
    // rectangle wholly covered disappears.
    std::vector<RECT> out;
    for (const RECT& r : rects) {
        RECT i;
        if (!IntersectRect(&i, &r, &cut)) {
            out.push_back(r);
            continue;
        }
        if (r.top < i.top) out.push_back(RECT{r.left, r.top, r.right, i.top});
        if (i.bottom < r.bottom) out.push_back(RECT{r.left, i.bottom, r.right, r.bottom});
        if (r.left < i.left) out.push_back(RECT{r.left, i.top, i.left, i.bottom});
        if (i.right < r.right) out.push_back(RECT{i.right, i.top, r.right, i.bottom});
    }
    rects.swap(out);
}

bool shown_window(const Control& c) { return c.visible && has_window(c); }

// The controls of `container` (-1: the window) in layout order over
// `area`, with (cx, cy) the container's origin on the canvas. A later
// control lies over an earlier one and hides it, as their windows do. The
// scenery of the window itself is painted already (compose).
void paint_children(Canvas& cv, WinData& wd, int container, const std::vector<RECT>& area, int cx, int cy) {
    const Window& w = *wd.win;
    const int n = int(w.controls.size());
    for (int i = 0; i < n; ++i) {
        const Control& c = w.controls[size_t(i)];
        if (c.parent != container || !shown_window(c)) continue;
        RECT r{cx + c.x, cy + c.y, cx + c.x + c.w, cy + c.y + c.h};
        std::vector<RECT> mine;
        for (const RECT& a : area) {
            RECT x;
            // The parts of the area this control covers.
            if (IntersectRect(&x, &a, &r)) mine.push_back(x);
        }
        // Later shown siblings of the same container cover this one, so their rectangles are taken
        // out. The loop stops once nothing is left.
        for (int j = i + 1; j < n && !mine.empty(); ++j) {
            const Control& o = w.controls[size_t(j)];
            if (o.parent != container || !shown_window(o)) continue;
            subtract(mine, RECT{cx + o.x, cy + o.y, cx + o.x + o.w, cy + o.y + o.h});
        }
        const bool scenery = ui::is_scenery(c.kind);
        for (const RECT& m : mine) {
            cv.set_clip(m);
            // Top-level scenery was painted by compose beneath the title bar, so here it is only
            // descended into. Only scenery is descended into, each visible piece with its own clip
            // and the control's origin.
            if (!(container < 0 && scenery)) paint_control(cv, wd, i, r.left, r.top);
            if (scenery) paint_children(cv, wd, i, std::vector<RECT>{m}, r.left, r.top);
        }
    }
}

// Composes the part `area` (window coordinates) of the window onto the
// canvas, whose (ox, oy) is the window's origin: the skin, the window's
// scenery, the title bar over them, then the controls one works with.
void compose(Canvas& cv, WinData& wd, int ox, int oy, RECT area) {
    // From window to canvas coordinates, cut to the canvas.
    OffsetRect(&area, ox, oy);
    RECT bounds{0, 0, cv.width(), cv.height()};
    if (!IntersectRect(&area, &area, &bounds)) return;
    cv.set_clip(area);
    if (const Canvas* bg = window_background(wd)) cv.blit(*bg, ox, oy, kBase);
    else cv.fill(kBase);
    const Window& w = *wd.win;
    // Top-level scenery goes beneath the chrome in layout order, without occlusion, so a
    // full-window picture lies under the title bar.
    for (int i = 0; i < int(w.controls.size()); ++i) {
        const Control& c = w.controls[size_t(i)];
        if (c.parent < 0 && shown_window(c) && ui::is_scenery(c.kind)) paint_control(cv, wd, i, ox + c.x, oy + c.y);
    }
    paint_chrome(cv, wd, ox, oy);
    paint_children(cv, wd, -1, std::vector<RECT>{area}, ox, oy);
    // paint_children leaves the clip at its last piece; the whole area is restored.
    cv.set_clip(area);
}

// The part of the window a native field shows itself (the field minus the
// controls that lie over it), in window coordinates; null when none.
HRGN native_region(WinData& wd, const FieldData* fd) {
    // Null when the field has no native window or it is hidden.
    if (!fd->inner || !IsWindowVisible(fd->inner)) return nullptr;
    RECT r;
    GetWindowRect(fd->inner, &r);
    // Screen coordinates to the top-level window's client coordinates.
    MapWindowPoints(nullptr, wd.hwnd, reinterpret_cast<POINT*>(&r), 2);
    std::vector<RECT> parts{r};
    const Window& w = *wd.win;
    // Walks from the field up through its containers. At each level the later shown siblings of
    // that level lie over the field's branch and are cut away.
    for (int k = fd->index; k >= 0; k = w.controls[size_t(k)].parent) {
        const Control& c = w.controls[size_t(k)];
        for (int j = k + 1; j < int(w.controls.size()); ++j) {
            const Control& o = w.controls[size_t(j)];
            if (o.parent == c.parent && shown_window(o)) subtract(parts, control_rect(w, j));
        }
    }
    if (parts.empty()) return nullptr;
    // The remaining pieces are joined into one region owned by the caller.
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    for (const RECT& p : parts) {
        HRGN one = CreateRectRgnIndirect(&p);
        CombineRgn(rgn, rgn, one, RGN_OR);
        DeleteObject(one);
    }
    return rgn;
}

void paint_window(HWND hwnd, WinData& wd) {
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    // Read before BeginPaint, which validates the update region.
    int kind = GetUpdateRgn(hwnd, update, FALSE);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT whole = ps.rcPaint;
    if (whole.right > whole.left && whole.bottom > whole.top) {
        // The native fields paint themselves.
        for (auto& p : wd.ctls) {
            auto* fd = dynamic_cast<FieldData*>(p.get());
            if (!fd) continue;
            if (HRGN own = native_region(wd, fd)) {
                ExtSelectClipRgn(dc, own, RGN_DIFF);
                DeleteObject(own);
            }
        }
        RECT client;
        GetClientRect(hwnd, &client);
        int cw = std::max<int>(1, client.right), ch = std::max<int>(1, client.bottom);
        // The shared back buffer only grows, keeping the larger of its old and the new size in
        // each direction.
        if (!g_back || g_back->width() < cw || g_back->height() < ch) {
            int bw = std::max(cw, g_back ? g_back->width() : 0), bh = std::max(ch, g_back ? g_back->height() : 0);
            g_back.reset();
            g_back = std::make_unique<Canvas>(bw, bh);
        }
        if (g_back->ok()) {
            std::vector<RECT> parts;
            // A complex update of up to 64 rectangles is composed piece by piece; otherwise the
            // paint rectangle is used. For example, two small corners repaint only themselves
            // instead of their bounding box.
            if (kind == COMPLEXREGION) {
                DWORD size = GetRegionData(update, 0, nullptr);
                std::vector<char> buffer(size);
                auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
                if (size && GetRegionData(update, size, data) && data->rdh.nCount <= 64) {
                    const RECT* r = reinterpret_cast<const RECT*>(data->Buffer);
                    parts.assign(r, r + data->rdh.nCount);
                }
            }
            if (parts.empty()) parts.push_back(whole);
            // Each piece is composed, then the paint rectangle is presented once.
            for (const RECT& r : parts) compose(*g_back, wd, 0, 0, r);
            g_back->present(dc, whole);
        }
    }
    EndPaint(hwnd, &ps);
    DeleteObject(update);
}

// --- the top-level window ----------------------------------------------------------------

void set_layered(HWND hwnd, int alpha) {
    // Below 255 the window turns layered with that alpha. At 255 the layered style is removed and
    // everything, children and frame included, is redrawn.
    alpha = std::clamp(alpha, 0, 255);
    LONG_PTR ex = GetWindowLongPtrA(hwnd, GWL_EXSTYLE);
    if (alpha < 255) {
        if (!(ex & WS_EX_LAYERED)) SetWindowLongPtrA(hwnd, GWL_EXSTYLE, ex | WS_EX_LAYERED);
        SetLayeredWindowAttributes(hwnd, 0, BYTE(alpha), LWA_ALPHA);
    } else if (ex & WS_EX_LAYERED) {
        SetWindowLongPtrA(hwnd, GWL_EXSTYLE, ex & ~LONG_PTR(WS_EX_LAYERED));
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
}

// The taskbar's and Alt+Tab's icon: the skin's title-bar icon as the
// window opens.
void set_icons(WinData& wd) {
    // Without a skin icon both icons are set to null.
    const Window& w = *wd.win;
    rt::ByteView icon = w.skin >= 0 ? w.controls[size_t(w.skin)].icon : rt::ByteView();
    HICON small_icon = icon.empty() ? nullptr : picture_icon(icon, GetSystemMetrics(SM_CXSMICON));
    HICON big_icon = icon.empty() ? nullptr : picture_icon(icon, GetSystemMetrics(SM_CXICON));
    SendMessageA(wd.hwnd, WM_SETICON, ICON_SMALL, LPARAM(small_icon));
    SendMessageA(wd.hwnd, WM_SETICON, ICON_BIG, LPARAM(big_icon));
}

// The system's title of the window: whole characters only.
rt::Text native_title(const Window& w) {
    // An explicit native title wins, then the skin's text, then an empty title.
    if (!w.native_title.empty()) return rt::whole_characters(w.native_title);
    return w.skin >= 0 ? rt::whole_characters(w.controls[size_t(w.skin)].text) : rt::Text();
}

}  // namespace

// Marks the window shown so the posted kShowFirst does nothing more. A window shown minimized is
// not brought forward or focused.
void show_first(WinData& wd) {
    wd.shown = true;
    const Window& w = *wd.win;
    ShowWindow(wd.hwnd, w.show_state == ui::kMinimized ? SW_SHOWMINIMIZED : SW_SHOWNORMAL);
    if (w.show_state != ui::kMinimized) {
        SetForegroundWindow(wd.hwnd);
        SetFocus(wd.hwnd);
    }
}

namespace {

// 0 is no button, 1 minimize (only when present), 2 close; p is in client coordinates.
int title_button_at(const WinData& wd, POINT p) {
    for (int which = wd.has_minimize ? 1 : 2; which <= 2; ++which) {
        RECT r = title_button_rect(wd, which);
        if (PtInRect(&r, p)) return which;
    }
    return 0;
}

// Repaints the title only when the hot button actually changes.
void set_hot(WinData& wd, int hot) {
    if (wd.hot == hot) return;
    wd.hot = hot;
    redraw_title(wd);
}

LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Links the WinData passed by build_window to the handle. build_window detects a failed
    // creation by finding wd->hwnd still null.
    if (msg == WM_NCCREATE) {
        auto* wd = static_cast<WinData*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
        wd->hwnd = hwnd;
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(wd));
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
    // After this, win_data returns null for the handle and the WinData no longer points at a
    // window.
    if (msg == WM_NCDESTROY) {
        if (WinData* wd = win_data(hwnd)) wd->hwnd = nullptr;
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
    WinData* wd = win_data(hwnd);
    if (!wd || !wd->win) {
        // Without a model the window ignores WM_CLOSE rather than letting the default handling
        // destroy it.
        if (msg == WM_CLOSE) return 0;
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
    switch (msg) {
        case WM_NCHITTEST: {
            POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            ScreenToClient(hwnd, &p);
            // The title bar outside its buttons reports caption, so the system drags the window;
            // the buttons stay client area and get the clicks below.
            if (p.y >= 0 && p.y < kTitleHeight && !title_button_at(*wd, p)) return HTCAPTION;
            return HTCLIENT;
        }
        // Painting covers every pixel, so erasing is skipped.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT:
            paint_window(hwnd, *wd);
            return 0;
        // Composes the whole client area into a canvas of its own, leaving the shared back buffer
        // alone.
        case WM_PRINTCLIENT: {
            RECT r;
            GetClientRect(hwnd, &r);
            Canvas cv(r.right, r.bottom);
            if (cv.ok()) {
                compose(cv, *wd, 0, 0, r);
                cv.present(reinterpret_cast<HDC>(wp), 0, 0);
            }
            return 0;
        }
        case WM_MOUSEMOVE: {
            POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            // Asks once per entry for WM_MOUSELEAVE, which clears the hot button.
            if (!wd->tracking) {
                TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, hwnd, 0};
                wd->tracking = TrackMouseEvent(&t) != FALSE;
            }
            set_hot(*wd, title_button_at(*wd, p));
            return 0;
        }
        case WM_NCMOUSEMOVE:
            // Moves over the caption arrive as non-client messages, so no client button can be
            // hot.
            set_hot(*wd, 0);
            break;
        case WM_MOUSELEAVE:
            wd->tracking = false;
            // While a button is held, capture keeps it hot until the release.
            if (!wd->held) set_hot(*wd, 0);
            return 0;
        case WM_LBUTTONDOWN: {
            POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            int which = title_button_at(*wd, p);
            // Presses outside the buttons do nothing here.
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
            // Acts only when released over the same button that was pressed.
            if (under != which) return 0;
            if (which == 1) {
                ShowWindow(hwnd, SW_MINIMIZE);
            } else {
                // The close goes to the model inside a ModelCall, so model_busy is true during it.
                ModelCall call;
                ui::player_close(*wd->win);
            }
            return 0;
        }
        // A lost capture cancels the press without acting.
        case WM_CAPTURECHANGED:
            if (wd->held) {
                wd->held = 0;
                redraw_title(*wd);
            }
            return 0;
        case WM_CLOSE: {
            ModelCall call;
            ui::player_close(*wd->win);
            return 0;
        }
        case WM_SIZE:
            // Minimizing is only recorded. A restore or maximize drops the background cache and
            // repaints everything; the default handling still runs.
            if (wp == SIZE_MINIMIZED) {
                wd->win->show_state = ui::kMinimized;
            } else if (wp == SIZE_RESTORED || wp == SIZE_MAXIMIZED) {
                wd->win->show_state = ui::kShowNormally;
                invalidate_background(*wd);
                invalidate_all(*wd);
            }
            break;
        case WM_ACTIVATE:
            // On deactivation the focused child is remembered. On activation a disabled window
            // posts a request to raise the modal window, and focus returns to the remembered child
            // when the window is not minimized (HIWORD). Otherwise focus falls back to the window
            // itself.
            if (LOWORD(wp) == WA_INACTIVE) {
                HWND f = GetFocus();
                if (f && IsChild(hwnd, f)) wd->last_focus = f;
            } else {
                if (!IsWindowEnabled(hwnd)) PostMessageA(hwnd, kRaiseModal, 0, 0);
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
        case kShowFirst:
            // A window already shown through a WindowShow change is not shown again.
            if (!wd->shown) show_first(*wd);
            return 0;
        default:
            break;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

// --- control windows ------------------------------------------------------------------------

LRESULT CALLBACK control_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // The same linking as window_proc: the CtlData from create_control is stored on the handle and
    // sets cd->hwnd.
    if (msg == WM_NCCREATE) {
        auto* cd = static_cast<CtlData*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
        cd->hwnd = hwnd;
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cd));
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
    if (msg == WM_NCDESTROY) {
        // The handles are cleared so alive() and the field code stop using them; the field's inner
        // windows go with it.
        if (CtlData* cd = ctl_data(hwnd)) {
            cd->hwnd = nullptr;
            if (auto* fd = dynamic_cast<FieldData*>(cd)) {
                fd->inner = nullptr;
                fd->inner_edit = nullptr;
            }
        }
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
    CtlData* cd = ctl_data(hwnd);
    // A control without a live window and model gets only default handling.
    if (!alive(cd)) return DefWindowProcA(hwnd, msg, wp, lp);

    switch (msg) {
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: {
            // The window composes this control with everything else.
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_PRINTCLIENT: {
            // Composes the window's area under this control, shifted so the control's top-left is
            // the canvas's origin.
            RECT r = control_rect(*cd->wd->win, cd->index);
            Canvas cv(r.right - r.left, r.bottom - r.top);
            if (cv.ok()) {
                compose(cv, *cd->wd, -r.left, -r.top, r);
                cv.present(reinterpret_cast<HDC>(wp), 0, 0);
            }
            return 0;
        }
        case WM_NCHITTEST:
            // Scenery and captions take no input: the window beneath gets it
            // (so the title bar drags and closes over a full-window picture).
            if (ui::is_scenery(cd->kind) || cd->kind == Kind::Label) return HTTRANSPARENT;
            break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // A pressed key is forgotten when focus leaves.
            if (msg == WM_KILLFOCUS) cd->key_down = false;
            // Non-field kinds only repaint for their focus look; fields pass the message on to
            // their own handling.
            if (cd->kind != Kind::Edit && cd->kind != Kind::Combo) {
                invalidate_control(cd);
                return 0;
            }
            break;
        case WM_MOUSELEAVE:
            cd->tracking = false;
            set_hover(cd, false);
            return 0;
        case WM_SETTEXT:
            // For non-field kinds the text is cut to whole characters and stored. It is written to
            // the model unless the program itself is writing, which keeps apply_change's
            // SetWindowTextA from looping back into the model.
            if (cd->kind != Kind::Edit && cd->kind != Kind::Combo) {
                // The window text mirrors the model's; a write from outside
                // is a program-style write.
                const char* given = reinterpret_cast<const char*>(lp);
                const rt::Text t = rt::whole_characters(given ? given : "");
                LRESULT r = DefWindowProcA(hwnd, msg, wp, LPARAM(t.c_str()));
                if (!cd->program_writing) {
                    ProgramWrite quiet(*cd);
                    ui::set_text(ui::Ctl{cd->wd->win, cd->index}, t);
                }
                return r;
            }
            break;
        default:
            break;
    }
    bool handled = false;
    LRESULT r = 0;
    // The static casts rely on make_state giving SliderData to sliders and FieldData to edits and
    // combos.
    switch (cd->kind) {
        case Kind::Button:
        case Kind::Check:
        case Kind::Radio: r = choice_message(cd, msg, wp, lp, handled); break;
        case Kind::Slider: r = slider_message(static_cast<SliderData*>(cd), msg, wp, lp, handled); break;
        case Kind::Edit:
        case Kind::Combo: r = field_message(static_cast<FieldData*>(cd), msg, wp, lp, handled); break;
        default: break;
    }
    if (handled) return r;
    return DefWindowProcA(hwnd, msg, wp, lp);
}

std::unique_ptr<CtlData> make_state(Kind k) {
    switch (k) {
        case Kind::Slider: return std::make_unique<SliderData>();
        case Kind::Edit:
        case Kind::Combo: return std::make_unique<FieldData>();
        default: return std::make_unique<CtlData>();
    }
}

// Creates each control once, parents first, so a child's parent window exists. A control whose
// parent has no window sits directly on the top-level window. The state is stored before creation;
// if creation fails it stays with a null hwnd, so alive() is false.
void create_control(WinData& wd, int i) {
    Window& w = *wd.win;
    if (wd.ctls[size_t(i)]) return;
    const Control& c = w.controls[size_t(i)];
    const char* cls = class_of(c.kind);
    if (!cls) return;
    HWND parent = wd.hwnd;
    if (c.parent >= 0) {
        create_control(wd, c.parent);
        CtlData* p = wd.ctls[size_t(c.parent)].get();
        if (p && p->hwnd) parent = p->hwnd;
    }
    auto state = make_state(c.kind);
    state->wd = &wd;
    state->index = i;
    state->kind = c.kind;
    CtlData* raw = state.get();
    wd.ctls[size_t(i)] = std::move(state);
    // No WS_CLIPCHILDREN anywhere: the window paints its controls itself.
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
    if (c.visible) style |= WS_VISIBLE;
    if (!c.enabled) style |= WS_DISABLED;
    // takes_focus decides which kinds are tab stops.
    if (takes_focus(c.kind)) style |= WS_TABSTOP;
    {
        // Text written while the window is being created counts as the program's and is not
        // written back to the model.
        ProgramWrite quiet(*raw);
        // The model's id becomes the control id, and raw reaches control_proc at WM_NCCREATE.
        CreateWindowExA(0, cls, rt::whole_characters(c.text).c_str(), style, c.x, c.y, c.w, c.h, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), instance(), raw);
    }
    // hwnd is set only by WM_NCCREATE, so null means creation failed.
    if (!raw->hwnd) return;
    // Fields get their native inner windows once their own window exists.
    if (auto* fd = dynamic_cast<FieldData*>(raw)) create_field(fd);
}

}  // namespace

// --- shared with the kinds ---------------------------------------------------------------------

CtlData* ctl_data(HWND hwnd) {
    if (!is_control_window(hwnd)) return nullptr;
    return reinterpret_cast<CtlData*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

WinData* win_data(HWND hwnd) {
    // Only our top-level class, in this process, may have its user data read as WinData.
    if (!g_window_atom || atom_of(hwnd) != g_window_atom || !of_this_process(hwnd)) return nullptr;
    return reinterpret_cast<WinData*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

// No checks: callers make sure alive() holds first.
const Control& model(const CtlData* cd) { return cd->wd->win->controls[size_t(cd->index)]; }
bool alive(const CtlData* cd) { return cd && cd->wd && cd->wd->win && cd->hwnd; }

// In top-level window coordinates, from the control's absolute origin through all its containers.
RECT control_rect(const Window& w, int index) {
    int x = 0, y = 0;
    ui::absolute_origin(w, index, x, y);
    const Control& c = w.controls[size_t(index)];
    return RECT{x, y, x + c.w, y + c.h};
}

void invalidate_rect(WinData& wd, const RECT& r) {
    // The native fields under the part repaint too.
    if (wd.hwnd) RedrawWindow(wd.hwnd, &r, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void invalidate_control(const CtlData* cd) {
    if (alive(cd)) invalidate_rect(*cd->wd, control_rect(*cd->wd->win, cd->index));
}

void invalidate_all(WinData& wd) {
    if (wd.hwnd) RedrawWindow(wd.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// Only check boxes, radios and buttons reach the model, inside a ModelCall.
void report_click(CtlData* cd) {
    if (!alive(cd) || !clickable(cd->kind)) return;
    ModelCall call;
    ui::player_click(*cd->wd->win, cd->index);
}

// Clamped like step_slider: range 0..10 turns 14 into 10, and when max lies below min, every
// position becomes min.
void report_slide(CtlData* cd, int pos, bool release) {
    if (!alive(cd)) return;
    const Control& c = model(cd);
    pos = std::clamp(pos, c.min, std::max(c.min, c.max));
    ModelCall call;
    ui::player_slide(*cd->wd->win, cd->index, pos, release);
}

// The point in lParam, client coordinates; the right and bottom edges count as outside.
bool inside(HWND hwnd, LPARAM lp) {
    RECT r;
    GetClientRect(hwnd, &r);
    POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    return PtInRect(&r, p) != FALSE;
}

// Asks once per hover; control_proc clears the flag on WM_MOUSELEAVE.
void track_leave(CtlData* cd) {
    if (cd->tracking) return;
    TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, cd->hwnd, 0};
    cd->tracking = TrackMouseEvent(&t) != FALSE;
}

void set_hover(CtlData* cd, bool on) {
    if (cd->hover == on) return;
    cd->hover = on;
    invalidate_control(cd);
}

// A field also counts as focused when focus lies on its native inner window or anything inside it.
bool has_focus(const CtlData* cd) {
    if (!cd || !cd->hwnd) return false;
    HWND f = GetFocus();
    if (!f) return false;
    if (f == cd->hwnd) return true;
    auto* fd = dynamic_cast<const FieldData*>(cd);
    return fd && fd->inner && (f == fd->inner || IsChild(fd->inner, f));
}

// Dimming halves the alpha: 200 becomes 100.
Argb dim_if(Argb c, bool dim) { return dim ? with_alpha(c, int((c >> 24) * 0.5f)) : c; }

void focus_ring(Canvas& cv, float x, float y, float w, float h, float r) {
    cv.stroke_round(x, y, w, h, r, 1.f, with_alpha(kFocus, 220));
}

// Open for the length of a call into the model; scopes nest.
ModelCall::ModelCall() { ++g_model_calls; }
ModelCall::~ModelCall() { --g_model_calls; }
bool model_busy() { return g_model_calls > 0; }

// One WNDCLASSEXA is reused: the top-level class, the hidden owner class with default handling,
// then one class per control kind on control_proc. The first failure returns false, and classes
// already registered stay registered.
bool register_classes() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.hInstance = instance();
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpfnWndProc = window_proc;
    wc.lpszClassName = kWindowClass;
    g_window_atom = RegisterClassExA(&wc);
    if (!g_window_atom) return false;
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = kOwnerClass;
    if (!RegisterClassExA(&wc)) return false;
    wc.lpfnWndProc = control_proc;
    for (Kind k : {Kind::Picture, Kind::Group, Kind::Label, Kind::Slider, Kind::Check, Kind::Radio, Kind::Button,
                   Kind::Edit, Kind::Combo}) {
        wc.lpszClassName = class_of(k);
        ATOM a = RegisterClassExA(&wc);
        if (!a) return false;
        g_control_atoms[g_control_atom_count++] = a;
    }
    return true;
}

void build_window(WinData& wd) {
    Window& w = *wd.win;
    wd.ctls.clear();
    wd.ctls.resize(w.controls.size());
    // Only taskbar windows that are not message boxes get a minimize button.
    wd.has_minimize = w.taskbar && !w.message_box;

    HWND owner = nullptr;
    DWORD ex = 0;
    if (w.taskbar) {
        ex |= WS_EX_APPWINDOW;
    } else {
        // Owned by a hidden window: no taskbar button.
        if (!g_owner)
            g_owner = CreateWindowExA(0, kOwnerClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance(), nullptr);
        owner = g_owner;
    }
    // Message boxes stay above other windows.
    if (w.message_box) ex |= WS_EX_TOPMOST;
    DWORD style = WS_POPUP | WS_SYSMENU;
    if (wd.has_minimize) style |= WS_MINIMIZEBOX;

    // The screen size stands in when the work area cannot be read. Windows open 48 px in from the
    // work area's top-left. Example of centring: work area 1920x1040 and window 600x400 give
    // (660,320). The top is never placed above the work area; the left may be, for a window wider
    // than it.
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    int x = area.left + 48, y = area.top + 48;
    if (w.centered) {
        x = area.left + ((area.right - area.left) - w.width) / 2;
        y = std::max<int>(area.top, area.top + ((area.bottom - area.top) - w.height) / 2);
    }
    rt::Text title = native_title(w);
    // &wd reaches window_proc at WM_NCCREATE, which sets wd.hwnd.
    CreateWindowExA(ex, kWindowClass, title.c_str(), style, x, y, w.width, w.height, owner, nullptr, instance(), &wd);
    if (!wd.hwnd) return;
    // A skin below full opacity makes the window layered from the start.
    if (w.skin >= 0 && w.controls[size_t(w.skin)].opacity < 255) set_layered(wd.hwnd, w.controls[size_t(w.skin)].opacity);
    set_icons(wd);
    for (int i = 0; i < int(w.controls.size()); ++i) create_control(wd, i);
    // A later control lies over an earlier one.
    for (auto& cd : wd.ctls)
        if (cd && cd->hwnd) SetWindowPos(cd->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Showing waits for the posted kShowFirst, unless a WindowShow change comes first.
    PostMessageA(wd.hwnd, kShowFirst, 0, 0);
}

void apply_change(WinData& wd, int index, Prop prop) {
    if (!wd.win || !wd.hwnd) return;
    Window& w = *wd.win;
    if (index < 0) {
        // The skin cache is dropped before the resize so no paint uses the old size.
        if (prop == Prop::WindowSize) {
            invalidate_background(wd);
            SetWindowPos(wd.hwnd, nullptr, 0, 0, w.width, w.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            invalidate_all(wd);
        } else if (prop == Prop::WindowShow) {
            // The first WindowShow shows the window at once, and the posted kShowFirst then finds
            // it shown.
            if (!wd.shown) {
                show_first(wd);
                return;
            }
            if (w.show_state == ui::kMinimized) {
                if (!IsIconic(wd.hwnd)) ShowWindow(wd.hwnd, SW_MINIMIZE);
            } else {
                ShowWindow(wd.hwnd, IsIconic(wd.hwnd) ? SW_RESTORE : SW_SHOWNORMAL);
            }
        }
        return;
    }
    if (size_t(index) >= w.controls.size()) return;
    const Control& c = w.controls[size_t(index)];
    // Changes to the skin act on the top-level window itself.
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
                // Drawn in the title bar only: the taskbar keeps the icon the
                // window opened with (a theme changes it every second).
                redraw_title(wd);
                break;
            default: break;
        }
        return;
    }
    CtlData* cd = wd.ctls[size_t(index)].get();
    if (!alive(cd)) return;
    // Non-null for edits and combos only.
    auto* fd = dynamic_cast<FieldData*>(cd);
    switch (prop) {
        case Prop::Text:
            if (fd) {
                field_text_changed(fd);
            } else {
                {
                    // Marked as the program's write so WM_SETTEXT does not write back to the
                    // model.
                    ProgramWrite quiet(*cd);
                    SetWindowTextA(cd->hwnd, rt::whole_characters(c.text).c_str());
                }
                invalidate_rect(wd, changed_area(w, index, prop));
            }
            break;
        case Prop::Visible:
            // Whether a group may use its cached frame depends on the visible scenery beneath it,
            // so the cache is dropped.
            if (ui::is_scenery(c.kind)) wd.framed.clear();
            invalidate_control(cd);
            ShowWindow(cd->hwnd, c.visible ? SW_SHOWNA : SW_HIDE);
            // Focus is moved on when the focused control may have just been hidden.
            if (!c.visible) rescue_focus(wd);
            break;
        case Prop::Enabled:
            EnableWindow(cd->hwnd, c.enabled);
            sync_fields_enabled(wd);
            invalidate_control(cd);
            if (!c.enabled) rescue_focus(wd);
            break;
        case Prop::Geometry: {
            // Cached frames depend on overlap and size, so any move or resize drops them.
            wd.framed.clear();
            RECT before;
            // The old area, in window coordinates, is taken before the move; both the old and the
            // new areas are repainted. Copying bits is skipped because the window composes
            // everything itself.
            GetWindowRect(cd->hwnd, &before);
            MapWindowPoints(nullptr, wd.hwnd, reinterpret_cast<POINT*>(&before), 2);
            SetWindowPos(cd->hwnd, nullptr, c.x, c.y, c.w, c.h, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
            invalidate_rect(wd, before);
            invalidate_control(cd);
            break;
        }
        case Prop::Items:
            if (fd) field_items_changed(fd);
            break;
        case Prop::Color:
            if (fd) field_colour_changed(fd);
            else invalidate_rect(wd, changed_area(w, index, prop));
            break;
        default:   // Checked, Opacity, Picture, Icon, Position
            invalidate_rect(wd, changed_area(w, index, prop));
            break;
    }
}

}  // namespace kit
