// Pixel work of the DirectDraw replacement: surface formats, conversion to
// 32-bit XRGB for presenting, the software blitter (fill, copy, stretch,
// source colour key, mirroring), the frame-rate digits and the placement of
// the picture inside the window. Nothing here calls the system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dd {

// A surface's pixel layout. 8-bit formats index a palette; the others are
// packed RGB with the given channel masks.
struct PixelFormat {
    int bpp = 0;
    uint32_t r_mask = 0, g_mask = 0, b_mask = 0;
    bool palettized = false;

    int bytes() const { return (bpp + 7) / 8; }
    bool operator==(const PixelFormat& o) const {
        return bpp == o.bpp && r_mask == o.r_mask && g_mask == o.g_mask && b_mask == o.b_mask &&
               palettized == o.palettized;
    }
    bool operator!=(const PixelFormat& o) const { return !(*this == o); }
};

// The formats the display modes use: 8 (palette), 16 (5-6-5), 24 and 32
// (8-8-8). False for any other depth.
bool format_for_depth(int bpp, PixelFormat* out);

// Checks masks of a packed format given by a caller; false for layouts the
// blitter cannot handle.
bool format_is_usable(const PixelFormat& f);

// A view of pixels: `pitch` bytes from one row to the next.
struct Image {
    uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
    PixelFormat format;
};

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
};

Rect intersect(const Rect& a, const Rect& b);

// One packed pixel value of `f` as 0x00RRGGBB (8-bit values go through the
// palette, given as 256 XRGB entries).
uint32_t pixel_to_xrgb(const PixelFormat& f, uint32_t pixel, const uint32_t* palette);
// The pixel value of `f` nearest to an XRGB colour (not for 8-bit formats).
uint32_t xrgb_to_pixel(const PixelFormat& f, uint32_t xrgb);

// Turns a region of `src` into rows of 0x00RRGGBB words. Keeps a lookup
// table for 16-bit formats between calls, so one converter per user.
class XrgbConverter {
public:
    void convert(const Image& src, const Rect& region, const uint32_t* palette, uint32_t* out,
                 int out_pitch_words);

private:
    PixelFormat table_format_;
    std::vector<uint32_t> table16_;
};

// A source colour key: pixels whose raw value lies in [low, high] are not
// copied.
struct ColorKey {
    uint32_t low = 0;
    uint32_t high = 0;
};

// Fills `area` (clipped to the image) with a raw pixel value.
void fill(const Image& dst, Rect area, uint32_t pixel);

struct BlitOptions {
    const ColorKey* key = nullptr;   // source colour key, or none
    bool mirror_x = false;
    bool mirror_y = false;
    const uint32_t* src_palette = nullptr;   // for 8-bit into other formats
};

// Copies `src_area` of `src` into `dst_area` of `dst`, stretching (nearest
// pixel) when the sizes differ. The destination area is clipped to the
// destination image and the source area follows it; both areas may lie in
// the same image and overlap. Formats may differ, except that an 8-bit
// destination needs an 8-bit source. False when the formats cannot be
// combined or an area is empty or outside its source.
bool blit(const Image& dst, Rect dst_area, const Image& src, Rect src_area, const BlitOptions& opt);

// Where a picture of src_w x src_h goes inside a client area of
// client_w x client_h: the whole area (stretched), the largest area of the
// picture's shape (keep_aspect), or the largest whole multiple of the
// picture's size (whole_pixels, at least 1x, centred). A picture that
// already fits the area exactly fills it.
Rect place_picture(int client_w, int client_h, int src_w, int src_h, bool keep_aspect, bool whole_pixels);

// Draws a small number (the frame rate) in the top left corner of an XRGB
// picture: white digits on a black box.
void draw_counter(uint32_t* xrgb, int width, int height, int pitch_words, unsigned value);

}  // namespace dd
