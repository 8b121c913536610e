// The DirectDraw object: cooperative level, the game's display mode (kept
// as a virtual resolution: the desktop's mode never changes), surface,
// palette and clipper creation, and timing.
#include <algorithm>

#include "ddraw_impl.h"

#include <mmsystem.h>

namespace dd {

namespace {

// The modes offered to the game, each at 8, 16 and 32 bits.
const SIZE kModes[] = {
    {640, 480},   {800, 600},   {1024, 768},  {1152, 864},  {1280, 720},  {1280, 768},
    {1280, 800},  {1280, 960},  {1280, 1024}, {1360, 768},  {1366, 768},  {1400, 1050},
    {1440, 900},  {1600, 900},  {1600, 1200}, {1680, 1050}, {1920, 1080},
};
// Each size is offered at each of these depths: the 17 sizes give 51 modes, plus three more when
// the desktop size is not among them.
const int kDepths[] = {8, 16, 32};

// 256 MiB; get_caps reports all of it free, while get_available_vid_mem reports 16 MiB less, that
// is 240 MiB.
const DWORD kVideoMemory = 256u * 1024u * 1024u;
// The one rate used for the monitor frequency, the listed modes, and the simulated scan line and
// vertical blank.
const DWORD kRefreshRate = 60;

LONGLONG now_ticks() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}

// Takes the primary screen's size and depth; a 24-bit desktop is reported as 32 bits, and if no
// screen DC is available, or its depth has no format, 32 bits is used.
void desktop_mode(int* w, int* h, PixelFormat* f) {
    *w = GetSystemMetrics(SM_CXSCREEN);
    *h = GetSystemMetrics(SM_CYSCREEN);
    HDC screen = GetDC(nullptr);
    const int bpp = screen ? GetDeviceCaps(screen, BITSPIXEL) : 32;
    if (screen) ReleaseDC(nullptr, screen);
    if (!format_for_depth(bpp == 24 ? 32 : bpp, f)) format_for_depth(32, f);
}

// The pitch is width × bytes per pixel with no padding; for example, 800 wide at 16 bits gives
// 1600. with_rate adds the fixed 60 Hz.
DDSURFACEDESC2 mode_desc(int w, int h, const PixelFormat& f, bool with_rate) {
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    d.dwWidth = static_cast<DWORD>(w);
    d.dwHeight = static_cast<DWORD>(h);
    d.lPitch = w * f.bytes();
    ddpf_from_format(f, &d.ddpfPixelFormat);
    if (with_rate) {
        d.dwFlags |= DDSD_REFRESHRATE;
        d.dwRefreshRate = kRefreshRate;
    }
    return d;
}

// Sleeps one millisecond less than the time left, then checks again, so the last millisecond
// passes in Sleep(0) rounds; for example, 5 ms left gives Sleep(4), then about 1 ms left gives
// Sleep(0) until the target passes.
void sleep_until(LONGLONG target, LONGLONG freq) {
    for (;;) {
        const LONGLONG left = target - now_ticks();
        if (left <= 0) return;
        const LONGLONG ms = left * 1000 / freq;
        Sleep(ms > 1 ? static_cast<DWORD>(ms - 1) : 0);
    }
}

}  // namespace

// Every facet must point here before any pointer escapes. The width and height read from the
// desktop are thrown away, and only the format is kept. timeBeginPeriod(1) gives Sleep a 1 ms
// resolution and is matched once by shut_down.
Device::Device(const Settings& settings) : settings_(settings) {
    f1_.owner = this;
    f2_.owner = this;
    f3_.owner = this;
    f4_.owner = this;
    f7_.owner = this;
    InitializeCriticalSection(&lock_);
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    qpc_freq_ = f.QuadPart > 0 ? f.QuadPart : 1;
    int w, h;
    desktop_mode(&w, &h, &mode_format_);
    timeBeginPeriod(1);
}

Device::~Device() { DeleteCriticalSection(&lock_); }

// The static_cast picks the interface base of each facet, which is the pointer the game's table
// calls expect.
void* Device::iface(int version) {
    switch (version) {
    case 1:
        return static_cast<IDirectDraw*>(&f1_);
    case 2:
        return static_cast<IDirectDraw2*>(&f2_);
    case 3:
        return static_cast<IDirectDraw3*>(&f3_);
    case 4:
        return static_cast<IDirectDraw4*>(&f4_);
    default:
        return static_cast<IDirectDraw7*>(&f7_);
    }
}

// IUnknown maps to the first-version facet. The reference is added before out is written, and an
// unknown IID leaves out null.
HRESULT Device::query(REFIID riid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    int version = 0;
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IDirectDraw))
        version = 1;
    else if (IsEqualGUID(riid, IID_IDirectDraw2))
        version = 2;
    else if (IsEqualGUID(riid, IID_IDirectDraw3))
        version = 3;
    else if (IsEqualGUID(riid, IID_IDirectDraw4))
        version = 4;
    else if (IsEqualGUID(riid, IID_IDirectDraw7))
        version = 7;
    if (!version) return E_NOINTERFACE;
    add_ref();
    *out = iface(version);
    return S_OK;
}

ULONG Device::add_ref() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

// At zero, the device stops first. The hold/drop pair then frees the memory only if no child still
// holds it; otherwise the last child's drop frees it. A count below zero is reported as 0.
ULONG Device::release() {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) {
        shut_down();
        hold();   // balanced by the drop below, which frees when nothing else holds
        drop();
    }
    return static_cast<ULONG>(left < 0 ? 0 : left);
}

void Device::hold() { InterlockedIncrement(&children_); }

// The compare-exchange with equal values is only an atomic read of refs_, so a child dropping its
// hold while the game still holds the device frees nothing.
void Device::drop() {
    if (InterlockedDecrement(&children_) == 0 && InterlockedCompareExchange(&refs_, 0, 0) <= 0) delete this;
}

// The loop is deleted after leaving the lock because its thread takes that lock in snapshot, and
// waiting for it while holding the lock would never end. was_alive keeps timeEndPeriod to a single
// call.
void Device::shut_down() {
    RenderLoop* loop = nullptr;
    EnterCriticalSection(&lock_);
    const bool was_alive = alive_;
    alive_ = false;
    loop = render_;
    render_ = nullptr;
    LeaveCriticalSection(&lock_);
    delete loop;   // waits for the thread outside the lock
    if (was_alive) timeEndPeriod(1);
}

// The flags are ignored; the new clipper starts with one reference, which goes to the caller.
HRESULT Device::create_clipper(DWORD, LPDIRECTDRAWCLIPPER* out, IUnknown* outer) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    *out = new Clipper(this);
    return DD_OK;
}

// The new palette starts with one reference, which goes to the caller.
HRESULT Device::create_palette(DWORD flags, const PALETTEENTRY* entries, LPDIRECTDRAWPALETTE* out, IUnknown* outer) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!entries) return DDERR_INVALIDPARAMS;
    if (!(flags & (DDPCAPS_1BIT | DDPCAPS_2BIT | DDPCAPS_4BIT | DDPCAPS_8BIT))) return DDERR_INVALIDPARAMS;
    *out = new Palette(this, flags, entries);
    return DD_OK;
}

// Callers other than get_scan_line hold the lock while these mode fields are read.
void Device::current_mode(int* w, int* h, PixelFormat* f) const {
    if (mode_set_) {
        *w = mode_w_;
        *h = mode_h_;
        *f = mode_format_;
    } else {
        desktop_mode(w, h, f);
    }
}

// The description is read into the DDSURFACEDESC2 form. Overlays, Z-buffers and caller-supplied
// memory are refused. A primary takes the current mode's size and format, while other surfaces
// must give a size and may give a format.
HRESULT Device::create_surface(const void* in, int surface_version, void** out, IUnknown* outer) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    DDSURFACEDESC2 d;
    if (!read_desc(in, &d)) return DDERR_INVALIDPARAMS;
    // The interfaces of DirectDraw 4 and 7 take DDSURFACEDESC2 only.
    if (surface_version >= 4 && *static_cast<const DWORD*>(in) != sizeof(DDSURFACEDESC2)) return DDERR_INVALIDPARAMS;

    // Without DDSD_CAPS the caps are taken as zero, which for a non-primary surface becomes an
    // offscreen plain surface below.
    DWORD caps = (d.dwFlags & DDSD_CAPS) ? d.ddsCaps.dwCaps : 0;
    if (caps & DDSCAPS_OVERLAY) return DDERR_NOOVERLAYHW;
    if (caps & DDSCAPS_ZBUFFER) return DDERR_NOZBUFFERHW;
    if (d.dwFlags & DDSD_LPSURFACE) return DDERR_UNSUPPORTED;

    // For a primary these stay at the current mode, for example 640×480 at 8 bits after
    // SetDisplayMode(640, 480, 8).
    int w = 0, h = 0;
    PixelFormat format;
    const bool primary = (caps & DDSCAPS_PRIMARYSURFACE) != 0;
    EnterCriticalSection(&lock_);
    const bool primary_exists = primary_ != nullptr;
    current_mode(&w, &h, &format);
    LeaveCriticalSection(&lock_);
    if (primary) {
        if (primary_exists) return DDERR_PRIMARYSURFACEALREADYEXISTS;
    } else {
        if (!(d.dwFlags & DDSD_WIDTH) || !(d.dwFlags & DDSD_HEIGHT) || d.dwWidth == 0 || d.dwHeight == 0)
            return DDERR_INVALIDPARAMS;
        // Anything above 16384 on a side is refused before any memory is asked for.
        if (d.dwWidth > 16384 || d.dwHeight > 16384) return DDERR_OUTOFMEMORY;
        w = static_cast<int>(d.dwWidth);
        h = static_cast<int>(d.dwHeight);
        if (d.dwFlags & DDSD_PIXELFORMAT) {
            if (!format_from_ddpf(d.ddpfPixelFormat, &format)) return DDERR_INVALIDPIXELFORMAT;
        }
        // A surface that names none of these kinds becomes an offscreen plain surface.
        if (!(caps & (DDSCAPS_OFFSCREENPLAIN | DDSCAPS_TEXTURE | DDSCAPS_FLIP | DDSCAPS_3DDEVICE)))
            caps |= DDSCAPS_OFFSCREENPLAIN;
    }

    // A flipping surface needs 1 to 8 back buffers; DDSCAPS_FLIP without DDSD_BACKBUFFERCOUNT
    // fails, because the count stays 0.
    int back_count = 0;
    if (caps & DDSCAPS_FLIP) {
        back_count = (d.dwFlags & DDSD_BACKBUFFERCOUNT) ? static_cast<int>(d.dwBackBufferCount) : 0;
        if (back_count < 1 || back_count > 8) return DDERR_INVALIDPARAMS;
        caps |= DDSCAPS_COMPLEX;
    }
    // Any surface not asked for in system memory is described as local video memory, although
    // every surface is allocated the same way.
    if (!(caps & DDSCAPS_SYSTEMMEMORY)) caps |= DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM;

    // Only the front surface carries VISIBLE and FRONTBUFFER.
    DWORD front_caps = caps;
    if (primary) front_caps |= DDSCAPS_VISIBLE;
    if (back_count) front_caps |= DDSCAPS_FRONTBUFFER;
    std::vector<Surface*> chain;
    chain.push_back(new Surface(this, surface_version, front_caps, w, h, format));
    for (int i = 0; i < back_count; ++i) {
        // The back buffers lose the primary, visible and front bits, and only the first one is
        // marked BACKBUFFER; with a count of 2 the chain is front, BACKBUFFER, then one plain flip
        // surface.
        DWORD c = caps & ~(DDSCAPS_PRIMARYSURFACE | DDSCAPS_VISIBLE | DDSCAPS_FRONTBUFFER);
        if (i == 0) c |= DDSCAPS_BACKBUFFER;
        chain.push_back(new Surface(this, surface_version, c, w, h, format));
    }
    // Every surface starts with one reference, so releasing each one undoes the whole chain.
    for (Surface* s : chain) {
        if (!s->allocate()) {
            for (Surface* t : chain) t->release();
            return DDERR_OUTOFMEMORY;
        }
    }
    // Colour keys from the description go to the front surface only.
    if (d.dwFlags & DDSD_CKSRCBLT) chain[0]->set_color_key(DDCKEY_SRCBLT, &d.ddckCKSrcBlt);
    if (d.dwFlags & DDSD_CKDESTBLT) chain[0]->set_color_key(DDCKEY_DESTBLT, &d.ddckCKDestBlt);
    if (chain.size() > 1) chain[0]->make_chain(chain);

    EnterCriticalSection(&lock_);
    // The first check ran without the lock held during allocation, so it is repeated here under
    // the lock before primary_ is claimed.
    if (primary && primary_) {   // another thread was quicker
        LeaveCriticalSection(&lock_);
        chain[0]->release();
        return DDERR_PRIMARYSURFACEALREADYEXISTS;
    }
    if (primary) primary_ = chain[0];
    LeaveCriticalSection(&lock_);
    *out = chain[0]->iface(surface_version);
    return DD_OK;
}

// The hold keeps the device's memory alive for as long as this surface exists.
void Device::surface_created(Surface* s) {
    hold();
    EnterCriticalSection(&lock_);
    surfaces_.push_back(s);
    LeaveCriticalSection(&lock_);
}

void Device::surface_destroyed(Surface* s) {
    EnterCriticalSection(&lock_);
    surfaces_.erase(std::remove(surfaces_.begin(), surfaces_.end(), s), surfaces_.end());
    if (primary_ == s) primary_ = nullptr;
    LeaveCriticalSection(&lock_);
}

// Starts from the fixed sizes and adds the desktop size if it is missing; for example, a 2560×1440
// desktop gives 18 sizes × 3 depths = 54 modes. The filter checks the bit count, width, height and
// refresh rate, and a rate of 0 or 60 passes.
HRESULT Device::list_modes(DWORD flags, const void* filter_in, std::vector<DDSURFACEDESC2>* out) {
    DDSURFACEDESC2 filter{};
    if (filter_in && !read_desc(filter_in, &filter)) return DDERR_INVALIDPARAMS;
    std::vector<SIZE> sizes(std::begin(kModes), std::end(kModes));
    int dw, dh;
    PixelFormat df;
    desktop_mode(&dw, &dh, &df);
    const bool listed = std::any_of(sizes.begin(), sizes.end(), [&](const SIZE& s) { return s.cx == dw && s.cy == dh; });
    if (!listed && dw > 0 && dh > 0) sizes.push_back(SIZE{dw, dh});
    const bool rates = (flags & DDEDM_REFRESHRATES) != 0;
    for (int bpp : kDepths) {
        PixelFormat f;
        format_for_depth(bpp, &f);
        if ((filter.dwFlags & DDSD_PIXELFORMAT) && filter.ddpfPixelFormat.dwRGBBitCount != static_cast<DWORD>(bpp))
            continue;
        for (const SIZE& s : sizes) {
            if ((filter.dwFlags & DDSD_WIDTH) && filter.dwWidth != static_cast<DWORD>(s.cx)) continue;
            if ((filter.dwFlags & DDSD_HEIGHT) && filter.dwHeight != static_cast<DWORD>(s.cy)) continue;
            if ((filter.dwFlags & DDSD_REFRESHRATE) && filter.dwRefreshRate != 0 &&
                filter.dwRefreshRate != kRefreshRate)
                continue;
            out->push_back(mode_desc(s.cx, s.cy, f, rates));
        }
    }
    return DD_OK;
}

// Both structures get the same caps. Each one must be at least 16 bytes and no larger than
// DDCAPS_DX7; only that many bytes are copied, and dwSize is restored. If driver is copied and hel
// is then rejected, driver stays written.
HRESULT Device::get_caps(LPDDCAPS driver, LPDDCAPS hel) {
    if (!driver && !hel) return DDERR_INVALIDPARAMS;
    DDCAPS_DX7 c{};
    c.dwSize = sizeof c;
    c.dwCaps = DDCAPS_BLT | DDCAPS_BLTCOLORFILL | DDCAPS_BLTSTRETCH | DDCAPS_COLORKEY | DDCAPS_PALETTE |
               DDCAPS_CANBLTSYSMEM | DDCAPS_CANCLIP | DDCAPS_CANCLIPSTRETCHED;
    c.dwCaps2 = DDCAPS2_NOPAGELOCKREQUIRED | DDCAPS2_WIDESURFACES | DDCAPS2_CANRENDERWINDOWED;
    c.dwCKeyCaps = DDCKEYCAPS_SRCBLT;
    c.dwFXCaps = DDFXCAPS_BLTSTRETCHX | DDFXCAPS_BLTSTRETCHY | DDFXCAPS_BLTSHRINKX | DDFXCAPS_BLTSHRINKY |
                 DDFXCAPS_BLTMIRRORLEFTRIGHT | DDFXCAPS_BLTMIRRORUPDOWN;
    c.dwPalCaps = DDPCAPS_8BIT | DDPCAPS_PRIMARYSURFACE;
    c.dwVidMemTotal = kVideoMemory;
    c.dwVidMemFree = kVideoMemory;
    const DWORD surface_caps = DDSCAPS_BACKBUFFER | DDSCAPS_COMPLEX | DDSCAPS_FLIP | DDSCAPS_FRONTBUFFER |
                               DDSCAPS_OFFSCREENPLAIN | DDSCAPS_PALETTE | DDSCAPS_PRIMARYSURFACE |
                               DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY | DDSCAPS_VISIBLE | DDSCAPS_LOCALVIDMEM;
    c.ddsOldCaps.dwCaps = surface_caps;
    c.ddsCaps.dwCaps = surface_caps;
    c.dwSVBCaps = c.dwVSBCaps = c.dwSSBCaps = c.dwCaps;
    c.dwSVBCKeyCaps = c.dwVSBCKeyCaps = c.dwSSBCKeyCaps = c.dwCKeyCaps;
    for (LPDDCAPS out : {driver, hel}) {
        if (!out) continue;
        const DWORD size = out->dwSize;
        if (size < sizeof(DWORD) * 4 || size > sizeof c) return DDERR_INVALIDPARAMS;
        std::memcpy(out, &c, size);
        out->dwSize = size;
    }
    return DD_OK;
}

// The mode is read under the lock and always reported with the 60 Hz rate.
HRESULT Device::get_display_mode(void* out) {
    if (!desc_size_ok(out)) return DDERR_INVALIDPARAMS;
    int w, h;
    PixelFormat f;
    EnterCriticalSection(&lock_);
    current_mode(&w, &h, &f);
    LeaveCriticalSection(&lock_);
    write_desc(mode_desc(w, h, f, true), out);
    return DD_OK;
}

// The reference is added in the same locked section that reads primary_.
HRESULT Device::get_gdi_surface(int surface_version, void** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    EnterCriticalSection(&lock_);
    Surface* p = primary_;
    if (p) p->add_ref();
    LeaveCriticalSection(&lock_);
    if (!p) return DDERR_NOTFOUND;
    *out = p->iface(surface_version);
    return DD_OK;
}

HRESULT Device::get_monitor_frequency(LPDWORD out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = kRefreshRate;
    return DD_OK;
}

// The display is taken as refreshing kRefreshRate times a second from the
// counter's zero, with a blank of one twelfth of each period.
HRESULT Device::get_scan_line(LPDWORD out) {
    if (!out) return DDERR_INVALIDPARAMS;
    const LONGLONG period = qpc_freq_ / kRefreshRate;
    const LONGLONG phase = now_ticks() % period;
    int w, h;
    PixelFormat f;
    current_mode(&w, &h, &f);
    const LONGLONG lines = h + h / 11;
    const LONGLONG line = phase * lines / period;
    *out = static_cast<DWORD>(line);
    return line >= h ? DDERR_VERTICALBLANKINPROGRESS : DD_OK;
}

HRESULT Device::get_vertical_blank_status(WINBOOL* out) {
    if (!out) return DDERR_INVALIDPARAMS;
    // The last twelfth of each period counts as blank; with a period of 166,666 ticks, that is its
    // final 13,889 ticks.
    const LONGLONG period = qpc_freq_ / kRefreshRate;
    *out = (now_ticks() % period) >= period - period / 12;
    return DD_OK;
}

// Both BLOCKBEGIN and BLOCKEND sleep to the start of the next period; any other flags return at
// once.
HRESULT Device::wait_for_vertical_blank(DWORD flags, HANDLE) {
    if (flags & DDWAITVB_BLOCKBEGINEVENT) return DDERR_UNSUPPORTED;
    if (flags & (DDWAITVB_BLOCKBEGIN | DDWAITVB_BLOCKEND)) {
        const LONGLONG period = qpc_freq_ / kRefreshRate;
        const LONGLONG now = now_ticks();
        sleep_until((now / period + 1) * period, qpc_freq_);
    }
    return DD_OK;
}

// The caps are ignored, and either pointer may be null as long as at least one is given.
HRESULT Device::get_available_vid_mem(const DDSCAPS2&, LPDWORD total, LPDWORD free) {
    if (!total && !free) return DDERR_INVALIDPARAMS;
    if (total) *total = kVideoMemory;
    if (free) *free = kVideoMemory - 16u * 1024u * 1024u;
    return DD_OK;
}

// A null DC never matches. If several surfaces share the DC, the last one in the list is returned.
HRESULT Device::get_surface_from_dc(HDC dc, int surface_version, void** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    EnterCriticalSection(&lock_);
    Surface* found = nullptr;
    for (Surface* s : surfaces_)
        if (dc && s->dc() == dc) found = s;
    if (found) found->add_ref();
    LeaveCriticalSection(&lock_);
    if (!found) return DDERR_NOTFOUND;
    *out = found->iface(surface_version);
    return DD_OK;
}

// Every field other than the two strings is left zero, including the GUID and the version numbers.
void Device::identify(DDDEVICEIDENTIFIER2* out) {
    std::memset(out, 0, sizeof *out);
    lstrcpynA(out->szDriver, "ddraw.dll", sizeof out->szDriver);
    lstrcpynA(out->szDescription, "VUQ DirectDraw (OpenGL / GDI)", sizeof out->szDescription);
}

// Level changes must either be normal, or pair exclusive with full screen under a window. The
// window is only resized when a display mode has already been set.
HRESULT Device::set_cooperative_level(HWND window, DWORD flags) {
    if (window && !IsWindow(window)) return DDERR_INVALIDPARAMS;
    // Naming the focus or device window alone leaves the level as it is.
    if (!(flags & (DDSCL_NORMAL | DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN))) {
        if (!(flags & (DDSCL_SETFOCUSWINDOW | DDSCL_SETDEVICEWINDOW))) return DDERR_INVALIDPARAMS;
        EnterCriticalSection(&lock_);
        if (window) window_ = window;
        LeaveCriticalSection(&lock_);
        return DD_OK;
    }
    if ((flags & DDSCL_EXCLUSIVE) && !(flags & DDSCL_FULLSCREEN)) return DDERR_INVALIDPARAMS;
    if ((flags & DDSCL_FULLSCREEN) && !(flags & DDSCL_EXCLUSIVE)) return DDERR_INVALIDPARAMS;
    if ((flags & DDSCL_EXCLUSIVE) && !window) return DDERR_INVALIDPARAMS;
    EnterCriticalSection(&lock_);
    if (window) window_ = window;
    coop_flags_ = flags;
    const bool fit = mode_set_ && (flags & DDSCL_FULLSCREEN);
    LeaveCriticalSection(&lock_);
    if (fit) fit_window();
    return DD_OK;
}

// Only the virtual mode is stored, and the desktop is left alone. The depth must be one that
// format_for_depth accepts, for example 8, 16 or 32 as listed.
HRESULT Device::set_display_mode(DWORD w, DWORD h, DWORD bpp) {
    if (w == 0 || h == 0 || w > 16384 || h > 16384) return DDERR_INVALIDMODE;
    PixelFormat f;
    if (!format_for_depth(static_cast<int>(bpp), &f)) return DDERR_INVALIDMODE;
    EnterCriticalSection(&lock_);
    mode_set_ = true;
    mode_w_ = static_cast<int>(w);
    mode_h_ = static_cast<int>(h);
    mode_format_ = f;
    LeaveCriticalSection(&lock_);
    fit_window();
    return DD_OK;
}

// The format goes back to the desktop's, but the window keeps the size fit_window gave it.
HRESULT Device::restore_display_mode() {
    EnterCriticalSection(&lock_);
    mode_set_ = false;
    int w, h;
    desktop_mode(&w, &h, &mode_format_);
    LeaveCriticalSection(&lock_);
    return DD_OK;
}

// Full screen: the game's window becomes the size of the game's mode (or
// the stretched size the settings ask for) at the monitor's corner; the
// picture is then scaled into it.
void Device::fit_window() {
    EnterCriticalSection(&lock_);
    HWND window = window_;
    const bool full = (coop_flags_ & DDSCL_FULLSCREEN) != 0;
    const int mw = mode_w_, mh = mode_h_;
    LeaveCriticalSection(&lock_);
    if (!window || !full || !IsWindow(window)) return;
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    if (!GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &mi)) return;
    // The client area is the game's mode unless the settings ask otherwise; the window rectangle
    // then grows by the frame, title bar and any menu before the window is moved to the monitor's
    // top-left corner.
    int cw = mw, ch = mh;
    if (settings_.stretch_fullscreen) {
        cw = mi.rcMonitor.right - mi.rcMonitor.left;
        ch = mi.rcMonitor.bottom - mi.rcMonitor.top;
    } else if (settings_.stretch_width > 0 && settings_.stretch_height > 0) {
        cw = settings_.stretch_width;
        ch = settings_.stretch_height;
    }
    RECT r{0, 0, cw, ch};
    const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
    const DWORD ex_style = static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE));
    // Child windows never count a menu, because only top-level windows can carry one.
    AdjustWindowRectEx(&r, style, (style & WS_CHILD) ? FALSE : GetMenu(window) != nullptr, ex_style);
    SetWindowPos(window, nullptr, mi.rcMonitor.left, mi.rcMonitor.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

// Called with the lock held, from snapshot.
HWND Device::target_window() const {
    if (window_) return window_;
    if (primary_ && primary_->clipper()) return primary_->clipper()->window();
    return nullptr;
}

void Device::primary_changed() {
    EnterCriticalSection(&lock_);
    if (alive_) {
        if (!render_) render_ = new RenderLoop(this, settings_);
        render_->request();
    }
    LeaveCriticalSection(&lock_);
}

// A palette change leads to a present only when that palette is attached to the primary.
void Device::palette_changed(Palette* p) {
    EnterCriticalSection(&lock_);
    const bool shown = primary_ && primary_->palette() == p;
    LeaveCriticalSection(&lock_);
    if (shown) primary_changed();
}

// With 60 fps and a 10,000,000 Hz counter, the interval is 166,666 ticks. A flip 100,000 ticks
// after the last one sleeps until the last flip plus 166,666, and the mark then advances by
// exactly one interval, unless the wake-up came more than a whole interval late.
void Device::pace_flip() {
    if (settings_.target_fps <= 0) return;
    const LONGLONG interval = qpc_freq_ / settings_.target_fps;
    LONGLONG now = now_ticks();
    if (last_flip_ && now - last_flip_ < interval) {
        sleep_until(last_flip_ + interval, qpc_freq_);
        // Keep the rhythm unless we fell far behind it.
        now = now_ticks();
        last_flip_ = (now - (last_flip_ + interval) < interval) ? last_flip_ + interval : now;
    } else {
        last_flip_ = now;
    }
}

// The whole copy and conversion run under the device lock. Windowed with no mode set, a 640×480
// client area at screen point (100,50) takes the desktop rectangle (100,50)–(740,530) drawn at
// (0,0); at screen x −20, the cut starts at 0 and is drawn at x 20.
bool Device::snapshot(Frame* out, XrgbConverter* converter) {
    EnterCriticalSection(&lock_);
    HWND window = target_window();
    Surface* p = primary_;
    if (!alive_ || !p || !window) {
        LeaveCriticalSection(&lock_);
        return false;
    }
    const Image img = p->image();
    Rect area{0, 0, img.width, img.height};
    out->window = window;
    out->unscaled = !mode_set_ && !(coop_flags_ & DDSCL_FULLSCREEN);
    out->at = POINT{0, 0};
    if (out->unscaled) {
        // Windowed: the primary is the whole desktop; show what lies under
        // the client area.
        RECT client;
        POINT origin{0, 0};
        GetClientRect(window, &client);
        ClientToScreen(window, &origin);
        const Rect on_screen{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
        area = intersect(area, on_screen);
        out->at = POINT{area.left - origin.x, area.top - origin.y};
    }
    if (area.empty()) {
        LeaveCriticalSection(&lock_);
        return false;
    }
    out->width = area.width();
    out->height = area.height();
    out->pixels.resize(static_cast<size_t>(out->width) * out->height);
    // Palette colours are passed only for a palettized primary that has a palette attached;
    // otherwise the converter gets null.
    const uint32_t* palette = (img.format.palettized && p->palette()) ? p->palette()->xrgb() : nullptr;
    converter->convert(img, area, palette, out->pixels.data(), out->width);
    LeaveCriticalSection(&lock_);
    return true;
}

}  // namespace dd
