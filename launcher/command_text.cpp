// The command text passed to the game, the two window-mode boxes that
// follow its "-win" option, and the hidden phrases of the command box.
#include "launcher.h"

namespace launcher {

// Each phrase must equal the whole box text, letter case and final "!" included. The
// launch-options window feeds them through the box as well.
const char* const kThemePhrase = "Harbor Lights Glow!";
const char* const kNormalPhrase = "Quiet Path Open!";
const char* const kCheatPhrase = "We Can Build!";
const char* const kRulesPhrase = "Bend Every Guide!";

namespace {

const char kCreditsText[] =
    "VUQ 模组制作组\r\n"
    "规则与平衡: VUQ 规则组\r\n"
    "美术与界面: VUQ 美术组\r\n"
    "启动器: VUQ Client 开发组\r\n"
    "感谢每一位测试与反馈的玩家!";

void show_credits(const TextList& captions) {
    ui::MessageBoxArgs box;
    box.icon = art::credits_icon();
    box.title = "你发现了一个彩蛋:";
    box.side_picture = art::credits_picture();
    box.text = kCreditsText;
    // Only a pointer is kept: the caller's list must live until message_box returns, as the local
    // list in on_cmd_changed does.
    box.captions = &captions;
    box.default_button = 1;
    box.timeout_ms = 10000;
    ui::message_box(box);
}

void show_restored(const TextList& captions) {
    ui::MessageBoxArgs box;
    box.icon = art::msgbox_icon();
    box.side_picture = art::msgbox_icon();
    box.text = "已恢复";
    box.captions = &captions;
    box.default_button = 1;
    box.timeout_ms = 3000;
    ui::message_box(box);
}

}  // namespace

// Every program argument is followed by a blank, then the stored cmd key is appended: arguments
// "-a" and "-b" with a stored "-win" give "-a -b -win". Setting the text raises no event, so
// on_cmd_changed is called here.
void fill_command_text() {
    Text text;
    for (const Text& arg : rt::command_args()) text += arg + " ";
    text += rt::settings_read(ra2md_path(), kLaunchSection, "cmd", "");
    ui::set_text(main_ctl("cmd"), text);
    on_cmd_changed();
}

// Each test reads the box anew: once a phrase has matched and the box has
// been cleared, the later tests see the empty text.
void on_cmd_changed() {
    const TextList captions = rt::split_text("喵喵喵*", "*");
    ui::Ctl cmd = main_ctl("cmd");

    if (ui::text(cmd) == kThemePhrase) {
        ui::set_text(cmd, "");
        state().theme_mode = 1;
        run_clock_in_theme_only();
        ui::set_picture(main_ctl("photo"), art::theme_cover());
        rt::settings_write(ra2md_path(), kLaunchSection, "Other", "UnNormal");
        apply_wide_layout();
        pick_random_icons();
        show_credits(captions);
        ui::wait_ms(3000);
    }
    // Only the stored Other key goes back to Normal; theme_mode stays 1 for the rest of the run.
    if (ui::text(cmd) == kNormalPhrase) {
        rt::settings_write(ra2md_path(), kLaunchSection, "Other", "Normal");
        show_restored(captions);
        ui::set_text(cmd, "");
    }
    if (ui::text(cmd) == kCheatPhrase) {
        ui::set_text(cmd, "");
        ui::load_window("cheats", true);
    }
    if (ui::text(cmd) == kRulesPhrase) {
        ui::set_text(cmd, "");
        ui::load_window("rules_editor", true);
    }
    // Any text holding "-win" at any place counts, so "-window" checks the windowed box too.
    const bool windowed = rt::find_text(ui::text(cmd), "-win", true) != -1;
    ui::set_checked(main_ctl("win_scr"), windowed);
    ui::set_checked(main_ctl("full_scr"), !windowed);
}

void on_full_scr_clicked() {
    // Only the boxes change; the command text keeps any "-win" it holds.
    ui::set_checked(main_ctl("win_scr"), !ui::checked(main_ctl("full_scr")));
}

void on_win_scr_clicked() {
    if (ui::checked(main_ctl("win_scr"))) {
        // Prepended without looking for an earlier "-win": "-log" becomes "-win -log".
        ui::set_text(main_ctl("cmd"), "-win " + ui::text(main_ctl("cmd")));
        ui::set_checked(main_ctl("full_scr"), false);
    } else {
        ui::set_checked(main_ctl("full_scr"), true);
    }
}

}  // namespace launcher
