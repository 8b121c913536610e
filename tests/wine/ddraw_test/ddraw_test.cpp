// ddraw_test: loads the carried ddraw.dll the way the game does - from a
// folder of its own, beside a ddraw.ini - and drives it through DirectDraw
// as a full-screen 2D game would: display modes, a primary surface with a
// back buffer, locks, blits, flips, palettes, device contexts. What reaches
// the game's window is read back from the window itself.
//
//   ddraw_test.exe PATH\TO\ddraw.dll [TEST...]            the cases without OpenGL
//   ddraw_test.exe PATH\TO\ddraw.dll --opengl [TEST...]   the OpenGL cases
//   ddraw_test.exe --probe-opengl                          can OpenGL draw here?
//
// Without TEST names every case of the kind runs. Exit code 0 when all
// passed, 1 when any check failed, 2 when the library could not be set up,
// 77 when the OpenGL cases cannot run because OpenGL cannot even be loaded
// in this process (the reason is printed). The probe answers 0 when OpenGL
// draws, 3 when it loads but cannot draw into a window (the library must
// then fall back to GDI); a driver that cannot load may crash it instead,
// which is why the OpenGL cases ask a probe process first.
#include <windows.h>
#include <ddraw.h>
#include <GL/gl.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Checks

int g_failures = 0;
// Name of the case now running, set by main before each run and printed in every failure line so a
// report can be traced to its case.
const char* g_test = "";

// Prints the failure as file:line [case] message and adds one to the failure count. main compares
// that count before and after each case to decide whether the case passed. Flushing at once keeps
// the output that was already printed even if a later step takes the process down.
void fail(const char* file, int line, const std::string& what) {
    std::printf("%s:%d: [%s] %s\n", file, line, g_test, what.c_str());
    std::fflush(stdout);
    ++g_failures;
}

// Always eight hex digits after 0x, so HRESULTs line up in the messages; for example E_NOINTERFACE
// prints as 0x80004002.
std::string hex(unsigned long v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08lx", v);
    return buf;
}

// SUCCEEDED accepts any success code, not only S_OK. Callers can therefore write "if (!OK(...))
// return" and still get the failure recorded with the expression's text.
bool ok_(HRESULT hr, const char* expr, const char* file, int line) {
    if (SUCCEEDED(hr)) return true;
    fail(file, line, std::string(expr) + " failed with " + hex(static_cast<unsigned long>(hr)));
    return false;
}

// A failed check is recorded and the case carries on, so one run reports every broken expectation.
// The do/while(0) wrapper makes each macro a single statement, so it works as the body of an
// unbraced if/else, as in test_frame_rate_overlay.
#define CHECK(c)                                                    \
    do {                                                            \
        if (!(c)) fail(__FILE__, __LINE__, "check failed: " #c);    \
    } while (0)
#define CHECK_MSG(c, msg)                                                       \
    do {                                                                        \
        if (!(c)) fail(__FILE__, __LINE__, std::string("check failed: ") + (msg)); \
    } while (0)
// The expression is evaluated only once, into hr_. The comparison is exact, so a different success
// code such as S_FALSE also counts as a failure.
#define CHECK_HR(expr, want)                                                                            \
    do {                                                                                                \
        const HRESULT hr_ = (expr);                                                                     \
        if (hr_ != (want))                                                                              \
            fail(__FILE__, __LINE__,                                                                    \
                 std::string(#expr) + " returned " + hex(static_cast<unsigned long>(hr_)) + ", expected " + \
                     hex(static_cast<unsigned long>(want)));                                            \
    } while (0)
// The expression's own text becomes the message, for example "dd->Flip(...) failed with 0x...".
#define OK(expr) ok_((expr), #expr, __FILE__, __LINE__)

// Releases the interface if there is one and then nulls the pointer, so a second release or the
// Game destructor does nothing to it.
template <class T>
void release(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

// ---------------------------------------------------------------------------
// The library under test, in a folder of its own

using CreateFn = HRESULT(WINAPI*)(GUID*, LPDIRECTDRAW*, IUnknown*);
using CreateExFn = HRESULT(WINAPI*)(GUID*, LPVOID*, REFIID, IUnknown*);
using CreateClipperFn = HRESULT(WINAPI*)(DWORD, LPDIRECTDRAWCLIPPER*, IUnknown*);
using EnumerateFn = HRESULT(WINAPI*)(LPDDENUMCALLBACKA, LPVOID);
using EnumerateExFn = HRESULT(WINAPI*)(LPDDENUMCALLBACKEXA, LPVOID, DWORD);
using RendererFn = const char*(WINAPI*)();

// The entry points set_up resolves from the copied DLL. renderer is the library's own export:
// set_up uses it to tell this library from the system's DirectDraw, and active_renderer uses it to
// report which drawing method the library chose.
struct Library {
    HMODULE module = nullptr;
    CreateFn create = nullptr;
    CreateExFn create_ex = nullptr;
    CreateClipperFn create_clipper = nullptr;
    EnumerateFn enumerate = nullptr;
    EnumerateExFn enumerate_ex = nullptr;
    RendererFn renderer = nullptr;
} g_lib;

std::string g_scratch;   // the scratch folder, with a trailing backslash
std::string g_lib_dir;   // where ddraw.dll and its ddraw.ini live
std::string g_other_dir; // a folder with a different ddraw.ini
// Set only in --opengl runs, by an in-process probe_opengl, and only after a child-process probe
// has shown that loading OpenGL does not crash. It decides which drawing method the OpenGL cases
// must expect.
bool g_gl_usable = false;

// Turns an absolute Unix-style path into a drive path with backslashes. For example
// "/tmp/x/ddraw.dll" becomes "Z:\tmp\x\ddraw.dll"; a path that does not start with '/' only has
// its slashes turned.
std::string windows_path(std::string p) {
    if (!p.empty() && p[0] == '/') p = "Z:" + p;
    for (char& c : p)
        if (c == '/') c = '\\';
    return p;
}

// CREATE_ALWAYS truncates an older file, so no line from a previous case's settings can linger.
// The write counts as done only if every byte was written.
bool write_text(const std::string& path, const std::string& text) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD done = 0;
    const bool good = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &done, nullptr) && done == text.size();
    CloseHandle(h);
    return good;
}

// Writes ddraw.ini into `dir`: the [ddraw] section with the given lines.
void write_settings(const std::string& dir, const std::string& lines) {
    // Each line in `lines` must already end in \r\n. Only the section header is added here.
    CHECK_MSG(write_text(dir + "ddraw.ini", "[ddraw]\r\n" + lines), "cannot write " + dir + "ddraw.ini");
}

// "?" when the export was not resolved, so a renderer comparison then fails instead of calling
// through a null pointer.
std::string active_renderer() { return g_lib.renderer ? g_lib.renderer() : "?"; }

// The extra cast through void* turns the FARPROC from GetProcAddress into the typed pointer F. The
// result is false when the name is not exported.
template <class F>
bool get_export(F& f, const char* name) {
    f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(g_lib.module, name)));
    return f != nullptr;
}

// ---------------------------------------------------------------------------
// Windows and what they show

LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Returning 1 tells Windows the background is done. Nothing is then painted over what the
    // library drew before the test reads the window back.
    if (msg == WM_ERASEBKGND) return 1;   // as games do: the picture covers all
    // BeginPaint/EndPaint validate the dirty region so WM_PAINT stops coming. The window itself
    // paints nothing: every pixel a test reads comes from the library.
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

// Handles every queued message of this thread without blocking. It runs after windows are created
// or destroyed, after mode changes and while waiting for pictures, so resizes and paints reach the
// window procedures.
void pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// A borderless WS_POPUP window of the class main registers, so its client area is exactly the size
// asked for. The constructor pumps so the window is shown before any DirectDraw call uses it.
struct TestWindow {
    HWND hwnd = nullptr;
    TestWindow(int x, int y, int w, int h) {
        hwnd = CreateWindowExA(0, "VuqDdrawTest", "ddraw test", WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
        pump();
    }
    ~TestWindow() {
        DestroyWindow(hwnd);
        pump();
    }
    // The client size in pixels. Tests compare it with the mode or stretch size to see whether the
    // library resized the window.
    SIZE client() const {
        RECT r{};
        GetClientRect(hwnd, &r);
        return SIZE{r.right, r.bottom};
    }
};

// A top-down capture: px holds w*h 32-bit pixels, row after row.
struct Shot {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    uint32_t at(int x, int y) const {
        // The sentinel keeps a high bit that at() strips from every real pixel, so a missing pixel
        // can never equal any XRGB spot.
        if (x < 0 || y < 0 || x >= w || y >= h) return 0xFF000000;   // no such pixel
        // The top byte of a pixel read back through BitBlt is not a colour, so only the low 24
        // bits are compared.
        return px[static_cast<size_t>(y) * w + x] & 0xFFFFFF;
    }
};

// The window's client area as it is on screen now.
Shot capture(HWND hwnd) {
    // Copies what is on screen in the client area: a BitBlt from the window DC into a 32-bit DIB
    // section, whose bits are then copied into the Shot.
    Shot s;
    RECT rc{};
    GetClientRect(hwnd, &rc);
    s.w = rc.right;
    s.h = rc.bottom;
    // For an empty or zero-size client the Shot stays empty, and every at() call returns the
    // sentinel.
    if (s.w <= 0 || s.h <= 0) return s;
    HDC wdc = GetDC(hwnd);
    HDC mdc = CreateCompatibleDC(wdc);
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = s.w;
    // A negative height asks for top-down rows, so px[y * w + x] is row y counted from the top, as
    // Spot coordinates are.
    bmi.bmiHeader.biHeight = -s.h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(mdc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mdc, bmp);
    BitBlt(mdc, 0, 0, s.w, s.h, wdc, 0, 0, SRCCOPY);
    // Makes sure the BitBlt has landed in the DIB bits before they are copied out.
    GdiFlush();
    const uint32_t* p = static_cast<const uint32_t*>(bits);
    s.px.assign(p, p + static_cast<size_t>(s.w) * s.h);
    SelectObject(mdc, old);
    DeleteObject(bmp);
    DeleteDC(mdc);
    ReleaseDC(hwnd, wdc);
    return s;
}

struct Spot {
    int x, y;
    uint32_t xrgb;
};

// Every spot must match exactly, with no tolerance. That is why callers that expect scaling pick
// points away from colour borders.
bool spots_match(const Shot& s, const std::vector<Spot>& spots) {
    for (const Spot& p : spots)
        if (s.at(p.x, p.y) != p.xrgb) return false;
    return true;
}

// Waits (up to 15 s: presenting runs on a thread of its own, and a busy
// machine may take seconds to set OpenGL up for a new window) until
// the window shows every spot, then reports the spots that differ.
Shot expect_spots(HWND hwnd, const std::vector<Spot>& spots, const char* what, int line) {
    // The last capture is returned even on timeout, so callers such as test_frame_rate_overlay can
    // inspect more pixels of the same picture. Each mismatching spot is reported under the
    // caller's line, which EXPECT_SPOTS passes in.
    Shot s;
    const DWORD start = GetTickCount();
    do {
        pump();
        s = capture(hwnd);
        if (spots_match(s, spots)) return s;
        Sleep(20);
    } while (GetTickCount() - start < 15000);
    for (const Spot& p : spots) {
        if (s.at(p.x, p.y) == p.xrgb) continue;
        char buf[160];
        std::snprintf(buf, sizeof buf, "%s: pixel (%d,%d) is %06x, expected %06x (client %dx%d)", what, p.x, p.y,
                      static_cast<unsigned>(s.at(p.x, p.y)), static_cast<unsigned>(p.xrgb), s.w, s.h);
        fail(__FILE__, line, buf);
    }
    return s;
}
#define EXPECT_SPOTS(hwnd, spots, what) expect_spots((hwnd), (spots), (what), __LINE__)

const uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kBlack = 0;

// A rectangle in client coordinates. right and bottom are exclusive, so w() and h() are plain
// differences.
struct View {
    int left, top, right, bottom;
    int w() const { return right - left; }
    int h() const { return bottom - top; }
};

// Spots of the four-colour picture (red, green / blue, white quadrants)
// drawn into `v`: the middle of each quadrant and points `m` pixels inside
// its corners, plus black just outside the picture where the client area
// has room.
std::vector<Spot> quadrant_spots(const View& v, int client_w, int client_h, int m) {
    // For View{0,0,640,480}, mx is 320 and my is 240. The red quadrant is then x 0..319 and y
    // 0..239, with its middle spot at (160,120) and, for m = 0, its corner spots at (0,0),
    // (319,0), (0,239) and (319,239).
    const int mx = v.left + v.w() / 2, my = v.top + v.h() / 2;
    const struct {
        int l, t, r, b;
        uint32_t c;
    } q[4] = {{v.left, v.top, mx, my, kRed},
              {mx, v.top, v.right, my, kGreen},
              {v.left, my, mx, v.bottom, kBlue},
              {mx, my, v.right, v.bottom, kWhite}};
    std::vector<Spot> spots;
    for (const auto& r : q) {
        spots.push_back({(r.l + r.r) / 2, (r.t + r.b) / 2, r.c});
        spots.push_back({r.l + m, r.t + m, r.c});
        spots.push_back({r.r - 1 - m, r.t + m, r.c});
        spots.push_back({r.l + m, r.b - 1 - m, r.c});
        spots.push_back({r.r - 1 - m, r.b - 1 - m, r.c});
    }
    // Black spots go 3 pixels left or above the picture, or 2 pixels past right or bottom (the
    // third column or row after the last picture pixel). Each is added only when the client area
    // has that room. For View{100,0,900,600} in a 1000x600 client, only (97,300) and (902,300) are
    // added.
    if (v.left >= 3) spots.push_back({v.left - 3, my, kBlack});
    if (client_w - v.right >= 3) spots.push_back({v.right + 2, my, kBlack});
    if (v.top >= 3) spots.push_back({mx, v.top - 3, kBlack});
    if (client_h - v.bottom >= 3) spots.push_back({mx, v.bottom + 2, kBlack});
    return spots;
}

// ---------------------------------------------------------------------------
// Surfaces

// The pixel value of an XRGB colour in a packed format.
uint32_t pixel_of(const DDPIXELFORMAT& pf, uint32_t xrgb) {
    // put places an 8-bit channel into a mask: it finds the mask's lowest set bit and scales
    // 0..255 to the field's range with rounding. For green 128 in mask 0x07E0, the shift is 5 and
    // the max is 63; (128*63+127)/255 = 32, which gives 0x0400. Red 255 in 0xF800 gives 31<<11 =
    // 0xF800.
    auto put = [](uint32_t mask, uint32_t v8) -> uint32_t {
        if (!mask) return 0;
        int shift = 0;
        while (!((mask >> shift) & 1)) ++shift;
        const uint32_t max = mask >> shift;
        return ((v8 * max + 127) / 255) << shift;
    };
    // Bits outside the three masks stay zero.
    return put(pf.dwRBitMask, xrgb >> 16 & 0xFF) | put(pf.dwGBitMask, xrgb >> 8 & 0xFF) | put(pf.dwBBitMask, xrgb & 0xFF);
}

// Fills a surface through Lock: `value(x, y)` gives a colour (or, for an
// 8-bit surface, a palette index).
bool paint(IDirectDrawSurface* s, const std::function<uint32_t(int, int)>& value) {
    // Locks the whole surface write-only and stores the low `bytes` bytes of each value, in
    // little-endian order. Rows start lPitch bytes apart, since a row may be padded past width *
    // bytes.
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    if (!OK(s->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr))) return false;
    // 8, 16 and 32 bits give 1, 2 and 4 bytes per pixel.
    const int bytes = static_cast<int>(d.ddpfPixelFormat.dwRGBBitCount / 8);
    // A palette-indexed surface takes value(x, y) as the index itself; any other surface gets the
    // colour packed by pixel_of.
    const bool indexed = (d.ddpfPixelFormat.dwFlags & DDPF_PALETTEINDEXED8) != 0;
    for (int y = 0; y < static_cast<int>(d.dwHeight); ++y) {
        uint8_t* row = static_cast<uint8_t*>(d.lpSurface) + static_cast<ptrdiff_t>(y) * d.lPitch;
        for (int x = 0; x < static_cast<int>(d.dwWidth); ++x) {
            const uint32_t v = indexed ? value(x, y) : pixel_of(d.ddpfPixelFormat, value(x, y));
            std::memcpy(row + x * bytes, &v, bytes);
        }
    }
    return OK(s->Unlock(nullptr));
}

// The raw pixel values of a surface, row after row.
std::vector<uint32_t> read_pixels(IDirectDrawSurface* s, int* width = nullptr) {
    // Each value is zero-extended to 32 bits, so 16-bit and 32-bit surfaces can be compared as
    // numbers. The result is empty if the lock fails. It holds exactly dwWidth * dwHeight values,
    // because pitch padding is skipped.
    std::vector<uint32_t> out;
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    if (!OK(s->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_READONLY, nullptr))) return out;
    const int bytes = static_cast<int>(d.ddpfPixelFormat.dwRGBBitCount / 8);
    for (int y = 0; y < static_cast<int>(d.dwHeight); ++y)
        for (int x = 0; x < static_cast<int>(d.dwWidth); ++x) {
            uint32_t v = 0;
            std::memcpy(&v, static_cast<uint8_t*>(d.lpSurface) + static_cast<ptrdiff_t>(y) * d.lPitch + x * bytes, bytes);
            out.push_back(v);
        }
    if (width) *width = static_cast<int>(d.dwWidth);
    s->Unlock(nullptr);
    return out;
}

uint32_t quadrant_colour(int x, int y, int w, int h) {
    // For 640x480: (319,239) is red, (320,239) green, (0,240) blue and (639,479) white.
    if (y < h / 2) return x < w / 2 ? kRed : kGreen;
    return x < w / 2 ? kBlue : kWhite;
}

// A full-screen game: its window, exclusive access, a display mode and a
// primary surface (with back buffers when asked).
struct Game {
    // The destructor body releases back, front and dd in that order. Only then are the members
    // destroyed, so the window, owned by the unique_ptr, outlives the DirectDraw object that was
    // bound to it.
    std::unique_ptr<TestWindow> window;
    IDirectDraw* dd = nullptr;
    IDirectDrawSurface* front = nullptr;
    // The attached back buffer. It holds its own reference from GetAttachedSurface and is released
    // before the primary.
    IDirectDrawSurface* back = nullptr;

    ~Game() {
        release(back);
        release(front);
        release(dd);
    }
    HWND hwnd() const { return window->hwnd; }
};

bool start_game(Game& g, const std::string& settings, int w, int h, int bpp, int backs, int win_w = 800,
                int win_h = 600) {
    // The settings file is written before DirectDraw is created, so the object created here starts
    // from this case's settings. The order after that follows a full-screen game: window,
    // exclusive full-screen level, display mode, then the primary. On the first failure it returns
    // false and leaves the partly built Game for its destructor.
    write_settings(g_lib_dir, settings);
    g.window.reset(new TestWindow(0, 0, win_w, win_h));
    if (!OK(g_lib.create(nullptr, &g.dd, nullptr))) return false;
    if (!OK(g.dd->SetCooperativeLevel(g.hwnd(), DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN))) return false;
    if (!OK(g.dd->SetDisplayMode(w, h, bpp))) return false;
    // Lets the window process the resize that the mode change causes, before the surfaces are made
    // and before callers read the client size.
    pump();
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    // Asking for back buffers makes the primary a complex flipping chain. Without them the game
    // draws straight on the primary, as test_palette_8bit does.
    if (backs) {
        d.dwFlags |= DDSD_BACKBUFFERCOUNT;
        d.dwBackBufferCount = backs;
        d.ddsCaps.dwCaps |= DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    }
    if (!OK(g.dd->CreateSurface(&d, &g.front, nullptr))) return false;
    if (backs) {
        // Asking for DDSCAPS_BACKBUFFER picks the buffer right behind the front one.
        DDSCAPS caps{DDSCAPS_BACKBUFFER};
        if (!OK(g.front->GetAttachedSurface(&caps, &g.back))) return false;
    }
    return true;
}

// A system-memory off-screen surface with an explicit RGB format: 16 bits get 5-6-5 masks, and any
// other count gets 8-8-8 masks. Failure is recorded and nullptr returned, so callers must check
// the result.
IDirectDrawSurface* make_plain(IDirectDraw* dd, int w, int h, int bpp) {
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    d.dwWidth = w;
    d.dwHeight = h;
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    d.ddpfPixelFormat.dwSize = sizeof d.ddpfPixelFormat;
    d.ddpfPixelFormat.dwFlags = DDPF_RGB;
    d.ddpfPixelFormat.dwRGBBitCount = bpp;
    if (bpp == 16) {
        d.ddpfPixelFormat.dwRBitMask = 0xF800;
        d.ddpfPixelFormat.dwGBitMask = 0x07E0;
        d.ddpfPixelFormat.dwBBitMask = 0x001F;
    } else {
        d.ddpfPixelFormat.dwRBitMask = 0xFF0000;
        d.ddpfPixelFormat.dwGBitMask = 0x00FF00;
        d.ddpfPixelFormat.dwBBitMask = 0x0000FF;
    }
    IDirectDrawSurface* s = nullptr;
    OK(dd->CreateSurface(&d, &s, nullptr));
    return s;
}

// Can OpenGL draw into a window of this machine at all? Asked of the
// system directly, to know what the library should have chosen.
bool probe_opengl() {
    // Builds a classic double-buffered RGBA window context and asks for the renderer string. It
    // counts as usable only when a renderer exists and is not "GDI Generic", the name Windows
    // gives its software implementation. Because a broken driver may crash this, main first runs
    // it in a child process.
    TestWindow w(0, 0, 64, 64);
    HDC dc = GetDC(w.hwnd);
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    bool usable = false;
    const int format = ChoosePixelFormat(dc, &pfd);
    if (format && SetPixelFormat(dc, format, &pfd)) {
        HGLRC rc = wglCreateContext(dc);
        if (rc && wglMakeCurrent(dc, rc)) {
            const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
            std::printf("ddraw_test: OpenGL renderer of this machine: %s\n", renderer ? renderer : "(none)");
            // lstrcmpiA compares without regard to case.
            usable = renderer && lstrcmpiA(renderer, "GDI Generic") != 0;
            wglMakeCurrent(nullptr, nullptr);
        }
        if (rc) wglDeleteContext(rc);
    }
    ReleaseDC(w.hwnd, dc);
    return usable;
}

// ---------------------------------------------------------------------------
// The tests

struct EnumSeen {
    // count counts every callback. primary is overwritten on each call, so it describes the last
    // driver reported.
    int count = 0;
    bool primary = false;
};

BOOL WINAPI count_driver(GUID* guid, LPSTR description, LPSTR, LPVOID ctx) {
    EnumSeen* s = static_cast<EnumSeen*>(ctx);
    ++s->count;
    // The primary display driver is the one reported with a null GUID and a non-empty description.
    s->primary = guid == nullptr && description && description[0];
    return TRUE;
}

// Forwards to count_driver and ignores the monitor, so both enumerations are judged the same way.
BOOL WINAPI count_driver_ex(GUID* guid, LPSTR description, LPSTR name, LPVOID ctx, HMONITOR) {
    return count_driver(guid, description, name, ctx);
}

struct Mode {
    DWORD w, h, bpp, flags, r, g, b;
};

// Appends each mode's size, depth, flags and masks, and returns DDENUMRET_OK so enumeration runs
// to the end.
HRESULT WINAPI collect_mode(LPDDSURFACEDESC d, LPVOID ctx) {
    static_cast<std::vector<Mode>*>(ctx)->push_back({d->dwWidth, d->dwHeight, d->ddpfPixelFormat.dwRGBBitCount,
                                                     d->ddpfPixelFormat.dwFlags, d->ddpfPixelFormat.dwRBitMask,
                                                     d->ddpfPixelFormat.dwGBitMask, d->ddpfPixelFormat.dwBBitMask});
    return DDENUMRET_OK;
}

void test_exports() {
    for (const char* name : {"DirectDrawCreate", "DirectDrawCreateEx", "DirectDrawEnumerateA", "DirectDrawEnumerateExA",
                             "DirectDrawCreateClipper", "AcquireDDThreadLock", "ReleaseDDThreadLock"})
        CHECK_MSG(GetProcAddress(g_lib.module, name) != nullptr, std::string("export ") + name);
    // Plain names only: a game imports "DirectDrawCreate", never a decorated one.
    CHECK(GetProcAddress(g_lib.module, "DirectDrawCreate@12") == nullptr);
    CHECK(GetProcAddress(g_lib.module, "_DirectDrawCreate@12") == nullptr);

    // Both enumerations must report exactly one driver, and it must be the primary display.
    EnumSeen seen;
    OK(g_lib.enumerate(count_driver, &seen));
    CHECK(seen.count == 1 && seen.primary);
    EnumSeen seen_ex;
    OK(g_lib.enumerate_ex(count_driver_ex, &seen_ex, 0));
    CHECK(seen_ex.count == 1 && seen_ex.primary);
}

// Every interface version: asked for by QueryInterface, and the method at
// the end of each one's table answering as that very method - a table with
// a slot missing or out of order would call something else.
void test_interfaces() {
    write_settings(g_lib_dir, "Renderer=GDI\r\n");
    IDirectDraw* dd = nullptr;
    if (!OK(g_lib.create(nullptr, &dd, nullptr))) return;
    IDirectDraw2* dd2 = nullptr;
    IDirectDraw4* dd4 = nullptr;
    IDirectDraw7* dd7 = nullptr;
    IUnknown *u1 = nullptr, *u7 = nullptr;
    OK(dd->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&dd2)));
    OK(dd->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&dd4)));
    OK(dd->QueryInterface(IID_IDirectDraw7, reinterpret_cast<void**>(&dd7)));
    if (!dd2 || !dd4 || !dd7) return;
    OK(dd->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&u1)));
    OK(dd7->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&u7)));
    // COM identity: IUnknown asked of any interface of the object must give the same pointer.
    CHECK(u1 == u7 && u1 != nullptr);
    release(u1);
    release(u7);
    // A non-null start value proves that a refused QueryInterface clears the out pointer.
    void* none = reinterpret_cast<void*>(1);
    CHECK_HR(dd->QueryInterface(IID_IDirectDrawSurface, &none), E_NOINTERFACE);
    CHECK(none == nullptr);

    OK(dd->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr));
    DDSCAPS vid{DDSCAPS_VIDEOMEMORY};
    DWORD total = 0, free = 0;
    OK(dd2->GetAvailableVidMem(&vid, &total, &free));
    CHECK(total > 0 && free <= total);
    DDDEVICEIDENTIFIER id{};
    OK(dd4->GetDeviceIdentifier(&id, 0));
    CHECK(std::strcmp(id.szDriver, "ddraw.dll") == 0);
    DWORD timeout = 0;
    // EvaluateMode is expected to be refused as unsupported, not to succeed.
    CHECK_HR(dd7->EvaluateMode(0, &timeout), DDERR_UNSUPPORTED);
    DDDEVICEIDENTIFIER2 id2{};
    OK(dd7->GetDeviceIdentifier(&id2, 0));
    CHECK(std::strcmp(id2.szDriver, "ddraw.dll") == 0);

    void* created = nullptr;
    // DirectDrawCreateEx accepts IID_IDirectDraw7 only; the older IID must be refused as an
    // invalid parameter.
    CHECK_HR(g_lib.create_ex(nullptr, &created, IID_IDirectDraw, nullptr), DDERR_INVALIDPARAMS);
    if (OK(g_lib.create_ex(nullptr, &created, IID_IDirectDraw7, nullptr))) {
        IDirectDraw7* other = static_cast<IDirectDraw7*>(created);
        DWORD hz = 0;
        OK(other->GetMonitorFrequency(&hz));
        CHECK(hz > 0);
        // A count of zero on the first Release shows the new object is separate from dd and
        // started with one reference.
        CHECK(other->Release() == 0);
    }

    // The normal level with no window lets surfaces be created without any window.
    OK(dd7->SetCooperativeLevel(nullptr, DDSCL_NORMAL));
    DDSURFACEDESC2 d{};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.dwWidth = 64;
    d.dwHeight = 32;
    // No pixel format is given, so the surface takes the display's format. The later pitch check
    // of at least 128 bytes for 64 pixels means two or more bytes per pixel.
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    IDirectDrawSurface7* s7 = nullptr;
    if (OK(dd7->CreateSurface(&d, &s7, nullptr))) {
        IDirectDrawSurface *s1 = nullptr;
        IDirectDrawSurface2* s2 = nullptr;
        IDirectDrawSurface3* s3 = nullptr;
        IDirectDrawSurface4* s4 = nullptr;
        OK(s7->QueryInterface(IID_IDirectDrawSurface, reinterpret_cast<void**>(&s1)));
        OK(s7->QueryInterface(IID_IDirectDrawSurface2, reinterpret_cast<void**>(&s2)));
        OK(s7->QueryInterface(IID_IDirectDrawSurface3, reinterpret_cast<void**>(&s3)));
        OK(s7->QueryInterface(IID_IDirectDrawSurface4, reinterpret_cast<void**>(&s4)));
        if (s1 && s2 && s3 && s4) {
            // SetLOD on this plain surface must succeed, and GetLOD must return the stored value.
            OK(s7->SetLOD(3));
            DWORD lod = 0;
            OK(s7->GetLOD(&lod));
            CHECK(lod == 3);
            DWORD before = 0, after = 0;
            // ChangeUniquenessValue must give a value different from the one before.
            OK(s4->GetUniquenessValue(&before));
            OK(s4->ChangeUniquenessValue());
            OK(s4->GetUniquenessValue(&after));
            CHECK(after != before);
            DDSURFACEDESC sd{};
            sd.dwSize = sizeof sd;
            CHECK_HR(s3->SetSurfaceDesc(&sd, 0), DDERR_UNSUPPORTED);
            OK(s2->PageUnlock(0));
            void* owner = nullptr;
            if (OK(s2->GetDDInterface(&owner))) {
                CHECK(owner != nullptr);
                static_cast<IUnknown*>(owner)->Release();
            }
            CHECK_HR(s1->UpdateOverlayZOrder(0, nullptr), DDERR_NOTAOVERLAYSURFACE);
            // Every version describes the same surface, in its own structure.
            DDSURFACEDESC d1{};
            d1.dwSize = sizeof d1;
            OK(s1->GetSurfaceDesc(&d1));
            CHECK(d1.dwWidth == 64 && d1.dwHeight == 32 && (d1.ddsCaps.dwCaps & DDSCAPS_OFFSCREENPLAIN));
            DDSURFACEDESC2 d7{};
            d7.dwSize = sizeof d7;
            OK(s7->GetSurfaceDesc(&d7));
            CHECK(d7.dwWidth == 64 && d7.dwHeight == 32 && d7.lPitch >= 64 * 2);
            DDSURFACEDESC bad{};
            // A dwSize of 12 matches no description structure, so GetSurfaceDesc must refuse it.
            bad.dwSize = 12;
            CHECK_HR(s1->GetSurfaceDesc(&bad), DDERR_INVALIDPARAMS);
            // DirectDraw 7 takes DDSURFACEDESC2 only.
            DDSURFACEDESC2 small = d;
            small.dwSize = sizeof(DDSURFACEDESC);
            IDirectDrawSurface7* refused = nullptr;
            CHECK_HR(dd7->CreateSurface(&small, &refused, nullptr), DDERR_INVALIDPARAMS);
        }
        release(s1);
        release(s2);
        release(s3);
        release(s4);
        CHECK(s7->Release() == 0);   // one count for all its interfaces
    }

    PALETTEENTRY entries[256] = {};
    // The palette starts all zero except entry 7.
    entries[7] = PALETTEENTRY{10, 20, 30, 0};
    IDirectDrawPalette* pal = nullptr;
    if (OK(dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &pal, nullptr))) {
        PALETTEENTRY change{1, 2, 3, 0}, back[2] = {};
        // SetEntries writes one entry at index 8. GetEntries from index 7 with count 2 reads
        // entries 7 and 8, so back[0] must still be the original (10,20,30) and back[1] the change
        // (1,2,3).
        OK(pal->SetEntries(0, 8, 1, &change));
        OK(pal->GetEntries(0, 7, 2, back));
        CHECK(back[0].peRed == 10 && back[0].peBlue == 30 && back[1].peRed == 1 && back[1].peBlue == 3);
        // Start 255 with count 2 would reach entry 256, past the 256 entries, so it must be
        // refused.
        CHECK_HR(pal->SetEntries(0, 255, 2, &change), DDERR_INVALIDPARAMS);
        CHECK(pal->Release() == 0);
    }
    IDirectDrawClipper* clipper = nullptr;
    if (OK(g_lib.create_clipper(0, &clipper, nullptr))) {
        // A popup at screen (20,30), 100x50, whose client equals the window. The clip list is in
        // screen coordinates, so it must be the single rectangle 20,30,120,80.
        TestWindow w(20, 30, 100, 50);
        OK(clipper->SetHWnd(0, w.hwnd));
        HWND got = nullptr;
        OK(clipper->GetHWnd(&got));
        CHECK(got == w.hwnd);
        DWORD size = 0;
        // A call with no buffer only reports the size needed.
        OK(clipper->GetClipList(nullptr, nullptr, &size));
        std::vector<uint8_t> buf(size);
        // The buffer must hold at least the header and one rectangle before it is read as a
        // region.
        if (size >= sizeof(RGNDATAHEADER) + sizeof(RECT) && OK(clipper->GetClipList(nullptr, reinterpret_cast<RGNDATA*>(buf.data()), &size))) {
            const RGNDATA* rgn = reinterpret_cast<const RGNDATA*>(buf.data());
            const RECT* r = reinterpret_cast<const RECT*>(rgn->Buffer);
            CHECK(rgn->rdh.nCount == 1 && r->left == 20 && r->top == 30 && r->right == 120 && r->bottom == 80);
        } else {
            CHECK_MSG(false, "no clip list from the clipper's window");
        }
        CHECK(clipper->Release() == 0);
    }
    release(dd2);
    release(dd4);
    release(dd7);
    CHECK(dd->Release() == 0);
}

void test_display_modes() {
    write_settings(g_lib_dir, "Renderer=GDI\r\n");
    TestWindow w(0, 0, 800, 600);
    IDirectDraw* dd = nullptr;
    if (!OK(g_lib.create(nullptr, &dd, nullptr))) return;
    OK(dd->SetCooperativeLevel(w.hwnd, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN));

    std::vector<Mode> modes;
    OK(dd->EnumDisplayModes(0, nullptr, &modes, collect_mode));
    // The modes that must be among those offered. Only width, height and depth are compared; the
    // zero flags and masks are not checked.
    const Mode wanted[] = {{640, 480, 8, 0, 0, 0, 0},     {640, 480, 16, 0, 0, 0, 0},  {640, 480, 32, 0, 0, 0, 0},
                           {800, 600, 16, 0, 0, 0, 0},    {1024, 768, 8, 0, 0, 0, 0},  {1280, 1024, 16, 0, 0, 0, 0},
                           {1920, 1080, 32, 0, 0, 0, 0}};
    for (const Mode& m : wanted) {
        bool found = false;
        for (const Mode& o : modes) found = found || (o.w == m.w && o.h == m.h && o.bpp == m.bpp);
        CHECK_MSG(found, "mode " + std::to_string(m.w) + "x" + std::to_string(m.h) + "x" + std::to_string(m.bpp) +
                             " offered");
    }
    for (const Mode& o : modes) {
        // Every offered mode of a given depth must use that depth's format: 5-6-5 for 16 bits,
        // palette-indexed for 8 bits, 8-8-8 for 32 bits.
        if (o.bpp == 16) CHECK(o.r == 0xF800 && o.g == 0x07E0 && o.b == 0x001F);
        if (o.bpp == 8) CHECK(o.flags & DDPF_PALETTEINDEXED8);
        if (o.bpp == 32) CHECK(o.r == 0xFF0000 && o.g == 0x00FF00 && o.b == 0x0000FF);
    }
    std::vector<Mode> only;
    DDSURFACEDESC filter{};
    filter.dwSize = sizeof filter;
    filter.dwFlags = DDSD_WIDTH | DDSD_HEIGHT;
    filter.dwWidth = 800;
    filter.dwHeight = 600;
    // With only width and height set in the filter, exactly three 800x600 entries must come back.
    OK(dd->EnumDisplayModes(0, &filter, &only, collect_mode));
    CHECK(only.size() == 3);
    for (const Mode& o : only) CHECK(o.w == 800 && o.h == 600);

    // Naming the focus window keeps the full-screen level: the window still
    // takes the size of the mode set afterwards.
    OK(dd->SetCooperativeLevel(w.hwnd, DDSCL_SETFOCUSWINDOW));
    OK(dd->SetDisplayMode(640, 480, 16));
    CHECK(w.client().cx == 640 && w.client().cy == 480);
    // DDSCL_FULLSCREEN without DDSCL_EXCLUSIVE must be refused.
    CHECK_HR(dd->SetCooperativeLevel(w.hwnd, DDSCL_FULLSCREEN), DDERR_INVALIDPARAMS);

    // The game's mode is a virtual one: the desktop keeps its own.
    const int screen_w = GetSystemMetrics(SM_CXSCREEN), screen_h = GetSystemMetrics(SM_CYSCREEN);
    OK(dd->SetDisplayMode(800, 600, 16));
    DDSURFACEDESC cur{};
    cur.dwSize = sizeof cur;
    OK(dd->GetDisplayMode(&cur));
    CHECK(cur.dwWidth == 800 && cur.dwHeight == 600 && cur.ddpfPixelFormat.dwRGBBitCount == 16);
    CHECK(cur.ddpfPixelFormat.dwRBitMask == 0xF800);
    // The desktop's size, both as reported by system metrics and as the current display settings,
    // must stay as it was after SetDisplayMode.
    CHECK(GetSystemMetrics(SM_CXSCREEN) == screen_w && GetSystemMetrics(SM_CYSCREEN) == screen_h);
    DEVMODEA dm{};
    dm.dmSize = sizeof dm;
    if (EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &dm))
        CHECK(static_cast<int>(dm.dmPelsWidth) == screen_w && static_cast<int>(dm.dmPelsHeight) == screen_h);
    // 12 bits per pixel is not among the modes, so it must be refused as an invalid mode.
    CHECK_HR(dd->SetDisplayMode(800, 600, 12), DDERR_INVALIDMODE);
    OK(dd->RestoreDisplayMode());
    OK(dd->GetDisplayMode(&cur));
    // After RestoreDisplayMode the reported mode is the desktop's size again.
    CHECK(static_cast<int>(cur.dwWidth) == screen_w && static_cast<int>(cur.dwHeight) == screen_h);
    // A count of zero shows that no surface or other interface still holds the object.
    CHECK(dd->Release() == 0);
}

// A 16-bit game flipping a four-colour picture; `renderer` is the setting,
// `expected` the drawing method the library has to end up with.
void check_flipped_picture(const char* renderer, const char* expected) {
    // The window starts at 800x600; setting the 640x480 mode must shrink its client area to the
    // mode.
    Game g;
    if (!start_game(g, std::string("Renderer=") + renderer + "\r\n", 640, 480, 16, 1)) return;
    // Full screen without stretching: the window takes the game's size.
    const SIZE client = g.window->client();
    CHECK(client.cx == 640 && client.cy == 480);

    DDSURFACEDESC fd{}, bd{};
    fd.dwSize = bd.dwSize = sizeof fd;
    OK(g.front->GetSurfaceDesc(&fd));
    OK(g.back->GetSurfaceDesc(&bd));
    // The primary must carry all four capabilities of a flipping front buffer, and the attached
    // surface must be a back buffer that is not primary.
    const DWORD front_caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    CHECK((fd.ddsCaps.dwCaps & front_caps) == front_caps);
    CHECK((fd.dwFlags & DDSD_BACKBUFFERCOUNT) && fd.dwBackBufferCount == 1);
    CHECK((bd.ddsCaps.dwCaps & DDSCAPS_BACKBUFFER) && !(bd.ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE));
    // At two bytes per pixel, 640 pixels need a pitch of at least 1280 bytes.
    CHECK(fd.dwWidth == 640 && fd.dwHeight == 480 && bd.dwWidth == 640 && bd.lPitch >= 1280);
    CHECK(bd.ddpfPixelFormat.dwRGBBitCount == 16 && bd.ddpfPixelFormat.dwGBitMask == 0x07E0);

    // The picture is drawn into the back buffer only, so it can reach the window only through the
    // Flip.
    paint(g.back, [](int x, int y) { return quadrant_colour(x, y, 640, 480); });
    OK(g.front->Flip(nullptr, DDFLIP_WAIT));
    // 1:1, so the quadrant borders are exact to the pixel.
    std::vector<Spot> spots = quadrant_spots(View{0, 0, 640, 480}, 640, 480, 0);
    // Pixels on both sides of each quadrant border: x 319/320 on row 10, and y 239/240 on column
    // 10.
    spots.push_back({319, 10, kRed});
    spots.push_back({320, 10, kGreen});
    spots.push_back({10, 239, kRed});
    spots.push_back({10, 240, kBlue});
    EXPECT_SPOTS(g.hwnd(), spots, renderer);
    // Checked after the picture is visible, against the method the library was expected to end up
    // with.
    CHECK_MSG(active_renderer() == expected, std::string("drawn by ") + active_renderer() + ", expected " + expected);

    // Flipping again shows the other buffer: still black.
    OK(g.front->Flip(nullptr, DDFLIP_WAIT));
    EXPECT_SPOTS(g.hwnd(), (std::vector<Spot>{{100, 100, kBlack}, {500, 100, kBlack}, {500, 400, kBlack}}),
                 "second flip");
}

void test_gdi_flip() { check_flipped_picture("GDI", "gdi"); }

// Both Renderer=opengl and Renderer=auto must end with OpenGL when this machine's OpenGL can draw
// into a window, and with GDI otherwise.
void test_opengl_flip() {
    if (!g_gl_usable)
        std::printf("ddraw_test: OpenGL cannot draw into a window here: Renderer=opengl and auto must fall back to GDI\n");
    const char* expected = g_gl_usable ? "opengl" : "gdi";
    check_flipped_picture("opengl", expected);
    check_flipped_picture("auto", expected);
}

void test_fill_and_dc() {
    Game g;
    if (!start_game(g, "Renderer=GDI\r\n", 640, 480, 16, 1)) return;
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    // 0x07E0 fills every green bit of the 5-6-5 back buffer and no other bits, so the fill shows
    // as pure green. It covers x 0..319 and y 0..239 only.
    fx.dwFillColor = 0x07E0;
    RECT green{0, 0, 320, 240};
    OK(g.back->Blt(&green, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx));
    HDC dc = nullptr;
    if (OK(g.back->GetDC(&dc))) {
        HDC again = nullptr;
        // While one DC is out, a second GetDC on the same surface must fail with
        // DDERR_DCALREADYCREATED.
        CHECK_HR(g.back->GetDC(&again), DDERR_DCALREADYCREATED);
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
        RECT r{320, 240, 640, 480};
        FillRect(dc, &r, blue);
        DeleteObject(blue);
        // The DC is released before the Flip, so the GDI drawing is part of the back buffer that
        // gets shown.
        OK(g.back->ReleaseDC(dc));
    }
    OK(g.front->Flip(nullptr, DDFLIP_WAIT));
    // (320,100) and (100,240) lie just outside the fill's exclusive right and bottom edges, so
    // they must stay black.
    EXPECT_SPOTS(g.hwnd(),
                 (std::vector<Spot>{{0, 0, kGreen}, {319, 239, kGreen}, {320, 100, kBlack}, {100, 240, kBlack},
                                    {320, 240, kBlue}, {639, 479, kBlue}, {500, 100, kBlack}}),
                 "fill and GDI drawing");

    // Drawing on the primary itself shows without a flip.
    if (OK(g.front->GetDC(&dc))) {
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        RECT r{0, 0, 100, 100};
        FillRect(dc, &r, red);
        DeleteObject(red);
        OK(g.front->ReleaseDC(dc));
    }
    // (150,150) still green shows the red square changed only its own 100x100 pixels of the
    // picture shown by the Flip.
    EXPECT_SPOTS(g.hwnd(), (std::vector<Spot>{{50, 50, kRed}, {150, 150, kGreen}, {500, 400, kBlue}}),
                 "GDI drawing on the primary");
    // A colour fill straight into the primary, too.
    fx.dwFillColor = 0xFFFF;
    RECT white{600, 0, 640, 40};
    OK(g.front->Blt(&white, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx));
    EXPECT_SPOTS(g.hwnd(), (std::vector<Spot>{{620, 20, kWhite}, {599, 20, kBlack}}), "fill on the primary");
}

void test_palette_8bit() {
    Game g;
    // No back buffer: the game draws straight into the 8-bit primary, and the palette must turn
    // the indices into the colours seen in the window.
    if (!start_game(g, "Renderer=GDI\r\n", 640, 480, 8, 0)) return;
    PALETTEENTRY e[256] = {};
    e[1] = PALETTEENTRY{255, 0, 0, 0};
    e[2] = PALETTEENTRY{0, 128, 255, 0};
    e[3] = PALETTEENTRY{255, 255, 255, 0};
    IDirectDrawPalette* pal = nullptr;
    if (!OK(g.dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, e, &pal, nullptr))) return;
    OK(g.front->SetPalette(pal));
    DDPIXELFORMAT pf{};
    pf.dwSize = sizeof pf;
    OK(g.front->GetPixelFormat(&pf));
    CHECK((pf.dwFlags & DDPF_PALETTEINDEXED8) && pf.dwRGBBitCount == 8);
    // Index 3 (white) for rows from 400 down; above that, index 1 on the left half and index 2 on
    // the right.
    paint(g.front, [](int x, int y) -> uint32_t { return y >= 400 ? 3 : (x < 320 ? 1 : 2); });
    EXPECT_SPOTS(g.hwnd(), (std::vector<Spot>{{100, 100, 0xFF0000}, {500, 100, 0x0080FF}, {300, 450, kWhite}}),
                 "8-bit picture through the palette");

    // Changing the palette alone changes the picture.
    PALETTEENTRY yellow{255, 255, 0, 0};
    // Only palette entry 1 changes. The pixels keep index 1, yet the window must show yellow where
    // red was.
    OK(pal->SetEntries(0, 1, 1, &yellow));
    EXPECT_SPOTS(g.hwnd(), (std::vector<Spot>{{100, 100, 0xFFFF00}, {500, 100, 0x0080FF}}), "palette change");

    // GDI drawing on an 8-bit surface picks the palette's colour.
    HDC dc = nullptr;
    if (OK(g.front->GetDC(&dc))) {
        // The brush colour matches palette entry 2 exactly, so GDI must write index 2. The raw
        // read-back at (25,25) checks this below.
        HBRUSH b = CreateSolidBrush(RGB(0, 128, 255));
        RECT r{0, 0, 50, 50};
        FillRect(dc, &r, b);
        DeleteObject(b);
        OK(g.front->ReleaseDC(dc));
    }
    EXPECT_SPOTS(g.hwnd(), (std::vector<Spot>{{25, 25, 0x0080FF}, {100, 100, 0xFFFF00}}), "GDI on 8 bits");
    const std::vector<uint32_t> raw = read_pixels(g.front);
    // read_pixels skips pitch padding, so the count is exactly 640 * 480.
    CHECK(raw.size() == 640u * 480u && raw[25 * 640 + 25] == 2);

    IDirectDrawSurface* plain = make_plain(g.dd, 8, 8, 16);
    if (plain) {
        // A 16-bit RGB surface cannot take a palette.
        CHECK_HR(plain->SetPalette(pal), DDERR_INVALIDPIXELFORMAT);
        release(plain);
    }
    IDirectDrawPalette* got = nullptr;
    // GetPalette must return the same palette object with a reference of its own, which is
    // released right after the check.
    OK(g.front->GetPalette(&got));
    CHECK(got == pal);
    release(got);
    release(pal);
}

// Blits between surfaces in memory, read back through Lock.
void test_blits() {
    write_settings(g_lib_dir, "Renderer=GDI\r\n");
    IDirectDraw* dd = nullptr;
    if (!OK(g_lib.create(nullptr, &dd, nullptr))) return;
    OK(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL));
    IDirectDrawSurface* src = make_plain(dd, 4, 4, 16);
    IDirectDrawSurface* dst = make_plain(dd, 16, 16, 16);
    // wide is the 32-bit target for the format-conversion check at the end.
    IDirectDrawSurface* wide = make_plain(dd, 4, 4, 32);
    if (!src || !dst || !wide) return;
    // The key and the ground differ from each other and from every other source value, so a
    // copied, skipped or keyed pixel can always be told apart.
    const uint16_t kKey = 0xF81F, kGround = 0x1111;
    // Source: every pixel different, two of them the key colour.
    auto src_value = [&](int x, int y) -> uint16_t {
        if ((x == 1 && y == 1) || (x == 2 && y == 3)) return kKey;
        // Every other pixel gets its own value, 0x0100 + y*4 + x; for example (3,3) gives 0x010F.
        return static_cast<uint16_t>(0x0100 + y * 4 + x);
    };
    {
        DDSURFACEDESC d{};
        d.dwSize = sizeof d;
        if (OK(src->Lock(nullptr, &d, DDLOCK_WAIT, nullptr))) {
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch)[x] = src_value(x, y);
            OK(src->Unlock(nullptr));
        }
    }
    // Equal low and high values make the key a single colour.
    DDCOLORKEY key{kKey, kKey};
    OK(src->SetColorKey(DDCKEY_SRCBLT, &key));
    DDCOLORKEY got{};
    OK(src->GetColorKey(DDCKEY_SRCBLT, &got));
    CHECK(got.dwColorSpaceLowValue == kKey);

    DDBLTFX fill{};
    fill.dwSize = sizeof fill;
    fill.dwFillColor = kGround;
    // Expected value of destination pixel (x, y); -1 = left as the ground.
    struct Case {
        const char* name;
        std::function<HRESULT()> run;
        std::function<int(int, int)> expected;
    };
    const Case cases[] = {
        {"stretch 4x4 to 8x8 at (2,2)",
         [&] {
             RECT r{2, 2, 10, 10};
             return dst->Blt(&r, src, nullptr, DDBLT_WAIT, nullptr);
         },
         [&](int x, int y) {
             // A 2x stretch without filtering: destination (x, y) takes source ((x-2)/2, (y-2)/2).
             // For example (5,7) takes source (1,2).
             if (x < 2 || x >= 10 || y < 2 || y >= 10) return -1;
             return static_cast<int>(src_value((x - 2) / 2, (y - 2) / 2));
         }},
        {"stretch with the source key",
         [&] {
             RECT r{2, 2, 10, 10};
             return dst->Blt(&r, src, nullptr, DDBLT_WAIT | DDBLT_KEYSRC, nullptr);
         },
         [&](int x, int y) {
             if (x < 2 || x >= 10 || y < 2 || y >= 10) return -1;
             const uint16_t v = src_value((x - 2) / 2, (y - 2) / 2);
             // Key pixels are skipped. Source (1,1) leaves destination x 4..5, y 4..5 as ground,
             // and source (2,3) leaves x 6..7, y 8..9.
             return v == kKey ? -1 : static_cast<int>(v);
         }},
        {"key given with the blit",
         [&] {
             DDBLTFX fx{};
             fx.dwSize = sizeof fx;
             // The key given with the blit is source (0,0)'s value, 0x0100, and it replaces the
             // surface's own key for this blit. So only (0,0) is skipped, and the key pixel at
             // (1,1) is copied.
             fx.ddckSrcColorkey.dwColorSpaceLowValue = fx.ddckSrcColorkey.dwColorSpaceHighValue = src_value(0, 0);
             RECT s{0, 0, 2, 2};
             RECT r{0, 0, 2, 2};
             return dst->Blt(&r, src, &s, DDBLT_WAIT | DDBLT_KEYSRCOVERRIDE, &fx);
         },
         [&](int x, int y) {
             if (x >= 2 || y >= 2) return -1;
             const uint16_t v = src_value(x, y);
             return v == src_value(0, 0) ? -1 : static_cast<int>(v);
         }},
        {"fast blit with the source key at (12,12)",
         [&] { return dst->BltFast(12, 12, src, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT); },
         [&](int x, int y) {
             if (x < 12 || y < 12) return -1;
             const uint16_t v = src_value(x - 12, y - 12);
             return v == kKey ? -1 : static_cast<int>(v);
         }},
        {"mirrored left to right",
         [&] {
             DDBLTFX fx{};
             fx.dwSize = sizeof fx;
             // The mirror reverses each row: destination x takes source 3 - x.
             fx.dwDDFX = DDBLTFX_MIRRORLEFTRIGHT;
             RECT r{0, 0, 4, 4};
             return dst->Blt(&r, src, nullptr, DDBLT_WAIT | DDBLT_DDFX, &fx);
         },
         [&](int x, int y) { return x < 4 && y < 4 ? static_cast<int>(src_value(3 - x, y)) : -1; }},
        {"partly outside the destination: clipped",
         [&] {
             // The 4x4 rectangle hangs 2 pixels above and 2 pixels right of the destination. Only
             // the part inside is drawn, with no stretch: destination (x, y) takes source (x-14,
             // y+2), so (15,0) takes source (1,2).
             RECT r{14, -2, 18, 2};
             return dst->Blt(&r, src, nullptr, DDBLT_WAIT, nullptr);
         },
         [&](int x, int y) { return x >= 14 && y < 2 ? static_cast<int>(src_value(x - 14, y + 2)) : -1; }},
    };
    for (const Case& c : cases) {
        // Each case starts from the whole destination filled with the ground. A case whose blit
        // fails is not compared.
        OK(dst->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fill));
        if (!OK(c.run())) continue;
        const std::vector<uint32_t> px = read_pixels(dst);
        int wrong = 0;
        // Pixels are compared only when all 256 were read back.
        for (int y = 0; y < 16 && px.size() == 256; ++y)
            for (int x = 0; x < 16; ++x) {
                const int e = c.expected(x, y);
                const uint32_t want = e < 0 ? kGround : static_cast<uint32_t>(e);
                // At most three wrong pixels are reported per case, to keep the output short;
                // every wrong pixel still counts as one failed check.
                if (px[y * 16 + x] != want && wrong++ < 3)
                    fail(__FILE__, __LINE__,
                         std::string(c.name) + ": pixel (" + std::to_string(x) + "," + std::to_string(y) + ") is " +
                             hex(px[y * 16 + x]) + ", expected " + hex(want));
            }
    }

    // A blit inside one surface onto an overlapping area copies the old
    // picture, not what the copy already overwrote.
    {
        DDSURFACEDESC d{};
        d.dwSize = sizeof d;
        if (OK(dst->Lock(nullptr, &d, DDLOCK_WAIT, nullptr))) {
            // Every pixel gets its own value, y*16 + x.
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch)[x] =
                        static_cast<uint16_t>(y * 16 + x);
            OK(dst->Unlock(nullptr));
        }
        // The same 15x15 block moved one pixel down and right. A copy that ran top-down without
        // care for the overlap would read pixels it had already overwritten and repeat the
        // top-left value along rows and columns. The correct result has, for example, (2,2) equal
        // to 17, the old value of (1,1).
        RECT from{0, 0, 15, 15}, to{1, 1, 16, 16};
        OK(dst->Blt(&to, dst, &from, DDBLT_WAIT, nullptr));
        const std::vector<uint32_t> px = read_pixels(dst);
        bool shifted = px.size() == 256;
        for (int y = 1; y < 16 && shifted; ++y)
            for (int x = 1; x < 16; ++x)
                shifted = shifted && px[y * 16 + x] == static_cast<uint32_t>((y - 1) * 16 + x - 1);
        CHECK_MSG(shifted, "overlapping blit moved the picture by one pixel down and right");
    }

    // Outside the source: refused, as DirectDraw does.
    RECT outside{2, 2, 6, 6};
    // {2,2,6,6} reaches past the 4x4 source.
    CHECK_HR(dst->Blt(nullptr, src, &outside, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);

    // Across formats: 5-6-5 into 8-8-8.
    OK(wide->Blt(nullptr, src, nullptr, DDBLT_WAIT, nullptr));
    const std::vector<uint32_t> w32 = read_pixels(wide);
    // Widens 5-bit and 6-bit fields to 8 bits with rounding. For source (0,0) = 0x0100, green is
    // 8, and (8*255+31)/63 = 32, which gives 0x002000.
    auto expand = [](uint16_t v) {
        const uint32_t r = v >> 11, g = (v >> 5) & 63, b = v & 31;
        return ((r * 255 + 15) / 31) << 16 | ((g * 255 + 31) / 63) << 8 | ((b * 255 + 15) / 31);
    };
    // Index 5 is source (1,1), a key pixel. A plain blit without DDBLT_KEYSRC must copy it like
    // any other colour.
    CHECK(w32.size() == 16 && (w32[0] & 0xFFFFFF) == expand(src_value(0, 0)) &&
          (w32[5] & 0xFFFFFF) == expand(kKey) && (w32[15] & 0xFFFFFF) == expand(src_value(3, 3)));

    release(src);
    release(dst);
    release(wide);
    CHECK(dd->Release() == 0);
}

// The picture in a client area larger than the game's mode: stretched,
// kept in shape, or at whole multiples, for each drawing method.
void letterbox_with(const char* renderer) {
    // The window starts at 640x480 and the stretch settings make the client 1000x600. With the
    // shape kept, 600 rows need 800 columns, centred at x 100..900. Windowboxing keeps whole
    // multiples: only 1x fits, so 640x480 is centred at (180,60). Without the shape kept, the
    // picture fills the client.
    struct Case {
        const char* settings;
        View view;   // in a 1000x600 client area, for 640x480
    };
    const Case cases[] = {
        {"MaintainAspectRatio=Yes\r\nWindowboxing=No\r\n", {100, 0, 900, 600}},
        {"MaintainAspectRatio=Yes\r\nWindowboxing=Yes\r\n", {180, 60, 820, 540}},
        {"MaintainAspectRatio=No\r\nWindowboxing=No\r\n", {0, 0, 1000, 600}},
    };
    for (const Case& c : cases) {
        Game g;
        const std::string settings = std::string("Renderer=") + renderer +
                                     "\r\nStretchToWidth=1000\r\nStretchToHeight=600\r\n" + c.settings;
        // The window is made at the mode's size, so any growth to 1000x600 comes from the stretch
        // settings.
        if (!start_game(g, settings, 640, 480, 16, 1, 640, 480)) continue;
        const SIZE client = g.window->client();
        CHECK(client.cx == 1000 && client.cy == 600);
        paint(g.back, [](int x, int y) { return quadrant_colour(x, y, 640, 480); });
        OK(g.front->Flip(nullptr, DDFLIP_WAIT));
        // Smoothing may blend a pixel or two at the borders: look 3 in.
        const std::string what = std::string(renderer) + ", " + c.settings;
        EXPECT_SPOTS(g.hwnd(), quadrant_spots(c.view, 1000, 600, 3), what.c_str());
    }
}

void test_letterbox() { letterbox_with("GDI"); }

void test_letterbox_opengl() {
    // Without usable OpenGL the case returns without checking anything and is reported as passed.
    if (!g_gl_usable) {
        std::printf("ddraw_test: OpenGL cannot draw into a window here: letterboxing is the GDI one\n");
        return;
    }
    letterbox_with("opengl");
}

void test_frame_rate_overlay() {
    for (int draw : {0, 1}) {
        Game g;
        if (!start_game(g, "Renderer=GDI\r\nDrawFPS=" + std::to_string(draw) + "\r\n", 640, 480, 16, 1)) continue;
        DDBLTFX fx{};
        fx.dwSize = sizeof fx;
        // 0x001F fills only the blue field of 5-6-5, so the whole picture is pure blue.
        fx.dwFillColor = 0x001F;
        OK(g.back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx));
        OK(g.front->Flip(nullptr, DDFLIP_WAIT));
        // (60,60) lies outside the 40x20 corner counted below, so a blue there shows the picture
        // is on screen before the corner is judged.
        const Shot s = EXPECT_SPOTS(g.hwnd(), (std::vector<Spot>{{320, 240, kBlue}, {60, 60, kBlue}}), "blue picture");
        int white = 0, black = 0, blue = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x) {
                const uint32_t c = s.at(x, y);
                white += c == kWhite;
                black += c == kBlack;
                blue += c == kBlue;
            }
        // With DrawFPS the corner must hold both white and black pixels; without it, all 800
        // pixels of the corner must stay blue.
        if (draw)
            CHECK_MSG(white > 0 && black > 0, "the frame-rate digits in the corner");
        else
            CHECK_MSG(blue == 40 * 20, "no digits without DrawFPS");
    }
}

void test_frame_limit() {
    struct Case {
        const char* target;
        bool limited;
    };
    // TargetFPS=20 means at least 50 ms per frame, so 10 flips take about 500 ms. The 450 ms bound
    // leaves room for the coarse steps of GetTickCount. TargetFPS=0 must not slow flips down to
    // that.
    for (const Case& c : {Case{"20", true}, Case{"0", false}}) {
        Game g;
        if (!start_game(g, std::string("Renderer=GDI\r\nTargetFPS=") + c.target + "\r\n", 640, 480, 16, 1)) continue;
        // One flip before the timer starts, so timing begins from a presented frame.
        OK(g.front->Flip(nullptr, DDFLIP_WAIT));
        const DWORD start = GetTickCount();
        // Only the time is checked here; the results of these flips are not.
        for (int i = 0; i < 10; ++i) g.front->Flip(nullptr, DDFLIP_WAIT);
        const DWORD took = GetTickCount() - start;
        if (c.limited)
            CHECK_MSG(took >= 450, "10 flips at 20 a second took " + std::to_string(took) + " ms");
        else
            CHECK_MSG(took < 450, "10 flips without a limit took " + std::to_string(took) + " ms");
    }
}

// The library reads the ddraw.ini of its own folder, whatever the current
// folder is.
void test_settings_folder() {
    // The other folder's file contradicts the library folder's on every setting. Only the library
    // folder's values may take effect, even with the current folder set to the other one.
    write_settings(g_other_dir,
                   "Renderer=opengl\r\nStretchToWidth=1000\r\nStretchToHeight=700\r\nSingleProcAffinity=Yes\r\n");
    char previous[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, previous);
    SetCurrentDirectoryA(g_other_dir.c_str());
    DWORD_PTR mask_before = 0, system_mask = 0;
    // Recorded so the case can show that SingleProcAffinity=Yes from the other folder was not
    // applied.
    GetProcessAffinityMask(GetCurrentProcess(), &mask_before, &system_mask);
    {
        Game g;
        if (start_game(g, "Renderer=GDI\r\nStretchToWidth=720\r\nStretchToHeight=540\r\nSingleProcAffinity=No\r\n", 640,
                       480, 16, 1)) {
            const SIZE client = g.window->client();
            // 720x540 comes from the library folder's file, not the 1000x700 in the current
            // folder.
            CHECK_MSG(client.cx == 720 && client.cy == 540,
                      "client " + std::to_string(client.cx) + "x" + std::to_string(client.cy) + ", expected 720x540");
            paint(g.back, [](int x, int y) { return quadrant_colour(x, y, 640, 480); });
            OK(g.front->Flip(nullptr, DDFLIP_WAIT));
            // 720x540 keeps 640x480's 4:3 shape at a scale of 1.125, so the picture fills the
            // whole client area.
            EXPECT_SPOTS(g.hwnd(), quadrant_spots(View{0, 0, 720, 540}, 720, 540, 3), "stretched to 720x540");
            CHECK(active_renderer() == "gdi");
        }
    }
    DWORD_PTR mask_after = 0;
    GetProcessAffinityMask(GetCurrentProcess(), &mask_after, &system_mask);
    CHECK(mask_after == mask_before);
    // The current folder is restored and the other file deleted, so no later case can read it.
    SetCurrentDirectoryA(previous);
    DeleteFileA((g_other_dir + "ddraw.ini").c_str());
}

void test_single_processor() {
    DWORD_PTR before = 0, system_mask = 0, after = 0;
    GetProcessAffinityMask(GetCurrentProcess(), &before, &system_mask);
    write_settings(g_lib_dir, "Renderer=GDI\r\nSingleProcAffinity=Yes\r\n");
    IDirectDraw* dd = nullptr;
    if (!OK(g_lib.create(nullptr, &dd, nullptr))) return;
    // The affinity is read right after DirectDraw is created, while dd is still alive.
    GetProcessAffinityMask(GetCurrentProcess(), &after, &system_mask);
    int bits = 0;
    // m &= m - 1 clears the lowest set bit on each turn, so bits counts the set bits; for example
    // 0b1100 takes two turns.
    for (DWORD_PTR m = after; m; m &= m - 1) ++bits;
    // Exactly one processor, and one the process was already allowed to use.
    CHECK_MSG(bits == 1 && (after & before) == after, "affinity " + hex(static_cast<unsigned long>(after)) +
                                                          " after " + hex(static_cast<unsigned long>(before)));
    release(dd);
    // The mask is put back so later cases run with every processor they had before.
    SetProcessAffinityMask(GetCurrentProcess(), before);
}

// A windowed game: the primary is the whole desktop and the game blits to
// where its window is; the window shows that part, unscaled.
void test_windowed() {
    write_settings(g_lib_dir, "Renderer=GDI\r\n");
    // A 320x240 popup at screen (100,80); its client area equals the window.
    TestWindow w(100, 80, 320, 240);
    IDirectDraw* dd = nullptr;
    if (!OK(g_lib.create(nullptr, &dd, nullptr))) return;
    OK(dd->SetCooperativeLevel(w.hwnd, DDSCL_NORMAL));
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS;
    d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface* primary = nullptr;
    IDirectDrawClipper* clipper = nullptr;
    if (OK(dd->CreateSurface(&d, &primary, nullptr))) {
        DDSURFACEDESC pd{};
        pd.dwSize = sizeof pd;
        OK(primary->GetSurfaceDesc(&pd));
        // At the normal level the primary covers the whole desktop, not the window.
        CHECK(static_cast<int>(pd.dwWidth) == GetSystemMetrics(SM_CXSCREEN) &&
              static_cast<int>(pd.dwHeight) == GetSystemMetrics(SM_CYSCREEN));
        IDirectDrawSurface* second = nullptr;
        // Only one primary may exist per DirectDraw object, and the refused call must leave the
        // out pointer null.
        CHECK_HR(dd->CreateSurface(&d, &second, nullptr), DDERR_PRIMARYSURFACEALREADYEXISTS);
        CHECK(second == nullptr);
        OK(dd->CreateClipper(0, &clipper, nullptr));
        OK(clipper->SetHWnd(0, w.hwnd));
        // The clipper binds the primary to the window, so blits to the desktop reach the window's
        // area.
        OK(primary->SetClipper(clipper));
        // An off-screen picture in the primary's format, blitted to the
        // window's place on the desktop.
        DDSURFACEDESC od{};
        od.dwSize = sizeof od;
        od.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        od.dwWidth = 320;
        od.dwHeight = 240;
        od.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
        IDirectDrawSurface* picture = nullptr;
        if (OK(dd->CreateSurface(&od, &picture, nullptr))) {
            paint(picture, [](int x, int y) { return quadrant_colour(x, y, 320, 240); });
            POINT origin{0, 0};
            // The primary uses desktop coordinates, so the client's origin is turned into screen
            // coordinates before blitting there.
            ClientToScreen(w.hwnd, &origin);
            RECT to{origin.x, origin.y, origin.x + 320, origin.y + 240};
            OK(primary->Blt(&to, picture, nullptr, DDBLT_WAIT, nullptr));
            // No scaling here, so the spots sit on exact quadrant borders (m = 0).
            EXPECT_SPOTS(w.hwnd, quadrant_spots(View{0, 0, 320, 240}, 320, 240, 0), "windowed");
            const SIZE client = w.client();
            CHECK(client.cx == 320 && client.cy == 240);   // a window's size is the game's own
            release(picture);
        }
    }
    release(clipper);
    release(primary);
    CHECK(dd->Release() == 0);
}

struct Test {
    const char* name;
    void (*run)();
    // main runs only the cases whose flag matches the mode it was started in.
    bool opengl;   // drives the OpenGL renderer (or auto, which tries it)
};

// Cases run in this order; a run covers either the OpenGL cases or the others, never both.
const Test kTests[] = {
    {"exports", test_exports, false},
    {"interfaces", test_interfaces, false},
    {"display_modes", test_display_modes, false},
    {"gdi_flip", test_gdi_flip, false},
    {"opengl_flip", test_opengl_flip, true},
    {"fill_and_dc", test_fill_and_dc, false},
    {"palette_8bit", test_palette_8bit, false},
    {"blits", test_blits, false},
    {"letterbox", test_letterbox, false},
    {"letterbox_opengl", test_letterbox_opengl, true},
    {"frame_rate_overlay", test_frame_rate_overlay, false},
    {"frame_limit", test_frame_limit, false},
    {"settings_folder", test_settings_folder, false},
    {"single_processor", test_single_processor, false},
    {"windowed", test_windowed, false},
};

// Runs this program again as the OpenGL probe. Empty when OpenGL loads
// (whether or not it can draw); otherwise why it cannot.
std::string opengl_load_failure() {
    // Starts this program again with --probe-opengl and waits up to 60 s for it. An exit code of 0
    // or 3 counts as an answer. Anything else, including a crash's exception code, means OpenGL
    // cannot be loaded in a process of this bitness, and the text says why.
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    // The program path is quoted so a path with spaces stays one argument. The string is passed
    // through &line[0] because CreateProcessA wants a writable command line.
    std::string line = std::string("\"") + self + "\" --probe-opengl";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(self, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return "the probe could not be started (error " + std::to_string(GetLastError()) + ")";
    std::string failure;
    if (WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0) {
        TerminateProcess(pi.hProcess, 1);
        // A hung probe is killed so it does not outlive the test.
        failure = "the probe hung for 60 s in the OpenGL driver";
    } else {
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        if (code != 0 && code != 3) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%08lx", static_cast<unsigned long>(code));
            failure = std::string("the OpenGL probe ended with ") + hex +
                      " instead of an answer: the system's OpenGL driver cannot run in a " +
                      (sizeof(void*) == 4 ? "32" : "64") + "-bit process here";
        }
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return failure;
}

bool set_up(const std::string& dll) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The scratch folder is named after the process ID, so parallel runs do not share files.
    g_scratch = std::string(temp) + "vuq-ddraw-test-" + std::to_string(GetCurrentProcessId()) + "\\";
    g_lib_dir = g_scratch + "game\\";
    g_other_dir = g_scratch + "elsewhere\\";
    // The results are not checked; a folder that already exists is fine, and any real problem
    // shows up when the copy fails.
    CreateDirectoryA(g_scratch.c_str(), nullptr);
    CreateDirectoryA(g_lib_dir.c_str(), nullptr);
    CreateDirectoryA(g_other_dir.c_str(), nullptr);
    if (!CopyFileA(dll.c_str(), (g_lib_dir + "ddraw.dll").c_str(), FALSE)) {
        std::printf("ddraw_test: cannot copy %s\n", dll.c_str());
        return false;
    }
    // A settings file is in place before the library is loaded, so it never starts without one.
    write_settings(g_lib_dir, "Renderer=GDI\r\n");
    // Loaded by full path from the scratch folder, like a game loading the library from its own
    // folder. The renderer export checked below tells whether this copy or the system's was
    // loaded.
    g_lib.module = LoadLibraryA((g_lib_dir + "ddraw.dll").c_str());
    if (!g_lib.module) {
        std::printf("ddraw_test: cannot load %sddraw.dll (error %lu)\n", g_lib_dir.c_str(), GetLastError());
        return false;
    }
    // The system's own DirectDraw has no such export: this tells whether
    // ours was loaded.
    if (!get_export(g_lib.renderer, "VuqActiveRenderer")) {
        std::printf("ddraw_test: the loaded ddraw.dll is not ours but the system's own"
                    " (under Wine: WINEDLLOVERRIDES=ddraw=n,b)\n");
        return false;
    }
    // Every entry point the cases call must resolve, or the set-up fails.
    return get_export(g_lib.create, "DirectDrawCreate") && get_export(g_lib.create_ex, "DirectDrawCreateEx") &&
           get_export(g_lib.create_clipper, "DirectDrawCreateClipper") &&
           get_export(g_lib.enumerate, "DirectDrawEnumerateA") && get_export(g_lib.enumerate_ex, "DirectDrawEnumerateExA");
}

void clean_up() {
    // The library is unloaded first so its DLL file can be deleted. The folders are then removed
    // innermost first; RemoveDirectoryA removes only empty folders.
    if (g_lib.module) FreeLibrary(g_lib.module);
    for (const std::string& f : {g_lib_dir + "ddraw.dll", g_lib_dir + "ddraw.ini", g_other_dir + "ddraw.ini"})
        DeleteFileA(f.c_str());
    RemoveDirectoryA(g_lib_dir.c_str());
    RemoveDirectoryA(g_other_dir.c_str());
    RemoveDirectoryA(g_scratch.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    // With no arguments at all this prints usage and exits with 2, like a failed set-up.
    if (argc < 2) {
        std::printf("usage: ddraw_test PATH\\TO\\ddraw.dll [--opengl] [TEST...] | --probe-opengl\n");
        return 2;
    }
    // The window class is registered before anything else, because the probe mode and every
    // TestWindow need it.
    WNDCLASSA wc{};
    wc.lpfnWndProc = window_proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "VuqDdrawTest";
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClassA(&wc);
    // The probe mode ignores every other argument and answers only through its exit code.
    if (std::strcmp(argv[1], "--probe-opengl") == 0) return probe_opengl() ? 0 : 3;

    int first_name = 2;
    // --opengl is recognised only as the second argument; test names start after it.
    const bool opengl = argc > 2 && std::strcmp(argv[2], "--opengl") == 0;
    if (opengl) {
        ++first_name;
        // The child probe runs before the library is loaded here, so a driver that crashes takes
        // down only the child. Exit code 77 reports that the OpenGL cases were not run.
        const std::string failure = opengl_load_failure();
        if (!failure.empty()) {
            std::printf("ddraw_test: the OpenGL cases were not run: %s\n", failure.c_str());
            return 77;
        }
    }
    if (!set_up(windows_path(argv[1]))) {
        clean_up();
        return 2;
    }
    // The in-process probe runs only after the child has shown that OpenGL loads without a crash.
    if (opengl) g_gl_usable = probe_opengl();
    int ran = 0;
    for (const Test& t : kTests) {
        if (t.opengl != opengl) continue;
        // With no names given, every case of the chosen kind runs. Otherwise only exact name
        // matches run, and an unknown name runs nothing.
        bool wanted = argc == first_name;
        for (int i = first_name; i < argc; ++i) wanted = wanted || std::strcmp(argv[i], t.name) == 0;
        if (!wanted) continue;
        g_test = t.name;
        const int before = g_failures;
        const DWORD start = GetTickCount();
        t.run();
        // A case passes when it added no failures to the count.
        std::printf("%s %s (%lu ms)\n", g_failures == before ? "[  OK  ]" : "[FAILED]", t.name,
                    static_cast<unsigned long>(GetTickCount() - start));
        std::fflush(stdout);
        ++ran;
    }
    clean_up();
    std::printf("ddraw_test: %d test(s), %d failed check(s)\n", ran, g_failures);
    // Exit 1 when any check failed anywhere in the run, else 0.
    return g_failures ? 1 : 0;
}
