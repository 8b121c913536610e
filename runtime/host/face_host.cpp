// The host face: shows nothing, runs the test's queued player actions and
// keeps a virtual clock.
#include <deque>

#include "rt/host_player.h"
#include "rt/text.h"
#include "vuq/layouts.h"

namespace rt::host {
namespace {

struct HostFace final : ui::Face {
    long long now = 0;
    long long clock_target = 0;
    std::deque<std::function<void()>> actions;
    std::vector<BoxSeen> boxes;
    std::vector<ByteView> sounds;

    void create(ui::Window& w) override {
        if (!w.message_box) return;
        BoxSeen b;
        for (const ui::Control& c : w.controls) {
            switch (c.kind) {
                case ui::Kind::Skin:
                    b.first_title_shown = c.text;
                    b.icon = c.icon;
                    break;
                case ui::Kind::Picture: b.side_picture = c.picture; break;
                case ui::Kind::Label: b.text = c.text; break;
                case ui::Kind::Check:
                    b.has_check = true;
                    b.check_caption = c.text;
                    b.check_state = c.checked;
                    break;
                case ui::Kind::Button: b.first_buttons_shown.push_back(c.text); break;
                default: break;
            }
        }
        b.title = strip_countdown(b.first_title_shown, "  (");
        for (const Text& t : b.first_buttons_shown) b.buttons.push_back(strip_countdown(t, " ("));
        b.opened_at = now;
        boxes.push_back(b);
    }
    static Text strip_countdown(const Text& t, const char* lead) {
        const Text tail = "秒)";
        if (t.size() < tail.size() || t.compare(t.size() - tail.size(), tail.size(), tail) != 0) return t;
        std::size_t at = t.rfind(lead);
        return at == Text::npos ? t : t.substr(0, at);
    }
    void destroy(ui::Window&) override {}
    void changed(ui::Window&, int, ui::Prop) override {}
    void activate(ui::Window&) override {}
    void modal_begin(ui::Window&) override {}
    void modal_end(ui::Window&) override {}
    void play_sound(ByteView wav) override {
        sounds.push_back(wav);
        if (!boxes.empty() && boxes.back().opened_at == now) boxes.back().sound = wav;
    }
    long long now_ms() override { return now; }
    Pump pump(long long deadline, bool waiting) override {
        if (clock_target > now) {
            now = (deadline >= 0 && deadline < clock_target) ? deadline : clock_target;
            return Pump::Progress;
        }
        if (!actions.empty()) {
            auto action = std::move(actions.front());
            actions.pop_front();
            action();
            return Pump::Progress;
        }
        if (waiting && deadline >= 0) {
            if (deadline > now) now = deadline;
            return Pump::Progress;
        }
        return Pump::Idle;
    }
};

HostFace& the_face() {
    static HostFace face;
    return face;
}

ui::Window* target(const char* layout) {
    ui::Window* w = ui::find_window(layout);
    if (!w && ui::on_fault) ui::on_fault(Text("player: window ") + layout + " is not open");
    return w;
}

int index_of(ui::Window* w, const char* control) {
    if (!w) return -1;
    ui::Ctl c = ui::ctl(w, control);
    return c ? c.index : -1;
}

void queue(std::function<void()> a) { the_face().actions.push_back(std::move(a)); }

}  // namespace

void install_face() {
    ui::set_face(&the_face());
    static bool layouts_added = false;
    if (!layouts_added) {
        layouts_added = true;
        for (int i = 0; i < vuq::kCarriedLayoutCount; ++i) ui::add_layout(vuq::kCarriedLayouts[i].text);
    }
}

void reset_player() {
    HostFace& f = the_face();
    f.now = 0;
    f.clock_target = 0;
    f.actions.clear();
    f.boxes.clear();
    f.sounds.clear();
}

long long now_ms() { return the_face().now; }
const std::vector<BoxSeen>& boxes_seen() { return the_face().boxes; }
const std::vector<ByteView>& sounds_played() { return the_face().sounds; }

ui::Window* open_box() {
    const auto& open = ui::open_windows();
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        if ((*it)->message_box) return *it;
    return nullptr;
}

void click(const char* layout, const char* control) {
    queue([=] {
        ui::Window* w = target(layout);
        int i = index_of(w, control);
        if (i >= 0) ui::player_click(*w, i);
    });
}

void paste(const char* layout, const char* control, const Text& text) {
    queue([=] {
        ui::Window* w = target(layout);
        int i = index_of(w, control);
        if (i >= 0) ui::player_set_text(*w, i, text);
    });
}

void type(const char* layout, const char* control, const Text& text) {
    for (std::size_t k = 0; k < text.size();) {
        std::size_t n = rt::text_char_width(text, k);
        Text piece = text.substr(k, n);
        k += n;
        queue([=] {
            ui::Window* w = target(layout);
            int i = index_of(w, control);
            if (i >= 0) ui::player_set_text(*w, i, ui::text(ui::Ctl{w, i}) + piece);
        });
    }
}

void backspace(const char* layout, const char* control, int count) {
    for (int k = 0; k < count; ++k) {
        queue([=] {
            ui::Window* w = target(layout);
            int i = index_of(w, control);
            if (i < 0) return;
            Text t = ui::text(ui::Ctl{w, i});
            if (t.empty()) return;
            // Remove the last character, double-byte aware.
            std::size_t last = 0;
            for (std::size_t p = 0; p < t.size();) {
                last = p;
                p += rt::text_char_width(t, p);
            }
            ui::player_set_text(*w, i, t.substr(0, last));
        });
    }
}

void pick(const char* layout, const char* control, int item) {
    queue([=] {
        ui::Window* w = target(layout);
        int i = index_of(w, control);
        if (i >= 0) ui::player_pick(*w, i, item);
    });
}

void slide(const char* layout, const char* control, int position) {
    queue([=] {
        ui::Window* w = target(layout);
        int i = index_of(w, control);
        if (i >= 0) ui::player_slide(*w, i, position, true);
    });
}

void close(const char* layout) {
    queue([=] {
        if (ui::Window* w = target(layout)) ui::player_close(*w);
    });
}

namespace {
void tick_check(ui::Window* box) {
    for (std::size_t i = 0; i < box->controls.size(); ++i)
        if (box->controls[i].kind == ui::Kind::Check && !box->controls[i].checked)
            ui::player_click(*box, static_cast<int>(i));
}
}  // namespace

namespace {
// Acts on the innermost open message box, when there is one.
void on_box(std::function<void(ui::Window*)> action) {
    queue([action] {
        ui::Window* box = open_box();
        if (!box) {
            if (ui::on_fault) ui::on_fault("player: no message box is open");
            return;
        }
        action(box);
    });
}
}  // namespace

void press_box_button(int number, bool tick) {
    on_box([=](ui::Window* box) {
        if (tick) tick_check(box);
        ui::Ctl b = ui::ctl(box, ("button" + rt::int_to_text(number)).c_str());
        if (b) ui::player_click(*box, b.index);
    });
}

void close_box(bool tick) {
    on_box([=](ui::Window* box) {
        if (tick) tick_check(box);
        ui::player_close(*box);
    });
}

void wait(long long ms) {
    queue([ms] { the_face().clock_target = the_face().now + ms; });
}

void act(std::function<void()> action) { queue(std::move(action)); }

}  // namespace rt::host

namespace ui {
void start_kit() { rt::host::install_face(); }
}  // namespace ui

namespace rt {
// On the host the current directory is the run directory from the start.
void start() { ui::start_kit(); }
}  // namespace rt
