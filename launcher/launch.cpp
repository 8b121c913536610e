// Starting the game through the injector, with the desktop's colour depth
// prepared for the windowed mode, and waiting until it ends.
#include "launcher.h"

namespace launcher {
namespace {

enum class Phase { BeforeGame, AfterGame };

const char kInjector[] = "cmd /c Syringe.exe \"VUQ.exe\" -CD ";
const char k16Bit[] = "cmd /c start setres.dll b16";
const char k32Bit[] = "cmd /c start setres.dll b32";
const char kMitigation[] =
    "cmd /creg add \"HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers\" /v \"";
const char kMitigationData[] = "\\VUQ.exe\" /f /t REG_SZ /d \"DWM8And16BitMitigation 16BITCOLOR \"";

void adjust_display_mode(Phase phase) {
    state().last_compat_flags = read_registry_text(3, kLayersKeyPath, rt::run_dir() + "\\VUQ.exe");
    if (phase == Phase::BeforeGame) {
        if (state().new_windows != 1 && ui::checked(main_ctl("win_scr")))
            rt::run_command(k16Bit, true, rt::kShowNormal);
        if (state().new_windows == 1 && ui::checked(main_ctl("win_scr")))
            rt::run_command(Text(kMitigation) + rt::run_dir() + kMitigationData + *state().last_compat_flags, true,
                            rt::kShowHidden);
    } else if (state().new_windows != 1 && ui::checked(main_ctl("win_scr"))) {
        rt::run_command(k32Bit, true, rt::kShowNormal);
    }
}

void launch_game(const Text& text) {
    ui::set_visible(main_ctl("photo"), true);
    rt::settings_write(ra2md_path(), "Launch.conf", "cmd", text);
    write_compatibility_layers();
    adjust_display_mode(Phase::BeforeGame);
    rt::run_command(kInjector + text, true, rt::kShowNormal);
    adjust_display_mode(Phase::AfterGame);
    ui::set_visible(main_ctl("photo"), false);
}

}  // namespace

void on_run_game_clicked() {
    ui::set_show_state(state().main, ui::kMinimized);
    const Text text = ui::text(main_ctl("cmd"));
    launch_game(text);
    ui::set_show_state(state().main, ui::kShowNormally);
}

}  // namespace launcher
