// The kit's Windows face driven the way an automation tool drives it: through
// window messages sent to the real windows, with the kit's loop pumped
// briefly afterwards. Each case checks the model (what handlers read), the
// events raised, and what the windows answer.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kit_fonts.h"
#include "rt/services.h"
#include "rt/text.h"
#include "ruletools.h"
#include "rt/ui.h"
#include "rt/ui_model.h"

namespace {

// Two group boxes each hold a radio box checked from the start, so radio grouping can be seen
// across them; chk_off is disabled and btn_hidden hidden for the click and Tab cases; the timer at
// 40 ms runs g_on_tick.
const char kLayout[] = R"(
window kit_test 400 300 title="VUQ kit test"
skin    skin       -   0   0 400 300 text="测试窗口" color=240,244,252
group   g1         -  10  34 180 120 text="组一"
check   chk        g1 10  34 100  20 text="选项"
check   chk_off    g1 10  56 100  20 text="不可用" enabled=0
radio   ra         g1 10  78  70  18 text="甲" checked=1
radio   rb         g1 90  78  70  18 text="乙"
group   g2         - 200  34 190 120 text="组二"
radio   rc         g2 10  34  70  18 text="丙" checked=1
slider  sld        g2 10  60 160  14 min=10 max=20 pos=12
button  btn        -  10 160  80  28 text="按钮"
button  btn_hidden - 100 160  80  28 text="隐藏" visible=0
edit    ed         -  10 200 180  24 text="初始"
edit    ml         - 200 160 190  60 multiline=1
combo   cb         -  10 236 180  26
label   lbl        - 200 236 190  20 text="标签"
timer   tm         -   0   0   0   0 interval=40
)";

// Layout name used to load, find and bind the window.
const char kName[] = "kit_test";
// The system title from the window row; the skin's text is separate and does not change it.
const char kTitle[] = "VUQ kit test";

// Events raised, by control name.
std::map<std::string, int> g_events;
// Work for the timer's next tick (runs inside loops the test cannot reach,
// such as a message box's).
std::function<void()> g_on_tick;

// One handler per control: each N is a distinct function counting into g_events under its own
// name, bound with ui::bind like any plain function.
template <int N>
struct Counter {
    static const char* name;
    static void handler() { ++g_events[name]; }
};
// Gives one instantiation its name, which is the key the tests read from g_events.
#define VUQ_COUNTER(n, label) template <> const char* Counter<n>::name = label;
VUQ_COUNTER(0, "chk")
VUQ_COUNTER(1, "chk_off")
VUQ_COUNTER(2, "ra")
VUQ_COUNTER(3, "rb")
VUQ_COUNTER(4, "rc")
VUQ_COUNTER(5, "sld")
VUQ_COUNTER(6, "btn")
VUQ_COUNTER(7, "ed")
VUQ_COUNTER(8, "ml")
VUQ_COUNTER(9, "cb")
VUQ_COUNTER(10, "created")

void tick() {
    // The work is moved out and cleared before it runs, so it runs at most once; a tick arriving
    // while it runs, for example inside a message box the work keeps open, finds nothing to do.
    if (!g_on_tick) return;
    auto work = std::move(g_on_tick);
    g_on_tick = nullptr;
    work();
}

// Bound once in main before any test loads the window; an empty control name stands for the
// window's creation, counted as "created".
void bind_all() {
    ui::bind(kName, "chk", Counter<0>::handler);
    ui::bind(kName, "chk_off", Counter<1>::handler);
    ui::bind(kName, "ra", Counter<2>::handler);
    ui::bind(kName, "rb", Counter<3>::handler);
    ui::bind(kName, "rc", Counter<4>::handler);
    ui::bind(kName, "sld", Counter<5>::handler);
    ui::bind(kName, "btn", Counter<6>::handler);
    ui::bind(kName, "ed", Counter<7>::handler);
    ui::bind(kName, "ml", Counter<8>::handler);
    ui::bind(kName, "cb", Counter<9>::handler);
    ui::bind(kName, "", Counter<10>::handler);
    ui::bind(kName, "tm", tick);
}

// Kit controls have class names starting "VUQ."; the native controls inside them do not.
bool is_kit_control(HWND h) {
    char name[32] = {};
    GetClassNameA(h, name, sizeof name);
    return std::strncmp(name, "VUQ.", 4) == 0;
}

// Our control of that id (the native boxes inside ours have ids of their own).
HWND find_descendant(HWND parent, int id) {
    // Depth-first; the class check passes over a native box inside a kit control that carries the
    // same id.
    for (HWND ch = GetWindow(parent, GW_CHILD); ch; ch = GetWindow(ch, GW_HWNDNEXT)) {
        if (GetDlgCtrlID(ch) == id && is_kit_control(ch)) return ch;
        if (HWND d = find_descendant(ch, id)) return d;
    }
    return nullptr;
}

// Looks only at direct children, by exact class name and exact window text of up to 255 bytes.
HWND find_child_with_text(HWND parent, const char* cls, const rt::Text& text) {
    for (HWND ch = GetWindow(parent, GW_CHILD); ch; ch = GetWindow(ch, GW_HWNDNEXT)) {
        char name[32] = {};
        GetClassNameA(ch, name, sizeof name);
        char t[256] = {};
        GetWindowTextA(ch, t, sizeof t);
        if (lstrcmpA(name, cls) == 0 && text == t) return ch;
    }
    return nullptr;
}

rt::Text text_of(HWND h) {
    char buf[1024] = {};
    // WM_GETTEXT returns the number of bytes copied, which sizes the result; texts beyond 1023
    // bytes are cut.
    LRESULT n = SendMessageA(h, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf));
    return rt::Text(buf, size_t(n));
}

class KitTest : public ::testing::Test {
  protected:
    // Every test starts from a fresh window, no events counted and no tick work pending.
    void SetUp() override {
        g_events.clear();
        g_on_tick = nullptr;
        win = ui::load_window(kName, false);
        ASSERT_NE(win, nullptr);
        // Pumping lets the window come up and its created event run before the test looks for it.
        pump();
        // Found by the kit's window class and the system title.
        top = FindWindowA("VUQ.Window", kTitle);
        ASSERT_NE(top, nullptr);
    }
    void TearDown() override {
        // Pending tick work is dropped and every window closed, a window a test reopened included.
        g_on_tick = nullptr;
        ui::close_all_windows();
        pump();
    }

    // Runs the kit's loop for ms milliseconds so posted messages, repaints and timer ticks happen.
    static void pump(int ms = 40) { ui::wait_ms(ms); }
    ui::Ctl c(const char* name) { return ui::ctl(win, name); }
    // Goes from the control's name to its model index, to the id stored for it, to the window with
    // that id; an unknown name gives null.
    HWND item(const char* name) {
        ui::Ctl k = c(name);
        return k ? find_descendant(top, win->controls[size_t(k.index)].id) : nullptr;
    }
    static LRESULT send(HWND h, UINT msg, WPARAM wp = 0, LPARAM lp = 0) { return SendMessageA(h, msg, wp, lp); }

    ui::Window* win = nullptr;
    HWND top = nullptr;
};

// --- the windows stand for the model --------------------------------------------

TEST_F(KitTest, EveryControlIsAChildWindowOfItsClassWithTheModelsIdAndText) {
    struct Case {
        const char* name;
        const char* cls;
        const char* parent;   // null: the window itself
    } cases[] = {
        {"g1", "VUQ.Group", nullptr},   {"chk", "VUQ.Check", "g1"},   {"ra", "VUQ.Radio", "g1"},
        {"sld", "VUQ.Slider", "g2"},    {"btn", "VUQ.Button", nullptr}, {"ed", "VUQ.Edit", nullptr},
        {"cb", "VUQ.Combo", nullptr},   {"lbl", "VUQ.Label", nullptr},
    };
    // Each control must be a window of its kit class whose id is kControlIdBase plus its model
    // index, whose parent is its group box or the top window, and whose text is the model's.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        HWND h = item(k.name);
        ASSERT_NE(h, nullptr);
        char cls[32] = {};
        GetClassNameA(h, cls, sizeof cls);
        EXPECT_STREQ(cls, k.cls);
        EXPECT_EQ(GetDlgCtrlID(h), ui::kControlIdBase + c(k.name).index);
        EXPECT_EQ(GetParent(h), k.parent ? item(k.parent) : top);
        EXPECT_EQ(text_of(h), ui::text(c(k.name)));
    }
    // The top-level window: our own frame, the model's size, its title.
    RECT r;
    GetWindowRect(top, &r);
    EXPECT_EQ(r.right - r.left, 400);
    EXPECT_EQ(r.bottom - r.top, 300);
    // The kit draws its own frame, so the window has no system caption.
    EXPECT_FALSE(GetWindowLongPtrA(top, GWL_STYLE) & WS_CAPTION);
    // The creation handler ran exactly once.
    EXPECT_EQ(g_events["created"], 1);
}

TEST_F(KitTest, ProgramWritesShowInTheWindowsAndRaiseNoEvent) {
    // Program writes through the kit change the windows but count as no player change.
    ui::set_text(c("btn"), "新文字");
    ui::set_visible(c("btn"), false);
    ui::set_enabled(c("chk"), false);
    ui::set_text(c("skin"), "新标题");
    pump();
    EXPECT_EQ(text_of(item("btn")), "新文字");
    EXPECT_FALSE(IsWindowVisible(item("btn")));
    EXPECT_TRUE(IsWindowVisible(item("lbl")));
    EXPECT_FALSE(IsWindowEnabled(item("chk")));
    // Writing the skin's text leaves the system title as it was.
    EXPECT_EQ(text_of(top), kTitle);   // the layout gives the system title

    ui::set_left(c("btn"), 30);
    ui::set_top(c("btn"), 170);
    pump();
    RECT r;
    GetWindowRect(item("btn"), &r);
    // Turns the button's screen rectangle into the top window's client coordinates, where the
    // model's left and top apply.
    MapWindowPoints(nullptr, top, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 170);

    ui::set_size(win, 420, 310);
    pump();
    GetWindowRect(top, &r);
    EXPECT_EQ(r.right - r.left, 420);
    EXPECT_EQ(r.bottom - r.top, 310);
    // Only the created count may be non-zero after all these writes.
    for (const auto& e : g_events) {
        if (e.first == "created") continue;
        EXPECT_EQ(e.second, 0) << e.first;
    }
}

TEST_F(KitTest, WindowOpacityMakesTheWindowLayered) {
    // An opacity below 255 makes the window layered with that alpha; 255 takes the layered style
    // off again.
    ui::set_opacity(ui::skin(win), 128);
    pump();
    ASSERT_TRUE(GetWindowLongPtrA(top, GWL_EXSTYLE) & WS_EX_LAYERED);
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(top, nullptr, &alpha, &flags));
    EXPECT_EQ(alpha, 128);
    EXPECT_TRUE(flags & LWA_ALPHA);
    ui::set_opacity(ui::skin(win), 255);
    pump();
    EXPECT_FALSE(GetWindowLongPtrA(top, GWL_EXSTYLE) & WS_EX_LAYERED);
}

// --- check boxes, radio boxes, buttons ------------------------------------------

TEST_F(KitTest, ClickingACheckBoxFlipsItAndRaisesOneEventEachTime) {
    HWND chk = item("chk");
    // The layout leaves chk unticked.
    ASSERT_EQ(send(chk, BM_GETCHECK), BST_UNCHECKED);
    // A click from outside counts as the player's: the model flips and one event is raised per
    // click.
    send(chk, BM_CLICK);
    EXPECT_TRUE(ui::checked(c("chk")));
    EXPECT_EQ(send(chk, BM_GETCHECK), BST_CHECKED);
    EXPECT_EQ(g_events["chk"], 1);
    send(chk, BM_CLICK);
    EXPECT_FALSE(ui::checked(c("chk")));
    EXPECT_EQ(g_events["chk"], 2);
}

TEST_F(KitTest, SettingACheckBoxByProgramOrBySetCheckRaisesNoEvent) {
    HWND chk = item("chk");
    // Both a program write and a BM_SETCHECK from outside reach the other side but raise no event.
    ui::set_checked(c("chk"), true);
    EXPECT_EQ(send(chk, BM_GETCHECK), BST_CHECKED);
    send(chk, BM_SETCHECK, BST_UNCHECKED);
    EXPECT_FALSE(ui::checked(c("chk")));
    EXPECT_EQ(g_events["chk"], 0);
}

TEST_F(KitTest, ACheckBoxThePlayerCannotReachIgnoresClicks) {
    struct Case {
        const char* what;
        const char* control;
        std::function<void()> setup;
    } cases[] = {
        {"disabled itself", "chk_off", [] {}},
        {"in a disabled group box", "chk", [&] { ui::set_enabled(c("g1"), false); }},
    };
    // The cases share one window: the first needs no set-up, the second disables g1 and leaves it
    // disabled. Each tries BM_CLICK and then a raw mouse press and release at (5, 5).
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        k.setup();
        pump();
        HWND h = item(k.control);
        send(h, BM_CLICK);
        send(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        send(h, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        EXPECT_FALSE(ui::checked(c(k.control)));
        EXPECT_EQ(g_events[k.control], 0);
    }
}

TEST_F(KitTest, ClickingARadioBoxClearsOnlyItsOwnGroup) {
    // ra and rb share g1, so ra is cleared; rc sits in g2 and stays checked.
    send(item("rb"), BM_CLICK);
    EXPECT_TRUE(ui::checked(c("rb")));
    EXPECT_FALSE(ui::checked(c("ra")));
    EXPECT_TRUE(ui::checked(c("rc")));   // another group box
    EXPECT_EQ(send(item("ra"), BM_GETCHECK), BST_UNCHECKED);
    EXPECT_EQ(g_events["rb"], 1);
    EXPECT_EQ(g_events["ra"], 0);
}

TEST_F(KitTest, AButtonIsPressedByEveryPlayerGestureAndOnlyThose) {
    HWND btn = item("btn");
    struct Case {
        const char* what;
        std::function<void()> act;
        int events;
    } cases[] = {
        {"BM_CLICK", [&] { send(btn, BM_CLICK); }, 1},
        {"mouse down and up inside", [&] {
             send(btn, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
             send(btn, WM_LBUTTONUP, 0, MAKELPARAM(12, 12));
         }, 1},
        {"mouse let go outside", [&] {
             send(btn, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
             send(btn, WM_LBUTTONUP, 0, MAKELPARAM(200, 12));
         }, 0},
        {"space", [&] {
             SetFocus(btn);
             send(btn, WM_KEYDOWN, VK_SPACE, 1);
             send(btn, WM_KEYUP, VK_SPACE, 1);
         }, 1},
        {"enter", [&] {
             SetFocus(btn);
             send(btn, WM_KEYDOWN, VK_RETURN, 1);
         }, 1},
        {"mouse up alone", [&] { send(btn, WM_LBUTTONUP, 0, MAKELPARAM(12, 12)); }, 0},
    };
    // The count is reset before each gesture. The button is 80 by 28, so a release at x 200 falls
    // outside it and presses nothing; Enter presses on key down alone, while Space is sent as a
    // down and an up.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        g_events["btn"] = 0;
        k.act();
        pump();
        EXPECT_EQ(g_events["btn"], k.events);
    }
}

TEST_F(KitTest, ACheckBoxIsDrawnAfterItsState) {
    // Renders the control into a bitmap of our own, as WM_PRINTCLIENT asks.
    HWND chk = item("chk");
    // Draws the control's client area through WM_PRINTCLIENT into a memory bitmap of the same size
    // and returns every pixel, row by row.
    auto render = [&] {
        RECT r;
        GetClientRect(chk, &r);
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP bmp = CreateCompatibleBitmap(screen, r.right, r.bottom);
        HGDIOBJ old = SelectObject(dc, bmp);
        send(chk, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
        std::vector<COLORREF> px;
        for (int y = 0; y < r.bottom; ++y)
            for (int x = 0; x < r.right; ++x) px.push_back(GetPixel(dc, x, y));
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
        return px;
    };
    std::vector<COLORREF> off = render();
    ui::set_checked(c("chk"), true);
    std::vector<COLORREF> on = render();
    // Ticking must change the drawing, and clearing again must give back exactly the first pixels.
    EXPECT_NE(off, on);
    ui::set_checked(c("chk"), false);
    EXPECT_EQ(render(), off);
}

// --- text boxes -----------------------------------------------------------------

TEST_F(KitTest, TextSentToAnEditBoxIsAPlayersChange) {
    struct Case {
        const char* control;
        const char* text;
    } cases[] = {
        {"ed", "新的昵称"},
        {"ml", "第一行\r\n第二行"},
        {"ed", ""},
    };
    // Each case starts with no events; an empty text and a CR LF line break count like any other
    // text.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.control);
        g_events.clear();
        HWND h = item(k.control);
        // WM_SETTEXT from outside is taken as the player's edit: one event, and model and window
        // both hold the text.
        send(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(k.text));
        pump();
        EXPECT_EQ(g_events[k.control], 1);
        EXPECT_EQ(ui::text(c(k.control)), k.text);
        EXPECT_EQ(text_of(h), k.text);
    }
}

TEST_F(KitTest, TypingIntoTheNativeEditReachesTheModel) {
    HWND outer = item("ed");
    // Sent to the kit's outer control, the selection and replace messages reach the text field
    // inside it.
    send(outer, EM_SETSEL, 0, -1);
    send(outer, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("abc"));
    pump();
    EXPECT_EQ(ui::text(c("ed")), "abc");
    EXPECT_EQ(g_events["ed"], 1);
}

TEST_F(KitTest, AProgramWriteToAnEditBoxRaisesNoEvent) {
    ui::set_text(c("ed"), "程序写入");
    ui::set_text(c("ml"), "a\r\nb");
    pump();
    EXPECT_EQ(text_of(item("ed")), "程序写入");
    EXPECT_EQ(text_of(item("ml")), "a\r\nb");
    EXPECT_EQ(g_events["ed"], 0);
    EXPECT_EQ(g_events["ml"], 0);
}

// While the player types in a box, a program write changes what it shows and
// leaves the caret and selection where they were (clamped to the new text);
// a box the player emptied shows the new text selected.
TEST_F(KitTest, AProgramWriteKeepsThePlayersCaret) {
    // In the third case "abcdef" with 3 to 6 selected is overwritten with "ab", two bytes long, so
    // both ends clamp to 2. In the fourth the box was empty, so the whole new text, 0 to 8, ends
    // up selected.
    struct Case {
        const char* control;
        const char* before;
        DWORD start, end;   // the player's selection
        const char* written;
        DWORD kept_start, kept_end;
    } cases[] = {
        {"ed", "8", 1, 1, "8*768", 1, 1},
        {"ed", "abcdef", 2, 4, "abcdefgh", 2, 4},
        {"ed", "abcdef", 3, 6, "ab", 2, 2},
        {"ed", "", 0, 0, "1024*768", 0, 8},
        {"cb", "80", 2, 2, "80*768", 2, 2},
        {"cb", "1024*768", 0, 8, "8*768", 0, 5},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.control) + " '" + k.before + "' -> '" + k.written + "'");
        HWND box = item(k.control);
        // The kit's edit holds a native Edit; the kit's combo holds a native ComboBox with the
        // Edit inside that.
        HWND field = FindWindowExA(box, nullptr, "Edit", nullptr);
        if (!field) field = FindWindowExA(FindWindowExA(box, nullptr, "ComboBox", nullptr), nullptr, "Edit", nullptr);
        ASSERT_NE(field, nullptr);
        // The field must really hold the focus, since the rule is about a box the player is typing
        // in.
        SetForegroundWindow(top);
        SetFocus(field);
        ASSERT_EQ(GetFocus(), field);
        // Sent to the native field, this plays the player's typing.
        send(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(k.before));
        send(field, EM_SETSEL, k.start, k.end);
        ui::set_text(c(k.control), k.written);
        pump();
        DWORD start = 0, end = 0;
        send(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(text_of(box), k.written);
        EXPECT_EQ(start, k.kept_start);
        EXPECT_EQ(end, k.kept_end);
    }
}

// A text that ends in a lead byte without its trail byte reaches the
// windows without it: the system would take the end marker for the trail
// byte and read on past the text.
TEST_F(KitTest, TextsReachTheWindowsInWholeCharacters) {
    // Each written text ends in a lead byte without its trail; in "ab\xB0\xA1\xB0" the complete
    // pair before it stays and only the last byte is dropped.
    const struct {
        const char* control;
        rt::Text written, shown;
    } cases[] = {
        {"btn", "按钮\xB0", "按钮"},
        {"lbl", "\xDE", ""},
        {"ed", "\xDE", ""},
        {"ed", "ab\xB0\xA1\xB0", "ab\xB0\xA1"},
        {"cb", "1024\xB0", "1024"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.control) + " '" + k.written + "'");
        ui::set_text(c(k.control), k.written);
        pump();
        EXPECT_EQ(text_of(item(k.control)), k.shown);
        EXPECT_EQ(ui::text(c(k.control)), k.written) << "the model keeps what the program wrote";
    }
    // Combo items are trimmed the same way.
    ui::combo_add(c("cb"), "800\xB0");
    pump();
    HWND combo = FindWindowExA(item("cb"), nullptr, "ComboBox", nullptr);
    ASSERT_NE(combo, nullptr);
    const LRESULT last = send(combo, CB_GETCOUNT) - 1;
    char got[64] = {};
    // Checking the length first keeps CB_GETLBTEXT within the 64-byte buffer.
    ASSERT_LT(send(combo, CB_GETLBTEXTLEN, WPARAM(last)), LRESULT(sizeof got));
    send(combo, CB_GETLBTEXT, WPARAM(last), reinterpret_cast<LPARAM>(got));
    EXPECT_STREQ(got, "800");
}

// --- repainting -------------------------------------------------------------------

// A change repaints only what it touches: the control, or a group box's
// caption row; several changes in a row make one repaint of their union.
TEST_F(KitTest, AChangeInvalidatesOnlyWhatItTouches) {
    // A control's rectangle in the top window's client coordinates.
    auto rect_of = [&](const char* name) {
        HWND h = item(name);
        RECT r;
        GetWindowRect(h, &r);
        MapWindowPoints(nullptr, top, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        std::vector<RECT> touched;
    } cases[] = {
        {"a label's colour", [&] { ui::set_color(c("lbl"), 0x0000FF); }, {rect_of("lbl")}},
        {"a check box ticked", [&] { ui::set_checked(c("chk"), true); }, {rect_of("chk")}},
        {"a group box's caption colour", [&] { ui::set_color(c("g2"), 0x00FF00); },
         {[&] {
              // The caption row is the top 30 pixels of the group box, never more than its height.
              RECT r = rect_of("g2");
              r.bottom = std::min<LONG>(r.bottom, r.top + 30);
              return r;
          }()}},
        {"two buttons' colours", [&] {
             ui::set_color(c("btn"), 0xFF0000);
             ui::set_color(c("chk"), 0x00FFFF);
         }, {rect_of("btn"), rect_of("chk")}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Each case starts from a fully painted window: anything pending is painted now, and after
        // that nothing may be invalid.
        pump();
        RedrawWindow(top, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        RECT none;
        ASSERT_FALSE(GetUpdateRect(top, &none, FALSE)) << "painted before the change";
        // No pump follows the change, so the update region is read before any repaint clears it;
        // it must equal the union of the expected rectangles exactly.
        k.change();
        HRGN expected = CreateRectRgn(0, 0, 0, 0);
        for (const RECT& r : k.touched) {
            HRGN one = CreateRectRgnIndirect(&r);
            CombineRgn(expected, expected, one, RGN_OR);
            DeleteObject(one);
        }
        HRGN got = CreateRectRgn(0, 0, 0, 0);
        // FALSE reads the region without erasing the background.
        GetUpdateRgn(top, got, FALSE);
        RECT box;
        GetRgnBox(got, &box);
        EXPECT_TRUE(EqualRgn(expected, got)) << "invalid: " << box.left << "," << box.top << " " << box.right << ","
                                             << box.bottom;
        DeleteObject(expected);
        DeleteObject(got);
    }
}

// --- combo boxes ----------------------------------------------------------------

TEST_F(KitTest, AComboBoxShowsTheModelsItemsAndPicksLikeAPlayer) {
    for (const char* s : {"800x600", "1024x768", "1280x720"}) ui::combo_add(c("cb"), s);
    HWND cb = item("cb");
    // The kit's combo window itself answers the combo box messages.
    ASSERT_EQ(send(cb, CB_GETCOUNT), 3);
    char buf[64] = {};
    ASSERT_EQ(send(cb, CB_GETLBTEXTLEN, 1), 8);
    send(cb, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(buf));
    EXPECT_STREQ(buf, "1024x768");
    // No item is selected after adding, so CB_GETCURSEL gives CB_ERR.
    EXPECT_EQ(send(cb, CB_GETCURSEL), CB_ERR);

    // Selecting from outside counts as the player's pick: the model takes the item's text and one
    // event is raised.
    EXPECT_EQ(send(cb, CB_SETCURSEL, 2), 2);
    pump();
    EXPECT_EQ(ui::text(c("cb")), "1280x720");
    EXPECT_EQ(text_of(cb), "1280x720");
    EXPECT_EQ(send(cb, CB_GETCURSEL), 2);
    EXPECT_EQ(g_events["cb"], 1);

    // A program write: the text only, no item selected, no event.
    ui::set_text(c("cb"), "640x480");
    pump();
    EXPECT_EQ(text_of(cb), "640x480");
    EXPECT_EQ(send(cb, CB_GETCURSEL), CB_ERR);
    EXPECT_EQ(g_events["cb"], 1);

    // Picking an item again after the write is a change again.
    send(cb, CB_SETCURSEL, 2);
    pump();
    EXPECT_EQ(ui::text(c("cb")), "1280x720");
    EXPECT_EQ(g_events["cb"], 2);

    // Typed text (WM_SETTEXT from outside) is a change too.
    send(cb, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("1920x1080"));
    pump();
    EXPECT_EQ(ui::text(c("cb")), "1920x1080");
    EXPECT_EQ(g_events["cb"], 3);

    // Adding an item keeps the shown text and raises nothing.
    ui::combo_add(c("cb"), "2560x1440");
    pump();
    EXPECT_EQ(send(cb, CB_GETCOUNT), 4);
    EXPECT_EQ(text_of(cb), "1920x1080");
    EXPECT_EQ(g_events["cb"], 3);
}

// --- sliders --------------------------------------------------------------------

TEST_F(KitTest, ASliderAnswersTheTrackbarQuestionsAndClampsProgramWrites) {
    HWND sld = item("sld");
    // The kit's slider window answers the trackbar queries itself; the range 10 to 20 and position
    // 12 come from the layout.
    EXPECT_EQ(send(sld, TBM_GETRANGEMIN), 10);
    EXPECT_EQ(send(sld, TBM_GETRANGEMAX), 20);
    EXPECT_EQ(send(sld, TBM_GETPOS), 12);
    struct Case {
        int set, expected;
    } cases[] = {{15, 15}, {99, 20}, {-3, 10}, {20, 20}};
    for (const Case& k : cases) {
        ui::set_position(c("sld"), k.set);
        EXPECT_EQ(send(sld, TBM_GETPOS), k.expected) << k.set;
    }
    // Setting the position from outside updates the model without an event.
    send(sld, TBM_SETPOS, TRUE, 14);
    EXPECT_EQ(ui::position(c("sld")), 14);
    EXPECT_EQ(g_events["sld"], 0);
}

TEST_F(KitTest, ASliderMovesByKeyboardAndWheelOneStepAtATime) {
    HWND sld = item("sld");
    // Keys and wheel go to the focused slider.
    SetFocus(sld);
    struct Case {
        UINT msg;
        WPARAM wp;
        int pos, events;
    } cases[] = {
        {WM_KEYDOWN, VK_RIGHT, 13, 1},
        {WM_KEYDOWN, VK_LEFT, 12, 2},
        {WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 13, 3},
        {WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-WHEEL_DELTA)), 12, 4},
        {WM_KEYDOWN, VK_END, 20, 5},
        {WM_KEYDOWN, VK_RIGHT, 20, 5},   // at the end: nothing moves
        {WM_KEYDOWN, VK_HOME, 10, 6},
    };
    // Each step moves from where the last left off, starting at 12; WHEEL_DELTA is one notch, End
    // and Home jump to 20 and 10, and a key that moves nothing raises no event.
    for (const Case& k : cases) {
        send(sld, k.msg, k.wp, 1);
        EXPECT_EQ(ui::position(c("sld")), k.pos);
        EXPECT_EQ(g_events["sld"], k.events);
    }
}

TEST_F(KitTest, DraggingASliderReportsTheMoveOnlyWhenLetGo) {
    HWND sld = item("sld");
    RECT r;
    GetClientRect(sld, &r);
    // The vertical middle of the slider, on its track.
    int mid = r.bottom / 2;
    // A click on the track moves there at once.
    send(sld, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, mid));
    send(sld, WM_LBUTTONUP, 0, MAKELPARAM(0, mid));
    // x 0 is the track's left end, so the position jumps to the minimum 10.
    EXPECT_EQ(ui::position(c("sld")), 10);
    EXPECT_EQ(g_events["sld"], 1);
    // Now the thumb sits at the left end: drag it to the right end.
    send(sld, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, mid));
    // During the drag the model follows the thumb, halfway lands between 12 and 18, but no event
    // is raised until the release.
    send(sld, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(r.right / 2, mid));
    int halfway = ui::position(c("sld"));
    EXPECT_GT(halfway, 12);
    EXPECT_LT(halfway, 18);
    EXPECT_EQ(g_events["sld"], 1);
    // Released 40 pixels past the right edge, the position clamps to the maximum.
    send(sld, WM_LBUTTONUP, 0, MAKELPARAM(r.right + 40, mid));
    EXPECT_EQ(ui::position(c("sld")), 20);
    EXPECT_EQ(g_events["sld"], 2);
    EXPECT_EQ(send(sld, TBM_GETPOS), 20);
}

// --- keyboard -------------------------------------------------------------------

TEST_F(KitTest, TabWalksTheControlsInLayoutOrderSkippingDisabledAndHidden) {
    // Walks up from the focused window, through any native box, to the first kit control whose id
    // maps back to a model index.
    auto control_with_focus = [&]() -> std::string {
        for (HWND h = GetFocus(); h && h != top; h = GetParent(h)) {
            if (!is_kit_control(h)) continue;
            int id = GetDlgCtrlID(h);
            if (id >= ui::kControlIdBase && size_t(id - ui::kControlIdBase) < win->controls.size())
                return win->controls[size_t(id - ui::kControlIdBase)].name;
        }
        return "";
    };
    // Shift is set in this thread's keyboard state so the kit reads it when the posted Tab
    // arrives, and cleared again afterwards.
    auto press_tab = [&](bool shift) {
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        SetKeyboardState(keys);
        PostMessageA(GetFocus() ? GetFocus() : top, WM_KEYDOWN, VK_TAB, 1);
        pump(20);
        keys[VK_SHIFT] = 0;
        SetKeyboardState(keys);
    };
    SetForegroundWindow(top);
    SetFocus(top);
    // Layout order without g1, g2, lbl and the timer, without chk_off (disabled) and btn_hidden
    // (hidden); after cb the walk wraps to chk.
    const char* forward[] = {"chk", "ra", "rb", "rc", "sld", "btn", "ed", "ml", "cb", "chk"};
    for (const char* name : forward) {
        press_tab(false);
        EXPECT_EQ(control_with_focus(), name);
    }
    // Shift+Tab from chk wraps back to cb, then goes on to ml.
    press_tab(true);
    EXPECT_EQ(control_with_focus(), "cb");
    press_tab(true);
    EXPECT_EQ(control_with_focus(), "ml");
}

// --- closing --------------------------------------------------------------------

TEST_F(KitTest, ThePlayerClosesTheWindowInEveryWay) {
    struct Case {
        const char* what;
        std::function<void(HWND top, HWND btn)> act;
    } cases[] = {
        {"Alt+F4 on the window", [](HWND t, HWND) { SendMessageA(t, WM_SYSKEYDOWN, VK_F4, 0x20000001); }},
        {"Alt+F4 on a focused control", [](HWND, HWND b) {
             SetFocus(b);
             // 0x20000001 is a repeat count of 1 with bit 29 set, the keystroke flag for Alt held
             // down.
             SendMessageA(b, WM_SYSKEYDOWN, VK_F4, 0x20000001);
         }},
        {"WM_CLOSE", [](HWND t, HWND) { SendMessageA(t, WM_CLOSE, 0, 0); }},
        {"the title bar's close button", [](HWND t, HWND) {
             RECT r;
             GetClientRect(t, &r);
             // The kit draws its own title bar; 8 pixels from the right edge and 10 down is its
             // close button.
             SendMessageA(t, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.right - 8, 10));
             SendMessageA(t, WM_LBUTTONUP, 0, MAKELPARAM(r.right - 8, 10));
         }},
    };
    // A case that closed the window has it reopened before the next one runs.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        if (!ui::is_open(win)) {
            win = ui::load_window(kName, false);
            pump();
            top = FindWindowA("VUQ.Window", kTitle);
        }
        ASSERT_TRUE(IsWindow(top));
        k.act(top, item("btn"));
        pump();
        // The model, the name lookup and the system must all see the window gone.
        EXPECT_FALSE(ui::is_open(win));
        EXPECT_EQ(ui::find_window(kName), nullptr);
        EXPECT_FALSE(IsWindow(top));
    }
}

TEST_F(KitTest, MinimisingIsSeenByTheModelAndRestoredByIt) {
    RECT r;
    GetClientRect(top, &r);
    // The title bar's minimise button sits left of the close button.
    send(top, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.right - 40, 10));
    send(top, WM_LBUTTONUP, 0, MAKELPARAM(r.right - 40, 10));
    pump();
    EXPECT_TRUE(IsIconic(top));
    // The model sees the minimise as kMinimized.
    EXPECT_EQ(ui::show_state(win), ui::kMinimized);
    ui::set_show_state(win, ui::kShowNormally);
    pump();
    EXPECT_FALSE(IsIconic(top));
    // Loading an open window's layout again restores it.
    ui::set_show_state(win, ui::kMinimized);
    pump();
    EXPECT_TRUE(IsIconic(top));
    // Loading an open layout returns the same window rather than a new one, and created is not
    // raised again.
    EXPECT_EQ(ui::load_window(kName, false), win);
    pump();
    EXPECT_FALSE(IsIconic(top));
    EXPECT_EQ(g_events["created"], 1);
}

// --- message boxes --------------------------------------------------------------

TEST_F(KitTest, AMessageBoxIsModalAndAnswersItsButtons) {
    rt::TextList captions = {"确定", "取消"};
    rt::Text check = "不再提示";
    ui::MessageBoxArgs args;
    args.title = "提示";
    args.text = "内容";
    args.captions = &captions;
    args.default_button = 1;
    args.check_caption = &check;

    struct Case {
        const char* what;
        bool tick_check;
        const char* button;   // null: Escape; empty: Enter
        int result;
    } cases[] = {
        {"second button", false, "取消", 2},
        {"first button, check box ticked", true, "确定", -1},
        {"escape", false, nullptr, 0},
        {"enter presses the default", false, "", 1},
    };
    // The box's own loop keeps the timer running, so g_on_tick plays the player from inside it.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        bool main_enabled_meanwhile = true;
        bool box_found = false;
        // On a tick while the box is up: records whether the box exists and whether the main
        // window is disabled, then answers. Keys are posted so the box handles them in its loop
        // after this returns; clicks are sent at once.
        g_on_tick = [&] {
            HWND box = FindWindowA("VUQ.Window", "提示");
            box_found = box != nullptr;
            main_enabled_meanwhile = IsWindowEnabled(top) != FALSE;
            if (!box) return;
            if (k.tick_check) SendMessageA(find_child_with_text(box, "VUQ.Check", check), BM_CLICK, 0, 0);
            if (k.button && !*k.button) {
                PostMessageA(box, WM_KEYDOWN, VK_RETURN, 1);
            } else if (k.button) {
                SendMessageA(find_child_with_text(box, "VUQ.Button", k.button), BM_CLICK, 0, 0);
            } else {
                PostMessageA(box, WM_KEYDOWN, VK_ESCAPE, 1);
            }
        };
        // Returns the answer: the button's number counted from 1, 0 for Escape, and -1 for the
        // first button with the check box ticked.
        int result = ui::message_box(args);
        EXPECT_TRUE(box_found);
        EXPECT_FALSE(main_enabled_meanwhile);
        EXPECT_EQ(result, k.result);
        // Once the box has closed, the main window is enabled again and the box is gone.
        EXPECT_TRUE(IsWindowEnabled(top));
        EXPECT_EQ(FindWindowA("VUQ.Window", "提示"), nullptr);
    }
}

TEST_F(KitTest, AMessageBoxTimesOutOnItsDefaultButton) {
    rt::TextList captions = {"是", "否"};
    ui::MessageBoxArgs args;
    args.title = "计时";
    args.text = "等待";
    args.captions = &captions;
    args.default_button = 2;
    args.timeout_ms = 1000;
    rt::Text shown;
    // Each tick keeps the last default-button caption seen; rfind from position 0 is a prefix
    // test.
    g_on_tick = [&] {
        HWND box = FindWindowA("VUQ.Window", "计时");
        if (!box) return;
        // The default button counts down in its caption.
        for (HWND ch = GetWindow(box, GW_CHILD); ch; ch = GetWindow(ch, GW_HWNDNEXT)) {
            rt::Text t = text_of(ch);
            if (t.rfind("否", 0) == 0) shown = t;
        }
    };
    // With a timeout of 1000 ms the box answers with its default, button 2; the last caption seen
    // shows one second left.
    EXPECT_EQ(ui::message_box(args), 2);
    EXPECT_EQ(shown, "否 (1秒)");
}

// The rule tools' error boxes, as the kit lays them out: each line of their
// text stands on one line of the box, so that no word, nor a character,
// is left alone on a line of its own.
TEST_F(KitTest, TheRuleToolsErrorBoxesBreakNoLine) {
    const rt::TextList captions = {"知道了"};
    for (const char* message : {ruletools::kCheatsNotWritten, ruletools::kCheatsChanged, ruletools::kCheatsNotDeleted,
                                ruletools::kRulesNotWritten, ruletools::kRulesChanged, ruletools::kRulesNotWhole}) {
        SCOPED_TRACE(message);
        ui::MessageBoxArgs args;
        args.title = "[错误] :";
        args.text = message;
        args.side_picture = rt::resource("msgbox_icon");
        args.captions = &captions;
        args.default_button = 1;
        std::vector<rt::Text> broken;
        int label_width = 0;
        // On a tick the label's width is measured, then each CR LF line of the message is laid out
        // on its own in that width with the kit's UI font; a line taller than one line height
        // would wrap.
        g_on_tick = [&] {
            HWND box = FindWindowA("VUQ.Window", "[错误] :");
            if (!box) return;
            HWND label = find_child_with_text(box, "VUQ.Label", message);
            RECT r{};
            if (label && GetClientRect(label, &r)) label_width = r.right - r.left;
            HDC dc = GetDC(label);
            HGDIOBJ old = SelectObject(dc, kit::fonts().ui);
            for (const rt::Text& line : rt::split_text(message, "\r\n")) {
                // From code page 936 to UTF-16: the first call asks for the length, the second
                // converts into a string of that size.
                std::wstring w(static_cast<std::size_t>(MultiByteToWideChar(936, 0, line.data(), int(line.size()), nullptr, 0)), L' ');
                MultiByteToWideChar(936, 0, line.data(), int(line.size()), &w[0], int(w.size()));
                RECT m{0, 0, label_width, 0};
                // DT_CALCRECT draws nothing; it sets the rectangle's height to what the text needs
                // at that width.
                DrawTextW(dc, w.c_str(), int(w.size()), &m, DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_CALCRECT);
                if (m.bottom - m.top > kit::fonts().line_height) broken.push_back(line);
            }
            SelectObject(dc, old);
            ReleaseDC(label, dc);
            // Closing the box ends message_box with button 1.
            SendMessageA(find_child_with_text(box, "VUQ.Button", "知道了"), BM_CLICK, 0, 0);
        };
        EXPECT_EQ(ui::message_box(args), 1);
        // A label that was not found leaves the width at 0, which fails here.
        EXPECT_GT(label_width, 100) << "the box's text";
        EXPECT_TRUE(broken.empty()) << "broken in a box " << label_width << " px wide: " << broken.size()
                                    << " line(s), the first: " << (broken.empty() ? "" : broken[0]);
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Kit faults become test failures instead of passing unnoticed.
    ui::on_fault = [](const rt::Text& what) { ADD_FAILURE() << "kit fault: " << what; };
    // The kit starts, the layout is added and all handlers bound before any test, since SetUp
    // loads the window by name.
    ui::start_kit();
    ui::add_layout(kLayout);
    bind_all();
    return RUN_ALL_TESTS();
}
