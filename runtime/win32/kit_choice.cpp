// Buttons, check boxes and radio boxes: the mouse and the keyboard press
// them; the model flips or ticks them (ui::player_click) and raises the
// click.
#include <algorithm>

#include "kit_face.h"

namespace kit {

LRESULT choice_message(CtlData* cd, UINT msg, WPARAM wp, LPARAM lp, bool& handled) {
    handled = true;
    switch (msg) {
        case WM_LBUTTONDOWN:
            // Focus comes first so the keyboard follows the mouse. Capture makes the button-up
            // arrive here even when the mouse has left the control.
            SetFocus(cd->hwnd);
            cd->pressed = true;
            SetCapture(cd->hwnd);
            invalidate_control(cd);
            return 0;
        case WM_MOUSEMOVE:
            track_leave(cd);
            set_hover(cd, inside(cd->hwnd, lp));
            return 0;
        case WM_LBUTTONUP: {
            // A release with no press begun here does nothing, for example one after
            // WM_CAPTURECHANGED cancelled the press.
            if (!cd->pressed) return 0;
            cd->pressed = false;
            ReleaseCapture();
            invalidate_control(cd);
            // Letting go outside the control drops the press without a click.
            if (inside(cd->hwnd, lp)) report_click(cd);
            return 0;
        }
        case WM_CAPTURECHANGED:
            // If capture is taken away mid-press, the pressed look goes without a click.
            if (cd->pressed) {
                cd->pressed = false;
                invalidate_control(cd);
            }
            return 0;
        case WM_KEYDOWN:
            if (wp == VK_SPACE) {
                // A held space repeats WM_KEYDOWN, so key_down lets only the first one set the
                // pressed look; the click waits for the release. Setting cues shows the focus cue
                // from then on.
                if (!cd->key_down) {
                    cd->key_down = true;
                    cd->wd->cues = true;
                    invalidate_control(cd);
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
            // A space release clicks only after a matching press on this control.
            if (wp == VK_SPACE && cd->key_down) {
                cd->key_down = false;
                invalidate_control(cd);
                report_click(cd);
                return 0;
            }
            break;
        case BM_CLICK:
            report_click(cd);
            return 0;
        case BM_GETCHECK:
            return model(cd).checked ? BST_CHECKED : BST_UNCHECKED;
        case BM_SETCHECK:
            // Buttons keep no tick, so they ignore BM_SETCHECK. Any wp but BST_CHECKED clears the
            // tick, BST_INDETERMINATE included.
            if (cd->kind != ui::Kind::Button) ui::set_checked(ui::Ctl{cd->wd->win, cd->index}, wp == BST_CHECKED);
            return 0;
        default:
            break;
    }
    handled = false;
    return 0;
}

void paint_choice(Canvas& cv, const ui::Control& c, int ox, int oy, bool on, const CtlData* st, bool cues) {
    const bool radio = c.kind == ui::Kind::Radio;
    // The box is the height less 2, kept within 9..14 and centred: height 24 gives 14, height 10
    // gives 9.
    int box = std::max(9, std::min(14, c.h - 2));
    float bx = float(ox + 1), by = float(oy + (c.h - box) / 2);
    // Hover or press lights the ring only for an enabled control whose state was passed in.
    bool hot = st && on && (st->hover || st->pressed);
    Argb ring = hot ? kAccent : argb(190, 225, 232, 245);
    if (radio) {
        float cx = bx + box / 2.f, cy = by + box / 2.f, r = box / 2.f;
        if (c.checked) {
            cv.fill_circle(cx, cy, r, kAccent);
            // The inner dot is 0.42 of the radius and at least 2: box 14, radius 7, dot 2.94.
            cv.fill_circle(cx, cy, std::max(2.f, r * 0.42f), argb(255, 255, 255, 255));
        } else {
            cv.fill_circle(cx, cy, r, argb(96, 0, 0, 0));
            cv.stroke_circle(cx, cy, r, 1.2f, ring);
        }
    } else {
        if (c.checked) {
            cv.fill_round(bx, by, float(box), float(box), 3.f, kAccent, kAccentDeep);
            // The tick is laid out on a 14-unit grid and scaled to the box; box 9 gives s of about
            // 0.64.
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
    cv.text(c.text, tr, fonts().ui, dim_if(from_model(c.color), !on), DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    if (cues && has_focus(st)) {
        // Measured on one unbounded line, then cut to the room left and the control's height, so
        // the ring hugs the caption rather than the whole control.
        SIZE s = cv.measure(c.text, 10000, fonts().ui, DT_SINGLELINE);
        int tw = std::min<int>(s.cx, ox + c.w - tx);
        int th = std::min<int>(s.cy, c.h);
        focus_ring(cv, float(tx - 3), float(oy + (c.h - th) / 2 - 1), float(tw + 6), float(std::min(c.h, th + 2)),
                   3.f);
    }
}

void paint_button(Canvas& cv, const ui::Control& c, int ox, int oy, bool on, const CtlData* st, bool cues) {
    float x = float(ox), y = float(oy), w = float(c.w), h = float(c.h);
    // The corner radius is at most 5 and at most half the height, so an 8-pixel button becomes a
    // pill of radius 4.
    const float r = std::min(5.f, h / 2.f);
    bool hover = st && on && st->hover;
    // Held needs the mouse still over the button, so dragging off shows it raised, matching the
    // cancelled release; a held space also counts.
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
    // A highlight line runs between the corners; it is left out while held so the button looks
    // sunk.
    if (!held) cv.fill_rect(x + r, y + 1, w - 2 * r, 1, argb(60, 255, 255, 255));
    bool focused = cues && has_focus(st);
    cv.stroke_round(x, y, w, h, r, focused ? 1.5f : 1.f, focused ? kFocus : border);
    // The caption drops one pixel while the button is held.
    RECT tr{ox + 3, oy + (held ? 1 : 0), ox + c.w - 3, oy + c.h + (held ? 1 : 0)};
    UINT fmt = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
    cv.text(c.text, tr, fonts().ui, dim_if(from_model(c.color), !on), fmt);
}

}  // namespace kit
