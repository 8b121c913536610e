// How the skinned controls look: the window's skin, the title bar and every
// kind of control, painted onto a canvas.
//
// Stacking: the skin at the bottom, then the controls in layout order (a
// later control lies over an earlier one). Pictures and group boxes are
// scenery: a control that lies on them shows them through its own
// background, and the title bar lies over the scenery but under the
// controls one works with.
#include <algorithm>
#include <cmath>

#include "kit_face.h"

namespace kit {

namespace {

using ui::Control;
using ui::Kind;
using ui::Window;

// The colour under everything, also handed to copy_from and used to fill when no skin canvas
// exists.
constexpr Argb kBase = argb(255, 17, 22, 31);
constexpr Argb kAccent = argb(255, 64, 156, 240);
constexpr Argb kAccentDeep = argb(255, 38, 118, 206);
constexpr Argb kFocus = argb(255, 130, 196, 255);
// The height of a group box's caption row; this is distinct from the title bar's kTitleHeight.
constexpr int kCaptionHeight = 30;

bool scenery(Kind k) { return k == Kind::Picture || k == Kind::Group; }


// Sums x and y up the parent chain until a parent below zero, giving window coordinates. A control
// at (5, 6) in a group at (20, 40) on the window lands at (25, 46).
POINT absolute_origin(const Window& w, int i) {
    POINT p{0, 0};
    for (int k = i; k >= 0; k = w.controls[size_t(k)].parent) {
        p.x += w.controls[size_t(k)].x;
        p.y += w.controls[size_t(k)].y;
    }
    return p;
}

// True when the focus is on the control's own window, or on its inner native window or any child
// of that.
bool has_focus(const CtlData* cd) {
    if (!cd || !cd->hwnd) return false;
    HWND f = GetFocus();
    return f && (f == cd->hwnd || (cd->inner && (f == cd->inner || IsChild(cd->inner, f))));
}

// Halves the alpha only, so alpha 200 becomes 100 and the colour channels stay as they are.
Argb dim_if(Argb c, bool dim) { return dim ? with_alpha(c, int((c >> 24) * 0.5f)) : c; }

// --- the kinds -------------------------------------------------------------------

void paint_group(Canvas& cv, const Control& c, int ox, int oy, bool on) {
    // The body is a translucent dark round rectangle; a lighter band, a divider and an outline go
    // over it.
    float x = float(ox), y = float(oy), w = float(c.w), h = float(c.h);
    const float r = 6.f;
    cv.fill_round(x, y, w, h, r, argb(78, 8, 12, 20), argb(104, 8, 12, 20));
    // The caption row, a lighter band with the body's rounded top.
    RECT saved = cv.clip();
    // The clip is narrowed to its overlap with the caption row, so the same round rectangle fills
    // only the top band and keeps its rounded top corners. The old clip is restored right after.
    cv.set_clip(std::max<LONG>(saved.left, ox), std::max<LONG>(saved.top, oy),
                std::min<LONG>(saved.right, ox + c.w),
                std::min<LONG>(saved.bottom, oy + std::min(kCaptionHeight, c.h)));
    cv.fill_round(x, y, w, h, r, argb(44, 255, 255, 255), argb(22, 255, 255, 255));
    cv.set_clip(saved);
    // The divider is drawn only when the box is taller than the caption row plus 2.
    if (c.h > kCaptionHeight + 2) cv.fill_rect(x + 1, y + kCaptionHeight, w - 2, 1, argb(40, 255, 255, 255));
    cv.stroke_round(x, y, w, h, r, 1.f, argb(58, 255, 255, 255));

    int tx = ox + 10;
    // A box shorter than the caption row uses its own height as the row.
    int row = std::min(kCaptionHeight, c.h);
    if (!c.icon.empty()) {
        // The caption icon fits the caption row with a little air.
        int size = std::max(8, std::min(24, row - 6));
        Pixmap pm = picture_at(c.icon, size, size);
        cv.draw(pm, ox + 6, oy + (row - size) / 2, on ? 255 : 128);
        tx = ox + 6 + size + 6;
    }
    RECT tr{tx, oy, ox + c.w - 8, oy + row};
    cv.text(c.text, tr, fonts().title, dim_if(from_model(c.color), !on),
            DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
}

void paint_label(Canvas& cv, const Control& c, int ox, int oy, bool on) {
    // An empty label draws nothing.
    if (c.text.empty()) return;
    const UINT wrap = DT_WORDBREAK | DT_EDITCONTROL;
    // Measured with the same wrap flags it is drawn with. Text shorter than the box is centred
    // vertically, otherwise it starts at the top.
    SIZE s = cv.measure(c.text, c.w, fonts().ui, wrap);
    int top = oy;
    if (s.cy < c.h) top += (c.h - s.cy) / 2;
    RECT r{ox, top, ox + c.w, oy + c.h};
    cv.text(c.text, r, fonts().ui, dim_if(from_model(c.color), !on), wrap);
}

void focus_ring(Canvas& cv, float x, float y, float w, float h, float r) {
    cv.stroke_round(x, y, w, h, r, 1.f, with_alpha(kFocus, 220));
}

void paint_choice(Canvas& cv, const Control& c, int ox, int oy, bool on, const CtlData* st,
                  bool cues) {
    const bool radio = c.kind == Kind::Radio;
    // The box is the height less 2 within 9..14, centred on the height.
    int box = std::max(9, std::min(14, c.h - 2));
    float bx = float(ox + 1), by = float(oy + (c.h - box) / 2);
    bool hot = st && on && (st->hover || st->pressed);
    Argb ring = hot ? kAccent : argb(190, 225, 232, 245);
    if (radio) {
        float cx = bx + box / 2.f, cy = by + box / 2.f, r = box / 2.f;
        if (c.checked) {
            cv.fill_circle(cx, cy, r, kAccent);
            cv.fill_circle(cx, cy, std::max(2.f, r * 0.42f), argb(255, 255, 255, 255));
        } else {
            cv.fill_circle(cx, cy, r, argb(96, 0, 0, 0));
            cv.stroke_circle(cx, cy, r, 1.2f, ring);
        }
    } else {
        if (c.checked) {
            cv.fill_round(bx, by, float(box), float(box), 3.f, kAccent, kAccentDeep);
            // The tick is laid out on a 14-unit grid scaled to the box.
            float s = box / 14.f;
            Argb white = argb(255, 255, 255, 255);
            cv.line(bx + 3.2f * s, by + 7.3f * s, bx + 5.9f * s, by + 10.f * s, 1.7f * s, white);
            cv.line(bx + 5.9f * s, by + 10.f * s, bx + 10.9f * s, by + 4.2f * s, 1.7f * s, white);
        } else {
            cv.fill_round(bx, by, float(box), float(box), 3.f, argb(96, 0, 0, 0), argb(96, 0, 0, 0));
            cv.stroke_round(bx, by, float(box), float(box), 3.f, 1.2f, ring);
        }
    }
    int tx = ox + 1 + box + 6;
    RECT tr{tx, oy, ox + c.w, oy + c.h};
    cv.text(c.text, tr, fonts().ui, dim_if(from_model(c.color), !on),
            DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    if (cues && has_focus(st)) {
        // The unbounded one-line width is cut to the room left, so the focus ring hugs the
        // caption.
        SIZE s = cv.measure(c.text, 10000, fonts().ui, DT_SINGLELINE);
        int tw = std::min<int>(s.cx, ox + c.w - tx);
        int th = std::min<int>(s.cy, c.h);
        focus_ring(cv, float(tx - 3), float(oy + (c.h - th) / 2 - 1), float(tw + 6),
                   float(std::min(c.h, th + 2)), 3.f);
    }
}

void paint_button(Canvas& cv, const Control& c, int ox, int oy, bool on, const CtlData* st,
                  bool cues) {
    float x = float(ox), y = float(oy), w = float(c.w), h = float(c.h);
    const float r = std::min(5.f, h / 2.f);
    bool hover = st && on && st->hover;
    // Pressed counts as held only while the mouse is still over the button; a held space counts
    // too.
    bool held = st && on && ((st->pressed && st->hover) || st->key_down);
    Argb top, bottom, border;
    if (held) {
        top = argb(70, 0, 0, 0);
        bottom = argb(40, 0, 0, 0);
        border = argb(150, 255, 255, 255);
    } else if (hover) {
        top = argb(112, 255, 255, 255);
        bottom = argb(60, 255, 255, 255);
        border = argb(200, 255, 255, 255);
    } else {
        top = argb(78, 255, 255, 255);
        bottom = argb(34, 255, 255, 255);
        border = argb(128, 255, 255, 255);
    }
    // A dark under-layer keeps light captions legible on light backgrounds.
    cv.fill_round(x, y, w, h, r, argb(70, 10, 16, 28), argb(90, 10, 16, 28));
    cv.fill_round(x, y, w, h, r, top, bottom);
    // The top highlight is skipped while held so the button looks sunk.
    if (!held) cv.fill_rect(x + r, y + 1, w - 2 * r, 1, argb(60, 255, 255, 255));
    bool focused = cues && has_focus(st);
    cv.stroke_round(x, y, w, h, r, focused ? 1.5f : 1.f, focused ? kFocus : border);
    RECT tr{ox + 3, oy + (held ? 1 : 0), ox + c.w - 3, oy + c.h + (held ? 1 : 0)};
    UINT fmt = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
    cv.text(c.text, tr, fonts().ui, dim_if(from_model(c.color), !on), fmt);
}

void paint_slider(Canvas& cv, const Control& c, int ox, int oy, bool on, const CtlData* st,
                  bool cues) {
    SliderGeometry g = slider_geometry(c);
    // The thumb radius is half the breadth less 0.5, within 3..7, the same formula as
    // slider_geometry: height 20 gives 7, height 8 gives 3.5.
    float r = std::max(3.f, std::min(7.f, (g.vertical ? c.w : c.h) / 2.f - 0.5f));
    // The track is 0.6 of the radius thick, within 2..4.
    float track = std::max(2.f, std::min(4.f, r * 0.6f));
    // For a vertical slider start lies below end, so the ends are sorted before the track is
    // drawn.
    float a0 = std::min(g.start, g.end), a1 = std::max(g.start, g.end);
    Argb rest = argb(110, 255, 255, 255), filled = on ? kAccent : argb(160, 150, 160, 175);
    if (!g.vertical) {
        float ty = oy + g.across - track / 2.f;
        // Horizontal: a dark under-layer, the resting track, then the filled part from the left
        // end to the thumb.
        cv.fill_round(ox + a0 - track / 2, ty, a1 - a0 + track, track, track / 2, argb(90, 0, 0, 0), argb(90, 0, 0, 0));
        cv.fill_round(ox + a0 - track / 2, ty, a1 - a0 + track, track, track / 2, rest, rest);
        cv.fill_round(ox + a0 - track / 2, ty, g.thumb - a0 + track, track, track / 2, filled, filled);
    } else {
        float tx = ox + g.across - track / 2.f;
        cv.fill_round(tx, oy + a0 - track / 2, track, a1 - a0 + track, track / 2, rest, rest);
        // Vertical: the filled part runs from the thumb down to start, the minimum at the bottom.
        cv.fill_round(tx, oy + g.thumb - track / 2, track, g.start - g.thumb + track, track / 2, filled, filled);
    }
    float cx = g.vertical ? ox + g.across : ox + g.thumb;
    float cy = g.vertical ? oy + g.thumb : oy + g.across;
    bool active = st && on && (st->hover || st->dragging);
    bool focused = cues && has_focus(st);
    // The shadow sits 0.8 pixel below the thumb.
    cv.fill_circle(cx, cy + 0.8f, r, argb(80, 0, 0, 0));
    cv.fill_circle(cx, cy, r, on ? argb(255, 246, 249, 253) : argb(255, 170, 176, 186));
    cv.stroke_circle(cx, cy, r, focused ? 1.6f : 1.2f,
                     focused ? kFocus : (active ? kAccent : argb(255, 150, 164, 186)));
    // The accent dot shows only on a hovered or dragged thumb of radius 4 or more.
    if (active && r >= 4.f) cv.fill_circle(cx, cy, r * 0.38f, kAccent);
}

void paint_field(Canvas& cv, const Control& c, int ox, int oy, bool on, const CtlData* st) {
    COLORREF bg = field_background(c);
    Argb fill = argb(255, GetRValue(bg), GetGValue(bg), GetBValue(bg));
    // Disabled: each channel is mixed 3:1 with 128, so 250 becomes (750 + 128) / 4 = 219.
    if (!on) fill = argb(255, (GetRValue(bg) * 3 + 128) / 4, (GetGValue(bg) * 3 + 128) / 4,
                         (GetBValue(bg) * 3 + 128) / 4);
    float x = float(ox), y = float(oy), w = float(c.w), h = float(c.h);
    cv.fill_round(x, y, w, h, 3.f, fill, fill);
    // A channel sum over 384 counts as light and gets a darker border.
    bool light = GetRValue(bg) + GetGValue(bg) + GetBValue(bg) > 384;
    Argb border = light ? argb(255, 150, 162, 182) : argb(150, 255, 255, 255);
    // The focus look comes from inner_focus, not has_focus.
    bool focused = st && st->inner_focus;
    cv.stroke_round(x, y, w, h, 3.f, focused ? 1.5f : 1.f, focused ? kAccent : border);
}

// Draws control `i` itself with its top-left at (ox, oy); `st` gives the
// hover/press/focus state when it is the control being painted.
void paint_self(Canvas& cv, WinData& wd, int i, int ox, int oy, const CtlData* st) {
    const Window& w = *wd.win;
    const Control& c = w.controls[size_t(i)];
    // Disabled painting follows ui::effectively_enabled, not c.enabled alone.
    bool on = ui::effectively_enabled(w, i);
    int alpha = std::clamp(c.opacity, 0, 255);
    // A fully transparent control draws nothing, not even through a layer.
    if (alpha == 0) return;
    Canvas* target = &cv;
    std::unique_ptr<Canvas> layer;
    if (alpha < 255) {
        // Drawn on a copy of what lies beneath, then blended back.
        layer = std::make_unique<Canvas>(cv.width(), cv.height());
        if (!layer->ok()) return;
        layer->copy_from(cv, 0, 0, 0);
        layer->set_clip(cv.clip());
        target = layer.get();
    }
    switch (c.kind) {
        case Kind::Picture:
            // The picture is fetched at the control's size.
            if (!c.picture.empty()) target->draw(picture_at(c.picture, c.w, c.h), ox, oy);
            break;
        case Kind::Group: paint_group(*target, c, ox, oy, on); break;
        case Kind::Label: paint_label(*target, c, ox, oy, on); break;
        case Kind::Check:
        case Kind::Radio: paint_choice(*target, c, ox, oy, on, st, wd.cues); break;
        case Kind::Button: paint_button(*target, c, ox, oy, on, st, wd.cues); break;
        case Kind::Slider: paint_slider(*target, c, ox, oy, on, st, wd.cues); break;
        case Kind::Edit: paint_field(*target, c, ox, oy, on, st); break;
        case Kind::Combo: break;   // the native combo box covers it
        default: break;
    }
    if (layer) cv.blend_layer(*layer, alpha);
}

bool overlaps(const Control& c, int ox, int oy, const Canvas& cv) {
    // True when the rectangle at (ox, oy) of the control's size meets the canvas.
    return ox < cv.width() && oy < cv.height() && ox + c.w > 0 && oy + c.h > 0;
}

// The window's own chrome (outline and title bar) over whatever lies
// beneath, with (ox, oy) the window's origin on the canvas.
void paint_chrome(Canvas& cv, WinData& wd, int ox, int oy) {
    const Window& w = *wd.win;
    int width = w.width;
    // A window wholly off the canvas draws no chrome.
    if (oy >= cv.height() || oy + w.height <= 0 || ox >= cv.width() || ox + width <= 0) return;
    cv.fill_rect(float(ox), float(oy), float(width), float(kTitleHeight), argb(104, 4, 8, 16));
    cv.fill_rect(float(ox), float(oy + kTitleHeight - 1), float(width), 1, argb(34, 255, 255, 255));
    // A hairline round the window keeps it apart from what lies behind.
    Argb edge = argb(70, 255, 255, 255);
    cv.fill_rect(float(ox), float(oy), float(width), 1, edge);
    cv.fill_rect(float(ox), float(oy + w.height - 1), float(width), 1, edge);
    cv.fill_rect(float(ox), float(oy + 1), 1, float(w.height - 2), edge);
    cv.fill_rect(float(ox + width - 1), float(oy + 1), 1, float(w.height - 2), edge);
    // w.skin is the index of the skin control, or below zero when there is none.
    const Control* sk = w.skin >= 0 ? &w.controls[size_t(w.skin)] : nullptr;
    // The title text ends 6 pixels before the first title button: minimise (1) when there is one,
    // else close (2).
    RECT first_button = title_button_rect(wd, wd.has_minimize ? 1 : 2);
    int tx = ox + 10;
    if (sk && !sk->icon.empty()) {
        cv.draw(picture_at(sk->icon, 16, 16), ox + 8, oy + (kTitleHeight - 16) / 2);
        tx = ox + 30;
    }
    if (sk) {
        RECT tr{tx, oy, ox + first_button.left - 6, oy + kTitleHeight};
        cv.text(sk->text, tr, fonts().title, from_model(sk->color),
                DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    }
    for (int which = wd.has_minimize ? 1 : 2; which <= 2; ++which) {
        RECT r = title_button_rect(wd, which);
        OffsetRect(&r, ox, oy);
        // Held shows only while also hot, so dragging off a pressed button shows it plain.
        bool hot = wd.hot == which, held = wd.held == which && hot;
        if (hot || held) {
            // Close is red, deeper while held; minimise is a translucent white.
            Argb fill = which == 2 ? (held ? argb(255, 196, 18, 34) : argb(255, 226, 36, 52))
                                   : (held ? argb(40, 255, 255, 255) : argb(64, 255, 255, 255));
            cv.fill_rect(float(r.left), float(r.top), float(r.right - r.left), float(r.bottom - r.top), fill);
        }
        float cx = (r.left + r.right) / 2.f, cy = (r.top + r.bottom) / 2.f;
        Argb glyph = argb(240, 255, 255, 255);
        // Minimise is a dash; close is an X.
        if (which == 1) {
            cv.line(cx - 5, cy + 0.5f, cx + 5, cy + 0.5f, 1.2f, glyph);
        } else {
            cv.line(cx - 4.5f, cy - 4.5f, cx + 4.5f, cy + 4.5f, 1.3f, glyph);
            cv.line(cx - 4.5f, cy + 4.5f, cx + 4.5f, cy - 4.5f, 1.3f, glyph);
        }
    }
}

}  // namespace

// --- geometry --------------------------------------------------------------------

RECT title_button_rect(const WinData& wd, int which) {
    // Close (2) sits at the right edge with minimise to its left. Width 400 gives close 366..400
    // and minimise 332..366. With no window the width is 0 and the rectangles go negative.
    int w = wd.win ? wd.win->width : 0;
    int right = w - (which == 2 ? 0 : kTitleButtonWidth);
    return RECT{right - kTitleButtonWidth, 0, right, kTitleHeight};
}

RECT edit_inner_rect(const Control& c) {
    // Multiline fields get a fixed inset; the max calls keep right and bottom past left and top on
    // tiny boxes.
    if (c.multiline) return RECT{5, 4, std::max(6, c.w - 2), std::max(5, c.h - 3)};
    int lh = fonts().line_height;
    // A single line is one line high and centred, with top at least 1 and bottom no lower than c.h
    // - 1.
    int top = std::max(1, (c.h - lh) / 2);
    return RECT{6, top, std::max(7, c.w - 5), std::min(c.h - 1, top + lh)};
}

COLORREF field_text(const Control& c) {
    // c.color keeps red in its low byte and blue in the third, and RGB packs them back in that
    // order.
    return RGB(c.color & 0xFF, (c.color >> 8) & 0xFF, (c.color >> 16) & 0xFF);
}

COLORREF field_background(const Control& c) {
    int r = c.color & 0xFF, g = (c.color >> 8) & 0xFF, b = (c.color >> 16) & 0xFF;
    // This uses the Rec. 601 luma weights. White text (luma 255) gets the deep field and black
    // text (luma 0) the near-white one, so the text always contrasts.
    int luma = (299 * r + 587 * g + 114 * b) / 1000;
    // Light text on a deep field, dark text on a near-white one.
    return luma >= 140 ? RGB(24, 31, 44) : RGB(250, 251, 253);
}

SliderGeometry slider_geometry(const Control& c) {
    SliderGeometry g;
    // A square slider counts as horizontal.
    g.vertical = c.h > c.w;
    float length = float(g.vertical ? c.h : c.w);
    float breadth = float(g.vertical ? c.w : c.h);
    float r = std::max(3.f, std::min(7.f, breadth / 2.f - 0.5f));
    // The thumb centre keeps radius + 1 from each end. hi never falls below lo, so a very short
    // slider has no travel. Width 100 and height 20 give r 7, lo 8, hi 92.
    float lo = r + 1.f, hi = std::max(lo, length - r - 1.f);
    g.across = breadth / 2.f;
    // Horizontal: minimum at the left; vertical: minimum at the bottom.
    g.start = g.vertical ? hi : lo;
    g.end = g.vertical ? lo : hi;
    int span = c.max - c.min;
    // pos is clamped into range, and an empty or inverted range puts the thumb at start. With min
    // 0, max 10 and pos 5, t is 0.5 and the thumb sits at 50.
    float t = span > 0 ? float(std::clamp(c.pos, c.min, c.max) - c.min) / float(span) : 0.f;
    g.thumb = g.start + (g.end - g.start) * t;
    return g;
}

int slider_position_at(const Control& c, int x, int y) {
    SliderGeometry g = slider_geometry(c);
    // This inverts slider_geometry at the pixel's centre. At x 49, along is 49.5, t = (49.5 - 8) /
    // 84, about 0.49, giving position 5 on 0..10. On a vertical slider the negative denominator
    // still makes the bottom read 0.
    float along = float(g.vertical ? y : x) + 0.5f;
    float t = g.end != g.start ? (along - g.start) / (g.end - g.start) : 0.f;
    t = std::clamp(t, 0.f, 1.f);
    // An inverted range always returns c.min.
    int span = std::max(0, c.max - c.min);
    return c.min + int(std::lround(t * float(span)));
}

// --- the window's skin -----------------------------------------------------------

const Canvas* window_background(WinData& wd) {
    const Window& w = *wd.win;
    // The skin is cached per window and rebuilt only when the size changed or
    // invalidate_background dropped it. Sizes below 1 become 1. When no canvas can be made it
    // returns null, and callers fill with kBase instead.
    int width = std::max(1, w.width), height = std::max(1, w.height);
    if (wd.background && wd.background->width() == width && wd.background->height() == height)
        return wd.background.get();
    auto cv = std::make_unique<Canvas>(width, height);
    if (!cv->ok()) return nullptr;
    // A quiet gradient where no picture covers the window.
    cv->fill_rect(0, 0, float(width), float(height), kBase);
    // A radius-0 round fill paints the gradient from a lighter top down to kBase.
    cv->fill_round(0, 0, float(width), float(height), 0, argb(255, 34, 44, 62), kBase);
    if (w.skin >= 0) {
        const Control& sk = w.controls[size_t(w.skin)];
        if (!sk.picture.empty())
            cv->draw(picture_at(sk.picture, width, height), 0, 0, std::clamp(sk.draw_opacity, 0, 255));
    }
    wd.background = std::move(cv);
    return wd.background.get();
}

// The next window_background call then rebuilds the skin.
void invalidate_background(WinData& wd) { wd.background.reset(); }

void draw_window(Canvas& cv, WinData& wd, int x, int y) {
    // (x, y) is the canvas's top-left in window coordinates, so the chrome's origin lands at (-x,
    // -y).
    const Canvas* bg = window_background(wd);
    if (bg) cv.copy_from(*bg, x, y, kBase);
    else cv.fill(kBase);
    paint_chrome(cv, wd, -x, -y);
}

void draw_control(Canvas& cv, WinData& wd, int index, int x, int y) {
    // The canvas is composed for one control with everything beneath it. That means the skin, each
    // container's earlier scenery, the chrome at window level, the containers of the chain, and
    // finally the control with its state. Controls that are not scenery and not in the chain are
    // not drawn.
    const Window& w = *wd.win;
    // The chain of group boxes from the window down to the control.
    std::vector<int> chain;
    // Walked from the control up to the window, then reversed so level 0 is the top-level ancestor
    // and the last entry is the control.
    for (int k = index; k >= 0; k = w.controls[size_t(k)].parent) chain.push_back(k);
    std::reverse(chain.begin(), chain.end());
    POINT at = absolute_origin(w, index);
    at.x += x;
    at.y += y;
    const Canvas* bg = window_background(wd);
    if (bg) cv.copy_from(*bg, at.x, at.y, kBase);
    else cv.fill(kBase);

    int ox = -at.x, oy = -at.y;   // the current container's origin on the canvas
    int container = -1;
    const CtlData* st = wd.ctls[size_t(index)].get();
    for (size_t level = 0; level < chain.size(); ++level) {
        int e = chain[level];
        // Scenery of this container lying beneath the chain.
        for (int s = 0; s < e; ++s) {
            const Control& sc = w.controls[size_t(s)];
            if (sc.parent != container || !sc.visible || !scenery(sc.kind)) continue;
            if (!overlaps(sc, ox + sc.x, oy + sc.y, cv)) continue;
            paint_self(cv, wd, s, ox + sc.x, oy + sc.y, nullptr);
        }
        const Control& ec = w.controls[size_t(e)];
        bool last = e == index;
        // The title bar lies over scenery but under working controls. A top-level scenery ancestor
        // is drawn before the chrome, and any other is drawn after it.
        if (level == 0) {
            if (scenery(ec.kind)) {
                paint_self(cv, wd, e, ox + ec.x, oy + ec.y, last ? st : nullptr);
                paint_chrome(cv, wd, ox, oy);
                // When the control itself is top-level scenery, composing ends there.
                if (last) return;
            } else {
                paint_chrome(cv, wd, ox, oy);
            }
        } else if (!last) {
            // Containers between the top and the control are drawn without state.
            paint_self(cv, wd, e, ox + ec.x, oy + ec.y, nullptr);
        }
        if (last) {
            paint_self(cv, wd, e, ox + ec.x, oy + ec.y, st);
            return;
        }
        // The origin moves into the container for the next level's scenery.
        ox += ec.x;
        oy += ec.y;
        container = e;
    }
}

}  // namespace kit
