// Surfaces: memory behind a DIB section (so that GetDC works on any of
// them), locking, blitting, flipping chains, palettes, clippers and keys.
#include <algorithm>

#include "ddraw_impl.h"

namespace dd {

namespace {

// Mask of the bits a pixel value can use, e.g. 16 bpp gives 0xFFFF. The bpp >= 32 case avoids
// shifting a 32-bit value by 32, which is undefined.
uint32_t value_mask(int bpp) { return bpp >= 32 ? 0xFFFFFFFFu : ((1u << bpp) - 1u); }

Rect rect_of(const RECT& r) { return Rect{r.left, r.top, r.right, r.bottom}; }

// Grey ramp (index i shows as grey level i), used as the colour table when no palette is
// available.
void grey_quads(RGBQUAD* q) {
    for (int i = 0; i < 256; ++i) {
        q[i].rgbRed = q[i].rgbGreen = q[i].rgbBlue = static_cast<BYTE>(i);
        q[i].rgbReserved = 0;
    }
}

}  // namespace

// Each of the five interface faces points back to this object, so calls through any version reach
// the same state. Palettized formats gain DDSCAPS_PALETTE, and the device is told about the new
// surface.
Surface::Surface(Device* dev, int version, DWORD caps, int width, int height, const PixelFormat& format)
    : dev_(dev), version_(version), caps_(caps), width_(width), height_(height), format_(format) {
    f1_.owner = this;
    f2_.owner = this;
    f3_.owner = this;
    f4_.owner = this;
    f7_.owner = this;
    if (format_.palettized) caps_ |= DDSCAPS_PALETTE;
    dev_->surface_created(this);
}

// Teardown order matters. The DC gets its old object back before deletion. Chain members lose
// their pointer to this front. This surface leaves its front's chain, and that chain is cleared
// once fewer than two members remain, since such a chain cannot flip. The references held on
// attached surfaces, the palette, the clipper and private objects are released, and the device is
// dropped last.
Surface::~Surface() {
    dev_->surface_destroyed(this);
    if (dc_) {
        SelectObject(dc_, dc_old_);
        DeleteDC(dc_);
    }
    for (Surface* s : chain_)
        if (s != this) s->front_ = nullptr;
    if (front_) {
        auto& c = front_->chain_;
        c.erase(std::remove(c.begin(), c.end(), this), c.end());
        if (c.size() < 2) c.clear();
    }
    for (Surface* s : attached_) s->release();
    if (palette_) palette_->Release();
    if (clipper_) clipper_->Release();
    for (PrivateData& p : private_)
        if (p.object) p.object->Release();
    if (mem_.dib) DeleteObject(mem_.dib);
    Device* dev = dev_;
    dev->drop();
}

bool Surface::allocate() {
    // Each row is rounded up to a multiple of 4 bytes, as DIB rows require. Example: width 641 at
    // 16 bpp: (10256 + 31) / 32 = 321, times 4 = 1284 bytes, against 1282 of pixels.
    pitch_ = ((width_ * format_.bpp + 31) / 32) * 4;
    const uint64_t bytes = static_cast<uint64_t>(pitch_) * static_cast<uint64_t>(height_);
    // Zero-sized surfaces and surfaces above 512 MiB are refused.
    if (bytes == 0 || bytes > 512ull * 1024 * 1024) return false;
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[256];
    } info{};
    BITMAPINFOHEADER& h = info.header;
    h.biSize = sizeof h;
    h.biWidth = width_;
    h.biHeight = -height_;   // top row first, as the game sees it
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(format_.bpp);
    h.biCompression = BI_RGB;
    // Palettized DIBs start with a grey table until get_dc loads a palette. 16- and 32-bit formats
    // use BI_BITFIELDS with the three masks in the first colour slots. 24-bit stays plain BI_RGB.
    if (format_.palettized) {
        h.biClrUsed = 256;
        grey_quads(info.colors);
    } else if (format_.bpp == 16 || format_.bpp == 32) {
        h.biCompression = BI_BITFIELDS;
        DWORD masks[3] = {format_.r_mask, format_.g_mask, format_.b_mask};
        std::memcpy(info.colors, masks, sizeof masks);
    }
    void* bits = nullptr;
    mem_.dib = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (mem_.dib && bits) {
        mem_.bits = static_cast<uint8_t*>(bits);
        return true;
    }
    // If the DIB cannot be made, plain memory is used instead. Such a surface has no dib, so
    // get_dc later refuses it.
    if (mem_.dib) DeleteObject(mem_.dib);
    mem_.dib = nullptr;
    try {
        mem_.plain.assign(static_cast<size_t>(bytes), 0);
    } catch (...) {
        return false;
    }
    mem_.bits = mem_.plain.data();
    return true;
}

// Any version other than 1 to 4 gets the version 7 face.
void* Surface::iface(int version) {
    switch (version) {
    case 1:
        return static_cast<IDirectDrawSurface*>(&f1_);
    case 2:
        return static_cast<IDirectDrawSurface2*>(&f2_);
    case 3:
        return static_cast<IDirectDrawSurface3*>(&f3_);
    case 4:
        return static_cast<IDirectDrawSurface4*>(&f4_);
    default:
        return static_cast<IDirectDrawSurface7*>(&f7_);
    }
}

HRESULT Surface::query(REFIID riid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    int version = 0;
    // IUnknown is answered with the version 1 face.
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IDirectDrawSurface))
        version = 1;
    else if (IsEqualGUID(riid, IID_IDirectDrawSurface2))
        version = 2;
    else if (IsEqualGUID(riid, IID_IDirectDrawSurface3))
        version = 3;
    else if (IsEqualGUID(riid, IID_IDirectDrawSurface4))
        version = 4;
    else if (IsEqualGUID(riid, IID_IDirectDrawSurface7))
        version = 7;
    if (!version) return E_NOINTERFACE;
    add_ref();
    *out = iface(version);
    return S_OK;
}

ULONG Surface::add_ref() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

// The object deletes itself when the count reaches zero. A count that goes negative is reported as
// 0.
ULONG Surface::release() {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left < 0 ? 0 : left);
}

Image Surface::image() const {
    Image img;
    img.bits = mem_.bits;
    img.width = width_;
    img.height = height_;
    img.pitch = pitch_;
    img.format = format_;
    return img;
}

// Bumps the uniqueness counter. A change to the primary also notifies the device.
void Surface::changed() {
    ++uniqueness_;
    if (is_primary()) dev_->primary_changed();
}

void Surface::make_chain(const std::vector<Surface*>& chain) {
    // Each member holds the next (the creation reference passes to it);
    // the front keeps the order for flipping.
    chain_ = chain;
    for (size_t i = 0; i + 1 < chain.size(); ++i) chain[i]->attached_.push_back(chain[i + 1]);
    for (size_t i = 1; i < chain.size(); ++i) chain[i]->front_ = this;
}

HRESULT Surface::add_attached(Surface* s) {
    if (!s || s == this) return DDERR_INVALIDPARAMS;
    if (std::find(attached_.begin(), attached_.end(), s) != attached_.end()) return DDERR_SURFACEALREADYATTACHED;
    // A surface that is the primary or already belongs to a chain cannot be attached.
    if (s->is_primary() || s->front_) return DDERR_CANNOTATTACHSURFACE;
    // A surface of the primary's size and format attached to the primary
    // becomes its back buffer: the two then flip.
    const bool back_buffer = is_primary() && !front_ && s->width_ == width_ && s->height_ == height_ &&
                             s->format_ == format_ && s->chain_.empty();
    // The attached list holds its own reference, which delete_attached or the destructor releases.
    s->add_ref();
    attached_.push_back(s);
    if (back_buffer) {
        // The first back buffer starts the chain with this surface as its front. Chain order is
        // kept only on the front.
        if (chain_.empty()) chain_.push_back(this);
        chain_.push_back(s);
        s->front_ = this;
        caps_ |= DDSCAPS_FLIP | DDSCAPS_FRONTBUFFER;
        s->caps_ |= DDSCAPS_FLIP | DDSCAPS_BACKBUFFER;
    }
    return DD_OK;
}

// A null s detaches every attached surface. Detached chain members leave the chain, and a chain
// left with fewer than two members is cleared.
HRESULT Surface::delete_attached(Surface* s) {
    std::vector<Surface*> gone;
    if (!s) {
        gone.swap(attached_);
    } else {
        auto it = std::find(attached_.begin(), attached_.end(), s);
        if (it == attached_.end()) return DDERR_SURFACENOTATTACHED;
        attached_.erase(it);
        gone.push_back(s);
    }
    for (Surface* g : gone) {
        if (g->front_ == this) {
            chain_.erase(std::remove(chain_.begin(), chain_.end(), g), chain_.end());
            if (chain_.size() < 2) chain_.clear();
            g->front_ = nullptr;
        }
        g->release();
    }
    return DD_OK;
}

// Returns the first attached surface whose caps include every requested bit, so empty caps match
// the first one. The caller receives an added reference.
HRESULT Surface::get_attached(const DDSCAPS2& caps, Surface** out) {
    for (Surface* s : attached_) {
        if ((s->caps_ & caps.dwCaps) == caps.dwCaps) {
            s->add_ref();
            *out = s;
            return DD_OK;
        }
    }
    return DDERR_NOTFOUND;
}

DDSCAPS2 Surface::caps() const {
    DDSCAPS2 c{};
    c.dwCaps = caps_;
    return c;
}

HRESULT Surface::blt(LPRECT dst, Surface* src, LPRECT src_rect, DWORD flags, LPDDBLTFX fx) {
    // A null dst means the whole surface. An inverted rectangle is an error, and an empty one is a
    // successful no-op.
    Rect da{0, 0, width_, height_};
    if (dst) {
        da = rect_of(*dst);
        if (da.right < da.left || da.bottom < da.top) return DDERR_INVALIDRECT;
        if (da.empty()) return DD_OK;
    }
    const Image me = image();
    if (flags & DDBLT_COLORFILL) {
        if (!fx) return DDERR_INVALIDPARAMS;
        // The fill colour is cut to the pixel width: at 16 bpp, 0x12345678 fills with 0x5678.
        fill(me, da, fx->dwFillColor & value_mask(format_.bpp));
        changed();
        return DD_OK;
    }
    // Depth fills are accepted and do nothing.
    if (flags & DDBLT_DEPTHFILL) return DD_OK;
    if (flags & DDBLT_ROP) {
        if (!fx) return DDERR_INVALIDPARAMS;
        if (fx->dwROP == BLACKNESS || fx->dwROP == WHITENESS) {
            uint32_t v = 0;
            // White is index 255 on palettized surfaces, or 0xFFFFFF converted to the surface
            // format otherwise.
            if (fx->dwROP == WHITENESS) v = format_.palettized ? 255 : xrgb_to_pixel(format_, 0xFFFFFF);
            fill(me, da, v);
            changed();
            return DD_OK;
        }
        if (fx->dwROP != SRCCOPY) return DDERR_NORASTEROPHW;
    }
    if (!src) return DDERR_INVALIDPARAMS;
    Rect sa{0, 0, src->width_, src->height_};
    if (src_rect) {
        sa = rect_of(*src_rect);
        if (sa.right < sa.left || sa.bottom < sa.top) return DDERR_INVALIDRECT;
        if (sa.empty()) return DD_OK;
    }
    ColorKey key;
    BlitOptions opt;
    const uint32_t key_mask = value_mask(src->format_.bpp);
    // A key passed in fx overrides the source surface's own key. In both cases the high end is
    // raised to at least the low end, so the range is never inverted.
    if (flags & DDBLT_KEYSRCOVERRIDE) {
        if (!fx) return DDERR_INVALIDPARAMS;
        key.low = fx->ddckSrcColorkey.dwColorSpaceLowValue & key_mask;
        key.high = std::max(key.low, static_cast<uint32_t>(fx->ddckSrcColorkey.dwColorSpaceHighValue & key_mask));
        opt.key = &key;
    } else if ((flags & DDBLT_KEYSRC) && src->has_src_key_) {
        key.low = src->src_key_.dwColorSpaceLowValue & key_mask;
        key.high = std::max(key.low, static_cast<uint32_t>(src->src_key_.dwColorSpaceHighValue & key_mask));
        opt.key = &key;
    }
    if ((flags & DDBLT_DDFX) && fx) {
        opt.mirror_x = (fx->dwDDFX & DDBLTFX_MIRRORLEFTRIGHT) != 0;
        opt.mirror_y = (fx->dwDDFX & DDBLTFX_MIRRORUPDOWN) != 0;
    }
    // A source without its own palette borrows its front's palette, so back buffers use the
    // primary's colours.
    const Palette* pal = src->palette_ ? src->palette_ : (src->front_ ? src->front_->palette_ : nullptr);
    opt.src_palette = pal ? pal->xrgb() : nullptr;
    if (!blit(me, da, src->image(), sa, opt))
        return (format_.palettized && !src->format_.palettized) ? DDERR_INVALIDPIXELFORMAT : DDERR_INVALIDRECT;
    changed();
    return DD_OK;
}

HRESULT Surface::blt_fast(DWORD x, DWORD y, Surface* src, LPRECT src_rect, DWORD flags) {
    if (!src) return DDERR_INVALIDPARAMS;
    Rect sa{0, 0, src->width_, src->height_};
    if (src_rect) {
        sa = rect_of(*src_rect);
        if (sa.right < sa.left || sa.bottom < sa.top) return DDERR_INVALIDRECT;
        if (sa.empty()) return DD_OK;
    }
    const int dx = static_cast<int>(x), dy = static_cast<int>(y);
    // The target area has the source's size placed at (x, y), so BltFast never stretches. Only the
    // source's own key is used.
    const Rect da{dx, dy, dx + sa.width(), dy + sa.height()};
    ColorKey key;
    BlitOptions opt;
    if ((flags & DDBLTFAST_SRCCOLORKEY) && src->has_src_key_) {
        const uint32_t key_mask = value_mask(src->format_.bpp);
        key.low = src->src_key_.dwColorSpaceLowValue & key_mask;
        key.high = std::max(key.low, static_cast<uint32_t>(src->src_key_.dwColorSpaceHighValue & key_mask));
        opt.key = &key;
    }
    const Palette* pal = src->palette_ ? src->palette_ : (src->front_ ? src->front_->palette_ : nullptr);
    opt.src_palette = pal ? pal->xrgb() : nullptr;
    if (!blit(image(), da, src->image(), sa, opt))
        return (format_.palettized && !src->format_.palettized) ? DDERR_INVALIDPIXELFORMAT : DDERR_INVALIDRECT;
    changed();
    return DD_OK;
}

HRESULT Surface::flip(Surface* target, DWORD flags) {
    // Works whether it is called on the front or on a back buffer, since both resolve to the
    // front's chain.
    Surface* front = front_ ? front_ : this;
    std::vector<Surface*>& chain = front->chain_;
    if (chain.size() < 2) return DDERR_NOTFLIPPABLE;
    if (target && (target == front || std::find(chain.begin(), chain.end(), target) == chain.end()))
        return DDERR_INVALIDPARAMS;
    // Flipping moves memory between surfaces, so a pointer from an open DC or lock would point at
    // another buffer afterwards.
    for (Surface* s : chain)
        if (s->dc_ || s->locks_) return DDERR_SURFACEBUSY;
    // Pacing happens before taking the device lock.
    if (!(flags & DDFLIP_NOVSYNC)) dev_->pace_flip();
    EnterCriticalSection(&dev_->lock());
    if (target) {
        std::swap(front->mem_, target->mem_);
    } else {
        // Without a target, memory rotates one step toward the front. With chain [F, B1, B2], F
        // gets B1's memory, B1 gets B2's, and B2 gets F's old memory. With a target, only the
        // front and that buffer swap.
        SurfaceMemory first = std::move(chain[0]->mem_);
        for (size_t i = 0; i + 1 < chain.size(); ++i) chain[i]->mem_ = std::move(chain[i + 1]->mem_);
        chain.back()->mem_ = std::move(first);
    }
    LeaveCriticalSection(&dev_->lock());
    for (Surface* s : chain) s->touch();
    front->changed();
    return DD_OK;
}

// out is set to null when no clipper is attached, before the error is returned.
HRESULT Surface::get_clipper(LPDIRECTDRAWCLIPPER* out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = clipper_;
    if (!clipper_) return DDERR_NOCLIPPERATTACHED;
    clipper_->AddRef();
    return DD_OK;
}

// The new clipper gains a reference before the swap, and the old one is released only after the
// lock is left. A null clipper detaches.
HRESULT Surface::set_clipper(LPDIRECTDRAWCLIPPER clipper) {
    Clipper* c = static_cast<Clipper*>(clipper);
    if (c) c->AddRef();
    EnterCriticalSection(&dev_->lock());
    Clipper* old = clipper_;
    clipper_ = c;
    LeaveCriticalSection(&dev_->lock());
    if (old) old->Release();
    return DD_OK;
}

HRESULT Surface::get_color_key(DWORD flags, LPDDCOLORKEY out) {
    if (!out) return DDERR_INVALIDPARAMS;
    if (flags & DDCKEY_SRCBLT) {
        if (!has_src_key_) return DDERR_NOCOLORKEY;
        *out = src_key_;
        return DD_OK;
    }
    if (flags & DDCKEY_DESTBLT) {
        if (!has_dst_key_) return DDERR_NOCOLORKEY;
        *out = dst_key_;
        return DD_OK;
    }
    // Overlay keys are never stored, so asking for them reports no key. Other flags are invalid.
    return (flags & (DDCKEY_SRCOVERLAY | DDCKEY_DESTOVERLAY)) ? DDERR_NOCOLORKEY : DDERR_INVALIDPARAMS;
}

HRESULT Surface::set_color_key(DWORD flags, LPDDCOLORKEY key) {
    bool* has = nullptr;
    DDCOLORKEY* slot = nullptr;
    // DDCKEY_COLORSPACE is removed before matching, so exactly one key kind must be named;
    // combinations are invalid. A null key removes the key.
    switch (flags & ~DDCKEY_COLORSPACE) {
    case DDCKEY_SRCBLT:
        has = &has_src_key_;
        slot = &src_key_;
        break;
    case DDCKEY_DESTBLT:
        has = &has_dst_key_;
        slot = &dst_key_;
        break;
    case DDCKEY_SRCOVERLAY:
    case DDCKEY_DESTOVERLAY:
        return DD_OK;   // no overlays: nothing uses them
    default:
        return DDERR_INVALIDPARAMS;
    }
    if (!key) {
        *has = false;
        return DD_OK;
    }
    *slot = *key;
    // Without DDCKEY_COLORSPACE the key is a single value, so high is set equal to low.
    if (!(flags & DDCKEY_COLORSPACE)) slot->dwColorSpaceHighValue = slot->dwColorSpaceLowValue;
    *has = true;
    return DD_OK;
}

HRESULT Surface::get_dc(HDC* out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    // Only one DC may be open at a time, and only DIB-backed surfaces can give one.
    if (dc_) return DDERR_DCALREADYCREATED;
    if (!mem_.dib) return DDERR_CANTCREATEDC;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return DDERR_CANTCREATEDC;
    dc_old_ = SelectObject(dc, mem_.dib);
    // The DIB colour table is refreshed from the surface's palette, or its front's, on every
    // get_dc, so GDI draws with the current colours. Without any palette it uses grey.
    if (format_.palettized) {
        RGBQUAD quads[256];
        const Palette* pal = palette_ ? palette_ : (front_ ? front_->palette_ : nullptr);
        if (pal) {
            const PALETTEENTRY* e = pal->entries();
            for (int i = 0; i < 256; ++i) {
                quads[i].rgbRed = e[i].peRed;
                quads[i].rgbGreen = e[i].peGreen;
                quads[i].rgbBlue = e[i].peBlue;
                quads[i].rgbReserved = 0;
            }
        } else {
            grey_quads(quads);
        }
        SetDIBColorTable(dc, 0, 256, quads);
    }
    dc_ = dc;
    *out = dc;
    return DD_OK;
}

HRESULT Surface::release_dc(HDC dc) {
    if (!dc_) return DDERR_NODC;
    if (dc != dc_) return DDERR_INVALIDPARAMS;
    GdiFlush();   // GDI may batch drawing: the bits must be final
    SelectObject(dc_, dc_old_);
    DeleteDC(dc_);
    dc_ = nullptr;
    dc_old_ = nullptr;
    changed();
    return DD_OK;
}

HRESULT Surface::get_palette(LPDIRECTDRAWPALETTE* out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = palette_;
    if (!palette_) return DDERR_NOPALETTEATTACHED;
    palette_->AddRef();
    return DD_OK;
}

HRESULT Surface::set_palette(LPDIRECTDRAWPALETTE palette) {
    Palette* p = static_cast<Palette*>(palette);
    // Only palettized surfaces take a palette. Detaching with null is always allowed. The same
    // reference order as set_clipper applies.
    if (p && !format_.palettized) return DDERR_INVALIDPIXELFORMAT;
    if (p) p->AddRef();
    EnterCriticalSection(&dev_->lock());
    Palette* old = palette_;
    palette_ = p;
    LeaveCriticalSection(&dev_->lock());
    if (old) old->Release();
    if (is_primary()) dev_->primary_changed();
    return DD_OK;
}

HRESULT Surface::get_pixel_format(LPDDPIXELFORMAT out) {
    if (!out) return DDERR_INVALIDPARAMS;
    ddpf_from_format(format_, out);
    return DD_OK;
}

void Surface::describe(DDSURFACEDESC2* out) const {
    std::memset(out, 0, sizeof *out);
    out->dwSize = sizeof *out;
    out->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    out->dwWidth = static_cast<DWORD>(width_);
    out->dwHeight = static_cast<DWORD>(height_);
    out->lPitch = pitch_;
    ddpf_from_format(format_, &out->ddpfPixelFormat);
    out->ddsCaps.dwCaps = caps_;
    // Only the front keeps a chain, so only it reports a back-buffer count, which is the chain
    // size minus one.
    if (chain_.size() > 1) {
        out->dwFlags |= DDSD_BACKBUFFERCOUNT;
        out->dwBackBufferCount = static_cast<DWORD>(chain_.size() - 1);
    }
    if (has_src_key_) {
        out->dwFlags |= DDSD_CKSRCBLT;
        out->ddckCKSrcBlt = src_key_;
    }
    if (has_dst_key_) {
        out->dwFlags |= DDSD_CKDESTBLT;
        out->ddckCKDestBlt = dst_key_;
    }
}

HRESULT Surface::lock(LPRECT area, DDSURFACEDESC2* out, DWORD) {
    Rect r{0, 0, width_, height_};
    if (area) {
        r = rect_of(*area);
        // The area must lie inside the surface and be non-empty.
        if (r.left < 0 || r.top < 0 || r.right > width_ || r.bottom > height_ || r.empty())
            return DDERR_INVALIDRECT;
    }
    describe(out);
    out->dwFlags |= DDSD_LPSURFACE;
    // Points at the area's top-left pixel. Example: pitch 1284 at 16 bpp, left 10, top 2 gives
    // 2*1284 + 10*2 = 2588 bytes in.
    out->lpSurface = mem_.bits + static_cast<ptrdiff_t>(r.top) * pitch_ + static_cast<ptrdiff_t>(r.left) * format_.bytes();
    // Locks nest; flip refuses while any remain, and each unlock marks the surface changed.
    ++locks_;
    return DD_OK;
}

HRESULT Surface::unlock() {
    if (locks_ == 0) return DDERR_NOTLOCKED;
    --locks_;
    changed();
    return DD_OK;
}

HRESULT Surface::get_dd_interface(void** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    dev_->add_ref();
    *out = dev_->iface(version_ >= 7 ? 7 : version_ >= 4 ? 4 : 1);
    return DD_OK;
}

HRESULT Surface::set_private_data(REFGUID tag, LPVOID data, DWORD size, DWORD flags) {
    // Null data is accepted only with size zero.
    if (!data && size) return DDERR_INVALIDPARAMS;
    PrivateData p{tag, {}, nullptr};
    if (flags & DDSPD_IUNKNOWNPOINTER) {
        // With DDSPD_IUNKNOWNPOINTER, data is the object pointer itself and size must be the
        // pointer size. The entry keeps a reference until freed.
        if (size != sizeof(IUnknown*) || !data) return DDERR_INVALIDPARAMS;
        p.object = static_cast<IUnknown*>(data);
        p.object->AddRef();
    } else {
        const uint8_t* b = static_cast<const uint8_t*>(data);
        p.bytes.assign(b, b + size);
    }
    // Any earlier entry with the same tag is freed first, so each tag has one entry. A NOTFOUND
    // result here is expected and ignored.
    free_private_data(tag);
    private_.push_back(std::move(p));
    return DD_OK;
}

HRESULT Surface::get_private_data(REFGUID tag, LPVOID data, LPDWORD size) {
    if (!size) return DDERR_INVALIDPARAMS;
    for (const PrivateData& p : private_) {
        if (!IsEqualGUID(p.tag, tag)) continue;
        const DWORD needed = p.object ? static_cast<DWORD>(sizeof(IUnknown*)) : static_cast<DWORD>(p.bytes.size());
        // A null buffer or one that is too small reports the needed size with DDERR_MOREDATA.
        if (!data || *size < needed) {
            *size = needed;
            return DDERR_MOREDATA;
        }
        // Object entries hand back the pointer value without adding a reference.
        if (p.object)
            std::memcpy(data, &p.object, sizeof p.object);
        else if (needed)
            std::memcpy(data, p.bytes.data(), needed);
        *size = needed;
        return DD_OK;
    }
    return DDERR_NOTFOUND;
}

HRESULT Surface::free_private_data(REFGUID tag) {
    for (auto it = private_.begin(); it != private_.end(); ++it) {
        if (!IsEqualGUID(it->tag, tag)) continue;
        if (it->object) it->object->Release();
        private_.erase(it);
        return DD_OK;
    }
    return DDERR_NOTFOUND;
}

HRESULT Surface::set_priority(DWORD v) {
    // Priority and LOD are only stored and handed back unchanged.
    priority_ = v;
    return DD_OK;
}

HRESULT Surface::get_priority(LPDWORD out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = priority_;
    return DD_OK;
}

HRESULT Surface::set_lod(DWORD v) {
    lod_ = v;
    return DD_OK;
}

HRESULT Surface::get_lod(LPDWORD out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = lod_;
    return DD_OK;
}

}  // namespace dd
