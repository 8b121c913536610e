/*
 * Software pixel routines over raw Image memory: describing and checking formats, converting
 * pixels to and from 0x00RRGGBB, filling, blitting with stretch, mirroring and colour keys,
 * placing a picture in a window, and drawing a digit counter. Each colour mask is split by
 * channel_of into shift, width and maximum, which to8 and from8 use to scale a channel to or from
 * 8 bits. blit copies raw pixels through copy_same when both formats are equal and otherwise
 * converts every pixel through XRGB. XrgbConverter fills XRGB buffers, keeping a 65536-entry table
 * for 16-bit sources that it rebuilds only when the source format changes.
 */
#include "pixels.h"

#include <algorithm>
#include <cstring>

namespace dd {

namespace {

// One colour channel as found in a mask: position of its lowest bit, width in bits, and largest
// value.
struct Channel {
    int shift = 0;
    int bits = 0;
    uint32_t max = 0;
};

// Only the lowest run of set bits is measured: 0x07E0 gives shift 5, bits 6, max 63; a zero mask
// gives all zeros.
Channel channel_of(uint32_t mask) {
    Channel c;
    if (mask == 0) return c;
    while (!(mask & 1u)) {
        mask >>= 1;
        ++c.shift;
    }
    while (mask & 1u) {
        mask >>= 1;
        ++c.bits;
    }
    // The 32-bit case avoids shifting a 32-bit value by 32.
    c.max = c.bits >= 32 ? 0xFFFFFFFFu : ((1u << c.bits) - 1u);
    return c;
}

bool contiguous(uint32_t mask) {
    if (mask == 0) return false;
    while (!(mask & 1u)) mask >>= 1;
    // Once trailing zeros are shifted off, a single run of ones plus one is a power of two, so the
    // AND is zero: 0b0111 passes, 0b0101 fails.
    return (mask & (mask + 1u)) == 0;
}

// Scales a channel to 0–255 with rounding: a 5-bit 16 gives (16·255 + 15) / 31 = 132; a missing
// channel gives 0.
inline uint32_t to8(uint32_t pixel, const Channel& c) {
    if (c.bits == 0) return 0;
    const uint32_t v = (pixel >> c.shift) & c.max;
    if (c.bits == 8) return v;
    return static_cast<uint32_t>((static_cast<uint64_t>(v) * 255u + c.max / 2) / c.max);
}

// The inverse scaling, rounded: 132 into 5 bits gives (132·31 + 127) / 255 = 16, so values made by
// to8 come back unchanged.
inline uint32_t from8(uint32_t value, const Channel& c) {
    if (c.bits == 0) return 0;
    const uint32_t v = static_cast<uint32_t>((static_cast<uint64_t>(value) * c.max + 127u) / 255u);
    return v << c.shift;
}

// Pixels are assembled little-endian; memcpy permits unaligned addresses, and any size other than
// 1–3 is read as 4 bytes.
inline uint32_t read_px(const uint8_t* p, int bytes) {
    switch (bytes) {
    case 1:
        return *p;
    case 2: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case 3:
        return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
               (static_cast<uint32_t>(p[2]) << 16);
    default: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    }
}

// Writes only the low bytes of v for the pixel size; higher bits are dropped.
inline void write_px(uint8_t* p, int bytes, uint32_t v) {
    switch (bytes) {
    case 1:
        *p = static_cast<uint8_t>(v);
        break;
    case 2: {
        const uint16_t w = static_cast<uint16_t>(v);
        std::memcpy(p, &w, 2);
        break;
    }
    case 3:
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v >> 16);
        break;
    default:
        std::memcpy(p, &v, 4);
        break;
    }
}

// The 32-bit case avoids an out-of-range shift.
uint32_t value_mask(int bpp) { return bpp >= 32 ? 0xFFFFFFFFu : ((1u << bpp) - 1u); }

// Where destination column/row `i` of an area `dst_len` long samples the
// source area `src_len` long (nearest pixel, centres matched).
inline int sample(int i, int src_len, int dst_len) {
    // Sampling 4 source pixels across 8 destination pixels gives 0,0,1,1,2,2,3,3; results always
    // lie in 0 … src_len-1.
    return static_cast<int>((static_cast<int64_t>(2 * i + 1) * src_len) / (2 * static_cast<int64_t>(dst_len)));
}

// Same-format copy with optional key, stretch and mirroring; B bytes a pixel.
template <int B>
void copy_same(const Image& dst, const Rect& clip, const Rect& dst_area, const Image& src, const Rect& src_area,
               const BlitOptions& opt) {
    const int dw = dst_area.width(), dh = dst_area.height();
    const int sw = src_area.width(), sh = src_area.height();
    const uint32_t mask = value_mask(src.format.bpp);
    // With no key, mirroring or stretch, each clipped row is a single memmove.
    const bool plain = !opt.key && !opt.mirror_x && !opt.mirror_y && dw == sw && dh == sh;
    std::vector<int> columns;
    if (!plain) {
        // Source columns depend only on x, so they are worked out once for all rows.
        columns.resize(clip.width());
        for (int x = clip.left; x < clip.right; ++x) {
            const int off = sample(x - dst_area.left, sw, dw);
            // Mirroring counts offsets back from the right edge of the source area.
            columns[x - clip.left] = opt.mirror_x ? src_area.right - 1 - off : src_area.left + off;
        }
    }
    for (int y = clip.top; y < clip.bottom; ++y) {
        const int off = sample(y - dst_area.top, sh, dh);
        const int sy = opt.mirror_y ? src_area.bottom - 1 - off : src_area.top + off;
        uint8_t* drow = dst.bits + static_cast<ptrdiff_t>(y) * dst.pitch;
        const uint8_t* srow = src.bits + static_cast<ptrdiff_t>(sy) * src.pitch;
        if (plain) {
            std::memmove(drow + static_cast<ptrdiff_t>(clip.left) * B,
                         srow + static_cast<ptrdiff_t>(src_area.left + (clip.left - dst_area.left)) * B,
                         static_cast<size_t>(clip.width()) * B);
            continue;
        }
        for (int x = clip.left; x < clip.right; ++x) {
            const uint32_t v = read_px(srow + static_cast<ptrdiff_t>(columns[x - clip.left]) * B, B);
            if (opt.key) {
                const uint32_t k = v & mask;
                // Key bounds are inclusive; a keyed pixel leaves the destination untouched.
                if (k >= opt.key->low && k <= opt.key->high) continue;
            }
            write_px(drow + static_cast<ptrdiff_t>(x) * B, B, v);
        }
    }
}

// Digit glyphs of 5 rows, each row a 3-bit mask that draw_counter reads with value 4 as the left
// column.
const unsigned char kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

}  // namespace

// 16-bit is laid out as 5-6-5, and 24 and 32 bits share the same masks; 8-bit has no masks. Other
// depths return false and leave *out untouched.
bool format_for_depth(int bpp, PixelFormat* out) {
    PixelFormat f;
    f.bpp = bpp;
    switch (bpp) {
    case 8:
        f.palettized = true;
        break;
    case 16:
        f.r_mask = 0xF800;
        f.g_mask = 0x07E0;
        f.b_mask = 0x001F;
        break;
    case 24:
    case 32:
        f.r_mask = 0xFF0000;
        f.g_mask = 0x00FF00;
        f.b_mask = 0x0000FF;
        break;
    default:
        return false;
    }
    *out = f;
    return true;
}

// 8-bit must be palettized and other depths must not; each mask must be one unbroken run within
// the pixel's bits.
bool format_is_usable(const PixelFormat& f) {
    if (f.bpp == 8) return f.palettized;
    if (f.palettized) return false;
    if (f.bpp != 16 && f.bpp != 24 && f.bpp != 32) return false;
    const uint32_t all = value_mask(f.bpp);
    for (uint32_t m : {f.r_mask, f.g_mask, f.b_mask}) {
        if (!contiguous(m) || (m & ~all)) return false;
    }
    // No two channels may share a bit.
    return !(f.r_mask & f.g_mask) && !(f.r_mask & f.b_mask) && !(f.g_mask & f.b_mask);
}

Rect intersect(const Rect& a, const Rect& b) {
    Rect r;
    r.left = std::max(a.left, b.left);
    r.top = std::max(a.top, b.top);
    r.right = std::min(a.right, b.right);
    r.bottom = std::min(a.bottom, b.bottom);
    // Any empty overlap becomes the all-zero rectangle, so callers only need to test empty().
    if (r.empty()) r = Rect{};
    return r;
}

uint32_t pixel_to_xrgb(const PixelFormat& f, uint32_t pixel, const uint32_t* palette) {
    if (f.palettized) {
        const uint32_t i = pixel & 0xFF;
        // With no palette an index becomes a grey level: 0x40 gives 0x404040.
        return palette ? (palette[i] & 0xFFFFFF) : (i << 16 | i << 8 | i);
    }
    return to8(pixel, channel_of(f.r_mask)) << 16 | to8(pixel, channel_of(f.g_mask)) << 8 |
           to8(pixel, channel_of(f.b_mask));
}

uint32_t xrgb_to_pixel(const PixelFormat& f, uint32_t xrgb) {
    return from8((xrgb >> 16) & 0xFF, channel_of(f.r_mask)) | from8((xrgb >> 8) & 0xFF, channel_of(f.g_mask)) |
           from8(xrgb & 0xFF, channel_of(f.b_mask));
}

void XrgbConverter::convert(const Image& src, const Rect& region, const uint32_t* palette, uint32_t* out,
                            int out_pitch_words) {
    const PixelFormat& f = src.format;
    const int w = region.width();
    // The table is rebuilt only when there is none yet or the format differs from the one it was
    // built for.
    if (f.bpp == 16 && (table16_.empty() || table_format_ != f)) {
        table16_.resize(65536);
        const Channel r = channel_of(f.r_mask), g = channel_of(f.g_mask), b = channel_of(f.b_mask);
        for (uint32_t v = 0; v < 65536; ++v) table16_[v] = to8(v, r) << 16 | to8(v, g) << 8 | to8(v, b);
        table_format_ = f;
    }
    uint32_t grey[256];
    // Palettized sources without a palette read a local grey ramp instead.
    if (f.palettized && !palette) {
        for (uint32_t i = 0; i < 256; ++i) grey[i] = i << 16 | i << 8 | i;
        palette = grey;
    }
    // Also used for 24-bit sources, whose 3-byte value already reads as 0x00RRGGBB.
    const bool standard32 = f.r_mask == 0xFF0000 && f.g_mask == 0xFF00 && f.b_mask == 0xFF;
    const Channel r = channel_of(f.r_mask), g = channel_of(f.g_mask), b = channel_of(f.b_mask);
    for (int y = region.top; y < region.bottom; ++y) {
        const uint8_t* row = src.bits + static_cast<ptrdiff_t>(y) * src.pitch;
        uint32_t* o = out + static_cast<ptrdiff_t>(y - region.top) * out_pitch_words;
        switch (f.bpp) {
        case 8: {
            const uint8_t* p = row + region.left;
            // Indices run to 255, so a supplied palette must have 256 entries.
            for (int x = 0; x < w; ++x) o[x] = palette[p[x]] & 0xFFFFFF;
            break;
        }
        case 16: {
            const uint8_t* p = row + region.left * 2;
            for (int x = 0; x < w; ++x) o[x] = table16_[read_px(p + 2 * x, 2)];
            break;
        }
        case 24: {
            const uint8_t* p = row + region.left * 3;
            for (int x = 0; x < w; ++x) {
                const uint32_t v = read_px(p + 3 * x, 3);
                o[x] = standard32 ? v : (to8(v, r) << 16 | to8(v, g) << 8 | to8(v, b));
            }
            break;
        }
        default: {
            const uint8_t* p = row + region.left * 4;
            if (standard32) {
                std::memcpy(o, p, static_cast<size_t>(w) * 4);
                // The copied top byte is cleared so output always has the form 0x00RRGGBB.
                for (int x = 0; x < w; ++x) o[x] &= 0xFFFFFF;
            } else {
                for (int x = 0; x < w; ++x) {
                    const uint32_t v = read_px(p + 4 * x, 4);
                    o[x] = to8(v, r) << 16 | to8(v, g) << 8 | to8(v, b);
                }
            }
            break;
        }
        }
    }
}

void fill(const Image& dst, Rect area, uint32_t pixel) {
    // The area is clipped to the image first, so callers may pass any rectangle.
    area = intersect(area, Rect{0, 0, dst.width, dst.height});
    if (area.empty()) return;
    const int bytes = dst.format.bytes();
    for (int y = area.top; y < area.bottom; ++y) {
        uint8_t* row = dst.bits + static_cast<ptrdiff_t>(y) * dst.pitch + static_cast<ptrdiff_t>(area.left) * bytes;
        const int n = area.width();
        switch (bytes) {
        case 1:
            // 8-bit fills use only the low byte of pixel.
            std::memset(row, static_cast<int>(pixel & 0xFF), static_cast<size_t>(n));
            break;
        case 2:
            for (int x = 0; x < n; ++x) write_px(row + 2 * x, 2, pixel);
            break;
        case 3:
            for (int x = 0; x < n; ++x) write_px(row + 3 * x, 3, pixel);
            break;
        default:
            for (int x = 0; x < n; ++x) write_px(row + 4 * x, 4, pixel);
            break;
        }
    }
}

bool blit(const Image& dst, Rect dst_area, const Image& src, Rect src_area, const BlitOptions& opt) {
    // Returns false for an empty area, a source area outside src, or a non-palettized source drawn
    // into a palettized destination; a destination wholly off the image still returns true.
    if (dst_area.empty() || src_area.empty()) return false;
    if (src_area.left < 0 || src_area.top < 0 || src_area.right > src.width || src_area.bottom > src.height)
        return false;
    if (dst.format.palettized && !src.format.palettized) return false;
    const Rect clip = intersect(dst_area, Rect{0, 0, dst.width, dst.height});
    if (clip.empty()) return true;

    // A source that shares memory with the destination is read from a copy.
    Image from = src;
    Rect from_area = src_area;
    std::vector<uint8_t> copy;
    // Sharing is detected only by equal bits pointers; the source area is copied out and from_area
    // rebased to start at 0,0.
    if (src.bits == dst.bits) {
        const int bytes = src.format.bytes();
        const int row = src_area.width() * bytes;
        copy.resize(static_cast<size_t>(row) * src_area.height());
        for (int y = 0; y < src_area.height(); ++y)
            std::memcpy(copy.data() + static_cast<size_t>(y) * row,
                        src.bits + static_cast<ptrdiff_t>(src_area.top + y) * src.pitch +
                            static_cast<ptrdiff_t>(src_area.left) * bytes,
                        static_cast<size_t>(row));
        from.bits = copy.data();
        from.width = src_area.width();
        from.height = src_area.height();
        from.pitch = row;
        from_area = Rect{0, 0, src_area.width(), src_area.height()};
    }

    // Equal formats copy raw pixels with the template chosen by bytes per pixel.
    if (dst.format == from.format) {
        switch (dst.format.bytes()) {
        case 1:
            copy_same<1>(dst, clip, dst_area, from, from_area, opt);
            break;
        case 2:
            copy_same<2>(dst, clip, dst_area, from, from_area, opt);
            break;
        case 3:
            copy_same<3>(dst, clip, dst_area, from, from_area, opt);
            break;
        default:
            copy_same<4>(dst, clip, dst_area, from, from_area, opt);
            break;
        }
        return true;
    }

    // Different formats: through XRGB, one pixel at a time.
    const int dw = dst_area.width(), dh = dst_area.height();
    const int sw = from_area.width(), sh = from_area.height();
    const int sb = from.format.bytes(), db = dst.format.bytes();
    const uint32_t mask = value_mask(from.format.bpp);
    for (int y = clip.top; y < clip.bottom; ++y) {
        const int oy = sample(y - dst_area.top, sh, dh);
        const int sy = opt.mirror_y ? from_area.bottom - 1 - oy : from_area.top + oy;
        const uint8_t* srow = from.bits + static_cast<ptrdiff_t>(sy) * from.pitch;
        uint8_t* drow = dst.bits + static_cast<ptrdiff_t>(y) * dst.pitch;
        for (int x = clip.left; x < clip.right; ++x) {
            const int ox = sample(x - dst_area.left, sw, dw);
            const int sx = opt.mirror_x ? from_area.right - 1 - ox : from_area.left + ox;
            const uint32_t v = read_px(srow + static_cast<ptrdiff_t>(sx) * sb, sb) & mask;
            // The key is tested on the masked source value, before conversion.
            if (opt.key && v >= opt.key->low && v <= opt.key->high) continue;
            write_px(drow + static_cast<ptrdiff_t>(x) * db, db,
                     xrgb_to_pixel(dst.format, pixel_to_xrgb(from.format, v, opt.src_palette)));
        }
    }
    return true;
}

Rect place_picture(int client_w, int client_h, int src_w, int src_h, bool keep_aspect, bool whole_pixels) {
    if (client_w <= 0 || client_h <= 0 || src_w <= 0 || src_h <= 0) return Rect{};
    int w = client_w, h = client_h;
    // An exact size match fills the whole client area.
    if (!(client_w == src_w && client_h == src_h)) {
        bool fitted = false;
        if (whole_pixels) {
            // With whole_pixels the picture is multiplied by the largest integer factor that fits:
            // a 640×480 picture in 1300×970 gets k = 2, giving 1280×960.
            const int k = std::min(client_w / src_w, client_h / src_h);
            if (k >= 1) {
                w = src_w * k;
                h = src_h * k;
                fitted = true;
            } else {
                keep_aspect = true;   // smaller than the picture: no whole multiple
            }
        }
        if (!fitted && keep_aspect) {
            // Aspect ratios are compared by cross-multiplying in 64 bits. For 640×480 in
            // 1920×1080, 921600 > 691200, so h = 1080 and w = (691200 + 240) / 480 = 1440, centred
            // at left 240.
            if (static_cast<int64_t>(client_w) * src_h > static_cast<int64_t>(client_h) * src_w) {
                h = client_h;
                w = static_cast<int>((static_cast<int64_t>(client_h) * src_w + src_h / 2) / src_h);
            } else {
                w = client_w;
                h = static_cast<int>((static_cast<int64_t>(client_w) * src_h + src_w / 2) / src_w);
            }
        }
    }
    Rect r;
    // The rectangle is centred; without keep_aspect or a whole multiple it stretches to the full
    // client area.
    r.left = (client_w - w) / 2;
    r.top = (client_h - h) / 2;
    r.right = r.left + w;
    r.bottom = r.top + h;
    return r;
}

void draw_counter(uint32_t* xrgb, int width, int height, int pitch_words, unsigned value) {
    char text[12];
    int n = 0;
    // Digits are produced least significant first; ten places cover any 32-bit value.
    do {
        text[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value && n < 10);
    const int scale = 2, pad = 2, x0 = 2, y0 = 2;
    // Each digit takes 4 cells at scale 2, less one trailing gap: 3 digits give a box of 4 + 24 −
    // 2 = 26 by 14 pixels.
    const int box_w = pad * 2 + n * 4 * scale - scale;
    const int box_h = pad * 2 + 5 * scale;
    // The black backing box is clipped to the buffer's width and height, as are the glyph pixels
    // below.
    for (int y = y0; y < y0 + box_h && y < height; ++y)
        for (int x = x0; x < x0 + box_w && x < width; ++x) xrgb[static_cast<ptrdiff_t>(y) * pitch_words + x] = 0;
    for (int i = 0; i < n; ++i) {
        // Digits are read back from the end of text so the most significant is drawn leftmost.
        const unsigned char* glyph = kDigits[text[n - 1 - i] - '0'];
        const int gx = x0 + pad + i * 4 * scale;
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col) {
                // 4 >> col tests bit 4 for the left column and bit 1 for the right.
                if (!(glyph[row] & (4 >> col))) continue;
                for (int sy = 0; sy < scale; ++sy)
                    for (int sx = 0; sx < scale; ++sx) {
                        const int x = gx + col * scale + sx, y = y0 + pad + row * scale + sy;
                        if (x < width && y < height) xrgb[static_cast<ptrdiff_t>(y) * pitch_words + x] = 0xFFFFFF;
                    }
            }
    }
}

}  // namespace dd
