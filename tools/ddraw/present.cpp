// Presenting the primary surface into the game's window, on a thread of its
// own: through OpenGL (a texture drawn as one quad) or through GDI
// (StretchDIBits), letterboxed as the settings ask. OpenGL is loaded at run
// time, so the library imports nothing but the system's usual DLLs and the
// GDI path never touches OpenGL.
#include <GL/gl.h>

#include <memory>

#include "ddraw_impl.h"

namespace dd {

namespace {

#ifndef GL_CLAMP_TO_EDGE
// Defined here only when the system's gl.h lacks it; the value is used only when the driver
// reports OpenGL 1.2 or later (clamp_edge_), and GL_CLAMP is used otherwise.
#define GL_CLAMP_TO_EDGE 0x812F
#endif
#ifndef GL_BGRA_EXT
// Used for uploads only when bgra_ is set, which open decides from the version and extension
// strings.
#define GL_BGRA_EXT 0x80E1
#endif

// Raw performance-counter ticks; tick_rate gives how many make a second, and run does all its
// pacing and frame-rate arithmetic in these units.
LONGLONG ticks() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}

LONGLONG tick_rate() {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    // A zero or negative frequency becomes 1, so the divisions in run (rate / target_fps, left *
    // 1000 / rate, the fps formula) never divide by zero.
    return f.QuadPart > 0 ? f.QuadPart : 1;
}

// Where the frame goes inside a client area of cw x ch.
Rect frame_view(const Frame& f, int cw, int ch, const Settings& s) {
    // An unscaled frame sits at f.at at its own size and ignores the settings; the GDI presenter
    // then paints no black bars around it.
    if (f.unscaled) return Rect{f.at.x, f.at.y, f.at.x + f.width, f.at.y + f.height};
    return place_picture(cw, ch, f.width, f.height, s.maintain_aspect, s.windowboxing);
}

// One presenter serves one window: run drops it and makes a new one when the snapshot names a
// different window.
class Presenter {
public:
    virtual ~Presenter() = default;
    virtual ActiveRenderer kind() const = 0;
    // False when the presenter broke and another should take over.
    virtual bool present(const Frame& f, const Settings& s) = 0;
    HWND window() const { return window_; }

protected:
    HWND window_ = nullptr;
};

// ---------------------------------------------------------------------------
// GDI

class GdiPresenter final : public Presenter {
public:
    explicit GdiPresenter(HWND w) { window_ = w; }
    ActiveRenderer kind() const override { return kGdiRenderer; }

    // An empty client area or a missing DC skips the frame but still returns true, so only the
    // OpenGL presenter can ever make run give up on a renderer.
    bool present(const Frame& f, const Settings& s) override {
        RECT client;
        if (!GetClientRect(window_, &client) || client.right <= 0 || client.bottom <= 0) return true;
        const Rect view = frame_view(f, client.right, client.bottom, s);
        HDC dc = GetDC(window_);
        if (!dc) return true;
        if (!f.unscaled) {
            HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
            // The top and bottom bars span the full width, while the left and right bars only span
            // the picture's rows. For example, with client 800x600 and view {80,0,720,600}, the
            // top and bottom bars are empty and skipped, and 0..80 and 720..800 are painted.
            const RECT bars[4] = {
                {0, 0, client.right, view.top},
                {0, view.bottom, client.right, client.bottom},
                {0, view.top, view.left, view.bottom},
                {view.right, view.top, client.right, view.bottom},
            };
            for (const RECT& b : bars)
                if (b.right > b.left && b.bottom > b.top) FillRect(dc, &b, black);
        }
        BITMAPINFO bmi{};
        bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
        bmi.bmiHeader.biWidth = f.width;
        // A negative height makes a top-down DIB, so row 0 of f.pixels is the top row; 32-bit
        // BI_RGB reads each word as 0x00RRGGBB, the layout the frame already has.
        bmi.bmiHeader.biHeight = -f.height;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 32;
        bmi.bmiHeader.biCompression = BI_RGB;
        // COLORONCOLOR drops or repeats whole rows and columns when stretching rather than
        // blending them.
        SetStretchBltMode(dc, COLORONCOLOR);
        StretchDIBits(dc, view.left, view.top, view.width(), view.height(), 0, 0, f.width, f.height,
                      f.pixels.data(), &bmi, DIB_RGB_COLORS, SRCCOPY);
        // Pushes batched GDI calls out before the DC goes back to the window.
        GdiFlush();
        ReleaseDC(window_, dc);
        return true;
    }
};

// ---------------------------------------------------------------------------
// OpenGL

struct GlApi {
    // Each GlApi holds its own reference to opengl32.dll, taken in load and released by the
    // destructor, so every function pointer stays valid for the owning presenter's lifetime.
    HMODULE lib = nullptr;
    HGLRC(WINAPI* CreateContext)(HDC) = nullptr;
    BOOL(WINAPI* DeleteContext)(HGLRC) = nullptr;
    BOOL(WINAPI* MakeCurrent)(HDC, HGLRC) = nullptr;
    PROC(WINAPI* GetProcAddress)(LPCSTR) = nullptr;
    const GLubyte*(WINAPI* GetString)(GLenum) = nullptr;
    GLenum(WINAPI* GetError)() = nullptr;
    void(WINAPI* GetIntegerv)(GLenum, GLint*) = nullptr;
    void(WINAPI* GenTextures)(GLsizei, GLuint*) = nullptr;
    void(WINAPI* DeleteTextures)(GLsizei, const GLuint*) = nullptr;
    void(WINAPI* BindTexture)(GLenum, GLuint) = nullptr;
    void(WINAPI* TexParameteri)(GLenum, GLenum, GLint) = nullptr;
    void(WINAPI* TexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*) = nullptr;
    void(WINAPI* TexSubImage2D)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*) = nullptr;
    void(WINAPI* PixelStorei)(GLenum, GLint) = nullptr;
    void(WINAPI* Viewport)(GLint, GLint, GLsizei, GLsizei) = nullptr;
    void(WINAPI* ClearColor)(GLclampf, GLclampf, GLclampf, GLclampf) = nullptr;
    void(WINAPI* Clear)(GLbitfield) = nullptr;
    void(WINAPI* MatrixMode)(GLenum) = nullptr;
    void(WINAPI* LoadIdentity)() = nullptr;
    void(WINAPI* Ortho)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble) = nullptr;
    void(WINAPI* Enable)(GLenum) = nullptr;
    void(WINAPI* Disable)(GLenum) = nullptr;
    void(WINAPI* Begin)(GLenum) = nullptr;
    void(WINAPI* End)() = nullptr;
    void(WINAPI* TexCoord2f)(GLfloat, GLfloat) = nullptr;
    void(WINAPI* Vertex2i)(GLint, GLint) = nullptr;
    void(WINAPI* Color4f)(GLfloat, GLfloat, GLfloat, GLfloat) = nullptr;
    void(WINAPI* Finish)() = nullptr;

    template <class F>
    bool get(F*& f, const char* name) {
        // The detour through void* turns the untyped FARPROC into the field's exact function type.
        f = reinterpret_cast<F*>(reinterpret_cast<void*>(::GetProcAddress(lib, name)));
        return f != nullptr;
    }

    bool load() {
        lib = LoadLibraryA("opengl32.dll");
        if (!lib) return false;
        // All or nothing: one missing export makes load fail, and open then rejects OpenGL; lib
        // stays loaded until the destructor either way.
        return get(CreateContext, "wglCreateContext") && get(DeleteContext, "wglDeleteContext") &&
               get(MakeCurrent, "wglMakeCurrent") && get(GetProcAddress, "wglGetProcAddress") &&
               get(GetString, "glGetString") && get(GetError, "glGetError") && get(GetIntegerv, "glGetIntegerv") &&
               get(GenTextures, "glGenTextures") && get(DeleteTextures, "glDeleteTextures") &&
               get(BindTexture, "glBindTexture") && get(TexParameteri, "glTexParameteri") &&
               get(TexImage2D, "glTexImage2D") && get(TexSubImage2D, "glTexSubImage2D") &&
               get(PixelStorei, "glPixelStorei") && get(Viewport, "glViewport") && get(ClearColor, "glClearColor") &&
               get(Clear, "glClear") && get(MatrixMode, "glMatrixMode") && get(LoadIdentity, "glLoadIdentity") &&
               get(Ortho, "glOrtho") && get(Enable, "glEnable") && get(Disable, "glDisable") &&
               get(Begin, "glBegin") && get(End, "glEnd") && get(TexCoord2f, "glTexCoord2f") &&
               get(Vertex2i, "glVertex2i") && get(Color4f, "glColor4f") && get(Finish, "glFinish");
    }

    ~GlApi() {
        if (lib) FreeLibrary(lib);
    }
};

// The best pixel format of a window for drawing one textured quad: double
// buffered RGBA of at least 24 colour bits, hardware (or at least not the
// system's generic software renderer), and no depth, stencil or
// accumulation buffers wasted.
int choose_pixel_format(HDC dc) {
    PIXELFORMATDESCRIPTOR pfd;
    // Asking about format 1 also returns the number of formats the device offers, which bounds the
    // loop.
    const int count = DescribePixelFormat(dc, 1, sizeof pfd, &pfd);
    int best = 0;
    long best_score = -1;
    for (int i = 1; i <= count; ++i) {
        if (!DescribePixelFormat(dc, i, sizeof pfd, &pfd)) continue;
        const DWORD need = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        if ((pfd.dwFlags & need) != need || pfd.iPixelType != PFD_TYPE_RGBA) continue;
        if (pfd.dwFlags & PFD_STEREO) continue;
        if (pfd.cColorBits < 15) continue;
        // Any format not rendered by the plain generic software renderer (+2000) beats every
        // generic one, and then more colour bits win. For example, an accelerated 32-bit format
        // with 24 depth and 8 stencil bits scores 1000+400+2000-24-16 = 3360, while a generic
        // 32-bit format without extras scores 1400.
        long score = 1000;
        if (pfd.cColorBits >= 24) score += 400;
        const bool generic = (pfd.dwFlags & PFD_GENERIC_FORMAT) && !(pfd.dwFlags & PFD_GENERIC_ACCELERATED);
        if (!generic) score += 2000;
        if (pfd.dwFlags & PFD_NEED_PALETTE) score -= 300;
        score -= pfd.cDepthBits + pfd.cStencilBits * 2 + pfd.cAccumBits;
        if (pfd.dwFlags & PFD_SWAP_EXCHANGE) score += 5;
        if (score > best_score) {
            best_score = score;
            best = i;
        }
    }
    // Zero means no listed format passed the filters; the system's own choice for a basic
    // double-buffered 32-bit window format is used instead.
    if (best) return best;
    PIXELFORMATDESCRIPTOR want{};
    want.nSize = sizeof want;
    want.nVersion = 1;
    want.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    want.iPixelType = PFD_TYPE_RGBA;
    want.cColorBits = 32;
    want.iLayerType = PFD_MAIN_PLANE;
    return ChoosePixelFormat(dc, &want);
}

// Smallest power of two not below n, for example 640 → 1024 and 480 → 512; n ≤ 1 gives 1.
int power_of_two_at_least(int n) {
    int p = 1;
    while (p < n) p <<= 1;
    return p;
}

class GlPresenter final : public Presenter {
public:
    ActiveRenderer kind() const override { return kOpenGlRenderer; }

    // Null when OpenGL cannot draw into the window. With `refuse_software`
    // (the automatic choice) the system's generic renderer counts as
    // unusable: GDI is faster than it.
    static std::unique_ptr<Presenter> create(HWND window, const Settings& s, bool refuse_software) {
        // The constructor is private, so create is the only way in; when open fails, p is
        // destroyed here, which releases whatever context and DC open had already taken.
        std::unique_ptr<GlPresenter> p(new GlPresenter());
        p->window_ = window;
        if (!p->open(s, refuse_software)) return nullptr;
        return std::unique_ptr<Presenter>(p.release());
    }

    // The textures are deleted while the context is still current, the context is then unbound and
    // deleted, and the DC goes last. tex_[0] is non-zero only after make_textures has run.
    ~GlPresenter() override {
        if (rc_) {
            if (tex_[0]) gl_.DeleteTextures(2, tex_);
            gl_.MakeCurrent(nullptr, nullptr);
            gl_.DeleteContext(rc_);
        }
        if (dc_) ReleaseDC(window_, dc_);
    }

    bool present(const Frame& f, const Settings& s) override {
        RECT client;
        if (!GetClientRect(window_, &client) || client.right <= 0 || client.bottom <= 0) return true;
        const int cw = client.right, ch = client.bottom;
        // Textures only grow; a smaller frame reuses them and draws just its corner through u and
        // v.
        if (f.width > tex_w_ || f.height > tex_h_) {
            if (!make_textures(f.width, f.height)) return false;
        }
        const Rect view = frame_view(f, cw, ch, s);
        // Nearest filtering is used when the view is a whole multiple of the frame in both
        // directions, which keeps pixels sharp. For example, a 640x480 frame in a 1280x960 view is
        // exact, while the same frame in 1024x768 is smoothed linearly.
        const bool exact = view.width() % f.width == 0 && view.height() % f.height == 0;
        const uint32_t* pixels = f.pixels.data();
        if (!bgra_) {
            swapped_.resize(f.pixels.size());
            for (size_t i = 0; i < f.pixels.size(); ++i) {
                const uint32_t p = f.pixels[i];
                // Red and blue are exchanged for a plain RGBA upload, for example 0x00112233
                // becomes 0x00332211; the top byte lands in alpha, which the GL_RGB8 texture does
                // not keep.
                swapped_[i] = (p & 0x00FF00) | (p >> 16 & 0xFF) | (p & 0xFF) << 16;
            }
            pixels = swapped_.data();
        }
        const GLenum format = bgra_ ? GL_BGRA_EXT : GL_RGBA;
        // With two_textures, next_ alternates between 0 and 1, so each upload goes to the texture
        // the previous frame did not draw from; otherwise texture 0 is always used.
        const int t = s.two_textures ? (next_ ^= 1) : 0;
        gl_.BindTexture(GL_TEXTURE_2D, tex_[t]);
        const GLint filter = exact ? GL_NEAREST : GL_LINEAR;
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
        gl_.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, f.width, f.height, format, GL_UNSIGNED_BYTE, pixels);
        if (!exact) {
            // Smoothing reads one texel beyond the picture: repeat its last
            // column and row there.
            if (f.width < tex_w_) {
                // The extra entry repeats the last row's edge pixel for the corner texel below the
                // picture; min keeps the upload inside the texture when the frame is exactly
                // tex_h_ rows high.
                edge_.resize(static_cast<size_t>(f.height) + 1);
                for (int y = 0; y < f.height; ++y) edge_[y] = pixels[static_cast<size_t>(y) * f.width + f.width - 1];
                edge_[f.height] = edge_[f.height - 1];
                gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
                gl_.TexSubImage2D(GL_TEXTURE_2D, 0, f.width, 0, 1, std::min(f.height + 1, tex_h_), format,
                                  GL_UNSIGNED_BYTE, edge_.data());
                gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
            }
            // The texel row under the picture gets a copy of the picture's last row.
            if (f.height < tex_h_)
                gl_.TexSubImage2D(GL_TEXTURE_2D, 0, 0, f.height, f.width, 1, format, GL_UNSIGNED_BYTE,
                                  pixels + static_cast<size_t>(f.height - 1) * f.width);
        }
        // The projection maps client pixels with y growing downwards, so the Rect from frame_view
        // can be used as vertex coordinates directly.
        gl_.Viewport(0, 0, cw, ch);
        gl_.MatrixMode(GL_PROJECTION);
        gl_.LoadIdentity();
        gl_.Ortho(0, cw, ch, 0, -1, 1);
        gl_.MatrixMode(GL_MODELVIEW);
        gl_.LoadIdentity();
        gl_.ClearColor(0, 0, 0, 1);
        // Clearing to black paints the letterbox bars around the quad.
        gl_.Clear(GL_COLOR_BUFFER_BIT);
        gl_.Enable(GL_TEXTURE_2D);
        gl_.Color4f(1, 1, 1, 1);
        // The share of the texture the picture covers, for example a 640x480 frame in a 1024x512
        // texture gives u = 0.625 and v = 0.9375.
        const GLfloat u = static_cast<GLfloat>(f.width) / tex_w_, v = static_cast<GLfloat>(f.height) / tex_h_;
        gl_.Begin(GL_QUADS);
        gl_.TexCoord2f(0, 0);
        gl_.Vertex2i(view.left, view.top);
        gl_.TexCoord2f(u, 0);
        gl_.Vertex2i(view.right, view.top);
        gl_.TexCoord2f(u, v);
        gl_.Vertex2i(view.right, view.bottom);
        gl_.TexCoord2f(0, v);
        gl_.Vertex2i(view.left, view.bottom);
        gl_.End();
        if (!SwapBuffers(dc_)) return false;
        if (s.gl_finish) gl_.Finish();
        // Only out-of-memory counts as breakage; any other error flag is ignored here.
        const GLenum err = gl_.GetError();
        return err != GL_OUT_OF_MEMORY;
    }

private:
    GlPresenter() = default;

    // The DC is kept until destruction, and the context stays current on the calling thread, which
    // is the render thread; present relies on that.
    bool open(const Settings& s, bool refuse_software) {
        if (!gl_.load()) return false;
        dc_ = GetDC(window_);
        if (!dc_) return false;
        // A window's pixel format is set once; a format someone already
        // chose is used when it can do OpenGL.
        int format = GetPixelFormat(dc_);
        // Zero means the window has no pixel format yet, and only then is one picked and set.
        if (format == 0) {
            format = choose_pixel_format(dc_);
            PIXELFORMATDESCRIPTOR pfd{};
            if (!format || !DescribePixelFormat(dc_, format, sizeof pfd, &pfd) || !SetPixelFormat(dc_, format, &pfd))
                return false;
        }
        rc_ = gl_.CreateContext(dc_);
        if (!rc_) return false;
        if (!gl_.MakeCurrent(dc_, rc_)) return false;
        const char* version = reinterpret_cast<const char*>(gl_.GetString(GL_VERSION));
        const char* renderer = reinterpret_cast<const char*>(gl_.GetString(GL_RENDERER));
        const char* extensions = reinterpret_cast<const char*>(gl_.GetString(GL_EXTENSIONS));
        if (!version) return false;
        // Compares against the name the system's generic software renderer reports; with an
        // explicit OpenGL choice, that renderer is accepted.
        if (refuse_software && renderer && lstrcmpiA(renderer, "GDI Generic") == 0) return false;
        int major = 0, minor = 0;
        // Major version is the leading digits and minor is the single digit after the first dot,
        // for example "4.6.0" gives 4 and 6, and "1.1.0" gives 1 and 1.
        for (const char* p = version; *p >= '0' && *p <= '9'; ++p) major = major * 10 + (*p - '0');
        const char* dot = strchr(version, '.');
        if (dot) minor = dot[1] - '0';
        const bool gl12 = major > 1 || (major == 1 && minor >= 2);
        // strstr matches the name anywhere in the extension string, so a longer name containing it
        // would match too.
        bgra_ = gl12 || (extensions && strstr(extensions, "GL_EXT_bgra"));
        clamp_edge_ = gl12;
        using SwapInterval = BOOL(WINAPI*)(int);
        // Looked up through wglGetProcAddress, which needs the current context made above; when
        // the extension is absent, the driver's default swap interval stays.
        SwapInterval swap_interval =
            reinterpret_cast<SwapInterval>(reinterpret_cast<void*>(gl_.GetProcAddress("wglSwapIntervalEXT")));
        if (swap_interval) swap_interval(s.vsync ? 1 : 0);
        // If the query fails, max_texture_ stays 0, and make_textures then imposes no size limit.
        gl_.GetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture_);
        gl_.Disable(GL_DEPTH_TEST);
        gl_.Disable(GL_LIGHTING);
        gl_.Disable(GL_BLEND);
        // Drains up to 16 stale error flags, so the checks in make_textures and present see only
        // their own errors.
        for (int i = 0; i < 16 && gl_.GetError() != GL_NO_ERROR; ++i) {
        }
        return true;
    }

    // Replaces both textures with black power-of-two ones of equal size; tex_w_ and tex_h_ change
    // only on success, so a failure leaves present returning false.
    bool make_textures(int w, int h) {
        const int tw = power_of_two_at_least(w), th = power_of_two_at_least(h);
        if (max_texture_ > 0 && (tw > max_texture_ || th > max_texture_)) return false;
        if (tex_[0]) gl_.DeleteTextures(2, tex_);
        gl_.GenTextures(2, tex_);
        std::vector<uint32_t> black(static_cast<size_t>(tw) * th, 0);
        const GLint wrap = clamp_edge_ ? GL_CLAMP_TO_EDGE : GL_CLAMP;
        for (GLuint t : tex_) {
            gl_.BindTexture(GL_TEXTURE_2D, t);
            gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
            gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
            // The initial black data means texels outside the picture start out black.
            gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, tw, th, 0, bgra_ ? GL_BGRA_EXT : GL_RGBA, GL_UNSIGNED_BYTE,
                           black.data());
        }
        if (gl_.GetError() == GL_OUT_OF_MEMORY) return false;
        tex_w_ = tw;
        tex_h_ = th;
        return true;
    }

    GlApi gl_;
    HDC dc_ = nullptr;
    HGLRC rc_ = nullptr;
    // A pair is kept for the two_textures setting; with that setting off, only the first is drawn.
    GLuint tex_[2] = {0, 0};
    int tex_w_ = 0, tex_h_ = 0;
    int next_ = 0;
    GLint max_texture_ = 0;
    // Placeholders that open overwrites from the driver's version and extensions.
    bool bgra_ = true;
    bool clamp_edge_ = true;
    std::vector<uint32_t> edge_;
    std::vector<uint32_t> swapped_;   // red and blue exchanged, without BGRA uploads
};

}  // namespace

// ---------------------------------------------------------------------------
// The render thread

RenderLoop::RenderLoop(Device* dev, const Settings& settings) : dev_(dev), settings_(settings) {
    // An auto-reset event that starts unset: the thread, started at once, sleeps until request or
    // the destructor signals it.
    wake_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, thread_main, this, 0, nullptr);
}

RenderLoop::~RenderLoop() {
    // stop_ is set before the event, so the woken thread sees it at its first check.
    InterlockedExchange(&stop_, 1);
    if (wake_) SetEvent(wake_);
    if (thread_) {
        // The thread may need this one's window for a moment (a message the
        // system sends on its behalf): answer sent messages while waiting.
        for (;;) {
            // Waits for the thread to end, and meanwhile handles messages sent to this thread
            // (result WAIT_OBJECT_0 + 1); any other result, including a failure, ends the wait.
            const DWORD r = MsgWaitForMultipleObjects(1, &thread_, FALSE, INFINITE, QS_SENDMESSAGE);
            if (r != WAIT_OBJECT_0 + 1) break;
            MSG msg;
            PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
        CloseHandle(thread_);
    }
    if (wake_) CloseHandle(wake_);
}

void RenderLoop::request() {
    // Requests made before the thread wakes merge into one flag, so they produce one snapshot.
    InterlockedExchange(&pending_, 1);
    if (wake_) SetEvent(wake_);
}

DWORD WINAPI RenderLoop::thread_main(void* self) {
    static_cast<RenderLoop*>(self)->run();
    return 0;
}

void RenderLoop::run() {
    const LONGLONG rate = tick_rate();
    // Ticks between presented frames; 0 (no target) turns pacing off. For example, a rate of
    // 10,000,000 and 60 fps gives 166,666.
    const LONGLONG interval = settings_.target_fps > 0 ? rate / settings_.target_fps : 0;
    XrgbConverter converter;
    Frame frame;
    std::unique_ptr<Presenter> presenter;
    // With GDI chosen, OpenGL is never tried.
    bool gl_broken = settings_.renderer == RendererChoice::GDI;
    LONGLONG last_present = 0;
    LONGLONG second_start = ticks();
    unsigned frames_this_second = 0, fps = 0;
    bool shown = false;

    while (!InterlockedCompareExchange(&stop_, 0, 0)) {
        // Without news the last picture is drawn again now and then, which
        // mends a window that was covered or resized.
        WaitForSingleObject(wake_, shown ? 250 : INFINITE);
        if (InterlockedCompareExchange(&stop_, 0, 0)) break;
        const bool news = InterlockedExchange(&pending_, 0) != 0;
        if (news) {
            // Paces only new frames, and only after the first present: it sleeps a millisecond
            // less than the remaining time and lets the loop check again. For example, 50,000
            // ticks left at 10,000,000 per second is 5 ms, so it sleeps 4 ms.
            if (interval && last_present) {
                for (;;) {
                    const LONGLONG left = last_present + interval - ticks();
                    if (left <= 0) break;
                    const LONGLONG ms = left * 1000 / rate;
                    Sleep(ms > 1 ? static_cast<DWORD>(ms - 1) : 0);
                }
                if (InterlockedCompareExchange(&stop_, 0, 0)) break;
                // Whatever changed meanwhile is in the picture taken now.
                InterlockedExchange(&pending_, 0);
                ResetEvent(wake_);
            }
            // A failed snapshot skips the frame without presenting.
            if (!dev_->snapshot(&frame, &converter)) continue;
        } else if (!shown || !IsWindow(frame.window)) {
            continue;
        }
        if (presenter && presenter->window() != frame.window) presenter.reset();
        if (!presenter && !gl_broken) {
            // The automatic choice refuses the generic software renderer; an explicit OpenGL
            // choice accepts it. A failure here disables OpenGL for the rest of the loop.
            presenter = GlPresenter::create(frame.window, settings_, settings_.renderer == RendererChoice::Auto);
            if (!presenter) gl_broken = true;
        }
        if (!presenter) presenter.reset(new GdiPresenter(frame.window));

        const LONGLONG now = ticks();
        if (news) ++frames_this_second;
        // Once a second or more has passed, fps becomes new frames times rate over elapsed ticks,
        // for example 61 frames in 1.02 s gives 59 (truncated). Repaints are not counted.
        if (now - second_start >= rate) {
            fps = static_cast<unsigned>(frames_this_second * rate / (now - second_start));
            frames_this_second = 0;
            second_start = now;
        }
        // The digits go into the frame's own pixels, whose rows are exactly width words apart.
        if (settings_.draw_fps) draw_counter(frame.pixels.data(), frame.width, frame.height, frame.width, fps);
        // A broken presenter is replaced by GDI for good, and the same frame is drawn again
        // through it.
        if (!presenter->present(frame, settings_)) {
            presenter.reset(new GdiPresenter(frame.window));
            gl_broken = true;
            presenter->present(frame, settings_);
        }
        set_active_renderer(presenter->kind());
        // Only new frames move the pacing base, so repaints do not delay the next real frame.
        if (news) last_present = now;
        shown = true;
    }
    // The presenter is destroyed on this thread, where its OpenGL context is current.
    presenter.reset();
}

}  // namespace dd
