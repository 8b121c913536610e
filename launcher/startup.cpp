// Program start, the start-up checks of the game folder, and the exit
// clean-up. The program's entry routine that runs them is in app/program.cpp.
#include "launcher.h"

namespace launcher {
namespace {

ui::MessageBoxArgs fatal_box(const Text& text, const TextList& captions, int default_button) {
    ui::MessageBoxArgs box = alert_box("[致命错误] :没有找到文件", text, captions);
    box.default_button = default_button;
    box.timeout_ms = 10000;
    return box;
}

}  // namespace

void start_launcher() {
    state().main = ui::load_window("main", false);
    start_up();
    run_startup_sequence();
}

void start_up() {
    state().wide_layout = 0;
    ui::set_visible(main_ctl("photo"), false);
    check_game_folder();
    fill_choice_lists();
}

void check_game_folder() {
    const TextList captions = rt::split_text("知道了*", "*");

    if (!rt::file_exists(rt::run_dir() + "\\ra2md.ini")) {
        ui::message_box(fatal_box("没有发现游戏设置文件\r\n您需要成功运行至少一次游戏来生成游戏", captions, 2));
        rt::end_process(0);
    }
    if (!rt::file_exists(rt::run_dir() + "\\syringe.exe")) {
        ui::MessageBoxArgs box =
            fatal_box("没有发现ARES注射器\r\n您需要下载一个Ares平台(至少不得低于2.0)", captions, 2);
        const Text check_caption = "不用管这个";
        box.check_caption = &check_caption;
        box.check_state = false;
        // Going on needs both the tick and the button.
        if (ui::message_box(box) != -1) rt::end_process(0);
        ui::set_visible(main_ctl("run_game"), false);
    }
    if (!rt::file_exists(rt::run_dir() + "\\VUQ.exe")) {
        ui::message_box(fatal_box("没有发现VUQ.exe游戏程序\r\n请将启动器与VUQ.exe放在同一目录下", captions, 1));
        rt::end_process(0);
    }
}

void exit_cleanup() {
    State& s = state();
    s.last_compat_flags.reset();
    s.box_captions.reset();
    s.box_caption_text.reset();
}

}  // namespace launcher
