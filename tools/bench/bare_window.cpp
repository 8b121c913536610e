// The benchmark's yardstick: the least a Windows GUI program does to show a
// window. It registers a class, creates a 240x360 window, shows it, paints
// it once and waits for messages until it is closed.
//
//   bare_window.exe            plain GDI painting
//   bare_window.exe gdiplus    GDI+ started first and used for the painting:
//                              the baseline of memory for a program that
//                              draws through GDI+, as the launcher does
//   bare_window.exe late       shows the window, then leaves it unpainted for
//                              a second while answering every other message
//   bare_window.exe busy       shows and paints the window, then is busy for
//                              a second before it waits for messages
// The last two check that the timer notices a window still waiting for its
// paint and a program still busy (scripts/bench.sh --check).
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <cstring>

namespace {

bool g_gdiplus = false;

LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT r;
            GetClientRect(hwnd, &r);
            if (g_gdiplus) {
                Gdiplus::Graphics g(dc);
                Gdiplus::SolidBrush brush(Gdiplus::Color(255, 40, 60, 90));
                g.FillRectangle(&brush, 0, 0, r.right, r.bottom);
            } else {
                HBRUSH brush = CreateSolidBrush(RGB(40, 60, 90));
                FillRect(dc, &r, brush);
                DeleteObject(brush);
            }
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR args, int show) {
    g_gdiplus = std::strcmp(args, "gdiplus") == 0;
    const bool late = std::strcmp(args, "late") == 0;
    const bool busy = std::strcmp(args, "busy") == 0;
    ULONG_PTR token = 0;
    if (g_gdiplus) {
        Gdiplus::GdiplusStartupInput input;
        if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return 1;
    }

    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpfnWndProc = window_proc;
    wc.lpszClassName = "VUQ.BareWindow";
    if (!RegisterClassExA(&wc)) return 1;
    // The launcher's kind of window: a pop-up that draws all of itself.
    HWND hwnd = CreateWindowExA(WS_EX_APPWINDOW, wc.lpszClassName, "bare window",
                                WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX, 48, 48, 240, 360, nullptr, nullptr,
                                instance, nullptr);
    if (!hwnd) return 1;
    ShowWindow(hwnd, show == SW_SHOWDEFAULT ? SW_SHOWNORMAL : show);
    if (late) {
        // Every message but the paint is answered (so the process counts as
        // waiting for input), the paint waits a second.
        const DWORD until = GetTickCount() + 1000;
        while (int(GetTickCount() - until) < 0) {
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, WM_PAINT - 1, PM_REMOVE) ||
                   PeekMessageA(&m, nullptr, WM_PAINT + 1, 0xFFFFFFFF, PM_REMOVE)) {
                TranslateMessage(&m);
                DispatchMessageA(&m);
            }
            Sleep(10);
        }
    }
    UpdateWindow(hwnd);
    if (busy) Sleep(1000);

    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    if (g_gdiplus) Gdiplus::GdiplusShutdown(token);
    return 0;
}
