// Starting the game through the injector, with the desktop's colour depth
// prepared for the windowed mode, and waiting until it ends.
//
// The command text goes to the injector as its command line, byte for byte:
// it is started directly, never through a command interpreter, so that
// nothing in the text (or in the game folder's name) can run anything else.
#include "launcher.h"

namespace launcher {
namespace {

enum class Phase { BeforeGame, AfterGame };

// The injector's command line: its name, the game and -CD, then the text.
const char kInjectorLine[] = "Syringe.exe \"VUQ.exe\" -CD ";
// Fixed command lines, nothing from outside in them.
const char k16Bit[] = "cmd /c start setres.dll b16";
const char k32Bit[] = "cmd /c start setres.dll b32";

void adjust_display_mode(Phase phase) {
    state().last_compat_flags = read_registry_text(kRootCurrentUser, kLayersKeyPath, compatibility_value_name());
    if (phase == Phase::BeforeGame) {
        if (state().new_windows != 1 && ui::checked(main_ctl("win_scr")))
            run_fixed_command(k16Bit, true);
        if (state().new_windows == 1 && ui::checked(main_ctl("win_scr"))) {
            // Flags read back just before; written only when words were missing.
            const Text& flags = *state().last_compat_flags;
            const Text mitigated = with_mitigation_words(flags);
            if (mitigated != flags) write_compatibility_value(mitigated);
        }
    } else if (state().new_windows != 1 && ui::checked(main_ctl("win_scr"))) {
        run_fixed_command(k32Bit, true);
    }
}

void launch_game(const Text& text) {
    ui::set_visible(main_ctl("photo"), true);
    rt::settings_write(ra2md_path(), kLaunchSection, "cmd", text);
    write_compatibility_layers();
    adjust_display_mode(Phase::BeforeGame);
    rt::start_program(rt::run_dir() + "\\Syringe.exe", kInjectorLine + text, true, rt::kShowNormal);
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
