// Picture decoding (GDI+) and resampling for the kit's Windows face.
#include "kit_pictures.h"

#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

namespace kit {

namespace {

// Decoded pixels of a picture up to this size (icons) stay in memory;
// larger ones (covers, backgrounds) are read through once per size they are
// shown at.
constexpr size_t kKeepDecodedBytes = 256u << 10;
// Resampled pictures kept, by least recent use beyond this size. A picture
// larger than kScaledLargest at its size (a big window's background, which
// the window keeps composed anyway) is handed out and not kept.
constexpr size_t kScaledBudgetBytes = 4u << 20;
// At 4 bytes a pixel this is 262144 pixels: 512 x 512 makes exactly 1048576 bytes and is still
// kept, since picture_at only refuses sizes strictly above it, while 513 x 512 is not kept.
constexpr size_t kScaledLargest = 1u << 20;
// Rows read from GDI+ at a time.
constexpr int kStripRows = 32;

// Set by start_pictures; while g_gdiplus_started is false, a Reader opens nothing and stays not
// ok.
ULONG_PTR g_gdiplus_token = 0;
bool g_gdiplus_started = false;

using Pixels = std::vector<uint32_t>;

// What is known of a picture: its natural size, and its decoded pixels when
// they are small enough to keep.
struct Known {
    // Entries are keyed by the address of the bytes, not their content, and a failed look is
    // remembered too: bytes that GDI+ could not open stay undecodable and are not opened again.
    // Nothing in this file erases an entry.
    bool decodable = false;
    int w = 0, h = 0;
    std::shared_ptr<const Pixels> decoded;
};
std::map<const unsigned char*, Known> g_known;

// used is a stamp from g_use_clock; the smallest stamp marks the entry handed out longest ago.
struct Scaled {
    std::shared_ptr<const Pixels> px;
    unsigned long long used = 0;
};
using ScaledKey = std::tuple<const unsigned char*, int, int>;
std::map<ScaledKey, Scaled> g_scaled;
// Always the sum of px->size() * 4 over g_scaled; picture_at adds and trim_scaled subtracts.
size_t g_scaled_bytes = 0;
unsigned long long g_use_clock = 0;

// Turns straight alpha into premultiplied alpha in place, rounding to nearest: with a = 128 a
// channel of 200 becomes (200 * 128 + 127) / 255 = 100. Opaque pixels are skipped, and a = 0
// clears every channel.
void premultiply(uint32_t* d, int n) {
    for (int x = 0; x < n; ++x) {
        uint32_t v = d[x], a = v >> 24;
        if (a == 255) continue;
        uint32_t o = a << 24;
        for (int sh = 0; sh < 24; sh += 8) o |= ((((v >> sh) & 0xFF) * a + 127) / 255) << sh;
        d[x] = o;
    }
}

// A picture opened by GDI+, read row by row in strips (premultiplied).
class Reader {
  public:
    // Any failure leaves ok_ false. The stream is made to free the copied HGLOBAL itself when
    // released, so the caller's bytes need not outlive the reader.
    explicit Reader(rt::ByteView bytes) {
        if (!g_gdiplus_started || bytes.empty() || !bytes.data) return;
        // GDI+ reads from a stream over its own copy of the bytes.
        HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes.size);
        if (!mem) return;
        void* p = GlobalLock(mem);
        std::memcpy(p, bytes.data, bytes.size);
        GlobalUnlock(mem);
        // The stream never took the memory, so it is freed here.
        if (CreateStreamOnHGlobal(mem, TRUE, &stream_) != S_OK) {
            GlobalFree(mem);
            stream_ = nullptr;
            return;
        }
        bmp_ = Gdiplus::Bitmap::FromStream(stream_);
        if (!bmp_ || bmp_->GetLastStatus() != Gdiplus::Ok) return;
        w_ = int(bmp_->GetWidth());
        h_ = int(bmp_->GetHeight());
        ok_ = w_ > 0 && h_ > 0;
    }
    // The bitmap goes before the stream it was loaded from.
    ~Reader() {
        delete bmp_;
        if (stream_) stream_->Release();
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    bool ok() const { return ok_; }
    int width() const { return w_; }
    int height() const { return h_; }

    // Row y; null when GDI+ could not deliver it.
    const uint32_t* row(int y) {
        if (!ok_ || y < 0 || y >= h_) return nullptr;
        if (y < first_ || y >= first_ + count_) {
            // One row back stays in the strip: resampling looks at a row twice.
            int from = std::max(0, y - 1);
            int n = std::min(kStripRows, h_ - from);
            strip_.resize(size_t(w_) * n);
            Gdiplus::BitmapData data{};
            data.Width = UINT(w_);
            data.Height = UINT(n);
            data.Stride = w_ * 4;
            data.PixelFormat = PixelFormat32bppARGB;
            data.Scan0 = strip_.data();
            Gdiplus::Rect rect(0, from, w_, n);
            // UserInputBuf makes GDI+ convert the rect into strip_ as 32bpp ARGB. A failed lock
            // sets ok_ false, so every later row() is null as well.
            if (bmp_->LockBits(&rect, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                               PixelFormat32bppARGB, &data) != Gdiplus::Ok) {
                ok_ = false;
                return nullptr;
            }
            bmp_->UnlockBits(&data);
            premultiply(strip_.data(), w_ * n);
            first_ = from;
            count_ = n;
        }
        // Valid only until a row() call reloads the strip.
        return strip_.data() + size_t(y - first_) * w_;
    }

  private:
    IStream* stream_ = nullptr;
    Gdiplus::Bitmap* bmp_ = nullptr;
    int w_ = 0, h_ = 0;
    bool ok_ = false;
    Pixels strip_;
    int first_ = 0, count_ = 0;
};

// For each destination index, the source indices and weights: an area
// average when shrinking, linear interpolation when enlarging.
struct Tap {
    int first = 0;
    std::vector<float> weights;
};

// Shrinking 10 to 4 (scale 2.5), index 1 spans source 2.5 to 5.0: rows 2, 3, 4 cover 0.5, 1, 1,
// giving weights 0.2, 0.4, 0.4. Enlarging 2 to 4 (scale 0.5), index 1 centres at 0.25, giving
// first 0 and weights 0.75, 0.25; index 0 centres at -0.25, clamps both taps to row 0 and gets the
// single weight 1.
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
            t.first = a;
            if (a == b) t.weights = {1.f};
            else t.weights = {1.f - f, f};
        }
    }
    return out;
}

// Resamples a w0 x h0 picture, whose rows `row(y)` hands out in mostly
// increasing order, to w x h. Works a row at a time: no full-size buffer.
template <class RowSource>
Pixels resample(RowSource&& row, int w0, int h0, int w, int h, bool& ok) {
    std::vector<Tap> tx = taps(w0, w), ty = taps(h0, h);
    // The last two source rows resampled horizontally (4 floats a pixel).
    int cached_row[2] = {-1, -1};
    // Two slots hold the row shared by neighbouring output rows, which saves reading it twice from
    // the source.
    std::vector<float> cached[2] = {std::vector<float>(size_t(w) * 4), std::vector<float>(size_t(w) * 4)};
    int next_slot = 0;
    auto horizontal = [&](int y) -> const float* {
        for (int k = 0; k < 2; ++k)
            if (cached_row[k] == y) return cached[k].data();
        const uint32_t* s = row(y);
        if (!s) return nullptr;
        // Slots alternate, so the older cached row is overwritten.
        int slot = next_slot;
        next_slot ^= 1;
        cached_row[slot] = y;
        float* m = cached[slot].data();
        for (int x = 0; x < w; ++x) {
            const Tap& t = tx[size_t(x)];
            float acc[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < t.weights.size(); ++k) {
                // Channels are summed by byte position, so the result keeps the source's byte
                // layout with alpha in the top byte.
                uint32_t v = s[t.first + int(k)];
                float wt = t.weights[k];
                acc[0] += wt * float(v & 0xFF);
                acc[1] += wt * float((v >> 8) & 0xFF);
                acc[2] += wt * float((v >> 16) & 0xFF);
                acc[3] += wt * float(v >> 24);
            }
            std::memcpy(m + x * 4, acc, sizeof acc);
        }
        return m;
    };
    Pixels out(size_t(w) * h);
    std::vector<float> acc(size_t(w) * 4);
    ok = true;
    for (int y = 0; y < h; ++y) {
        const Tap& t = ty[size_t(y)];
        std::fill(acc.begin(), acc.end(), 0.f);
        for (size_t k = 0; k < t.weights.size(); ++k) {
            const float* m = horizontal(t.first + int(k));
            // One missing source row fails the whole picture: ok false and no pixels.
            if (!m) {
                ok = false;
                return Pixels();
            }
            float wt = t.weights[k];
            for (size_t i = 0; i < acc.size(); ++i) acc[i] += wt * m[i];
        }
        uint32_t* d = out.data() + size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            const float* a4 = acc.data() + x * 4;
            uint32_t a = uint32_t(std::lround(std::clamp(a4[3], 0.f, 255.f)));
            uint32_t v = a << 24;
            for (int c = 0; c < 3; ++c) {
                uint32_t ch = uint32_t(std::lround(std::clamp(a4[c], 0.f, 255.f)));
                // Capping each colour at alpha keeps the premultiplied rule (colour never above
                // alpha) that rounding could break.
                v |= std::min(ch, a) << (8 * c);
            }
            d[x] = v;
        }
    }
    return out;
}

// Looks at a picture once: its size, and its pixels when small.
Known& know(rt::ByteView bytes) {
    auto it = g_known.find(bytes.data);
    if (it != g_known.end()) return it->second;
    Known& k = g_known[bytes.data];
    Reader reader(bytes);
    if (!reader.ok()) return k;
    k.decodable = true;
    k.w = reader.width();
    k.h = reader.height();
    if (size_t(k.w) * k.h * 4 <= kKeepDecodedBytes) {
        auto px = std::make_shared<Pixels>(size_t(k.w) * k.h);
        for (int y = 0; y < k.h; ++y) {
            const uint32_t* r = reader.row(y);
            if (!r) {
                // A row lost mid-decode marks the picture undecodable for good, with no decoded
                // pixels.
                k.decodable = false;
                return k;
            }
            std::memcpy(px->data() + size_t(y) * k.w, r, size_t(k.w) * 4);
        }
        k.decoded = std::move(px);
    }
    return k;
}

// Evicts the least recently used entry other than keep until the total fits the budget. It stops
// when keep is the only entry left, so the newest picture is never dropped on its own account.
void trim_scaled(const ScaledKey& keep) {
    while (g_scaled_bytes > kScaledBudgetBytes && g_scaled.size() > 1) {
        auto oldest = g_scaled.end();
        for (auto it = g_scaled.begin(); it != g_scaled.end(); ++it)
            if (it->first != keep && (oldest == g_scaled.end() || it->second.used < oldest->second.used)) oldest = it;
        if (oldest == g_scaled.end()) return;
        // Pixmaps already handed out hold the shared pixels, so erasing here does not free pixels
        // still in use.
        g_scaled_bytes -= oldest->second.px->size() * 4;
        g_scaled.erase(oldest);
    }
}

}  // namespace

// Calls after a success do nothing; a failed start leaves the flag false, so a later call tries
// again.
bool start_pictures() {
    if (g_gdiplus_started) return true;
    Gdiplus::GdiplusStartupInput input;
    g_gdiplus_started = Gdiplus::GdiplusStartup(&g_gdiplus_token, &input, nullptr) == Gdiplus::Ok;
    return g_gdiplus_started;
}

// A cache miss looks at the picture, takes its kept pixels when asked for its natural size, and
// otherwise resamples from the kept pixels or from a new Reader over the bytes. Zero or negative
// sizes, empty bytes and any failure give the default Pixmap.
Pixmap picture_at(rt::ByteView bytes, int w, int h) {
    Pixmap pm;
    if (w <= 0 || h <= 0 || bytes.empty() || !bytes.data) return pm;
    const ScaledKey key(bytes.data, w, h);
    auto it = g_scaled.find(key);
    if (it == g_scaled.end()) {
        Known& k = know(bytes);
        if (!k.decodable) return pm;
        std::shared_ptr<const Pixels> px;
        // The natural size shares the kept buffer with g_known, yet it still counts toward the
        // scaled budget.
        if (k.decoded && k.w == w && k.h == h) {
            px = k.decoded;
        } else {
            bool ok = false;
            Pixels out;
            if (k.decoded) {
                const Pixels& d = *k.decoded;
                int dw = k.w;
                out = resample([&](int y) { return d.data() + size_t(y) * dw; }, k.w, k.h, w, h, ok);
            } else {
                Reader reader(bytes);
                if (reader.ok())
                    out = resample([&](int y) { return reader.row(y); }, reader.width(), reader.height(), w, h, ok);
            }
            if (!ok) return pm;
            px = std::make_shared<const Pixels>(std::move(out));
        }
        // The caller's Pixmap is the only owner, so these pixels go when it is dropped.
        if (px->size() * 4 > kScaledLargest) {
            pm.w = w;
            pm.h = h;
            pm.keep = px;
            pm.px = px->data();
            return pm;
        }
        it = g_scaled.emplace(key, Scaled{px, 0}).first;
        g_scaled_bytes += px->size() * 4;
        trim_scaled(key);
    }
    // Every hit and every insert gets a fresh stamp for trim_scaled.
    it->second.used = ++g_use_clock;
    pm.w = w;
    pm.h = h;
    pm.keep = it->second.px;
    pm.px = pm.keep->data();
    return pm;
}

// {0, 0} for empty or undecodable bytes; the size is remembered after the first look.
SIZE picture_size(rt::ByteView bytes) {
    SIZE s{0, 0};
    if (bytes.empty() || !bytes.data) return s;
    const Known& k = know(bytes);
    if (k.decodable) {
        s.cx = k.w;
        s.cy = k.h;
    }
    return s;
}

// Icons are cached by address and size, including a null result, so a failed icon is not tried
// again.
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
        // A negative height makes the DIB top-down, so pixel i lines up with Pixmap index i.
        bh.bV5Height = -size;
        bh.bV5Planes = 1;
        bh.bV5BitCount = 32;
        // These masks describe the byte layout GDI+ produced: blue in the low byte, alpha in the
        // top one.
        bh.bV5Compression = BI_BITFIELDS;
        bh.bV5RedMask = 0x00FF0000;
        bh.bV5GreenMask = 0x0000FF00;
        bh.bV5BlueMask = 0x000000FF;
        bh.bV5AlphaMask = 0xFF000000;
        void* bits = nullptr;
        HDC screen = GetDC(nullptr);
        HBITMAP colour =
            CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&bh), DIB_RGB_COLORS, &bits, nullptr, 0);
        ReleaseDC(nullptr, screen);
        // CreateIconIndirect needs a mask as well as the colour bitmap.
        HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
        if (colour && mask && bits) {
            // Icons take straight (not premultiplied) alpha.
            uint32_t* d = static_cast<uint32_t*>(bits);
            for (int i = 0; i < size * size; ++i) {
                uint32_t v = pm.px[i], a = v >> 24, o = a << 24;
                // Undoes premultiplication with rounding: a stored 100 at a = 128 gives (100 * 255
                // + 64) / 128 = 199. The cap at 255 absorbs rounding, and a = 0 leaves the pixel
                // all zero.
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
        // CreateIconIndirect copies both bitmaps, so they are deleted once the icon exists.
        if (colour) DeleteObject(colour);
        if (mask) DeleteObject(mask);
    }
    icons[key] = icon;
    return icon;
}

}  // namespace kit
