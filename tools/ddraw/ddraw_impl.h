// The DirectDraw replacement that VUQ Client writes beside the game: the
// objects (device, surfaces, palettes, clippers), their interface tables,
// the settings from ddraw.ini and the presenting of the primary surface.
//
// Every interface version the game may ask for is a small "facet" object
// whose table the compiler builds from the interface declaration of
// <ddraw.h>; a facet forwards to the one object behind it. A facet class
// cannot be created while any method of its interface lacks a body, so no
// table can have an empty slot.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <ddraw.h>

#include <cstring>
#include <string>
#include <vector>

#include "pixels.h"

namespace dd {

// ---------------------------------------------------------------------------
// Settings (ddraw.ini beside the library, section [ddraw])

enum class RendererChoice { Auto, OpenGL, GDI };

// Defaults as constructed; the Device keeps its own copy of the settings and hands a copy to its
// RenderLoop, so a field changed after either is created reaches neither of them.
struct Settings {
    RendererChoice renderer = RendererChoice::Auto;
    bool windowboxing = false;          // whole-pixel scaling, centred
    bool maintain_aspect = false;       // letterbox to the game's shape
    bool vsync = false;                 // swap interval 1 (OpenGL)
    bool draw_fps = false;              // frame-rate digits in the corner
    bool two_textures = true;           // OpenGL: alternate two textures
    bool use_pbo = false;               // read, not used
    bool single_cpu = false;            // bind the process to one processor
    bool gl_finish = false;             // glFinish after each frame
    bool stretch_fullscreen = false;    // full screen: the window covers the monitor
    // Used by fit_window only when both are above zero and stretch_fullscreen is off, which takes
    // precedence; with a 640×480 mode and 1280×960 here, the client area becomes 1280×960 instead
    // of 640×480.
    int stretch_width = 0;              // full screen: this client size instead
    int stretch_height = 0;
    // pace_flip turns this into a tick interval of qpc_freq_ / target_fps, for example 10,000,000
    // / 60 = 166,666 ticks; zero or a negative value skips pacing entirely.
    int target_fps = 60;                // frame limit, 0 = none
};

// The folder of this library (with a trailing backslash).
std::string module_folder();
Settings read_settings(const std::string& ini_path);

HMODULE this_module();

// Which presenter drew the last frame (for the diagnostics export).
enum ActiveRenderer : LONG { kNoRenderer = 0, kGdiRenderer = 1, kOpenGlRenderer = 2 };
void set_active_renderer(ActiveRenderer r);
ActiveRenderer active_renderer();

class Device;
class Surface;
class Palette;
class Clipper;
class RenderLoop;

// ---------------------------------------------------------------------------
// Surface descriptions. DDSURFACEDESC is the first 108 bytes of
// DDSURFACEDESC2 (up to the first word of the caps), so the older structure
// is handled as a prefix of the newer one.

// Reads a caller's description of either size; false for any other size.
bool read_desc(const void* in, DDSURFACEDESC2* out);
// Writes into a caller's description, keeping the size the caller set;
// false when that size is neither of the two.
bool write_desc(const DDSURFACEDESC2& in, void* out);
// Reads the first DWORD as dwSize, so the caller must have filled it in; a null pointer or any
// size other than the two known structures gives false, and the facets check this before handing
// the pointer to write_desc.
inline bool desc_size_ok(const void* p) {
    if (!p) return false;
    const DWORD size = *static_cast<const DWORD*>(p);
    return size == sizeof(DDSURFACEDESC) || size == sizeof(DDSURFACEDESC2);
}

// Widens the old caps; a null pointer gives all-zero caps, and the extra words of DDSCAPS2 are
// always zero.
inline DDSCAPS2 caps2_of(const DDSCAPS* c) {
    DDSCAPS2 r{};
    if (c) r.dwCaps = c->dwCaps;
    return r;
}
// A null pointer gives all-zero caps; otherwise every word is copied.
inline DDSCAPS2 caps2_of(const DDSCAPS2* c) {
    DDSCAPS2 r{};
    if (c) r = *c;
    return r;
}
// Narrowing keeps only dwCaps and drops the extra words; out must not be null, which GetCaps
// checks before calling.
inline void store_caps(const DDSCAPS2& in, DDSCAPS* out) { out->dwCaps = in.dwCaps; }
inline void store_caps(const DDSCAPS2& in, DDSCAPS2* out) { *out = in; }

bool format_from_ddpf(const DDPIXELFORMAT& pf, PixelFormat* out);
void ddpf_from_format(const PixelFormat& f, DDPIXELFORMAT* out);

// ---------------------------------------------------------------------------
// Interface versions

struct DD1 {
    using Iface = IDirectDraw;
    using Owner = Device;
    using Desc = DDSURFACEDESC;
    using Surf = IDirectDrawSurface;
    using ModesCb = LPDDENUMMODESCALLBACK;
    using SurfsCb = LPDDENUMSURFACESCALLBACK;
    using Caps = DDSCAPS;
    // version names the interface; surface_version is passed to create_surface, get_gdi_surface
    // and get_surface_from_dc to choose which surface facet the caller receives. DirectDraw 1 to 3
    // hand out IDirectDrawSurface, 4 hands out version 4, and 7 hands out version 7.
    static constexpr int version = 1;
    static constexpr int surface_version = 1;
};
// Inherits the description, surface and callback types of DD1, so IDirectDraw2 and IDirectDraw3
// still take DDSURFACEDESC and return first-version surfaces.
struct DD2 : DD1 {
    using Iface = IDirectDraw2;
    static constexpr int version = 2;
};
struct DD3 : DD1 {
    using Iface = IDirectDraw3;
    static constexpr int version = 3;
};
// From here on the interfaces take DDSURFACEDESC2 and DDSCAPS2, and create_surface rejects the
// smaller description for them.
struct DD4 {
    using Iface = IDirectDraw4;
    using Owner = Device;
    using Desc = DDSURFACEDESC2;
    using Surf = IDirectDrawSurface4;
    using ModesCb = LPDDENUMMODESCALLBACK2;
    using SurfsCb = LPDDENUMSURFACESCALLBACK2;
    using Caps = DDSCAPS2;
    static constexpr int version = 4;
    static constexpr int surface_version = 4;
};
// Differs from DD4 only in the surface interface and enumeration callback it hands out.
struct DD7 : DD4 {
    using Iface = IDirectDraw7;
    using Surf = IDirectDrawSurface7;
    using SurfsCb = LPDDENUMSURFACESCALLBACK7;
    static constexpr int version = 7;
    static constexpr int surface_version = 7;
};

// EnumSurf is the pointer type the enumeration callback is declared with, which may differ from
// the caller's interface version.
struct S1 {
    using Iface = IDirectDrawSurface;
    using Owner = Surface;
    using Desc = DDSURFACEDESC;
    using Caps = DDSCAPS;
    using EnumCb = LPDDENUMSURFACESCALLBACK;
    using EnumSurf = IDirectDrawSurface;   // what EnumCb is handed
    static constexpr int version = 1;
};
// S2 and S3 keep S1's description, caps and callback types, and only the table and version change.
struct S2 : S1 {
    using Iface = IDirectDrawSurface2;
    static constexpr int version = 2;
};
struct S3 : S1 {
    using Iface = IDirectDrawSurface3;
    static constexpr int version = 3;
};
struct S4 {
    using Iface = IDirectDrawSurface4;
    using Owner = Surface;
    using Desc = DDSURFACEDESC2;
    using Caps = DDSCAPS2;
    using EnumCb = LPDDENUMSURFACESCALLBACK2;
    using EnumSurf = IDirectDrawSurface4;
    static constexpr int version = 4;
};
struct S7 : S4 {
    using Iface = IDirectDrawSurface7;
    using EnumCb = LPDDENUMSURFACESCALLBACK7;
    using EnumSurf = IDirectDrawSurface7;
    static constexpr int version = 7;
};

// ---------------------------------------------------------------------------
// Device facets: IDirectDraw, 2, 3, 4 and 7

template <class T>
struct DeviceFacet final : T::Iface {
    using Desc = typename T::Desc;
    using SurfI = typename T::Surf;
    // Set by the Device constructor for all five facets before any of them is handed out; every
    // call forwards through it without a null check.
    typename T::Owner* owner = nullptr;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) { return owner->query(riid, out); }
    // All five facets share the owner's single count, so a reference taken through one version may
    // be released through another.
    ULONG STDMETHODCALLTYPE AddRef() { return owner->add_ref(); }
    ULONG STDMETHODCALLTYPE Release() { return owner->release(); }
    // IDirectDraw
    HRESULT STDMETHODCALLTYPE Compact() { return DD_OK; }
    // The flags are passed on but create_clipper ignores them, and aggregation is refused there.
    HRESULT STDMETHODCALLTYPE CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* out, IUnknown* outer) {
        return owner->create_clipper(flags, out, outer);
    }
    HRESULT STDMETHODCALLTYPE CreatePalette(DWORD flags, LPPALETTEENTRY entries, LPDIRECTDRAWPALETTE* out,
                                            IUnknown* outer) {
        return owner->create_palette(flags, entries, out, outer);
    }
    // create_surface writes the facet for T::surface_version, which is the type SurfI names here,
    // so the cast of out only changes the pointer's spelling.
    HRESULT STDMETHODCALLTYPE CreateSurface(Desc* desc, SurfI** out, IUnknown* outer) {
        return owner->create_surface(desc, T::surface_version, reinterpret_cast<void**>(out), outer);
    }
    // Always fails, and clears out first so the caller never sees a stale pointer.
    HRESULT STDMETHODCALLTYPE DuplicateSurface(SurfI*, SurfI** out) {
        if (out) *out = nullptr;
        return DDERR_CANTDUPLICATE;
    }
    // The whole list is built before the first callback runs, and each entry is written at this
    // version's description size because d.dwSize is set first. A callback returning
    // DDENUMRET_CANCEL stops the loop, and the call still returns DD_OK.
    HRESULT STDMETHODCALLTYPE EnumDisplayModes(DWORD flags, Desc* filter, LPVOID context,
                                               typename T::ModesCb callback) {
        if (!callback) return DDERR_INVALIDPARAMS;
        std::vector<DDSURFACEDESC2> modes;
        const HRESULT hr = owner->list_modes(flags, filter, &modes);
        if (FAILED(hr)) return hr;
        for (const DDSURFACEDESC2& m : modes) {
            Desc d{};
            d.dwSize = sizeof d;
            write_desc(m, &d);
            if (callback(&d, context) == DDENUMRET_CANCEL) break;
        }
        return DD_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumSurfaces(DWORD, Desc*, LPVOID, typename T::SurfsCb) { return DDERR_UNSUPPORTED; }
    HRESULT STDMETHODCALLTYPE FlipToGDISurface() { return DD_OK; }
    HRESULT STDMETHODCALLTYPE GetCaps(LPDDCAPS driver, LPDDCAPS hel) { return owner->get_caps(driver, hel); }
    HRESULT STDMETHODCALLTYPE GetDisplayMode(Desc* out) { return owner->get_display_mode(out); }
    // Reports that no FourCC codes exist and leaves the codes array untouched.
    HRESULT STDMETHODCALLTYPE GetFourCCCodes(LPDWORD count, LPDWORD) {
        if (!count) return DDERR_INVALIDPARAMS;
        *count = 0;
        return DD_OK;
    }
    // Hands out the primary surface with an added reference, or DDERR_NOTFOUND when none exists.
    HRESULT STDMETHODCALLTYPE GetGDISurface(SurfI** out) {
        return owner->get_gdi_surface(T::surface_version, reinterpret_cast<void**>(out));
    }
    HRESULT STDMETHODCALLTYPE GetMonitorFrequency(LPDWORD out) { return owner->get_monitor_frequency(out); }
    HRESULT STDMETHODCALLTYPE GetScanLine(LPDWORD out) { return owner->get_scan_line(out); }
    HRESULT STDMETHODCALLTYPE GetVerticalBlankStatus(WINBOOL* out) { return owner->get_vertical_blank_status(out); }
    // The device is complete from construction, so a second initialisation is always refused.
    HRESULT STDMETHODCALLTYPE Initialize(GUID*) { return DDERR_ALREADYINITIALIZED; }
    HRESULT STDMETHODCALLTYPE RestoreDisplayMode() { return owner->restore_display_mode(); }
    HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND window, DWORD flags) {
        return owner->set_cooperative_level(window, flags);
    }
    // IDirectDraw's form, then the one of every later version.
    HRESULT STDMETHODCALLTYPE SetDisplayMode(DWORD w, DWORD h, DWORD bpp) { return owner->set_display_mode(w, h, bpp); }
    // The refresh rate and flags of the later form are ignored, so both forms set only the size
    // and depth.
    HRESULT STDMETHODCALLTYPE SetDisplayMode(DWORD w, DWORD h, DWORD bpp, DWORD, DWORD) {
        return owner->set_display_mode(w, h, bpp);
    }
    HRESULT STDMETHODCALLTYPE WaitForVerticalBlank(DWORD flags, HANDLE event) {
        return owner->wait_for_vertical_blank(flags, event);
    }
    // IDirectDraw2
    HRESULT STDMETHODCALLTYPE GetAvailableVidMem(typename T::Caps* caps, LPDWORD total, LPDWORD free) {
        // The device ignores the caps and reports the same figures for any kind of memory.
        return owner->get_available_vid_mem(caps2_of(caps), total, free);
    }
    // IDirectDraw3 and 4
    HRESULT STDMETHODCALLTYPE GetSurfaceFromDC(HDC dc, SurfI** out) {
        return owner->get_surface_from_dc(dc, T::surface_version, reinterpret_cast<void**>(out));
    }
    // Surfaces here are never reported lost (IsLost always returns DD_OK), so there is nothing to
    // restore.
    HRESULT STDMETHODCALLTYPE RestoreAllSurfaces() { return DD_OK; }
    HRESULT STDMETHODCALLTYPE TestCooperativeLevel() { return DD_OK; }
    // The DirectDraw 4 form fills the larger DDDEVICEIDENTIFIER2 locally and copies only as many
    // bytes as the older structure has, which relies on the older structure being a leading prefix
    // of the newer one.
    HRESULT STDMETHODCALLTYPE GetDeviceIdentifier(LPDDDEVICEIDENTIFIER out, DWORD) {
        if (!out) return DDERR_INVALIDPARAMS;
        DDDEVICEIDENTIFIER2 full;
        owner->identify(&full);
        std::memcpy(out, &full, sizeof *out);
        return DD_OK;
    }
    // IDirectDraw7
    HRESULT STDMETHODCALLTYPE GetDeviceIdentifier(LPDDDEVICEIDENTIFIER2 out, DWORD) {
        if (!out) return DDERR_INVALIDPARAMS;
        owner->identify(out);
        return DD_OK;
    }
    // Mode testing is not offered, and neither call touches its arguments.
    HRESULT STDMETHODCALLTYPE StartModeTest(LPSIZE, DWORD, DWORD) { return DDERR_UNSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EvaluateMode(DWORD, DWORD*) { return DDERR_UNSUPPORTED; }
};

// ---------------------------------------------------------------------------
// Surface facets: IDirectDrawSurface, 2, 3, 4 and 7

template <class T>
struct SurfaceFacet final : T::Iface {
    using Desc = typename T::Desc;
    using Caps = typename T::Caps;
    using Self = typename T::Iface;
    // Set by the owning Surface; every call forwards through it without a null check.
    typename T::Owner* owner = nullptr;

    // Turns a caller's interface pointer back into its Surface by casting to the facet of this
    // same version. A null pointer gives null, and the pointer must have come from a facet of this
    // version in this library.
    static typename T::Owner* of(Self* p) { return p ? static_cast<SurfaceFacet*>(p)->owner : nullptr; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) { return owner->query(riid, out); }
    // Shares the surface's one count with its other four facets.
    ULONG STDMETHODCALLTYPE AddRef() { return owner->add_ref(); }
    ULONG STDMETHODCALLTYPE Release() { return owner->release(); }
    // IDirectDrawSurface
    HRESULT STDMETHODCALLTYPE AddAttachedSurface(Self* s) { return owner->add_attached(of(s)); }
    // No surface here is an overlay, so every overlay call fails this way.
    HRESULT STDMETHODCALLTYPE AddOverlayDirtyRect(LPRECT) { return DDERR_NOTAOVERLAYSURFACE; }
    // The source, given in the caller's version, is mapped to its Surface; the rectangles, flags
    // and effects pass through unchanged.
    HRESULT STDMETHODCALLTYPE Blt(LPRECT dst, Self* src, LPRECT src_rect, DWORD flags, LPDDBLTFX fx) {
        return owner->blt(dst, of(src), src_rect, flags, fx);
    }
    HRESULT STDMETHODCALLTYPE BltBatch(LPDDBLTBATCH, DWORD, DWORD) { return DDERR_UNSUPPORTED; }
    // The destination point is passed to blt_fast as unsigned coordinates without any range check
    // at this level.
    HRESULT STDMETHODCALLTYPE BltFast(DWORD x, DWORD y, Self* src, LPRECT src_rect, DWORD flags) {
        return owner->blt_fast(x, y, of(src), src_rect, flags);
    }
    // The flags are dropped, so only the surface pointer chooses what is detached.
    HRESULT STDMETHODCALLTYPE DeleteAttachedSurface(DWORD, Self* s) { return owner->delete_attached(of(s)); }
    // Works on a copy of the attached list. Each surface gets a new reference before its callback,
    // which the callback then owns. On DDENUMRET_CANCEL the loop stops, and surfaces after that
    // point get no reference.
    HRESULT STDMETHODCALLTYPE EnumAttachedSurfaces(LPVOID context, typename T::EnumCb callback) {
        if (!callback) return DDERR_INVALIDPARAMS;
        std::vector<typename T::Owner*> list;
        owner->attached_list(&list);
        for (typename T::Owner* s : list) {
            DDSURFACEDESC2 full;
            s->describe(&full);
            Desc d{};
            d.dwSize = sizeof d;
            write_desc(full, &d);
            s->add_ref();   // the callback owns this reference
            // Surface 2 and 3 share the first version's callback type; the
            // caller's own version is what it gets.
            auto* surface = reinterpret_cast<typename T::EnumSurf*>(s->iface(T::version));
            if (callback(surface, &d, context) == DDENUMRET_CANCEL) break;
        }
        return DD_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumOverlayZOrders(DWORD, LPVOID, typename T::EnumCb) {
        return DDERR_NOTAOVERLAYSURFACE;
    }
    HRESULT STDMETHODCALLTYPE Flip(Self* target, DWORD flags) { return owner->flip(of(target), flags); }
    // out is cleared before the search so a failure leaves null; on success the found surface is
    // returned as the facet of the caller's own version.
    HRESULT STDMETHODCALLTYPE GetAttachedSurface(Caps* caps, Self** out) {
        if (!caps || !out) return DDERR_INVALIDPARAMS;
        *out = nullptr;
        typename T::Owner* found = nullptr;
        const HRESULT hr = owner->get_attached(caps2_of(caps), &found);
        if (SUCCEEDED(hr)) *out = static_cast<Self*>(found->iface(T::version));
        return hr;
    }
    HRESULT STDMETHODCALLTYPE GetBltStatus(DWORD) { return DD_OK; }
    // The caps are narrowed or copied to the caller's form by the store_caps overload that matches
    // Caps.
    HRESULT STDMETHODCALLTYPE GetCaps(Caps* out) {
        if (!out) return DDERR_INVALIDPARAMS;
        store_caps(owner->caps(), out);
        return DD_OK;
    }
    HRESULT STDMETHODCALLTYPE GetClipper(LPDIRECTDRAWCLIPPER* out) { return owner->get_clipper(out); }
    HRESULT STDMETHODCALLTYPE GetColorKey(DWORD flags, LPDDCOLORKEY out) { return owner->get_color_key(flags, out); }
    HRESULT STDMETHODCALLTYPE GetDC(HDC* out) { return owner->get_dc(out); }
    HRESULT STDMETHODCALLTYPE GetFlipStatus(DWORD) { return DD_OK; }
    HRESULT STDMETHODCALLTYPE GetOverlayPosition(LPLONG, LPLONG) { return DDERR_NOTAOVERLAYSURFACE; }
    HRESULT STDMETHODCALLTYPE GetPalette(LPDIRECTDRAWPALETTE* out) { return owner->get_palette(out); }
    HRESULT STDMETHODCALLTYPE GetPixelFormat(LPDDPIXELFORMAT out) { return owner->get_pixel_format(out); }
    // The size check runs first, so write_desc only ever sees one of the two sizes it accepts.
    HRESULT STDMETHODCALLTYPE GetSurfaceDesc(Desc* out) {
        if (!desc_size_ok(out)) return DDERR_INVALIDPARAMS;
        DDSURFACEDESC2 full;
        owner->describe(&full);
        write_desc(full, out);
        return DD_OK;
    }
    HRESULT STDMETHODCALLTYPE Initialize(LPDIRECTDRAW, Desc*) { return DDERR_ALREADYINITIALIZED; }
    // Surfaces are never reported lost.
    HRESULT STDMETHODCALLTYPE IsLost() { return DD_OK; }
    // The description is filled only on success and at the size the caller set; the event handle
    // is ignored.
    HRESULT STDMETHODCALLTYPE Lock(LPRECT area, Desc* out, DWORD flags, HANDLE) {
        if (!desc_size_ok(out)) return DDERR_INVALIDPARAMS;
        DDSURFACEDESC2 full;
        const HRESULT hr = owner->lock(area, &full, flags);
        if (SUCCEEDED(hr)) write_desc(full, out);
        return hr;
    }
    HRESULT STDMETHODCALLTYPE ReleaseDC(HDC dc) { return owner->release_dc(dc); }
    HRESULT STDMETHODCALLTYPE Restore() { return DD_OK; }
    HRESULT STDMETHODCALLTYPE SetClipper(LPDIRECTDRAWCLIPPER clipper) { return owner->set_clipper(clipper); }
    HRESULT STDMETHODCALLTYPE SetColorKey(DWORD flags, LPDDCOLORKEY key) { return owner->set_color_key(flags, key); }
    HRESULT STDMETHODCALLTYPE SetOverlayPosition(LONG, LONG) { return DDERR_NOTAOVERLAYSURFACE; }
    HRESULT STDMETHODCALLTYPE SetPalette(LPDIRECTDRAWPALETTE palette) { return owner->set_palette(palette); }
    // IDirectDrawSurface to 3 unlock by address, 4 and 7 by rectangle.
    HRESULT STDMETHODCALLTYPE Unlock(LPVOID) { return owner->unlock(); }
    // Both Unlock forms ignore their argument and call the same unlock, so nothing checks that the
    // address or rectangle matches an earlier Lock.
    HRESULT STDMETHODCALLTYPE Unlock(LPRECT) { return owner->unlock(); }
    HRESULT STDMETHODCALLTYPE UpdateOverlay(LPRECT, Self*, LPRECT, DWORD, LPDDOVERLAYFX) {
        return DDERR_NOTAOVERLAYSURFACE;
    }
    HRESULT STDMETHODCALLTYPE UpdateOverlayDisplay(DWORD) { return DDERR_NOTAOVERLAYSURFACE; }
    HRESULT STDMETHODCALLTYPE UpdateOverlayZOrder(DWORD, Self*) { return DDERR_NOTAOVERLAYSURFACE; }
    // IDirectDrawSurface2
    HRESULT STDMETHODCALLTYPE GetDDInterface(LPVOID* out) { return owner->get_dd_interface(out); }
    HRESULT STDMETHODCALLTYPE PageLock(DWORD) { return DD_OK; }
    HRESULT STDMETHODCALLTYPE PageUnlock(DWORD) { return DD_OK; }
    // IDirectDrawSurface3
    HRESULT STDMETHODCALLTYPE SetSurfaceDesc(Desc*, DWORD) { return DDERR_UNSUPPORTED; }
    // IDirectDrawSurface4
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID tag, LPVOID data, DWORD size, DWORD flags) {
        return owner->set_private_data(tag, data, size, flags);
    }
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID tag, LPVOID data, LPDWORD size) {
        return owner->get_private_data(tag, data, size);
    }
    HRESULT STDMETHODCALLTYPE FreePrivateData(REFGUID tag) { return owner->free_private_data(tag); }
    // The value starts at 1 for a new surface and grows by one with each touch.
    HRESULT STDMETHODCALLTYPE GetUniquenessValue(LPDWORD out) {
        if (!out) return DDERR_INVALIDPARAMS;
        *out = owner->uniqueness();
        return DD_OK;
    }
    // touch adds one, the same step used when contents change, so callers can compare values to
    // spot any change.
    HRESULT STDMETHODCALLTYPE ChangeUniquenessValue() {
        owner->touch();
        return DD_OK;
    }
    // IDirectDrawSurface7
    HRESULT STDMETHODCALLTYPE SetPriority(DWORD value) { return owner->set_priority(value); }
    // The priority and LOD setters and getters are forwarded to the surface without any check at
    // this level.
    HRESULT STDMETHODCALLTYPE GetPriority(LPDWORD out) { return owner->get_priority(out); }
    HRESULT STDMETHODCALLTYPE SetLOD(DWORD value) { return owner->set_lod(value); }
    HRESULT STDMETHODCALLTYPE GetLOD(LPDWORD out) { return owner->get_lod(out); }
};

// ---------------------------------------------------------------------------
// The picture the presenter draws: the primary surface as XRGB.

struct Frame {
    // width × height values in rows of exactly width pixels, with no padding, as snapshot sizes
    // and fills them.
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    HWND window = nullptr;
    // Set only when no display mode was set and the level is not full screen; the picture is then
    // a cut-out of the desktop-sized primary.
    bool unscaled = false;   // windowed: drawn 1:1 at `at` in the client area
    // The client-area point where the cut-out goes; it stays at 0,0 when the frame is scaled.
    POINT at{0, 0};
};

// ---------------------------------------------------------------------------
// The device (one per DirectDrawCreate)

class Device {
public:
    // The count starts at 1, which is the creator's reference; settings are copied, and the
    // desktop's format becomes the initial mode format.
    explicit Device(const Settings& settings);
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Versions 1 to 4 pick their own facet; any other number gives the IDirectDraw7 facet.
    void* iface(int version);

    HRESULT query(REFIID riid, void** out);
    ULONG add_ref();
    ULONG release();
    // References the device's children (surfaces, palettes, clippers) hold
    // on its memory, apart from the game's own references.
    void hold();
    // Frees the device once this count and the game's count have both reached zero, whichever of
    // the two reaches zero last.
    void drop();

    HRESULT create_clipper(DWORD flags, LPDIRECTDRAWCLIPPER* out, IUnknown* outer);
    HRESULT create_palette(DWORD flags, const PALETTEENTRY* entries, LPDIRECTDRAWPALETTE* out, IUnknown* outer);
    HRESULT create_surface(const void* desc, int surface_version, void** out, IUnknown* outer);
    HRESULT list_modes(DWORD flags, const void* filter, std::vector<DDSURFACEDESC2>* out);
    HRESULT get_caps(LPDDCAPS driver, LPDDCAPS hel);
    HRESULT get_display_mode(void* out);
    HRESULT get_gdi_surface(int surface_version, void** out);
    HRESULT get_monitor_frequency(LPDWORD out);
    HRESULT get_scan_line(LPDWORD out);
    HRESULT get_vertical_blank_status(WINBOOL* out);
    HRESULT restore_display_mode();
    HRESULT set_cooperative_level(HWND window, DWORD flags);
    HRESULT set_display_mode(DWORD w, DWORD h, DWORD bpp);
    HRESULT wait_for_vertical_blank(DWORD flags, HANDLE event);
    HRESULT get_available_vid_mem(const DDSCAPS2& caps, LPDWORD total, LPDWORD free);
    HRESULT get_surface_from_dc(HDC dc, int surface_version, void** out);
    void identify(DDDEVICEIDENTIFIER2* out);

    // For surfaces and palettes.
    // A new surface holds the device (see hold); a dying one first leaves
    // the device's lists, and drops its hold once its memory is gone.
    void surface_created(Surface* s);
    // Takes the surface out of the list and clears primary_ if it pointed there; the surface's
    // hold on the device is dropped separately.
    void surface_destroyed(Surface* s);
    // Starts the render thread on first use and asks it for a frame; this does nothing once the
    // device has shut down.
    void primary_changed();          // the visible picture changed: present soon
    void palette_changed(Palette* p);
    // Called on Flip and may sleep the calling thread to keep flips at or below target_fps.
    void pace_flip();                // the frame limiter, on Flip
    // Guards the window, level, mode, primary, surface list and render loop fields, and snapshot
    // does its conversion while holding it.
    CRITICAL_SECTION& lock() { return lock_; }
    const Settings& settings() const { return settings_; }
    // The game's mode format after set_display_mode, and the desktop's format before that or after
    // restore_display_mode.
    const PixelFormat& mode_format() const { return mode_format_; }

    // For the render thread: the primary as XRGB, and the window to draw
    // into; false when there is nothing to show.
    bool snapshot(Frame* out, XrgbConverter* converter);

private:
    // Private: the object is destroyed only by drop's delete this, never on the stack or by an
    // outside delete.
    ~Device();
    // Stops the render thread and ends the timer period; it runs when the game's count reaches
    // zero.
    void shut_down();
    void current_mode(int* w, int* h, PixelFormat* f) const;
    void fit_window();
    HWND target_window() const;

    // The five facets live inside the device, so every interface pointer handed out is the address
    // of one of these members.
    DeviceFacet<DD1> f1_;
    DeviceFacet<DD2> f2_;
    DeviceFacet<DD3> f3_;
    DeviceFacet<DD4> f4_;
    DeviceFacet<DD7> f7_;

    // The game's COM count; release shuts the device down when it reaches zero.
    volatile LONG refs_ = 1;
    // Holds taken by children such as surfaces; the memory is kept until this count is zero as
    // well.
    volatile LONG children_ = 0;
    // Cleared by shut_down; afterwards no render loop is created and snapshot returns false.
    bool alive_ = true;
    Settings settings_;
    CRITICAL_SECTION lock_;
    // Set by set_cooperative_level; when it is null, target_window falls back to the primary's
    // clipper window.
    HWND window_ = nullptr;
    DWORD coop_flags_ = 0;
    // False until set_display_mode; while it is false, current_mode reports the desktop's mode.
    bool mode_set_ = false;
    int mode_w_ = 0, mode_h_ = 0;
    PixelFormat mode_format_;
    // Not a counted reference; surface_destroyed clears it when that surface goes.
    Surface* primary_ = nullptr;
    // Every live surface, unreferenced, searched by get_surface_from_dc.
    std::vector<Surface*> surfaces_;
    // Created on the first primary_changed and deleted by shut_down outside the lock.
    RenderLoop* render_ = nullptr;
    // Kept at least 1 so the divisions by it in the timing code stay defined.
    LONGLONG qpc_freq_ = 1;
    // Zero means no flip has been paced yet, so the first flip never sleeps.
    LONGLONG last_flip_ = 0;
};

// ---------------------------------------------------------------------------
// Surfaces

struct SurfaceMemory {
    // The pixels live either in a DIB section or in plain, depending on whether the format allows
    // a DIB.
    HBITMAP dib = nullptr;
    uint8_t* bits = nullptr;
    std::vector<uint8_t> plain;   // when the format has no DIB section
};

class Surface {
public:
    // The surface is constructed with its size, format and caps, but memory is only obtained by
    // allocate.
    Surface(Device* dev, int version, DWORD caps, int width, int height, const PixelFormat& format);
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    // create_surface calls this on every member of a chain after constructing them all, and on any
    // failure releases the whole chain.
    bool allocate();

    void* iface(int version);
    HRESULT query(REFIID riid, void** out);
    ULONG add_ref();
    ULONG release();

    HRESULT add_attached(Surface* s);
    HRESULT delete_attached(Surface* s);
    // Copies the list, so callers can iterate while the surface's own list changes.
    void attached_list(std::vector<Surface*>* out) const { *out = attached_; }
    HRESULT blt(LPRECT dst, Surface* src, LPRECT src_rect, DWORD flags, LPDDBLTFX fx);
    HRESULT blt_fast(DWORD x, DWORD y, Surface* src, LPRECT src_rect, DWORD flags);
    HRESULT flip(Surface* target, DWORD flags);
    HRESULT get_attached(const DDSCAPS2& caps, Surface** out);
    DDSCAPS2 caps() const;
    HRESULT get_clipper(LPDIRECTDRAWCLIPPER* out);
    HRESULT set_clipper(LPDIRECTDRAWCLIPPER clipper);
    HRESULT get_color_key(DWORD flags, LPDDCOLORKEY out);
    HRESULT set_color_key(DWORD flags, LPDDCOLORKEY key);
    HRESULT get_dc(HDC* out);
    HRESULT release_dc(HDC dc);
    HRESULT get_palette(LPDIRECTDRAWPALETTE* out);
    HRESULT set_palette(LPDIRECTDRAWPALETTE palette);
    HRESULT get_pixel_format(LPDDPIXELFORMAT out);
    void describe(DDSURFACEDESC2* out) const;
    HRESULT lock(LPRECT area, DDSURFACEDESC2* out, DWORD flags);
    HRESULT unlock();
    HRESULT get_dd_interface(void** out);
    HRESULT set_private_data(REFGUID tag, LPVOID data, DWORD size, DWORD flags);
    HRESULT get_private_data(REFGUID tag, LPVOID data, LPDWORD size);
    HRESULT free_private_data(REFGUID tag);
    DWORD uniqueness() const { return uniqueness_; }
    // Wraps to zero after the largest DWORD.
    void touch() { ++uniqueness_; }
    HRESULT set_priority(DWORD v);
    HRESULT get_priority(LPDWORD out);
    HRESULT set_lod(DWORD v);
    HRESULT get_lod(LPDWORD out);

    // For the device and the render thread.
    Image image() const;
    Palette* palette() const { return palette_; }
    Clipper* clipper() const { return clipper_; }
    bool is_primary() const { return (caps_ & DDSCAPS_PRIMARYSURFACE) != 0; }
    // Called on the front surface with the whole chain, front first, only when there is at least
    // one back buffer.
    void make_chain(const std::vector<Surface*>& chain);
    HDC dc() const { return dc_; }

private:
    // Private: the object is destroyed only through release.
    ~Surface();
    void changed();   // contents changed: count it, present when visible

    // One entry per tag: either a byte copy of the data or an interface object.
    struct PrivateData {
        GUID tag;
        std::vector<uint8_t> bytes;
        IUnknown* object;
    };

    SurfaceFacet<S1> f1_;
    SurfaceFacet<S2> f2_;
    SurfaceFacet<S3> f3_;
    SurfaceFacet<S4> f4_;
    SurfaceFacet<S7> f7_;

    // Starts at 1, the reference that create_surface passes to the caller.
    volatile LONG refs_ = 1;
    Device* dev_;
    int version_;
    DWORD caps_;
    int width_, height_;
    PixelFormat format_;
    int pitch_ = 0;
    SurfaceMemory mem_;
    HDC dc_ = nullptr;
    HGDIOBJ dc_old_ = nullptr;
    int locks_ = 0;
    Palette* palette_ = nullptr;
    Clipper* clipper_ = nullptr;
    bool has_src_key_ = false, has_dst_key_ = false;
    DDCOLORKEY src_key_{}, dst_key_{};
    std::vector<Surface*> attached_;   // references held
    std::vector<Surface*> chain_;      // front only: the flipping order, front first
    Surface* front_ = nullptr;         // members of a flipping chain: its front
    // Starts at 1; GetUniquenessValue reports it.
    DWORD uniqueness_ = 1;
    DWORD priority_ = 0, lod_ = 0;
    std::vector<PrivateData> private_;
};

// ---------------------------------------------------------------------------
// Palettes and clippers

class Palette final : public IDirectDrawPalette {
public:
    // create_palette has already checked that entries is not null and that caps names one of the
    // four bit depths.
    Palette(Device* dev, DWORD caps, const PALETTEENTRY* entries);
    Palette(const Palette&) = delete;
    Palette& operator=(const Palette&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out);
    ULONG STDMETHODCALLTYPE AddRef();
    ULONG STDMETHODCALLTYPE Release();
    HRESULT STDMETHODCALLTYPE GetCaps(LPDWORD caps);
    HRESULT STDMETHODCALLTYPE GetEntries(DWORD flags, DWORD base, DWORD count, LPPALETTEENTRY out);
    HRESULT STDMETHODCALLTYPE Initialize(LPDIRECTDRAW, DWORD, LPPALETTEENTRY);
    HRESULT STDMETHODCALLTYPE SetEntries(DWORD flags, DWORD first, DWORD count, LPPALETTEENTRY in);

    // 256 colours as 0x00RRGGBB (read under the device lock).
    const uint32_t* xrgb() const { return xrgb_; }
    // The PALETTEENTRY form of the same 256 colours.
    const PALETTEENTRY* entries() const { return entries_; }

private:
    ~Palette();
    volatile LONG refs_ = 1;
    Device* dev_;
    DWORD caps_;
    int size_;
    // Always 256 slots, whatever the palette's bit depth.
    PALETTEENTRY entries_[256];
    uint32_t xrgb_[256];
};

class Clipper final : public IDirectDrawClipper {
public:
    // The clipper starts with no window and no clip list.
    explicit Clipper(Device* dev);
    Clipper(const Clipper&) = delete;
    Clipper& operator=(const Clipper&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out);
    ULONG STDMETHODCALLTYPE AddRef();
    ULONG STDMETHODCALLTYPE Release();
    HRESULT STDMETHODCALLTYPE GetClipList(LPRECT area, LPRGNDATA out, LPDWORD size);
    HRESULT STDMETHODCALLTYPE GetHWnd(HWND* out);
    HRESULT STDMETHODCALLTYPE Initialize(LPDIRECTDRAW, DWORD);
    HRESULT STDMETHODCALLTYPE IsClipListChanged(WINBOOL* out);
    HRESULT STDMETHODCALLTYPE SetClipList(LPRGNDATA list, DWORD flags);
    HRESULT STDMETHODCALLTYPE SetHWnd(DWORD flags, HWND window);

    // Read by the device to find the window to draw into when no cooperative level window was set.
    HWND window() const { return window_; }

private:
    ~Clipper();
    volatile LONG refs_ = 1;
    Device* dev_;
    HWND window_ = nullptr;
    std::vector<uint8_t> list_;   // a copy of the RGNDATA set by SetClipList
};

// ---------------------------------------------------------------------------
// Presenting (present.cpp): a thread that draws the primary into the window
// whenever it changed, no faster than the frame limit.

class RenderLoop {
public:
    // Copies the settings; the device creates this lazily while holding its own lock.
    RenderLoop(Device* dev, const Settings& settings);
    ~RenderLoop();   // stops the thread and waits for it
    RenderLoop(const RenderLoop&) = delete;
    RenderLoop& operator=(const RenderLoop&) = delete;
    // Called from primary_changed while the device lock is held.
    void request();

private:
    static DWORD WINAPI thread_main(void* self);
    void run();

    Device* dev_;
    Settings settings_;
    HANDLE wake_ = nullptr;
    HANDLE thread_ = nullptr;
    volatile LONG stop_ = 0;
    volatile LONG pending_ = 0;
};

}  // namespace dd
