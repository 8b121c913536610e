// Drawing surface of the kit's Windows face.
//
// A window is composed in an off-screen 32-bit canvas (a DIB section, so GDI
// can draw text into it) and copied to the screen in one go. Shapes are
// rasterised here with exact anti-aliasing, so they look the same on every
// Windows version and under Wine; pictures come from kit_pictures.h; text
// goes through GDI.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kit_fonts.h"
#include "kit_pictures.h"
#include "rt/types.h"

namespace kit {

// A colour with alpha, 0xAARRGGBB.
using Argb = uint32_t;
constexpr Argb argb(int a, int r, int g, int b) {
    return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}
// A model colour (r | g<<8 | b<<16) with the given alpha.
constexpr Argb from_model(int32_t colour, int alpha = 255) {
    return argb(alpha, colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}
constexpr Argb with_alpha(Argb c, int alpha) { return (c & 0x00FFFFFFu) | (uint32_t(alpha) << 24); }

class Canvas {
  public:
    Canvas(int w, int h);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    int width() const { return w_; }
    int height() const { return h_; }
    HDC dc() const { return dc_; }
    uint32_t* pixels() { return px_; }
    const uint32_t* pixels() const { return px_; }
    bool ok() const { return px_ != nullptr; }

    // Drawing is limited to this rectangle (canvas coordinates).
    void set_clip(int x0, int y0, int x1, int y1);
    void reset_clip();
    RECT clip() const { return RECT{cx0_, cy0_, cx1_, cy1_}; }
    void set_clip(const RECT& r) { set_clip(r.left, r.top, r.right, r.bottom); }

    // Copies `src` with its top-left at (dx, dy), over the clip rectangle
    // (parts outside `src` become `outside`).
    void blit(const Canvas& src, int dx, int dy, Argb outside);
    // Blends `layer` laid with its top-left at (dx, dy), over the clip
    // rectangle: dst = dst * (255 - alpha) + layer * alpha.
    void blend_from(const Canvas& layer, int dx, int dy, int alpha);
    // Mixes the clip rectangle towards an opaque colour.
    void fill(Argb c);

    void fill_rect(float x, float y, float w, float h, Argb c);
    // Rounded rectangle, filled with a vertical gradient from `top` to
    // `bottom` (the same colour twice for a plain fill).
    void fill_round(float x, float y, float w, float h, float r, Argb top, Argb bottom);
    void stroke_round(float x, float y, float w, float h, float r, float width, Argb c);
    void fill_circle(float cx, float cy, float r, Argb c);
    void stroke_circle(float cx, float cy, float r, float width, Argb c);
    // A line with round ends.
    void line(float x0, float y0, float x1, float y1, float width, Argb c);
    // Draws a picture with its top-left at (x, y), faded by `alpha`.
    void draw(const Pixmap& pm, int x, int y, int alpha = 255);

    // Text in the code page 936, drawn with DrawText flags `format`.
    void text(const rt::Text& text, RECT rect, HFONT font, Argb colour, UINT format);
    // The size DrawText would use for `text` within `width`.
    SIZE measure(const rt::Text& text, int width, HFONT font, UINT format);

    // Copies the canvas to `dc` at (x, y).
    void present(HDC dc, int x, int y) const;
    // Copies the part `part` of the canvas to the same place on `dc`.
    void present(HDC dc, const RECT& part) const;

  private:
    template <class Coverage>
    void shade(float x0, float y0, float x1, float y1, Argb top, Argb bottom, float gy0,
               float gy1, Coverage coverage);
    void put(int x, int y, Argb c, float cover);

    int w_ = 0, h_ = 0;
    uint32_t* px_ = nullptr;
    HDC dc_ = nullptr;
    HBITMAP bmp_ = nullptr;
    HGDIOBJ old_ = nullptr;
    int cx0_ = 0, cy0_ = 0, cx1_ = 0, cy1_ = 0;
};

// GBK text as UTF-16 (code page 936 whatever the system's code page is).
std::wstring widen(const rt::Text& text);

}  // namespace kit
