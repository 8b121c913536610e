// kit_demo: one window with every kind of skinned control, wired to small
// handlers, for trying the kit by hand and for screenshots.
//
//   kit_demo                      the demo window
//   kit_demo --layout main        a layout the program carries instead
//   kit_demo --msgbox             the demo window with a message box over it
//   options: --shot FILE.bmp      save the windows' area after --wait ms
//                                 (default 2000) and end
//            --tab N              press Tab N times first (focus cue)
//            --point X Y          put the mouse at (X, Y) of the first window
//            --drop               drop down the combo box of the demo window
//            --size W H           resize the window first
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "rt/entry.h"
#include "rt/services.h"
#include "rt/text.h"
#include "rt/ui.h"
#include "rt/ui_model.h"

namespace {

// Each row gives kind, name, parent (a dash for the window itself), x, y, width and height, then
// key=value options; rows naming a group box sit inside it. The timer row has no area; its
// interval of 500 is the step ticked counts in.
const char kDemoLayout[] = R"(
window kit_demo 520 430
skin    skin      -        0   0 520 430 text="VUQ 控件演示" picture=normal_cover icon=msgbox_icon color=240,244,252
group   g_choice  -       10  36 245 150 text="游戏选项" icon=caption_icon_1 color=214,226,245
check   c_full    g_choice 10  36 100  20 text="全屏运行" checked=1
check   c_window  g_choice 124 36 100  20 text="窗口化"
check   c_off     g_choice 10  60 110  20 text="不可用的选项" enabled=0
radio   r_xp      g_choice 10  88  96  18 text="XP sp3" checked=1
radio   r_w7      g_choice 124 88  96  18 text="win 7"
radio   r_none    g_choice 10 110  96  18 text="None"
label   l_choice  g_choice 10 128 225  18 text="已选：全屏运行，XP sp3" color=190,206,230
group   g_volume  -      265  36 245 150 text="游戏音量" icon=caption_icon_5 color=214,226,245
label   l_music   g_volume 10  40  40  16 text="音乐:"
slider  s_music   g_volume 52  42 150  12 min=0 max=10 pos=5
label   v_music   g_volume 208 40  30  16 text="5"
label   l_sound   g_volume 10  62  40  16 text="音效:"
slider  s_sound   g_volume 52  64 150  12 min=0 max=10 pos=8
label   v_sound   g_volume 208 62  30  16 text="8"
label   l_alpha   g_volume 10  96 120  16 text="整体透明度:"
slider  s_alpha   g_volume 10 116 225  16 min=60 max=255 pos=255
group   g_input   -       10 194 500 122 text="输入" icon=caption_icon_9 color=214,226,245
label   l_name    g_input  10  38  60  20 text="游戏昵称"
edit    e_name    g_input  74  36 160  24 text="指挥官" color=20,28,48
label   l_res     g_input 250  38  50  20 text="分辨率"
combo   c_res     g_input 304  35 186  26 color=20,28,48
edit    e_notes   g_input  10  68 480  46 multiline=1 text="多行文本：第一行\r\n第二行 Second line" color=20,28,48
picture p_logo    -       12 326  64  64 picture=credits_picture
label   l_info    -       88 326 240  64 text="点击、拖动或输入，事件会显示在这里。" color=220,230,245
button  b_msg     -      340 326  80  28 text="消息框" color=255,255,255
button  b_close   -      430 326  80  28 text="关闭" color=255,255,255
button  b_off     -      340 362  80  28 text="不可用" enabled=0 color=255,255,255
button  b_fade    -      430 362  80  28 text="半透明" opacity=140 color=255,255,255
timer   t_clock   -        0   0   0   0 interval=500
)";

// The layout's name, also used to find the open window and to bind its handlers.
const char kDemo[] = "kit_demo";

// Looks up a control of the demo window by its layout name.
ui::Ctl c(const char* name) { return ui::ctl(kDemo, name); }

// l_info is the label where handlers report what happened.
void show(const rt::Text& what) { ui::set_text(c("l_info"), what); }

// Bound to all five check and radio boxes, so any click rebuilds the whole summary from the
// current states. With c_full ticked, c_window clear and r_w7 chosen it reads 已选：全屏运行，win 7.
void choices_changed() {
    rt::Text t = "已选：";
    t += ui::checked(c("c_full")) ? "全屏运行" : "不全屏";
    if (ui::checked(c("c_window"))) t += "，窗口化";
    for (const char* r : {"r_xp", "r_w7", "r_none"})
        if (ui::checked(c(r))) t += "，" + ui::text(c(r));
    ui::set_text(c("l_choice"), t);
}

// The value labels follow the sliders' positions, 0 to 10 in the layout.
void music_moved() { ui::set_text(c("v_music"), rt::int_to_text(ui::position(c("s_music")))); }
void sound_moved() { ui::set_text(c("v_sound"), rt::int_to_text(ui::position(c("s_sound")))); }
// s_alpha runs from 60 to 255, so the window's opacity never drops below 60.
void alpha_moved() { ui::set_opacity(ui::skin(ui::find_window(kDemo)), ui::position(c("s_alpha"))); }
void name_changed() { show("昵称：" + ui::text(c("e_name"))); }
void res_changed() { show("分辨率：" + ui::text(c("c_res"))); }
// Counts bytes of the model text, not characters; each line break adds two for its CR LF.
void notes_changed() { show("多行文本共 " + rt::int_to_text(long(ui::text(c("e_notes")).size())) + " 字节"); }

// message_box returns only once the box is answered or timed out, so captions and check, held by
// pointer, outlive their use.
void open_box(int timeout_ms) {
    rt::TextList captions = {"确定", "取消"};
    rt::Text check = "不再提示";
    ui::MessageBoxArgs a;
    a.icon = rt::resource("msgbox_icon");
    a.side_picture = rt::resource("msgbox_icon");
    a.title = "提示";
    a.text = "游戏设置已保存。\r\n下次启动时生效。";
    a.captions = &captions;
    a.default_button = 1;
    a.check_caption = &check;
    // Zero when opened from the button; the screenshot mode passes 60000 so the box stays up until
    // the shot is taken.
    a.timeout_ms = timeout_ms;
    a.sound = rt::resource("alert_sound");
    // kit_test expects 2 for the second button, 0 for Escape, 1 for Enter on the default, and -1
    // for the first button with the check box ticked.
    int r = ui::message_box(a);
    // Reports only when the demo window is still open after the box's loop returns.
    if (ui::is_open(ui::find_window(kDemo))) show("消息框结果：" + rt::int_to_text(r));
}

void message_clicked() { open_box(0); }
void close_clicked() { ui::destroy_window(ui::find_window(kDemo)); }
void fade_clicked() { show("半透明按钮被点击"); }

// Runs when the demo window is created, bound with an empty control name. kit_test shows that a
// program set_text on a combo box only shows the text, selects no item and raises no event, so
// res_changed does not fire here.
void created() {
    for (const char* item : {"800x600", "1024x768", "1280x720", "1600x900", "1920x1080"})
        ui::combo_add(c("c_res"), item);
    ui::set_text(c("c_res"), "1024x768");
}

// --- screenshots ---------------------------------------------------------------

struct Options {
    // The demo layout unless --layout names another.
    rt::Text layout = kDemo;
    // Empty means no screenshot.
    rt::Text shot;
    // Milliseconds between preparing the scene and saving the shot.
    int wait = 2000;
    int tabs = 0;
    bool msgbox = false;
    bool drop = false;
    bool point = false;
    int px = 0, py = 0;
    int width = 0, height = 0;
};
// Filled by parse before the window loads; read by the screenshot helpers and the timer handler.
Options g_opt;
// Timer ticks seen so far; the message box screenshot is timed by this count.
int g_ticks = 0;

// Keeps visible windows of this process with the kit's window class, message boxes included.
BOOL CALLBACK add_window(HWND h, LPARAM lp) {
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    char cls[32] = {};
    GetClassNameA(h, cls, sizeof cls);
    if (pid == GetCurrentProcessId() && IsWindowVisible(h) && lstrcmpA(cls, "VUQ.Window") == 0)
        reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
    return TRUE;
}

std::vector<HWND> our_windows() {
    std::vector<HWND> out;
    EnumWindows(add_window, reinterpret_cast<LPARAM>(&out));
    return out;
}

// Saves the screen area of our windows (with a small margin) as a BMP.
bool save_shot(const rt::Text& path) {
    RECT all{0, 0, 0, 0};
    for (HWND h : our_windows()) {
        RECT r;
        GetWindowRect(h, &r);
        if (IsRectEmpty(&all)) all = r;
        else UnionRect(&all, &all, &r);
    }
    // Any drop-down list of ours as well.
    HWND list = FindWindowA("ComboLBox", nullptr);
    // A combo box's drop-down list is a top-level window of its own, outside the rectangles
    // gathered above.
    if (list && IsWindowVisible(list)) {
        RECT r;
        GetWindowRect(list, &r);
        UnionRect(&all, &all, &r);
    }
    // Nothing of ours is on screen, so there is nothing to save.
    if (IsRectEmpty(&all)) return false;
    // An 8-pixel margin on every side.
    InflateRect(&all, 8, 8);
    int w = all.right - all.left, h = all.bottom - all.top;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = h;   // bottom row first, as a BMP file keeps it
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // A DIB section exposes the pixel bytes in the bottom-up 24-bit layout a BMP file stores, so
    // they can be written out as they are.
    HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, w, h, screen, all.left, all.top, SRCCOPY);
    // GDI may batch the copy; the bits can be read only after the flush.
    GdiFlush();
    // BMP rows are padded to a multiple of 4 bytes: width 101 needs 303 bytes, rounded up to 304.
    int stride = (w * 3 + 3) & ~3;
    BITMAPFILEHEADER fh{};
    // The "BM" signature every BMP file starts with, stored little-endian.
    fh.bfType = 0x4D42;
    // A 24-bit image has no colour table, so the pixels follow straight after the two headers.
    fh.bfOffBits = sizeof fh + sizeof(BITMAPINFOHEADER);
    fh.bfSize = fh.bfOffBits + DWORD(stride) * DWORD(h);
    bool ok = false;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        // Each fwrite writes one whole block, so any short write fails the save.
        ok = std::fwrite(&fh, sizeof fh, 1, f) == 1 && std::fwrite(&bi.bmiHeader, sizeof(BITMAPINFOHEADER), 1, f) == 1 &&
             std::fwrite(bits, size_t(stride) * size_t(h), 1, f) == 1;
        std::fclose(f);
    }
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return ok;
}

// Depth-first search of the whole child tree, comparing class names without regard to case;
// returns the first match.
HWND find_descendant(HWND parent, const char* cls) {
    for (HWND ch = GetWindow(parent, GW_CHILD); ch; ch = GetWindow(ch, GW_HWNDNEXT)) {
        char name[32] = {};
        GetClassNameA(ch, name, sizeof name);
        if (lstrcmpiA(name, cls) == 0) return ch;
        if (HWND d = find_descendant(ch, cls)) return d;
    }
    return nullptr;
}

void prepare_shot() {
    std::vector<HWND> wins = our_windows();
    // --point coordinates count from the first window's outer top-left corner, frame included.
    if (g_opt.point && !wins.empty()) {
        RECT r;
        GetWindowRect(wins.front(), &r);
        SetCursorPos(r.left + g_opt.px, r.top + g_opt.py);
    }
    for (int i = 0; i < g_opt.tabs; ++i) {
        HWND f = GetFocus();
        if (!f && !wins.empty()) f = wins.front();
        // Posted rather than sent so each Tab goes through the kit's loop, which wait_ms lets run
        // before the next; with no focused window the first window gets it.
        PostMessageA(f, WM_KEYDOWN, VK_TAB, 1);
        ui::wait_ms(30);
    }
    if (g_opt.drop && !wins.empty()) {
        // The native combo box inside the kit's own, found by class, drops its list.
        if (HWND combo = find_descendant(wins.front(), "ComboBox")) SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    }
}

// Saves, reports on stdout, and ends the process with 0 when saved and 1 otherwise, so control
// never goes back to the message loop.
void finish_shot() {
    bool ok = save_shot(g_opt.shot);
    std::printf("%s %s\n", ok ? "saved" : "could not save", g_opt.shot.c_str());
    std::fflush(stdout);
    rt::end_process(ok ? 0 : 1);
}

// Bound to t_clock, which the layout fires every 500 ms.
void ticked() {
    ++g_ticks;
    // With --msgbox the first tick opens the box; the box's own loop keeps the timer running, so
    // later calls arrive while this first one still waits in open_box.
    if (g_opt.msgbox && g_ticks == 1) {
        open_box(60000);   // the shot is taken from a later tick
        return;
    }
    // With the default wait of 2000, 500 + 2000 = 2500 is first reached on the fifth tick, about
    // two seconds after the box opened; finish_shot ends the process with the box still up.
    if (g_opt.msgbox && !g_opt.shot.empty() && g_ticks * 500 >= 500 + g_opt.wait) {
        prepare_shot();
        finish_shot();
    }
}

// Unknown arguments are skipped. next takes the following argument and moves past it, or gives an
// empty text at the end of the list.
void parse(const rt::TextList& args) {
    for (size_t i = 0; i < args.size(); ++i) {
        const rt::Text& a = args[i];
        auto next = [&]() -> rt::Text { return i + 1 < args.size() ? args[++i] : rt::Text(); };
        if (a == "--layout") g_opt.layout = next();
        else if (a == "--shot") g_opt.shot = next();
        else if (a == "--wait") g_opt.wait = rt::text_to_int(next());
        else if (a == "--tab") g_opt.tabs = rt::text_to_int(next());
        else if (a == "--msgbox") g_opt.msgbox = true;
        else if (a == "--drop") g_opt.drop = true;
        else if (a == "--size") {
            g_opt.width = rt::text_to_int(next());
            g_opt.height = rt::text_to_int(next());
        }
        else if (a == "--point") {
            g_opt.point = true;
            g_opt.px = rt::text_to_int(next());
            g_opt.py = rt::text_to_int(next());
        }
    }
}

}  // namespace

// The layout and all handlers are registered before load_window, so the window's creation already
// reaches created.
int program_entry() {
    rt::start();
    ui::add_layout(kDemoLayout);
    ui::bind(kDemo, "", created);
    for (const char* n : {"c_full", "c_window", "r_xp", "r_w7", "r_none"}) ui::bind(kDemo, n, choices_changed);
    ui::bind(kDemo, "s_music", music_moved);
    ui::bind(kDemo, "s_sound", sound_moved);
    ui::bind(kDemo, "s_alpha", alpha_moved);
    ui::bind(kDemo, "e_name", name_changed);
    ui::bind(kDemo, "c_res", res_changed);
    ui::bind(kDemo, "e_notes", notes_changed);
    ui::bind(kDemo, "b_msg", message_clicked);
    ui::bind(kDemo, "b_close", close_clicked);
    ui::bind(kDemo, "b_fade", fade_clicked);
    ui::bind(kDemo, "t_clock", ticked);
    // Parsed before loading, so --layout and --size take effect on this window.
    parse(rt::command_args());

    ui::Window* w = ui::load_window(g_opt.layout.c_str(), false);
    // load_window gives null for a layout name it does not know.
    if (!w) {
        std::printf("no layout %s\n", g_opt.layout.c_str());
        return 2;
    }
    // Both sizes must be positive; a single one is ignored.
    if (g_opt.width > 0 && g_opt.height > 0) ui::set_size(w, g_opt.width, g_opt.height);
    // A plain shot is taken here, before the message loop: wait_ms keeps the kit's loop running so
    // the window paints. A message box shot cannot be taken this way, since message_box does not
    // return until answered, so it goes through the timer instead.
    if (!g_opt.shot.empty() && !g_opt.msgbox) {
        ui::wait_ms(300);
        prepare_shot();
        ui::wait_ms(g_opt.wait);
        finish_shot();
    }
    ui::message_loop();
    return 0;
}
