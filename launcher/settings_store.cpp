// The keys of ra2md.ini behind the resolution box and the three volume
// sliders. Every change the player makes is written at once.
#include "launcher.h"

namespace launcher {

// A slider position p (0..10) stands for the volume p/10: 10 is stored as
// "1", 0..9 as "0." and the digit.
int volume_read(const Text& key) {
    const Text def = key == "VoiceVolume" ? "0.6" : "0.5";
    Text v = rt::settings_read(ra2md_path(), "Audio", key, def);
    if (v == "1") return 10;
    v = rt::replace_text(v, "0.", "", 1, 1, true);
    return rt::text_to_int(v);
}

void volume_write(const Text& key, const Text& position) {
    const Text t = position == "10" ? Text("1") : "0." + position;
    rt::settings_write(ra2md_path(), "Audio", key, t);
}

Text resolution_read() {
    const Text w = rt::settings_read(ra2md_path(), "Video", "ScreenWidth", "1920");
    const Text h = rt::settings_read(ra2md_path(), "Video", "ScreenHeight", "1080");
    return w + "*" + h;
}

// The pieces are stored as they stand. A text with fewer than two pieces
// (empty, or a size still being typed) stores only what the player gave:
// never an empty width or height.
void resolution_write(const Text& resolution) {
    const TextList pieces = rt::split_text(resolution, "*");
    if (pieces.empty()) return;
    if (pieces.size() == 1) {
        if (!pieces[0].empty()) rt::settings_write(ra2md_path(), "Video", "ScreenWidth", pieces[0]);
        return;
    }
    rt::settings_write(ra2md_path(), "Video", "ScreenWidth", pieces[0]);
    rt::settings_write(ra2md_path(), "Video", "ScreenHeight", pieces[1]);
}

// The box then shows what the file holds. While the player types in it, the
// kit holds back a write-back that would put back what the player deleted
// (after a partial size) until the player leaves the box.
void on_screen_changed() {
    resolution_write(ui::text(main_ctl("Screen")));
    ui::set_text(main_ctl("Screen"), resolution_read());
}

void on_score_volume_moved() {
    volume_write("ScoreVolume", rt::int_to_text(ui::position(main_ctl("ScoreVolume"))));
}

void on_sound_volume_moved() {
    volume_write("SoundVolume", rt::int_to_text(ui::position(main_ctl("SoundVolume"))));
}

void on_voice_volume_moved() {
    const TextList captions = rt::split_text("执意这样做*手滑了", "*");
    ui::Ctl slider = main_ctl("VoiceVolume");
    if (ui::position(slider) == 0) {
        run_fixed_command("cmd /c cls", false);
        ui::MessageBoxArgs box;
        box.icon = art::msgbox_icon();
        box.title = "[提示] :";
        box.text = "请不要关闭语音提示";
        box.sound = art::alert_sound();
        box.captions = &captions;
        box.default_button = 2;
        box.timeout_ms = 10000;
        ui::set_position(slider, ui::message_box(box) == 1 ? 0 : 1);
    }
    volume_write("VoiceVolume", rt::int_to_text(ui::position(slider)));
}

}  // namespace launcher
