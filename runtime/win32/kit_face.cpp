// The kit's Windows face: shows the model's windows as real windows, runs the
// message loop for the model's event loop, and starts the kit.
#include <windows.h>
#include <commctrl.h>
#include <mmsystem.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "kit_face.h"

#if __has_include("vuq/layouts.h")
#include "vuq/layouts.h"
#define VUQ_HAVE_CARRIED_LAYOUTS 1
#endif

namespace kit {

namespace {

// A modal window's loop: the windows it disabled and the one to return to.
struct ModalRecord {
    ui::Window* window = nullptr;
    HWND hwnd = nullptr;
    std::vector<HWND> disabled;
    HWND previous = nullptr;
    bool released = false;
};

std::vector<ModalRecord> g_modals;
// Face data of closed windows, freed once no call into the model is under
// way (a handler may close the window whose message is being handled).
std::vector<std::unique_ptr<WinData>> g_graveyard;

void release(ModalRecord& m) {
    if (m.released) return;
    m.released = true;
    for (HWND h : m.disabled)
        if (IsWindow(h)) EnableWindow(h, TRUE);
}

void activate_previous(const ModalRecord& m) {
    HWND prev = m.previous;
    if (prev && IsWindow(prev) && IsWindowEnabled(prev) && IsWindowVisible(prev)) SetForegroundWindow(prev);
}

class WindowsFace final : public ui::Face {
  public:
    void create(ui::Window& window) override {
        auto* wd = new WinData();
        wd->win = &window;
        window.face_data = wd;
        build_window(*wd);
    }

    void destroy(ui::Window& window) override {
        auto* wd = static_cast<WinData*>(window.face_data);
        if (!wd) return;
        HWND hwnd = wd->hwnd;
        bool was_active = hwnd && GetActiveWindow() == hwnd;
        // A modal window gives the others back before it goes, so that the
        // system activates the one beneath rather than another program.
        ModalRecord* modal = nullptr;
        for (ModalRecord& m : g_modals)
            if (m.window == &window) modal = &m;
        if (modal) release(*modal);
        wd->win = nullptr;
        window.face_data = nullptr;
        if (hwnd) DestroyWindow(hwnd);
        wd->hwnd = nullptr;
        g_graveyard.emplace_back(wd);
        if (modal && was_active) activate_previous(*modal);
    }

    void changed(ui::Window& window, int index, ui::Prop prop) override {
        auto* wd = static_cast<WinData*>(window.face_data);
        if (wd) apply_change(*wd, index, prop);
    }

    void activate(ui::Window& window) override {
        auto* wd = static_cast<WinData*>(window.face_data);
        if (!wd || !wd->hwnd) return;
        wd->shown = true;
        if (IsIconic(wd->hwnd)) ShowWindow(wd->hwnd, SW_RESTORE);
        else if (!IsWindowVisible(wd->hwnd)) ShowWindow(wd->hwnd, SW_SHOWNORMAL);
        SetForegroundWindow(wd->hwnd);
    }

    void modal_begin(ui::Window& window) override {
        auto* wd = static_cast<WinData*>(window.face_data);
        ModalRecord m;
        m.window = &window;
        m.hwnd = wd ? wd->hwnd : nullptr;
        // The window to return to is the one active before this one shows.
        HWND active = GetActiveWindow();
        if (active && active != m.hwnd && win_data(active)) m.previous = active;
        if (wd && wd->hwnd && !wd->shown) {
            // Painted at once: it goes before the windows it waits over.
            show_first(*wd);
            UpdateWindow(wd->hwnd);
        }
        for (ui::Window* other : ui::open_windows()) {
            if (other == &window) continue;
            auto* od = static_cast<WinData*>(other->face_data);
            if (!od || !od->hwnd || !IsWindowEnabled(od->hwnd)) continue;
            if (!m.previous) m.previous = od->hwnd;
            EnableWindow(od->hwnd, FALSE);
            m.disabled.push_back(od->hwnd);
        }
        g_modals.push_back(m);
        if (m.hwnd) SetForegroundWindow(m.hwnd);
    }

    void modal_end(ui::Window& window) override {
        for (auto it = g_modals.rbegin(); it != g_modals.rend(); ++it) {
            if (it->window != &window) continue;
            bool was_released = it->released;
            release(*it);
            if (!was_released) activate_previous(*it);
            g_modals.erase(std::next(it).base());
            return;
        }
    }

    void play_sound(rt::ByteView wav) override {
        if (wav.empty()) return;
        // Without an audio device this fails quietly.
        PlaySoundA(reinterpret_cast<LPCSTR>(wav.data), nullptr, SND_MEMORY | SND_ASYNC | SND_NODEFAULT);
    }

    long long now_ms() override {
        // GetTickCount, carried on past its 49.7-day wrap.
        static DWORD last = 0;
        static long long high = 0;
        DWORD t = GetTickCount();
        if (t < last) high += 0x100000000LL;
        last = t;
        return high + t;
    }

    Pump pump(long long deadline_ms, bool /*waiting*/) override {
        if (!model_busy()) g_graveyard.clear();
        if (!dispatch(deadline_ms)) {
            DWORD timeout = INFINITE;
            if (deadline_ms >= 0) {
                long long left = deadline_ms - now_ms();
                timeout = left <= 0 ? 0 : DWORD(std::min<long long>(left, 0x7FFFFFF0LL));
            }
            if (timeout != 0) MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
            dispatch(deadline_ms);
        }
        return Pump::Progress;
    }

  private:
    // Handles the messages waiting; false when there were none.
    bool dispatch(long long deadline_ms) {
        MSG msg;
        int handled = 0;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ++handled;
            if (msg.message == WM_QUIT) continue;   // the model decides when the program ends
            if (!handle_key_navigation(msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            // Timers that fall due go first, however busy the queue is.
            if (deadline_ms >= 0 && now_ms() >= deadline_ms) break;
            if (handled >= 500) break;
        }
        return handled > 0;
    }
};

WindowsFace g_face;

}  // namespace

void raise_modal() {
    for (auto it = g_modals.rbegin(); it != g_modals.rend(); ++it) {
        if (it->released || !it->hwnd || !IsWindow(it->hwnd)) continue;
        if (IsIconic(it->hwnd)) ShowWindow(it->hwnd, SW_RESTORE);
        SetForegroundWindow(it->hwnd);
        return;
    }
}

}  // namespace kit

namespace ui {

void start_kit() {
    static bool started = false;
    if (started) return;
    started = true;
    kit::start_pictures();
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    kit::start_fonts();
    kit::register_classes();
    set_face(&kit::g_face);
#ifdef VUQ_HAVE_CARRIED_LAYOUTS
    for (int i = 0; i < vuq::kCarriedLayoutCount; ++i) add_layout(vuq::kCarriedLayouts[i].text);
#endif
}

}  // namespace ui
