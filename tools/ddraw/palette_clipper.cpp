// IDirectDrawPalette and IDirectDrawClipper.
#include "ddraw_impl.h"

namespace dd {

namespace {

// Flags are tested from largest to smallest, so 8-bit wins if several are set; with no size flag
// the palette has 2 entries.
int palette_size(DWORD caps) {
    if (caps & DDPCAPS_8BIT) return 256;
    if (caps & DDPCAPS_4BIT) return 16;
    if (caps & DDPCAPS_2BIT) return 4;
    return 2;
}

// Packs an entry as 0x00RRGGBB: red 0x12, green 0x34, blue 0x56 gives 0x123456.
uint32_t xrgb_of(const PALETTEENTRY& e) {
    return static_cast<uint32_t>(e.peRed) << 16 | static_cast<uint32_t>(e.peGreen) << 8 | e.peBlue;
}

}  // namespace

// ---------------------------------------------------------------------------
// Palette

Palette::Palette(Device* dev, DWORD caps, const PALETTEENTRY* entries) : dev_(dev), caps_(caps) {
    size_ = palette_size(caps);
    std::memset(entries_, 0, sizeof entries_);
    // entries must hold at least size_ entries; the rest of the 256 stay zero, so their cached
    // colours below are black.
    std::memcpy(entries_, entries, sizeof(PALETTEENTRY) * size_);
    for (int i = 0; i < 256; ++i) xrgb_[i] = xrgb_of(entries_[i]);
    // Each palette keeps its device alive with hold, matched by drop in the destructor.
    dev_->hold();
}

Palette::~Palette() { dev_->drop(); }

HRESULT STDMETHODCALLTYPE Palette::QueryInterface(REFIID riid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Only IUnknown and IDirectDrawPalette are answered, each with an added reference.
    if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, IID_IDirectDrawPalette)) return E_NOINTERFACE;
    AddRef();
    *out = static_cast<IDirectDrawPalette*>(this);
    return S_OK;
}

ULONG STDMETHODCALLTYPE Palette::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

ULONG STDMETHODCALLTYPE Palette::Release() {
    const LONG left = InterlockedDecrement(&refs_);
    // The object is deleted when the count reaches zero; an extra Release reports 0 rather than a
    // negative count.
    if (left == 0) delete this;
    return static_cast<ULONG>(left < 0 ? 0 : left);
}

HRESULT STDMETHODCALLTYPE Palette::GetCaps(LPDWORD caps) {
    if (!caps) return DDERR_INVALIDPARAMS;
    *caps = caps_;
    return DD_OK;
}

HRESULT STDMETHODCALLTYPE Palette::GetEntries(DWORD, DWORD base, DWORD count, LPPALETTEENTRY out) {
    // base < size_ is checked first, so size_ - base cannot wrap; with 256 entries, base 250
    // allows count up to 6. A count of zero is accepted.
    if (!out || base >= static_cast<DWORD>(size_) || count > static_cast<DWORD>(size_) - base)
        return DDERR_INVALIDPARAMS;
    EnterCriticalSection(&dev_->lock());
    std::memcpy(out, entries_ + base, sizeof(PALETTEENTRY) * count);
    LeaveCriticalSection(&dev_->lock());
    return DD_OK;
}

HRESULT STDMETHODCALLTYPE Palette::Initialize(LPDIRECTDRAW, DWORD, LPPALETTEENTRY) { return DDERR_ALREADYINITIALIZED; }

HRESULT STDMETHODCALLTYPE Palette::SetEntries(DWORD, DWORD first, DWORD count, LPPALETTEENTRY in) {
    if (!in || first >= static_cast<DWORD>(size_) || count > static_cast<DWORD>(size_) - first)
        return DDERR_INVALIDPARAMS;
    EnterCriticalSection(&dev_->lock());
    // The entries and their cached XRGB colours change together under the device lock.
    std::memcpy(entries_ + first, in, sizeof(PALETTEENTRY) * count);
    for (DWORD i = first; i < first + count; ++i) xrgb_[i] = xrgb_of(entries_[i]);
    LeaveCriticalSection(&dev_->lock());
    // The device is told of the change only after the lock is released.
    dev_->palette_changed(this);
    return DD_OK;
}

// ---------------------------------------------------------------------------
// Clipper (made by a device or on its own by DirectDrawCreateClipper)

Clipper::Clipper(Device* dev) : dev_(dev) {
    // A device-less clipper from DirectDrawCreateClipper holds no device reference.
    if (dev_) dev_->hold();
}

Clipper::~Clipper() {
    if (dev_) dev_->drop();
}

HRESULT STDMETHODCALLTYPE Clipper::QueryInterface(REFIID riid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, IID_IDirectDrawClipper)) return E_NOINTERFACE;
    AddRef();
    *out = static_cast<IDirectDrawClipper*>(this);
    return S_OK;
}

ULONG STDMETHODCALLTYPE Clipper::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

ULONG STDMETHODCALLTYPE Clipper::Release() {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left < 0 ? 0 : left);
}

// The clip list: the one set by SetClipList, else the window's client area
// in screen coordinates (as one rectangle), limited to `area` if given.
HRESULT STDMETHODCALLTYPE Clipper::GetClipList(LPRECT area, LPRGNDATA out, LPDWORD size) {
    if (!size) return DDERR_INVALIDPARAMS;
    // Built as an RGNDATAHEADER followed directly by its rectangles, the same layout SetClipList
    // stores.
    std::vector<uint8_t> data;
    // A stored list takes precedence over a window set later by SetHWnd.
    if (!list_.empty()) {
        data = list_;
    } else if (window_) {
        RECT client;
        if (!GetClientRect(window_, &client)) return DDERR_INVALIDPARAMS;
        // Mapping the two corner points turns client coordinates into screen coordinates.
        MapWindowPoints(window_, nullptr, reinterpret_cast<POINT*>(&client), 2);
        data.resize(sizeof(RGNDATAHEADER) + sizeof(RECT));
        RGNDATA* rgn = reinterpret_cast<RGNDATA*>(data.data());
        rgn->rdh.dwSize = sizeof(RGNDATAHEADER);
        rgn->rdh.iType = RDH_RECTANGLES;
        rgn->rdh.nCount = 1;
        rgn->rdh.nRgnSize = sizeof(RECT);
        rgn->rdh.rcBound = client;
        std::memcpy(rgn->Buffer, &client, sizeof client);
    } else {
        return DDERR_NOCLIPLIST;
    }
    // Rectangles are cut to area, those left empty are dropped and the survivors packed to the
    // front; the bound is their union, starting empty.
    if (area) {
        RGNDATA* rgn = reinterpret_cast<RGNDATA*>(data.data());
        RECT* rects = reinterpret_cast<RECT*>(rgn->Buffer);
        DWORD kept = 0;
        RECT bound{0, 0, 0, 0};
        for (DWORD i = 0; i < rgn->rdh.nCount; ++i) {
            RECT r;
            if (!IntersectRect(&r, &rects[i], area)) continue;
            rects[kept++] = r;
            UnionRect(&bound, &bound, &r);
        }
        rgn->rdh.nCount = kept;
        rgn->rdh.nRgnSize = kept * sizeof(RECT);
        rgn->rdh.rcBound = bound;
        // The buffer shrinks to the kept rectangles, so the size reported below matches.
        data.resize(sizeof(RGNDATAHEADER) + kept * sizeof(RECT));
    }
    const DWORD needed = static_cast<DWORD>(data.size());
    // A null buffer is a size query: only the needed byte count is returned.
    if (!out) {
        *size = needed;
        return DD_OK;
    }
    if (*size < needed) {
        *size = needed;
        return DDERR_REGIONTOOSMALL;
    }
    std::memcpy(out, data.data(), needed);
    *size = needed;
    return DD_OK;
}

HRESULT STDMETHODCALLTYPE Clipper::GetHWnd(HWND* out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = window_;
    return DD_OK;
}

HRESULT STDMETHODCALLTYPE Clipper::Initialize(LPDIRECTDRAW, DWORD) { return DDERR_ALREADYINITIALIZED; }

HRESULT STDMETHODCALLTYPE Clipper::IsClipListChanged(WINBOOL* out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = FALSE;
    return DD_OK;
}

HRESULT STDMETHODCALLTYPE Clipper::SetClipList(LPRGNDATA list, DWORD) {
    // A clipper bound to a window refuses an explicit list.
    if (window_) return DDERR_CLIPPERISUSINGHWND;
    if (!list) {
        // A null list clears the stored one, so GetClipList falls back to the window or
        // DDERR_NOCLIPLIST.
        list_.clear();
        return DD_OK;
    }
    // The header must be at least standard size, and at most 65536 rectangles are taken.
    if (list->rdh.dwSize < sizeof(RGNDATAHEADER) || list->rdh.nCount > 65536) return DDERR_INVALIDCLIPLIST;
    const size_t bytes = sizeof(RGNDATAHEADER) + list->rdh.nCount * sizeof(RECT);
    const uint8_t* b = reinterpret_cast<const uint8_t*>(list);
    // The header is stored at standard size, and the rectangles are read from where the caller's
    // header ends (dwSize bytes in), so a longer caller header still lines up.
    list_.assign(b, b + sizeof(RGNDATAHEADER));
    reinterpret_cast<RGNDATAHEADER*>(list_.data())->dwSize = sizeof(RGNDATAHEADER);
    list_.insert(list_.end(), b + list->rdh.dwSize, b + list->rdh.dwSize + (bytes - sizeof(RGNDATAHEADER)));
    return DD_OK;
}

HRESULT STDMETHODCALLTYPE Clipper::SetHWnd(DWORD, HWND window) {
    // A null window is allowed and unbinds the clipper; a non-null handle must name an existing
    // window.
    if (window && !IsWindow(window)) return DDERR_INVALIDPARAMS;
    window_ = window;
    return DD_OK;
}

}  // namespace dd
