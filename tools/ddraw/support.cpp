// Settings, surface descriptions and pixel-format records.
#include <cstdlib>

#include "ddraw_impl.h"

namespace dd {

namespace {

// Renderer in use, shared between threads. It is only written and read through Interlocked calls,
// so a reader never sees a half-written value. It starts as kNoRenderer.
volatile LONG g_active_renderer = kNoRenderer;

// Reads key from the [ddraw] section of the ini file at path, then trims spaces and tabs from both
// ends. A missing key gives an empty string, and longer values are cut to fit the 256-byte buffer.
std::string read_value(const std::string& path, const char* key) {
    char buf[256];
    GetPrivateProfileStringA("ddraw", key, "", buf, sizeof buf, path.c_str());
    std::string v(buf);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.pop_back();
    size_t start = 0;
    while (start < v.size() && (v[start] == ' ' || v[start] == '\t')) ++start;
    return v.substr(start);
}

bool same_text(const std::string& a, const char* b) { return lstrcmpiA(a.c_str(), b) == 0; }

// Matches the value against yes/true/on/1 and no/false/off/0, ignoring case. Anything else,
// including an empty value or "2", returns fallback.
bool read_flag(const std::string& path, const char* key, bool fallback) {
    const std::string v = read_value(path, key);
    for (const char* yes : {"yes", "true", "on", "1"})
        if (same_text(v, yes)) return true;
    for (const char* no : {"no", "false", "off", "0"})
        if (same_text(v, no)) return false;
    return fallback;
}

int read_number(const std::string& path, const char* key, int fallback) {
    const std::string v = read_value(path, key);
    if (v.empty()) return fallback;
    char* end = nullptr;
    const long n = std::strtol(v.c_str(), &end, 10);
    // Digits followed by other text still count: "60fps" gives 60. Text with no leading digits,
    // negatives and values above 100000 give fallback; "-5" gives fallback.
    if (end == v.c_str() || n < 0 || n > 100000) return fallback;
    return static_cast<int>(n);
}

}  // namespace

// Folder of this module with its trailing separator, e.g. "C:\Games\ddraw.dll" gives "C:\Games\".
// On failure, or when the path may have been truncated (n reaches the buffer size), it returns
// empty.
std::string module_folder() {
    char path[MAX_PATH * 2];
    const DWORD n = GetModuleFileNameA(this_module(), path, sizeof path);
    if (n == 0 || n >= sizeof path) return std::string();
    std::string p(path, n);
    const size_t slash = p.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

Settings read_settings(const std::string& ini_path) {
    Settings s;
    // A missing or unrecognised Renderer value selects Auto.
    const std::string r = read_value(ini_path, "Renderer");
    if (same_text(r, "opengl"))
        s.renderer = RendererChoice::OpenGL;
    else if (same_text(r, "gdi"))
        s.renderer = RendererChoice::GDI;
    else
        s.renderer = RendererChoice::Auto;
    s.windowboxing = read_flag(ini_path, "Windowboxing", false);
    s.maintain_aspect = read_flag(ini_path, "MaintainAspectRatio", false);
    s.vsync = read_flag(ini_path, "VSync", false);
    s.draw_fps = read_flag(ini_path, "DrawFPS", false);
    s.two_textures = read_flag(ini_path, "PrimarySurface2Tex", true);
    s.use_pbo = read_flag(ini_path, "PrimarySurfacePBO", false);
    s.single_cpu = read_flag(ini_path, "SingleProcAffinity", false);
    s.gl_finish = read_flag(ini_path, "GlFinish", false);
    s.stretch_fullscreen = read_flag(ini_path, "StretchToFullscreen", false);
    s.stretch_width = read_number(ini_path, "StretchToWidth", 0);
    s.stretch_height = read_number(ini_path, "StretchToHeight", 0);
    // With vertical sync the swap paces the frames; otherwise 60 a second.
    s.target_fps = read_number(ini_path, "TargetFPS", s.vsync ? 0 : 60);
    return s;
}

void set_active_renderer(ActiveRenderer r) { InterlockedExchange(&g_active_renderer, r); }
ActiveRenderer active_renderer() {
    // Comparing against 0 and exchanging with 0 leaves the value unchanged while reading it
    // atomically.
    return static_cast<ActiveRenderer>(InterlockedCompareExchange(&g_active_renderer, 0, 0));
}

// Accepts any description size that desc_size_ok allows. It zeroes the full DDSURFACEDESC2, copies
// only the caller's dwSize bytes, then sets dwSize to the full size so later code can treat out as
// a complete DDSURFACEDESC2.
bool read_desc(const void* in, DDSURFACEDESC2* out) {
    if (!desc_size_ok(in)) return false;
    std::memset(out, 0, sizeof *out);
    const DWORD size = *static_cast<const DWORD*>(in);
    std::memcpy(out, in, size);
    out->dwSize = sizeof *out;
    return true;
}

bool write_desc(const DDSURFACEDESC2& in, void* out) {
    if (!desc_size_ok(out)) return false;
    const DWORD size = *static_cast<const DWORD*>(out);
    // Copies only as many bytes as the caller's dwSize states, so a smaller, older description is
    // not overrun. The memcpy overwrites dwSize with the larger size, so the next line puts the
    // caller's size back.
    std::memcpy(out, &in, size);
    *static_cast<DWORD*>(out) = size;
    return true;
}

bool format_from_ddpf(const DDPIXELFORMAT& pf, PixelFormat* out) {
    PixelFormat f;
    // The palette-index flag is tested first, so a format carrying both flags is taken as 8-bit
    // palettized. On rejection out is left untouched.
    if (pf.dwFlags & DDPF_PALETTEINDEXED8) {
        f.bpp = 8;
        f.palettized = true;
    } else if (pf.dwFlags & DDPF_RGB) {
        f.bpp = static_cast<int>(pf.dwRGBBitCount);
        f.r_mask = pf.dwRBitMask;
        f.g_mask = pf.dwGBitMask;
        f.b_mask = pf.dwBBitMask;
        if (f.bpp == 8) return false;   // 3-3-2 and the like: not offered
    } else {
        return false;
    }
    if (!format_is_usable(f)) return false;
    *out = f;
    return true;
}

void ddpf_from_format(const PixelFormat& f, DDPIXELFORMAT* out) {
    std::memset(out, 0, sizeof *out);
    out->dwSize = sizeof *out;
    // Palettized formats report both DDPF_RGB and DDPF_PALETTEINDEXED8.
    out->dwFlags = DDPF_RGB | (f.palettized ? DDPF_PALETTEINDEXED8 : 0);
    out->dwRGBBitCount = static_cast<DWORD>(f.bpp);
    out->dwRBitMask = f.r_mask;
    out->dwGBitMask = f.g_mask;
    out->dwBBitMask = f.b_mask;
}

}  // namespace dd
