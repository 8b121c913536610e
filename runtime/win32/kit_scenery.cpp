// Pictures, group boxes and labels: the controls that take no input. The
// window paints them (kit_window.cpp composes); here is how they look.
#include <algorithm>

#include "kit_face.h"

namespace kit {

namespace {
constexpr int kCaptionHeight = 30;
}

RECT group_caption_rect(const ui::Control& c) { return RECT{0, 0, c.w, std::min(kCaptionHeight, c.h)}; }

void paint_picture(Canvas& cv, const ui::Control& c, int ox, int oy) {
    if (!c.picture.empty()) cv.draw(picture_at(c.picture, c.w, c.h), ox, oy);
}

void paint_group(Canvas& cv, const ui::Control& c, int ox, int oy, bool on) {
    paint_group_frame(cv, c, ox, oy);
    paint_group_caption(cv, c, ox, oy, on);
}

void paint_group_frame(Canvas& cv, const ui::Control& c, int ox, int oy) {
    float x = float(ox), y = float(oy), w = float(c.w), h = float(c.h);
    const float r = 6.f;
    cv.fill_round(x, y, w, h, r, argb(78, 8, 12, 20), argb(104, 8, 12, 20));
    // The caption row, a lighter band with the body's rounded top.
    RECT saved = cv.clip();
    cv.set_clip(std::max<LONG>(saved.left, ox), std::max<LONG>(saved.top, oy), std::min<LONG>(saved.right, ox + c.w),
                std::min<LONG>(saved.bottom, oy + std::min(kCaptionHeight, c.h)));
    cv.fill_round(x, y, w, h, r, argb(44, 255, 255, 255), argb(22, 255, 255, 255));
    cv.set_clip(saved);
    if (c.h > kCaptionHeight + 2) cv.fill_rect(x + 1, y + kCaptionHeight, w - 2, 1, argb(40, 255, 255, 255));
    cv.stroke_round(x, y, w, h, r, 1.f, argb(58, 255, 255, 255));
}

void paint_group_caption(Canvas& cv, const ui::Control& c, int ox, int oy, bool on) {
    int tx = ox + 10;
    int row = std::min(kCaptionHeight, c.h);
    if (!c.icon.empty()) {
        // The caption icon fits the caption row with a little air.
        int size = std::max(8, std::min(24, row - 6));
        cv.draw(picture_at(c.icon, size, size), ox + 6, oy + (row - size) / 2, on ? 255 : 128);
        tx = ox + 6 + size + 6;
    }
    RECT tr{tx, oy, ox + c.w - 8, oy + row};
    cv.text(c.text, tr, fonts().title, dim_if(from_model(c.color), !on), DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
}

void paint_label(Canvas& cv, const ui::Control& c, int ox, int oy, bool on) {
    if (c.text.empty()) return;
    const UINT wrap = DT_WORDBREAK | DT_EDITCONTROL;
    SIZE s = cv.measure(c.text, c.w, fonts().ui, wrap);
    int top = oy;
    if (s.cy < c.h) top += (c.h - s.cy) / 2;
    RECT r{ox, top, ox + c.w, oy + c.h};
    cv.text(c.text, r, fonts().ui, dim_if(from_model(c.color), !on), wrap);
}

}  // namespace kit
