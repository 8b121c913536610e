/* Stand-in for VUQ.exe, the game.
 *
 * Appends its command line to game.log in its own folder and shows a small
 * window titled "VUQ" with the command line in it for a moment (1.5 s), then
 * ends with exit code 0. While the file game-hold.txt is in its folder the
 * window stays until it is closed. */
#include "standin_common.h"

#define GAME_TEXT_ID 100
#define GAME_TIMER_ID 1
#define GAME_SHOW_MS 1500

static LRESULT CALLBACK game_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    switch (msg) {
        case WM_TIMER:
            if (wparam == GAME_TIMER_ID) DestroyWindow(hwnd);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR args, int show) {
    (void)previous;
    (void)args;
    const char* command_line = GetCommandLineA();
    char path[MAX_PATH * 2];
    standin_own_file("game.log", path, sizeof path);
    standin_append_line(path, command_line);
    standin_own_file("game-hold.txt", path, sizeof path);
    BOOL hold = GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;

    WNDCLASSA wc;
    ZeroMemory(&wc, sizeof wc);
    wc.lpfnWndProc = game_proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(NULL, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = "VUQStandInGame";
    if (!RegisterClassA(&wc)) return 1;
    HWND window = CreateWindowExA(0, wc.lpszClassName, "VUQ", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 520, 140, NULL, NULL, instance, NULL);
    if (!window) return 1;
    CreateWindowExA(0, "STATIC", command_line, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 12,
                    12, 480, 80, window, (HMENU)(INT_PTR)GAME_TEXT_ID, instance, NULL);
    ShowWindow(window, show);
    UpdateWindow(window);
    if (!hold) SetTimer(window, GAME_TIMER_ID, GAME_SHOW_MS, NULL);

    MSG msg;
    while (GetMessageA(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
