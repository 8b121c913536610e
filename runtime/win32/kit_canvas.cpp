// Off-screen drawing for the kit's Windows face: anti-aliased shapes, picture
// decoding (GDI+) and resampling, text through GDI.
#include "kit_canvas.h"

#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace kit {

namespace {

inline float clamp01(float v) { return v < 0.f ? 0.f : (v > 1.f ? 1.f : v); }

// Signed distance from (px, py) to a rounded rectangle.
inline float round_rect_distance(float px, float py, float cx, float cy, float hw, float hh,
                                 float r) {
    float qx = std::fabs(px - cx) - (hw - r);
    float qy = std::fabs(py - cy) - (hh - r);
    float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - r;
}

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
    old_ = SelectObject(dc_, bmp_);
    px_ = static_cast<uint32_t*>(bits);
    reset_clip();
}

Canvas::~Canvas() {
    if (dc_) {
        SelectObject(dc_, old_);
        DeleteDC(dc_);
    }
    if (bmp_) DeleteObject(bmp_);
}

void Canvas::set_clip(int x0, int y0, int x1, int y1) {
    cx0_ = std::max(0, x0);
    cy0_ = std::max(0, y0);
    cx1_ = std::min(w_, x1);
    cy1_ = std::min(h_, y1);
}

void Canvas::reset_clip() { set_clip(0, 0, w_, h_); }

void Canvas::copy_from(const Canvas& src, int sx, int sy, Argb outside) {
    if (!px_) return;
    GdiFlush();
    for (int y = 0; y < h_; ++y) {
        uint32_t* d = px_ + size_t(y) * w_;
        int yy = sy + y;
        if (!src.px_ || yy < 0 || yy >= src.h_) {
            std::fill(d, d + w_, outside | 0xFF000000u);
            continue;
        }
        const uint32_t* s = src.px_ + size_t(yy) * src.w_;
        for (int x = 0; x < w_; ++x) {
            int xx = sx + x;
            d[x] = (xx >= 0 && xx < src.w_) ? (s[xx] | 0xFF000000u) : (outside | 0xFF000000u);
        }
    }
}

void Canvas::blend_layer(const Canvas& layer, int alpha) {
    if (!px_ || !layer.px_ || layer.w_ != w_ || layer.h_ != h_) return;
    GdiFlush();
    alpha = std::clamp(alpha, 0, 255);
    if (alpha == 0) return;
    uint32_t a = uint32_t(alpha) * 257;   // 0..65535
    for (int y = cy0_; y < cy1_; ++y) {
        uint32_t* d = px_ + size_t(y) * w_;
        const uint32_t* s = layer.px_ + size_t(y) * w_;
        for (int x = cx0_; x < cx1_; ++x) {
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

void Canvas::fill(Argb c) { fill_rect(0, 0, float(w_), float(h_), c); }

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
    shade(x - 1, y - 1, x + w + 1, y + h + 1, c, c, 0, 0, [&](float px, float py) {
        float d = round_rect_distance(px, py, cx, cy, w / 2.f, h / 2.f, r);
        return clamp01(0.5f - d) - clamp01(0.5f - (d + width));
    });
}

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

std::wstring widen(const rt::Text& text) {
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
    auto lin = [](uint32_t v) {
        float c = float(v & 0xFF) / 255.f;
        return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * lin(rgb >> 16) + 0.7152f * lin(rgb >> 8) + 0.0722f * lin(rgb);
}

// One pass of a 3x3 box filter (or maximum) over a w x h plane.
void filter3(std::vector<float>& v, int w, int h, bool maximum) {
    std::vector<float> out(v.size(), 0.f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float acc = 0.f;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    int xx = x + dx, yy = y + dy;
                    if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
                    float s = v[size_t(yy) * w + xx];
                    acc = maximum ? std::max(acc, s) : acc + s / 9.f;
                }
            out[size_t(y) * w + x] = acc;
        }
    v.swap(out);
}

}  // namespace

void Canvas::text(const rt::Text& text, RECT rect, HFONT font, Argb colour, UINT format) {
    if (!px_ || text.empty()) return;
    int alpha = int(colour >> 24);
    int rw = rect.right - rect.left, rh = rect.bottom - rect.top;
    if (alpha == 0 || rw <= 0 || rh <= 0) return;
    // The text is rendered as a coverage mask first, so that it can be laid
    // on in any colour and opacity, with a halo where it would not stand out.
    const int pad = 2;
    int mw = rw + 2 * pad, mh = rh + 2 * pad;
    int ox = rect.left - pad, oy = rect.top - pad;   // the mask's place on the canvas
    int ix0 = std::max(cx0_, ox), iy0 = std::max(cy0_, oy);
    int ix1 = std::min(cx1_, ox + mw), iy1 = std::min(cy1_, oy + mh);
    if (ix0 >= ix1 || iy0 >= iy1) return;
    Canvas mask(mw, mh);
    if (!mask.ok()) return;
    std::fill(mask.px_, mask.px_ + size_t(mw) * mh, 0u);
    std::wstring w = widen(text);
    SelectObject(mask.dc_, font);
    SetBkMode(mask.dc_, TRANSPARENT);
    SetTextColor(mask.dc_, RGB(255, 255, 255));
    RECT local{pad, pad, pad + rw, pad + rh};
    DrawTextW(mask.dc_, w.c_str(), int(w.size()), &local, format | DT_NOPREFIX);
    GdiFlush();
    std::vector<float> cover(size_t(mw) * mh);
    for (size_t i = 0; i < cover.size(); ++i) {
        uint32_t v = mask.px_[i];
        cover[i] = float(std::max({v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF})) / 255.f;
    }

    // Contrast of the text against what lies beneath it.
    std::vector<float> spread = cover;
    filter3(spread, mw, mh, true);
    filter3(spread, mw, mh, true);
    double weight = 0, sum = 0;
    for (int y = iy0; y < iy1; ++y)
        for (int x = ix0; x < ix1; ++x) {
            float k = spread[size_t(y - oy) * mw + (x - ox)];
            if (k <= 0.f) continue;
            weight += k;
            sum += k * luminance(px_[size_t(y) * w_ + x]);
        }
    float under = weight > 0 ? float(sum / weight) : 0.f;
    float lt = luminance(colour);
    float contrast = (std::max(lt, under) + 0.05f) / (std::min(lt, under) + 0.05f);
    bool halo = alpha >= 200 && contrast < 3.f;
    Argb halo_colour = lt < 0.18f ? argb(255, 255, 255, 255) : argb(255, 0, 0, 0);
    if (halo) {
        filter3(spread, mw, mh, false);
        filter3(spread, mw, mh, false);
    }
    float a = float(alpha) / 255.f;
    Argb solid = colour | 0xFF000000u;
    for (int y = iy0; y < iy1; ++y)
        for (int x = ix0; x < ix1; ++x) {
            size_t k = size_t(y - oy) * mw + (x - ox);
            if (halo && spread[k] > 0.f) put(x, y, halo_colour, std::min(1.f, spread[k] * 1.5f) * 0.6f * a);
            if (cover[k] > 0.f) put(x, y, solid, cover[k] * a);
        }
}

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

// --- pictures ----------------------------------------------------------------

namespace {

struct Decoded {
    int w = 0, h = 0;
    std::vector<uint32_t> px;   // premultiplied
};

ULONG_PTR g_gdiplus_token = 0;
bool g_gdiplus_started = false;

std::map<const unsigned char*, std::unique_ptr<Decoded>>& decoded_cache() {
    static std::map<const unsigned char*, std::unique_ptr<Decoded>> cache;
    return cache;
}

const Decoded* decode(rt::ByteView bytes) {
    if (bytes.empty() || !bytes.data) return nullptr;
    auto& cache = decoded_cache();
    auto it = cache.find(bytes.data);
    if (it != cache.end()) return it->second->w ? it->second.get() : nullptr;
    auto out = std::make_unique<Decoded>();
    if (g_gdiplus_started) {
        // GDI+ reads from a stream over its own copy of the bytes.
        HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes.size);
        if (mem) {
            void* p = GlobalLock(mem);
            std::memcpy(p, bytes.data, bytes.size);
            GlobalUnlock(mem);
            IStream* stream = nullptr;
            if (CreateStreamOnHGlobal(mem, TRUE, &stream) == S_OK) {
                Gdiplus::Bitmap* bmp = Gdiplus::Bitmap::FromStream(stream);
                if (bmp && bmp->GetLastStatus() == Gdiplus::Ok) {
                    int w = int(bmp->GetWidth()), h = int(bmp->GetHeight());
                    Gdiplus::BitmapData data{};
                    Gdiplus::Rect rect(0, 0, w, h);
                    if (w > 0 && h > 0 &&
                        bmp->LockBits(&rect, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB,
                                      &data) == Gdiplus::Ok) {
                        out->w = w;
                        out->h = h;
                        out->px.resize(size_t(w) * h);
                        for (int y = 0; y < h; ++y) {
                            const uint32_t* row = reinterpret_cast<const uint32_t*>(
                                static_cast<const unsigned char*>(data.Scan0) + ptrdiff_t(y) * data.Stride);
                            uint32_t* d = out->px.data() + size_t(y) * w;
                            for (int x = 0; x < w; ++x) {
                                uint32_t v = row[x], a = v >> 24;
                                if (a == 255) {
                                    d[x] = v;
                                    continue;
                                }
                                uint32_t o = a << 24;
                                for (int sh = 0; sh < 24; sh += 8)
                                    o |= ((((v >> sh) & 0xFF) * a + 127) / 255) << sh;
                                d[x] = o;
                            }
                        }
                        bmp->UnlockBits(&data);
                    }
                }
                delete bmp;
                stream->Release();
            } else {
                GlobalFree(mem);
            }
        }
    }
    const Decoded* result = out->w ? out.get() : nullptr;
    cache[bytes.data] = std::move(out);
    return result;
}

// For each destination index, the source indices and weights: an area
// average when shrinking, linear interpolation when enlarging.
struct Tap {
    int first = 0;
    std::vector<float> weights;
};

std::vector<Tap> taps(int src, int dst) {
    std::vector<Tap> out(static_cast<size_t>(dst));
    double scale = double(src) / double(dst);
    for (int i = 0; i < dst; ++i) {
        Tap& t = out[size_t(i)];
        if (scale >= 1.0) {
            double a = i * scale, b = (i + 1) * scale;
            int first = int(std::floor(a)), last = std::min(src - 1, int(std::ceil(b)) - 1);
            t.first = first;
            for (int s = first; s <= last; ++s) {
                double cover = std::min(b, double(s + 1)) - std::max(a, double(s));
                t.weights.push_back(float(std::max(0.0, cover) / scale));
            }
        } else {
            double c = (i + 0.5) * scale - 0.5;
            int i0 = int(std::floor(c));
            float f = float(c - i0);
            int a = std::clamp(i0, 0, src - 1), b = std::clamp(i0 + 1, 0, src - 1);
            if (a == b) {
                t.first = a;
                t.weights = {1.f};
            } else {
                t.first = a;
                t.weights = {1.f - f, f};
            }
        }
    }
    return out;
}

std::vector<uint32_t> resample(const Decoded& d, int w, int h) {
    std::vector<Tap> tx = taps(d.w, w), ty = taps(d.h, h);
    // Horizontal pass into floats (4 channels per pixel), then vertical.
    std::vector<float> mid(size_t(w) * d.h * 4);
    for (int y = 0; y < d.h; ++y) {
        const uint32_t* s = d.px.data() + size_t(y) * d.w;
        float* m = mid.data() + size_t(y) * w * 4;
        for (int x = 0; x < w; ++x) {
            const Tap& t = tx[size_t(x)];
            float acc[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < t.weights.size(); ++k) {
                uint32_t v = s[t.first + int(k)];
                float wt = t.weights[k];
                acc[0] += wt * float(v & 0xFF);
                acc[1] += wt * float((v >> 8) & 0xFF);
                acc[2] += wt * float((v >> 16) & 0xFF);
                acc[3] += wt * float(v >> 24);
            }
            std::memcpy(m + x * 4, acc, sizeof acc);
        }
    }
    std::vector<uint32_t> out(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const Tap& t = ty[size_t(y)];
        for (int x = 0; x < w; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < t.weights.size(); ++k) {
                const float* m = mid.data() + (size_t(t.first + int(k)) * w + x) * 4;
                float wt = t.weights[k];
                for (int c = 0; c < 4; ++c) acc[c] += wt * m[c];
            }
            uint32_t a = uint32_t(std::lround(std::clamp(acc[3], 0.f, 255.f)));
            uint32_t v = a << 24;
            for (int c = 0; c < 3; ++c) {
                uint32_t ch = uint32_t(std::lround(std::clamp(acc[c], 0.f, 255.f)));
                v |= std::min(ch, a) << (8 * c);
            }
            out[size_t(y) * w + x] = v;
        }
    }
    return out;
}

std::map<std::tuple<const unsigned char*, int, int>, std::vector<uint32_t>>& scaled_cache() {
    static std::map<std::tuple<const unsigned char*, int, int>, std::vector<uint32_t>> cache;
    return cache;
}

}  // namespace

bool start_pictures() {
    if (g_gdiplus_started) return true;
    Gdiplus::GdiplusStartupInput input;
    g_gdiplus_started = Gdiplus::GdiplusStartup(&g_gdiplus_token, &input, nullptr) == Gdiplus::Ok;
    return g_gdiplus_started;
}

Pixmap picture_at(rt::ByteView bytes, int w, int h) {
    Pixmap pm;
    if (w <= 0 || h <= 0) return pm;
    const Decoded* d = decode(bytes);
    if (!d) return pm;
    auto key = std::make_tuple(bytes.data, w, h);
    auto& cache = scaled_cache();
    auto it = cache.find(key);
    if (it == cache.end()) {
        std::vector<uint32_t> px = (d->w == w && d->h == h) ? d->px : resample(*d, w, h);
        it = cache.emplace(key, std::move(px)).first;
    }
    pm.w = w;
    pm.h = h;
    pm.px = it->second.data();
    return pm;
}

SIZE picture_size(rt::ByteView bytes) {
    const Decoded* d = decode(bytes);
    SIZE s{0, 0};
    if (d) {
        s.cx = d->w;
        s.cy = d->h;
    }
    return s;
}

HICON picture_icon(rt::ByteView bytes, int size) {
    static std::map<std::pair<const unsigned char*, int>, HICON> icons;
    auto key = std::make_pair(bytes.data, size);
    auto it = icons.find(key);
    if (it != icons.end()) return it->second;
    HICON icon = nullptr;
    Pixmap pm = picture_at(bytes, size, size);
    if (pm.px) {
        BITMAPV5HEADER bh{};
        bh.bV5Size = sizeof bh;
        bh.bV5Width = size;
        bh.bV5Height = -size;
        bh.bV5Planes = 1;
        bh.bV5BitCount = 32;
        bh.bV5Compression = BI_BITFIELDS;
        bh.bV5RedMask = 0x00FF0000;
        bh.bV5GreenMask = 0x0000FF00;
        bh.bV5BlueMask = 0x000000FF;
        bh.bV5AlphaMask = 0xFF000000;
        void* bits = nullptr;
        HDC screen = GetDC(nullptr);
        HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&bh),
                                          DIB_RGB_COLORS, &bits, nullptr, 0);
        ReleaseDC(nullptr, screen);
        HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
        if (colour && mask && bits) {
            // Icons take straight (not premultiplied) alpha.
            uint32_t* d = static_cast<uint32_t*>(bits);
            for (int i = 0; i < size * size; ++i) {
                uint32_t v = pm.px[i], a = v >> 24, o = a << 24;
                if (a)
                    for (int sh = 0; sh < 24; sh += 8)
                        o |= std::min<uint32_t>(255, (((v >> sh) & 0xFF) * 255 + a / 2) / a) << sh;
                d[i] = o;
            }
            ICONINFO ii{};
            ii.fIcon = TRUE;
            ii.hbmColor = colour;
            ii.hbmMask = mask;
            icon = CreateIconIndirect(&ii);
        }
        if (colour) DeleteObject(colour);
        if (mask) DeleteObject(mask);
    }
    icons[key] = icon;
    return icon;
}

// --- fonts -------------------------------------------------------------------

namespace {

Fonts g_fonts;

int CALLBACK font_found(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool font_installed(HDC dc, const char* face) {
    LOGFONTA lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    lstrcpynA(lf.lfFaceName, face, LF_FACESIZE);
    bool found = false;
    EnumFontFamiliesExA(dc, &lf, font_found, reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

HFONT make_font(const char* face, int px) {
    return CreateFontA(-px, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                       DEFAULT_PITCH | FF_SWISS, face);
}

}  // namespace

const Fonts& fonts() { return g_fonts; }

void start_fonts() {
    if (g_fonts.ui) return;
    struct Choice {
        const char* face;
        int ui_px, title_px;
    };
    // Outline faces first; SimSun keeps its crisp 12-pixel bitmaps.
    static const Choice choices[] = {
        {"Microsoft YaHei", 12, 13}, {"微软雅黑", 12, 13},
        {"WenQuanYi Micro Hei", 12, 13}, {"文泉驿微米黑", 12, 13},
        {"SimSun", 12, 12},          {"宋体", 12, 12},
        {"Tahoma", 12, 13},
    };
    HDC dc = GetDC(nullptr);
    for (const Choice& c : choices) {
        if (!font_installed(dc, c.face)) continue;
        g_fonts.ui = make_font(c.face, c.ui_px);
        g_fonts.title = make_font(c.face, c.title_px);
        break;
    }
    if (!g_fonts.ui) {
        g_fonts.ui = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        g_fonts.title = g_fonts.ui;
    }
    HGDIOBJ old = SelectObject(dc, g_fonts.ui);
    TEXTMETRICA tm{};
    if (GetTextMetricsA(dc, &tm)) g_fonts.line_height = tm.tmHeight;
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
}

}  // namespace kit
