// The host face: shows nothing, runs the test's queued player actions and
// keeps a virtual clock.
#include <algorithm>
#include <deque>
#include <map>

#include "rt/host_player.h"
#include "rt/text.h"
#include "vuq/layouts.h"

namespace rt::host {
namespace {

// Where the player's caret stands in an edit or combo box: `anchor` is where
// a selection began, `active` where the caret is (equal: no selection).
struct Caret {
    std::size_t anchor = 0, active = 0;
    std::size_t start() const { return std::min(anchor, active); }
    std::size_t end() const { return std::max(anchor, active); }
};

struct HostFace final : ui::Face {
    long long now = 0;
    // The caret of each box the player has typed in, by window and control.
    std::map<std::pair<const ui::Window*, int>, Caret> carets;
    // The control that has the player's keyboard (window null: none).
    std::pair<ui::Window*, int> keyboard{nullptr, -1};
    long long clock_target = 0;
    std::deque<std::function<void()>> actions;
    std::vector<BoxSeen> boxes;
    std::vector<ByteView> sounds;

    void create(ui::Window& w) override {
        // A new window comes to the front with the keyboard.
        keyboard_to(nullptr, -1);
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
    void destroy(ui::Window& w) override {
        if (keyboard.first == &w) keyboard = {nullptr, -1};
        for (auto it = carets.begin(); it != carets.end();)
            it = it->first.first == &w ? carets.erase(it) : std::next(it);
    }
    // A program write over a box the player types in keeps the caret, as
    // the Windows face does.
    void changed(ui::Window& w, int index, ui::Prop prop) override {
        if (prop != ui::Prop::Text) return;
        auto it = carets.find({&w, index});
        if (it == carets.end()) return;
        const Text& now_text = w.controls[static_cast<std::size_t>(index)].text;
        ui::Selection s = ui::selection_after_write(ui::Selection{it->second.start(), it->second.end()},
                                                    shown_length(w, index), now_text);
        it->second = Caret{s.start, s.end};
        shown[{&w, index}] = now_text.size();
    }
    // The length of the text the box showed before the write (the model
    // holds the new one already).
    std::size_t shown_length(const ui::Window& w, int index) {
        auto it = shown.find({&w, index});
        return it != shown.end() ? it->second : w.controls[static_cast<std::size_t>(index)].text.size();
    }
    std::map<std::pair<const ui::Window*, int>, std::size_t> shown;
    // The player's keyboard moves to a control (window null: out of every
    // box); the box it leaves and the box it comes to are told.
    void keyboard_to(ui::Window* w, int index) {
        if (keyboard.first == w && keyboard.second == index) return;
        const auto left = keyboard;
        keyboard = {w, index};
        if (left.first && ui::is_open(left.first)) ui::player_focus(*left.first, left.second, false);
        if (w) ui::player_focus(*w, index, true);
    }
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
    f.carets.clear();
    f.shown.clear();
    f.keyboard = {nullptr, -1};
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
        if (i < 0) return;
        the_face().keyboard_to(w, i);
        ui::player_click(*w, i);
    });
}

void paste(const char* layout, const char* control, const Text& text) {
    queue([=] {
        ui::Window* w = target(layout);
        int i = index_of(w, control);
        if (i >= 0) ui::player_set_text(*w, i, text);
    });
}

namespace {

// The player's caret in a box, placed at the end of its text the first
// time the player works in it.
Caret& caret_of(ui::Window* w, int i) {
    HostFace& f = the_face();
    auto key = std::make_pair(static_cast<const ui::Window*>(w), i);
    auto it = f.carets.find(key);
    if (it == f.carets.end()) {
        std::size_t n = ui::text(ui::Ctl{w, i}).size();
        it = f.carets.emplace(key, Caret{n, n}).first;
    }
    return it->second;
}

// The start of the character before `at`, double-byte aware.
std::size_t previous_char(const Text& t, std::size_t at) {
    std::size_t last = 0;
    for (std::size_t p = 0; p < at && p < t.size(); p += rt::text_char_width(t, p)) last = p;
    return last;
}

// The player's edit: the text becomes `t` with the caret at `caret`.
void edit(ui::Window* w, int i, const Text& t, std::size_t caret) {
    HostFace& f = the_face();
    f.carets[{w, i}] = Caret{caret, caret};
    f.shown[{w, i}] = t.size();
    ui::player_set_text(*w, i, t);
}

// A key in a box: the box has the keyboard first.
void on_box_of(const char* layout, const char* control, std::function<void(ui::Window*, int)> action) {
    queue([=] {
        ui::Window* w = target(layout);
        int i = index_of(w, control);
        if (i < 0) return;
        the_face().keyboard_to(w, i);
        action(w, i);
    });
}

}  // namespace

void type(const char* layout, const char* control, const Text& text) {
    for (std::size_t k = 0; k < text.size();) {
        std::size_t n = rt::text_char_width(text, k);
        Text piece = text.substr(k, n);
        k += n;
        on_box_of(layout, control, [piece](ui::Window* w, int i) {
            Caret c = caret_of(w, i);
            Text t = ui::text(ui::Ctl{w, i});
            std::size_t start = std::min(c.start(), t.size()), end = std::min(c.end(), t.size());
            edit(w, i, t.substr(0, start) + piece + t.substr(end), start + piece.size());
        });
    }
}

void backspace(const char* layout, const char* control, int count) {
    for (int k = 0; k < count; ++k) {
        on_box_of(layout, control, [](ui::Window* w, int i) {
            Caret c = caret_of(w, i);
            Text t = ui::text(ui::Ctl{w, i});
            std::size_t start = std::min(c.start(), t.size()), end = std::min(c.end(), t.size());
            if (start == end) {
                if (start == 0) return;
                start = previous_char(t, start);
            }
            edit(w, i, t.substr(0, start) + t.substr(end), start);
        });
    }
}

void caret(const char* layout, const char* control, CaretMove move) {
    on_box_of(layout, control, [move](ui::Window* w, int i) {
        Caret& c = caret_of(w, i);
        std::size_t n = ui::text(ui::Ctl{w, i}).size();
        switch (move) {
            case CaretMove::Home: c = Caret{0, 0}; break;
            case CaretMove::End: c = Caret{n, n}; break;
            case CaretMove::SelectToHome: c.active = 0; break;
            case CaretMove::SelectToEnd: c.active = n; break;
            case CaretMove::SelectAll: c = Caret{0, n}; break;
        }
    });
}

void pick(const char* layout, const char* control, int item) {
    queue([=] {
        ui::Window* w = target(layout);
        int i = index_of(w, control);
        if (i < 0) return;
        the_face().keyboard_to(w, i);
        ui::player_pick(*w, i, item);
    });
}

void slide(const char* layout, const char* control, int position) {
    queue([=] {
        ui::Window* w = target(layout);
        int i = index_of(w, control);
        if (i < 0) return;
        the_face().keyboard_to(w, i);
        ui::player_slide(*w, i, position, true);
    });
}

void leave() {
    queue([] { the_face().keyboard_to(nullptr, -1); });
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
