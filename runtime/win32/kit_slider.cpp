// Sliders: a track and a round thumb. The mouse drags or clicks the track,
// the keyboard and the wheel step; the model clamps and raises the move
// (after a drag only when it is let go).
#include <windows.h>
#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>

#include "kit_face.h"

namespace kit {

namespace {

// Half the slider's breadth less half a pixel, held between 3 and 7: a horizontal slider 20 high
// gets 7 and one 8 high gets 3.5. slider_geometry works out the same radius itself, so the two
// formulas must change together.
float thumb_radius(const ui::Control& c, bool vertical) {
    return std::max(3.f, std::min(7.f, (vertical ? c.w : c.h) / 2.f - 0.5f));
}

// Clamps to the model's range; when max lies below min the range shrinks to min alone. Each step
// is reported as already let go, and only when it actually changes the position.
void step_slider(SliderData* sd, int to) {
    const ui::Control& c = model(sd);
    to = std::clamp(to, c.min, std::max(c.min, c.max));
    if (to != c.pos) report_slide(sd, to, true);
}

// The grab offset taken at the press is removed first, so a thumb caught off its centre stays
// under the pointer at that same offset instead of jumping its centre to the pointer.
int dragged_position(const SliderData* sd, LPARAM lp) {
    const ui::Control& c = model(sd);
    int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
    SliderGeometry g = slider_geometry(c);
    return g.vertical ? slider_position_at(c, x, y - sd->drag_offset) : slider_position_at(c, x - sd->drag_offset, y);
}

}  // namespace

// Maps the model's position to pixels. The thumb centre runs between lo and hi, r+1 in from each
// end. Example: 100x20, range 0..100, pos 50 gives r=7, lo=8, hi=92, across=10 and thumb=50.
SliderGeometry slider_geometry(const ui::Control& c) {
    SliderGeometry g;
    g.vertical = c.h > c.w;
    float length = float(g.vertical ? c.h : c.w);
    float breadth = float(g.vertical ? c.w : c.h);
    float r = std::max(3.f, std::min(7.f, breadth / 2.f - 0.5f));
    // hi never falls below lo, so a slider shorter than its thumb gets a zero-length run instead
    // of a reversed one.
    float lo = r + 1.f, hi = std::max(lo, length - r - 1.f);
    g.across = breadth / 2.f;
    // Horizontal: minimum at the left; vertical: minimum at the bottom.
    g.start = g.vertical ? hi : lo;
    g.end = g.vertical ? lo : hi;
    int span = c.max - c.min;
    // An empty or reversed range puts the thumb at the start (the minimum end).
    float t = span > 0 ? float(std::clamp(c.pos, c.min, c.max) - c.min) / float(span) : 0.f;
    g.thumb = g.start + (g.end - g.start) * t;
    return g;
}

// The inverse of slider_geometry: measured at the pixel's centre, clamped to the run, rounded to a
// whole step. Example (100x20, 0..100): x=49 gives along=49.5, t=(49.5-8)/84≈0.494, so position
// 49. A zero-length run always gives min.
int slider_position_at(const ui::Control& c, int x, int y) {
    SliderGeometry g = slider_geometry(c);
    float along = float(g.vertical ? y : x) + 0.5f;
    float t = g.end != g.start ? (along - g.start) / (g.end - g.start) : 0.f;
    t = std::clamp(t, 0.f, 1.f);
    int span = std::max(0, c.max - c.min);
    return c.min + int(std::lround(t * float(span)));
}

LRESULT slider_message(SliderData* sd, UINT msg, WPARAM wp, LPARAM lp, bool& handled) {
    handled = true;
    const ui::Control& c = model(sd);
    switch (msg) {
        case WM_LBUTTONDOWN: {
            SetFocus(sd->hwnd);
            int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
            SliderGeometry g = slider_geometry(c);
            float along = float(g.vertical ? y : x), across = float(g.vertical ? x : y);
            float r = thumb_radius(c, g.vertical);
            // Grabbing the thumb allows a little slack beyond its radius: 2 px along the track and
            // 3 px across it. A press anywhere else counts as a track click.
            if (std::abs(along - g.thumb) <= r + 2 && std::abs(across - g.across) <= r + 3) {
                sd->dragging = true;
                sd->drag_offset = int(std::lround(along - g.thumb));
                // Capture keeps the moves and the release coming when the pointer leaves the
                // control; losing it ends the drag (WM_CAPTURECHANGED).
                SetCapture(sd->hwnd);
                invalidate_control(sd);
            } else {
                // A click on the track moves there and lets go at once.
                report_slide(sd, slider_position_at(c, x, y), true);
            }
            return 0;
        }
        case WM_MOUSEMOVE:
            // Asks for WM_MOUSELEAVE, which control_proc turns back into no hover.
            track_leave(sd);
            set_hover(sd, true);
            if (sd->dragging) {
                int pos = dragged_position(sd, lp);
                // While dragging, each change is reported as not yet let go; the final report
                // comes with the release.
                if (pos != c.pos) report_slide(sd, pos, false);
            }
            return 0;
        case WM_LBUTTONUP:
            if (sd->dragging) {
                sd->dragging = false;
                ReleaseCapture();
                invalidate_control(sd);
                report_slide(sd, dragged_position(sd, lp), true);
            }
            return 0;
        case WM_CAPTURECHANGED:
            if (sd->dragging) {
                sd->dragging = false;
                invalidate_control(sd);
                // The capture was taken away mid-drag, so the drag ends at the model's current
                // position, reported as let go.
                report_slide(sd, c.pos, true);
            }
            return 0;
        case WM_MOUSEWHEEL: {
            int delta = GET_WHEEL_DELTA_WPARAM(wp);
            // One step per wheel message, whatever the size of the delta.
            if (delta) step_slider(sd, c.pos + (delta > 0 ? 1 : -1));
            return 0;
        }
        case WM_KEYDOWN: {
            int span = std::max(0, c.max - c.min);
            // A page is a tenth of the span and at least one: span 100 pages by 10, span 5 by 1.
            int page = std::max(1, span / 10);
            switch (wp) {
                case VK_LEFT:
                case VK_DOWN: step_slider(sd, c.pos - 1); break;
                case VK_RIGHT:
                case VK_UP: step_slider(sd, c.pos + 1); break;
                // Page Up raises the value and Page Down lowers it, matching Up and Down above.
                case VK_PRIOR: step_slider(sd, c.pos + page); break;
                case VK_NEXT: step_slider(sd, c.pos - page); break;
                case VK_HOME: step_slider(sd, c.min); break;
                case VK_END: step_slider(sd, c.max); break;
                default: handled = false; return 0;
            }
            // The first key use turns the window's keyboard cues on, which shows the focus ring.
            // alive is checked again because the step has just called the model.
            if (alive(sd) && !sd->wd->cues) {
                sd->wd->cues = true;
                invalidate_control(sd);
            }
            return 0;
        }
        // Trackbar queries are answered from the model.
        case TBM_GETPOS: return c.pos;
        case TBM_GETRANGEMIN: return c.min;
        case TBM_GETRANGEMAX: return c.max;
        case TBM_SETPOS:
            // A set from outside goes through the model like any program change, with the new
            // position in lParam.
            ui::set_position(ui::Ctl{sd->wd->win, sd->index}, int(lp));
            return 0;
        default:
            handled = false;
            return 0;
    }
}

// The track is 0.6 of the thumb radius, held to 2..4 px. The filled part runs from the minimum end
// to the thumb: rightwards when horizontal, and from the bottom up to the thumb when vertical. st
// may be null when the state is not slider state.
void paint_slider(Canvas& cv, const ui::Control& c, int ox, int oy, bool on, const SliderData* st, bool cues) {
    SliderGeometry g = slider_geometry(c);
    float r = thumb_radius(c, g.vertical);
    float track = std::max(2.f, std::min(4.f, r * 0.6f));
    float a0 = std::min(g.start, g.end), a1 = std::max(g.start, g.end);
    Argb rest = argb(110, 255, 255, 255), filled = on ? kAccent : argb(160, 150, 160, 175);
    if (!g.vertical) {
        float ty = oy + g.across - track / 2.f;
        cv.fill_round(ox + a0 - track / 2, ty, a1 - a0 + track, track, track / 2, argb(90, 0, 0, 0), argb(90, 0, 0, 0));
        cv.fill_round(ox + a0 - track / 2, ty, a1 - a0 + track, track, track / 2, rest, rest);
        cv.fill_round(ox + a0 - track / 2, ty, g.thumb - a0 + track, track, track / 2, filled, filled);
    } else {
        float tx = ox + g.across - track / 2.f;
        cv.fill_round(tx, oy + a0 - track / 2, track, a1 - a0 + track, track / 2, rest, rest);
        cv.fill_round(tx, oy + g.thumb - track / 2, track, g.start - g.thumb + track, track / 2, filled, filled);
    }
    float cx = g.vertical ? ox + g.across : ox + g.thumb;
    float cy = g.vertical ? oy + g.thumb : oy + g.across;
    // Hover and drag highlight only an enabled slider.
    bool active = st && on && (st->hover || st->dragging);
    // The focus ring shows only while the window's keyboard cues are on.
    bool focused = cues && has_focus(st);
    // A soft shadow 0.8 px below the thumb.
    cv.fill_circle(cx, cy + 0.8f, r, argb(80, 0, 0, 0));
    cv.fill_circle(cx, cy, r, on ? argb(255, 246, 249, 253) : argb(255, 170, 176, 186));
    cv.stroke_circle(cx, cy, r, focused ? 1.6f : 1.2f, focused ? kFocus : (active ? kAccent : argb(255, 150, 164, 186)));
    // Thumbs of radius under 4 are too small for the inner accent dot.
    if (active && r >= 4.f) cv.fill_circle(cx, cy, r * 0.38f, kAccent);
}

}  // namespace kit
