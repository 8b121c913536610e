// Off-screen drawing for the kit's Windows face: anti-aliased shapes,
// pictures, text through GDI.
#include "kit_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "rt/text.h"

namespace kit {

namespace {

// Used to clamp the coverage values worked out from distances, so a pixel far inside a shape reads
// 1 and one far outside reads 0.
inline float clamp01(float v) { return v < 0.f ? 0.f : (v > 1.f ? 1.f : v); }

// Signed distance from (px, py) to a rounded rectangle.
inline float round_rect_distance(float px, float py, float cx, float cy, float hw, float hh,
                                 float r) {
    // qx and qy say how far the point lies past the rectangle shrunk by r on each axis. Example:
    // centre (0,0), hw=10, hh=5, r=2, point (11,0) gives qx=3, qy=-3, so the result is 3+0-2 = 1,
    // one pixel right of the edge at x=10.
    float qx = std::fabs(px - cx) - (hw - r);
    float qy = std::fabs(py - cy) - (hh - r);
    // Inside the shrunk rectangle the nearest straight edge decides, giving a negative distance.
    // For the centre of the example above this is -3-2 = -5, that is -hh.
    if (qx <= 0.f && qy <= 0.f) return std::max(qx, qy) - r;   // beside the straight edges
    float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - r;
}

// Interpolates all four 8-bit channels, alpha included, with rounding. t=0 gives a and t=1 gives
// b; a channel going from 0 to 255 at t=0.5 gives lround(127.5) = 128.
inline Argb mix(Argb a, Argb b, float t) {
    auto ch = [&](int s) {
        float va = float((a >> s) & 0xFF), vb = float((b >> s) & 0xFF);
        return uint32_t(std::lround(va + (vb - va) * t)) << s;
    };
    return ch(24) | ch(16) | ch(8) | ch(0);
}

}  // namespace

// --- canvas ------------------------------------------------------------------

Canvas::Canvas(int w, int h) : w_(std::max(w, 1)), h_(std::max(h, 1)) {
    // A negative height makes a top-down DIB, so row 0 of px_ is the top row; 32 bits with BI_RGB
    // lays a pixel out as 0xAARRGGBB in memory. If either allocation fails, px_ stays null, ok()
    // is false, and the drawing methods that test px_ return at once.
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w_;
    bi.bmiHeader.biHeight = -h_;   // top row first
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bmp_ = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bmp_) return;
    dc_ = CreateCompatibleDC(nullptr);
    if (!dc_) {
        DeleteObject(bmp_);
        bmp_ = nullptr;
        return;
    }
    // The DC's previous bitmap is kept so that the destructor can select it back before deleting
    // the DC and then the bitmap.
    old_ = SelectObject(dc_, bmp_);
    px_ = static_cast<uint32_t*>(bits);
    // A new canvas draws everywhere until set_clip narrows it.
    reset_clip();
}

Canvas::~Canvas() {
    if (dc_) {
        SelectObject(dc_, old_);
        DeleteDC(dc_);
    }
    if (bmp_) DeleteObject(bmp_);
}

// The rectangle is only clamped to the canvas. An inverted or empty one makes every drawing loop
// below run zero times.
void Canvas::set_clip(int x0, int y0, int x1, int y1) {
    cx0_ = std::max(0, x0);
    cy0_ = std::max(0, y0);
    cx1_ = std::min(w_, x1);
    cy1_ = std::min(h_, y1);
}

void Canvas::reset_clip() { set_clip(0, 0, w_, h_); }

// GdiFlush makes GDI finish any batched drawing into the DIB before its pixels are read or written
// directly. Every pixel written is forced opaque. Rows or columns outside src, or a src without
// pixels, get `outside`.
void Canvas::blit(const Canvas& src, int dx, int dy, Argb outside) {
    if (!px_) return;
    GdiFlush();
    for (int y = cy0_; y < cy1_; ++y) {
        uint32_t* d = px_ + size_t(y) * w_;
        int sy = y - dy;
        if (!src.px_ || sy < 0 || sy >= src.h_) {
            std::fill(d + cx0_, d + cx1_, outside | 0xFF000000u);
            continue;
        }
        const uint32_t* s = src.px_ + size_t(sy) * src.w_;
        for (int x = cx0_; x < cx1_; ++x) {
            int sx = x - dx;
            d[x] = (sx >= 0 && sx < src.w_) ? (s[sx] | 0xFF000000u) : (outside | 0xFF000000u);
        }
    }
}

// alpha*257 maps 255 onto 65535, so a full alpha copies the layer exactly. Example: alpha 128
// gives a=32896, and a 0 destination under a 255 layer channel becomes (255*32896+32767)/65535 =
// 128.
void Canvas::blend_from(const Canvas& layer, int dx, int dy, int alpha) {
    if (!px_ || !layer.px_) return;
    GdiFlush();
    alpha = std::clamp(alpha, 0, 255);
    if (alpha == 0) return;
    uint32_t a = uint32_t(alpha) * 257;   // 0..65535
    // Only the overlap of the clip rectangle and the laid layer is visited. s is offset by -dx so
    // that s[x] is indexed by canvas x.
    int x0 = std::max(cx0_, dx), y0 = std::max(cy0_, dy);
    int x1 = std::min(cx1_, dx + layer.w_), y1 = std::min(cy1_, dy + layer.h_);
    for (int y = y0; y < y1; ++y) {
        uint32_t* d = px_ + size_t(y) * w_;
        const uint32_t* s = layer.px_ + size_t(y - dy) * layer.w_ - dx;
        for (int x = x0; x < x1; ++x) {
            uint32_t dv = d[x], sv = s[x], out = 0xFF000000u;
            for (int sh = 0; sh < 24; sh += 8) {
                uint32_t dc = (dv >> sh) & 0xFF, sc = (sv >> sh) & 0xFF;
                uint32_t v = (dc * (65535 - a) + sc * a + 32767) / 65535;
                out |= v << sh;
            }
            d[x] = out;
        }
    }
}

// Covers the whole canvas, but shade limits it to the clip rectangle; a colour alpha below 255
// blends rather than replaces.
void Canvas::fill(Argb c) { fill_rect(0, 0, float(w_), float(h_), c); }

// The effective opacity is coverage times the colour's alpha. There is no bounds check, because
// shade only calls this inside the clip rectangle. Example: a=0.5 gives ai=128, and a 0 channel
// under a 255 colour becomes (255*128)>>8 = 127.
void Canvas::put(int x, int y, Argb c, float cover) {
    float a = cover * float(c >> 24) / 255.f;
    if (a <= 0.f) return;
    uint32_t& d = px_[size_t(y) * w_ + x];
    if (a >= 1.f) {
        d = c | 0xFF000000u;
        return;
    }
    uint32_t ai = uint32_t(a * 256.f + 0.5f);
    uint32_t dv = d, out = 0xFF000000u;
    for (int sh = 0; sh < 24; sh += 8) {
        uint32_t dc = (dv >> sh) & 0xFF, sc = (c >> sh) & 0xFF;
        out |= ((dc * (256 - ai) + sc * ai) >> 8) << sh;
    }
    d = out;
}

// Visits the pixels of the box that lie in the clip, sampling coverage at each pixel centre. The
// gradient colour is fixed per row from the row centre between gy0 and gy1. Example: gy0=10,
// gy1=30, row 19 gives t=(19.5-10)/20 = 0.475.
template <class Coverage>
void Canvas::shade(float x0, float y0, float x1, float y1, Argb top, Argb bottom, float gy0,
                   float gy1, Coverage coverage) {
    if (!px_) return;
    GdiFlush();
    int ix0 = std::max(cx0_, int(std::floor(x0)));
    int iy0 = std::max(cy0_, int(std::floor(y0)));
    int ix1 = std::min(cx1_, int(std::ceil(x1)));
    int iy1 = std::min(cy1_, int(std::ceil(y1)));
    float gspan = gy1 - gy0;
    for (int y = iy0; y < iy1; ++y) {
        float py = float(y) + 0.5f;
        Argb c = top;
        if (top != bottom && gspan > 0.f) c = mix(top, bottom, clamp01((py - gy0) / gspan));
        for (int x = ix0; x < ix1; ++x) {
            float cov = coverage(float(x) + 0.5f, py);
            if (cov > 0.f) put(x, y, c, cov);
        }
    }
}

// Coverage is the exact overlap area of the pixel square with the rectangle. Example: x=0.25, w=1
// gives 0.75 to pixel 0 and 0.25 to pixel 1, which sum to 1.
void Canvas::fill_rect(float x, float y, float w, float h, Argb c) {
    if (w <= 0 || h <= 0) return;
    float x1 = x + w, y1 = y + h;
    shade(x, y, x1, y1, c, c, 0, 0, [&](float px, float py) {
        float cx = clamp01(std::min(px + 0.5f, x1) - std::max(px - 0.5f, x));
        float cy = clamp01(std::min(py + 0.5f, y1) - std::max(py - 0.5f, y));
        return cx * cy;
    });
}

void Canvas::fill_round(float x, float y, float w, float h, float r, Argb top, Argb bottom) {
    if (w <= 0 || h <= 0) return;
    // The radius is limited to half the shorter side so that opposite corners meet at most. The
    // box grows by one pixel for the soft fringe, and 0.5-distance ramps coverage from 1 to 0 over
    // one pixel.
    r = std::min(r, std::min(w, h) / 2.f);
    float cx = x + w / 2.f, cy = y + h / 2.f;
    shade(x - 1, y - 1, x + w + 1, y + h + 1, top, bottom, y, y + h, [&](float px, float py) {
        return clamp01(0.5f - round_rect_distance(px, py, cx, cy, w / 2.f, h / 2.f, r));
    });
}

void Canvas::stroke_round(float x, float y, float w, float h, float r, float width, Argb c) {
    if (w <= 0 || h <= 0) return;
    // The stroke lies inside the rectangle.
    r = std::min(r, std::min(w, h) / 2.f);
    float cx = x + w / 2.f, cy = y + h / 2.f;
    // The coverage inside the outer edge minus the coverage inside the edge moved width pixels
    // inwards, so the ring lies inside the rectangle. Example: width 1 at d=-0.5 gives 1-0 = 1.
    auto coverage = [&](float px, float py) {
        float d = round_rect_distance(px, py, cx, cy, w / 2.f, h / 2.f, r);
        return clamp01(0.5f - d) - clamp01(0.5f - (d + width));
    };
    // Only a band along the edge is touched: the rows of the top and the
    // bottom (with the corners), and the sides of the rows between them.
    auto part = [&](int x0, int y0, int x1, int y1) {
        if (x1 > x0 && y1 > y0) shade(float(x0), float(y0), float(x1), float(y1), c, c, 0, 0, coverage);
    };
    const int X0 = int(std::floor(x - 1)), X1 = int(std::ceil(x + w + 1));
    const int Y0 = int(std::floor(y - 1)), Y1 = int(std::ceil(y + h + 1));
    // Pixels in the middle, further than width from the edge, get a coverage of 0 anyway. The band
    // of r+width+3 holds the whole corner curve. Example: r=4, width=1 gives band 8.
    const int band = int(std::ceil(r + width)) + 3;
    // bottom_start is never above top_end, so no row is shaded twice. put blends, so painting a
    // pixel twice would make partly covered pixels too dark.
    const int top_end = std::min(Y1, Y0 + band), bottom_start = std::max(top_end, Y1 - band);
    part(X0, Y0, X1, top_end);
    part(X0, bottom_start, X1, Y1);
    // When the top and bottom bands meet, no side strips remain.
    if (bottom_start > top_end) {
        const int left_end = std::min(X1, X0 + band), right_start = std::max(left_end, X1 - band);
        part(X0, top_end, left_end, bottom_start);
        part(right_start, top_end, X1, bottom_start);
    }
}

// The disc's edge is ramped over one pixel; stroke_circle below draws a ring of `width` inside
// radius r in the same way as stroke_round.
void Canvas::fill_circle(float cx, float cy, float r, Argb c) {
    shade(cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1, c, c, 0, 0, [&](float px, float py) {
        float d = std::hypot(px - cx, py - cy) - r;
        return clamp01(0.5f - d);
    });
}

void Canvas::stroke_circle(float cx, float cy, float r, float width, Argb c) {
    shade(cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1, c, c, 0, 0, [&](float px, float py) {
        float d = std::hypot(px - cx, py - cy) - r;
        return clamp01(0.5f - d) - clamp01(0.5f - (d + width));
    });
}

// Each pixel centre is projected onto the segment, with t clamped to 0..1, so the ends are round
// caps. A zero-length segment gives a dot of diameter width. Example: (0,0) to (10,0), width 2,
// pixel centre (12.5,0.5) is hypot(2.5,0.5)-1 ≈ 1.55 away, so its coverage is 0.
void Canvas::line(float x0, float y0, float x1, float y1, float width, Argb c) {
    float hw = width / 2.f;
    float dx = x1 - x0, dy = y1 - y0;
    float len2 = dx * dx + dy * dy;
    shade(std::min(x0, x1) - hw - 1, std::min(y0, y1) - hw - 1, std::max(x0, x1) + hw + 1,
          std::max(y0, y1) + hw + 1, c, c, 0, 0, [&](float px, float py) {
              float t = len2 > 0 ? clamp01(((px - x0) * dx + (py - y0) * dy) / len2) : 0.f;
              float d = std::hypot(px - (x0 + t * dx), py - (y0 + t * dy)) - hw;
              return clamp01(0.5f - d);
          });
}

// The pixmap's pixels are taken as premultiplied, and both colour and alpha are scaled by the fade
// ga; then out = src + dst*(255-sa)/255. Fully transparent pixels are skipped. min(…,255) caps a
// channel that rounding pushes over 255.
void Canvas::draw(const Pixmap& pm, int x, int y, int alpha) {
    if (!px_ || !pm.px || alpha <= 0) return;
    GdiFlush();
    uint32_t ga = uint32_t(std::min(alpha, 255));
    int ix0 = std::max(cx0_, x), iy0 = std::max(cy0_, y);
    int ix1 = std::min(cx1_, x + pm.w), iy1 = std::min(cy1_, y + pm.h);
    for (int yy = iy0; yy < iy1; ++yy) {
        uint32_t* d = px_ + size_t(yy) * w_;
        const uint32_t* s = pm.px + size_t(yy - y) * pm.w - x;
        for (int xx = ix0; xx < ix1; ++xx) {
            uint32_t sv = s[xx];
            uint32_t sa = ((sv >> 24) * ga + 127) / 255;
            if (sa == 0) continue;
            uint32_t dv = d[xx], out = 0xFF000000u;
            for (int sh = 0; sh < 24; sh += 8) {
                uint32_t sc = (((sv >> sh) & 0xFF) * ga + 127) / 255;   // premultiplied
                uint32_t dc = (dv >> sh) & 0xFF;
                uint32_t v = sc + (dc * (255 - sa) + 127) / 255;
                out |= std::min<uint32_t>(v, 255) << sh;
            }
            d[xx] = out;
        }
    }
}

// What is drawn of a text: whole characters only.
std::wstring widen(const rt::Text& drawn) {
    // The code page is fixed at 936 whatever the system uses. If conversion fails, each byte
    // becomes one wide character.
    const rt::Text text = rt::whole_characters(drawn);
    if (text.empty()) return std::wstring();
    int n = MultiByteToWideChar(936, 0, text.data(), int(text.size()), nullptr, 0);
    if (n <= 0) return std::wstring(text.begin(), text.end());
    std::wstring out(size_t(n), L'\0');
    MultiByteToWideChar(936, 0, text.data(), int(text.size()), &out[0], n);
    return out;
}

namespace {

// Relative luminance of an sRGB colour, 0..1.
float luminance(uint32_t rgb) {
    // The sRGB linearisation table is built on the first call; the colour is read as 0x..RRGGBB
    // and alpha is ignored, so it works on Argb colours and canvas pixels alike.
    static float linear[256];
    static bool ready = false;
    if (!ready) {
        for (int v = 0; v < 256; ++v) {
            float c = float(v) / 255.f;
            linear[v] = c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
        }
        ready = true;
    }
    return 0.2126f * linear[(rgb >> 16) & 0xFF] + 0.7152f * linear[(rgb >> 8) & 0xFF] + 0.0722f * linear[rgb & 0xFF];
}

// One pass of a 3x3 box filter (or maximum) over a w x h plane, done as a
// pass along the rows and one along the columns. Values are 0 or more;
// outside the plane counts as 0.
void filter3(std::vector<float>& v, int w, int h, bool maximum) {
    // Separable: the row pass sums (or takes the max of) three neighbours, and the column pass
    // finishes it and divides sums by 9. One max pass grows the glyphs by one pixel, two by the
    // mask's 2-pixel pad.
    std::vector<float> rows(v.size());
    for (int y = 0; y < h; ++y) {
        const float* s = v.data() + size_t(y) * w;
        float* d = rows.data() + size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            float a = x > 0 ? s[x - 1] : 0.f, b = s[x], c = x + 1 < w ? s[x + 1] : 0.f;
            d[x] = maximum ? std::max(a, std::max(b, c)) : a + b + c;
        }
    }
    for (int y = 0; y < h; ++y) {
        const float* up = y > 0 ? rows.data() + size_t(y - 1) * w : nullptr;
        const float* mid = rows.data() + size_t(y) * w;
        const float* down = y + 1 < h ? rows.data() + size_t(y + 1) * w : nullptr;
        float* d = v.data() + size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            float a = up ? up[x] : 0.f, b = mid[x], c = down ? down[x] : 0.f;
            d[x] = maximum ? std::max(a, std::max(b, c)) : (a + b + c) / 9.f;
        }
    }
}

// A text rendered as coverage masks (0..255 a pixel): the glyphs, the area
// near them (where the contrast is measured) and the soft halo.
struct TextMask {
    // cover is the glyphs, nearby is the glyphs grown by two pixels, and halo is nearby blurred;
    // each holds w*h bytes.
    int w = 0, h = 0;
    std::vector<uint8_t> cover, nearby;
    std::vector<uint8_t> halo;   // made when first needed
};

// Values are clamped to 0..1 and then rounded to 0..255.
std::vector<uint8_t> quantise(const std::vector<float>& v) {
    std::vector<uint8_t> out(v.size());
    for (size_t i = 0; i < v.size(); ++i) out[i] = uint8_t(std::lround(std::clamp(v[i], 0.f, 1.f) * 255.f));
    return out;
}

// The soft halo: the area near the glyphs, blurred twice.
void make_halo(TextMask& m) {
    std::vector<float> halo(m.nearby.size());
    for (size_t i = 0; i < halo.size(); ++i) halo[i] = m.nearby[i] / 255.f;
    filter3(halo, m.w, m.h, false);
    filter3(halo, m.w, m.h, false);
    m.halo = quantise(halo);
}

using TextKey = std::tuple<rt::Text, HFONT, int, int, UINT>;

// Masks are kept: the same texts are drawn again on every repaint and on
// every recolouring.
TextMask* text_mask(const rt::Text& text, HFONT font, int rw, int rh, UINT format, int pad) {
    // A least-recently-used cache keyed by text, font handle, rectangle size and format. masks and
    // keys are kept in the same order, so a hit finds its key by walking the same distance and
    // moves both to the front.
    static std::map<TextKey, std::list<TextMask>::iterator> index;
    static std::list<TextMask> masks;   // most recent first
    static std::list<TextKey> keys;     // in the same order
    static size_t bytes = 0;
    // The budget is 2 MiB, charged at three bytes a pixel for cover, nearby and halo alike,
    // whether or not the halo has been made yet.
    constexpr size_t kBudget = 2u << 20;
    TextKey key(text, font, rw, rh, format);
    auto found = index.find(key);
    if (found != index.end()) {
        auto at = found->second;
        auto key_at = keys.begin();
        std::advance(key_at, std::distance(masks.begin(), at));
        masks.splice(masks.begin(), masks, at);
        keys.splice(keys.begin(), keys, key_at);
        // std::list nodes do not move on splice, so the returned pointer stays valid until a later
        // call evicts the entry.
        return &masks.front();
    }
    int mw = rw + 2 * pad, mh = rh + 2 * pad;
    Canvas canvas(mw, mh);
    // A canvas that cannot be made leaves no mask, and text then draws nothing.
    if (!canvas.ok()) return nullptr;
    // The canvas starts black, so only the white glyphs give coverage.
    std::fill(canvas.pixels(), canvas.pixels() + size_t(mw) * mh, 0u);
    std::wstring w = widen(text);
    SelectObject(canvas.dc(), font);
    SetBkMode(canvas.dc(), TRANSPARENT);
    SetTextColor(canvas.dc(), RGB(255, 255, 255));
    RECT local{pad, pad, pad + rw, pad + rh};
    // DT_NOPREFIX draws '&' as it is instead of as an underline marker.
    DrawTextW(canvas.dc(), w.c_str(), int(w.size()), &local, format | DT_NOPREFIX);
    GdiFlush();
    std::vector<float> cover(size_t(mw) * mh);
    for (size_t i = 0; i < cover.size(); ++i) {
        uint32_t v = canvas.pixels()[i];
        // Taking the largest channel counts coloured (sub-pixel) anti-aliasing as its strongest
        // coverage.
        cover[i] = float(std::max({v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF})) / 255.f;
    }
    std::vector<float> spread = cover;
    filter3(spread, mw, mh, true);
    filter3(spread, mw, mh, true);
    TextMask m;
    m.w = mw;
    m.h = mh;
    m.cover = quantise(cover);
    m.nearby = quantise(spread);
    bytes += m.cover.size() * 3;
    masks.push_front(std::move(m));
    keys.push_front(key);
    index[key] = masks.begin();
    // Entries are evicted from the least recent end, but the newest one always stays, even if it
    // alone is over budget.
    while (bytes > kBudget && masks.size() > 1) {
        bytes -= masks.back().cover.size() * 3;
        index.erase(keys.back());
        masks.pop_back();
        keys.pop_back();
    }
    return &masks.front();
}

}  // namespace

// The average luminance beneath the text is weighted by the nearby mask within the clip; with no
// such pixels it counts as 0.
void Canvas::text(const rt::Text& text, RECT rect, HFONT font, Argb colour, UINT format) {
    if (!px_ || text.empty()) return;
    int alpha = int(colour >> 24);
    int rw = rect.right - rect.left, rh = rect.bottom - rect.top;
    if (alpha == 0 || rw <= 0 || rh <= 0) return;
    // The text is laid on as a coverage mask, so that it can be drawn in any
    // colour and opacity, with a halo where it would not stand out.
    const int pad = 2;
    int ox = rect.left - pad, oy = rect.top - pad;   // the mask's place on the canvas
    int ix0 = std::max(cx0_, ox), iy0 = std::max(cy0_, oy);
    int ix1 = std::min(cx1_, ox + rw + 2 * pad), iy1 = std::min(cy1_, oy + rh + 2 * pad);
    if (ix0 >= ix1 || iy0 >= iy1) return;
    TextMask* m = text_mask(text, font, rw, rh, format, pad);
    if (!m) return;
    GdiFlush();
    // Contrast of the text against what lies beneath it.
    double weight = 0, sum = 0;
    for (int y = iy0; y < iy1; ++y)
        for (int x = ix0; x < ix1; ++x) {
            uint8_t k = m->nearby[size_t(y - oy) * m->w + (x - ox)];
            if (!k) continue;
            weight += k;
            sum += k * luminance(px_[size_t(y) * w_ + x]);
        }
    float under = weight > 0 ? float(sum / weight) : 0.f;
    float lt = luminance(colour);
    // This is the contrast ratio (L1+0.05)/(L2+0.05). Example: black text over 0.2 gives 0.25/0.05
    // = 5, so no halo; over 0.05 it gives 0.1/0.05 = 2, so a white halo is drawn.
    float contrast = (std::max(lt, under) + 0.05f) / (std::min(lt, under) + 0.05f);
    bool halo = alpha >= 200 && contrast < 3.f;
    Argb halo_colour = lt < 0.18f ? argb(255, 255, 255, 255) : argb(255, 0, 0, 0);
    if (halo && m->halo.empty()) make_halo(*m);
    float a = float(alpha) / 255.f;
    Argb solid = colour | 0xFF000000u;
    for (int y = iy0; y < iy1; ++y)
        for (int x = ix0; x < ix1; ++x) {
            size_t k = size_t(y - oy) * m->w + (x - ox);
            if (halo && m->halo[k])
                put(x, y, halo_colour, std::min(1.f, m->halo[k] / 255.f * 1.5f) * 0.6f * a);
            if (m->cover[k]) put(x, y, solid, m->cover[k] / 255.f * a);
        }
}

// DT_CALCRECT only computes the rectangle within the given width. Empty text is measured as a
// space, so it still has a line's height. SaveDC and RestoreDC put the DC's previous font back.
SIZE Canvas::measure(const rt::Text& text, int width, HFONT font, UINT format) {
    SIZE out{0, 0};
    std::wstring w = widen(text);
    RECT r{0, 0, width, 0};
    int saved = SaveDC(dc_);
    SelectObject(dc_, font);
    if (w.empty()) w = L" ";
    DrawTextW(dc_, w.c_str(), int(w.size()), &r, format | DT_CALCRECT | DT_NOPREFIX);
    RestoreDC(dc_, saved);
    out.cx = r.right - r.left;
    out.cy = r.bottom - r.top;
    return out;
}

void Canvas::present(HDC dc, int x, int y) const {
    if (!dc_) return;
    GdiFlush();
    BitBlt(dc, x, y, w_, h_, dc_, 0, 0, SRCCOPY);
}

// Source and destination use the same coordinates, so only the changed part of a window need be
// copied.
void Canvas::present(HDC dc, const RECT& part) const {
    if (!dc_) return;
    GdiFlush();
    BitBlt(dc, part.left, part.top, part.right - part.left, part.bottom - part.top, dc_, part.left, part.top, SRCCOPY);
}

}  // namespace kit
