// The kit's message box, built as an ordinary kit window so that every face
// shows it in the same skin as the program's own windows.
#include <algorithm>
#include <memory>

#include "rt/text.h"
#include "rt/ui_model.h"

namespace ui {
namespace {

// Pixel sizes of the box; the height is derived from them, e.g. one line of text with no picture
// and no check box gives 30+16 = 46 for the text top, 46+20+8 = 74 for the buttons and 74+28+16 =
// 118 in all.
constexpr int kBoxWidth = 420;
constexpr int kTitleBar = 30;
constexpr int kMargin = 16;
constexpr int kSide = 96;
constexpr int kLineHeight = 20;
constexpr int kButtonWidth = 96;
constexpr int kButtonHeight = 28;

// Lines the text takes in a box of `width` pixels (a byte is about 7 px).
int line_count(const Text& text, int width) {
    // Each source line is rounded up to whole box lines, and an empty one still counts as one;
    // e.g. with a side picture the width is 276, so 39 bytes fit a line and an 80-byte line takes
    // 3.
    int per_line = std::max(1, width / 7);
    int lines = 0;
    for (const Text& line : rt::split_text(text, "\n")) {
        int len = static_cast<int>(line.size());
        // A trailing carriage return from a CRLF split on "\n" is not counted as text.
        if (len > 0 && line.back() == '\r') --len;
        lines += std::max(1, (len + per_line - 1) / per_line);
    }
    return std::max(1, lines);
}

// Only the seconds number and the closing part of the suffix; callers supply the opening " ("
// themselves.
Text countdown(int seconds) { return rt::int_to_text(seconds) + "秒)"; }

// Every control of the box shares this background colour; id and handler are set later by
// message_box.
Control make(Kind kind, const char* name, int x, int y, int w, int h) {
    Control c;
    c.kind = kind;
    c.name = name;
    c.x = x;
    c.y = y;
    c.w = w;
    c.h = h;
    c.color = rt::rgb(235, 240, 250);
    return c;
}

}  // namespace

// Builds, shows and runs a modal box until it closes. The result is the 1-based number of the
// pressed button, negated when the check box is ticked, the timeout result when the countdown runs
// out, or 0 when the window closes any other way.
int message_box(const MessageBoxArgs& args) {
    const TextList empty;
    const TextList& captions = args.captions ? *args.captions : empty;
    const int count = static_cast<int>(captions.size());
    const bool valid_default = args.default_button >= 1 && args.default_button <= count;
    const bool has_side = !args.side_picture.empty();

    auto* w = new Window();
    w->message_box = true;
    w->width = kBoxWidth;
    // With a side picture the text starts past it, at 16+96+16 = 128, leaving 276 pixels of text
    // width; without one it starts at 16 with 388.
    const int text_left = has_side ? kMargin + kSide + kMargin : kMargin;
    const int text_width = kBoxWidth - text_left - kMargin;
    const int text_height = line_count(args.text, text_width) * kLineHeight;
    int y = kTitleBar + kMargin;
    // The text row is as tall as the text or the picture, whichever is taller, so the check box
    // and buttons sit below both.
    const int body = std::max(text_height, has_side ? kSide : 0);
    int check_top = y + body + 8;
    int buttons_top = check_top + (args.check_caption ? 28 : 0);
    w->height = buttons_top + kButtonHeight + kMargin;

    Control sk = make(Kind::Skin, "skin", 0, 0, w->width, w->height);
    sk.text = args.title;
    sk.icon = args.icon;
    // The skin is pushed first, so index 0 is both the window's skin and the control that carries
    // the title.
    w->skin = 0;
    w->controls.push_back(sk);
    if (has_side) {
        Control side = make(Kind::Picture, "side", kMargin, y, kSide, kSide);
        side.picture = args.side_picture;
        w->controls.push_back(side);
    }
    Control label = make(Kind::Label, "text", text_left, y, text_width, body);
    label.text = args.text;
    w->controls.push_back(label);
    int check_index = -1;
    if (args.check_caption) {
        Control check = make(Kind::Check, "check", kMargin, check_top, kBoxWidth - 2 * kMargin, 22);
        check.text = *args.check_caption;
        check.checked = args.check_state;
        // Recorded before the push, so it is the check box's index in controls, read later by
        // press.
        check_index = static_cast<int>(w->controls.size());
        w->controls.push_back(check);
    }

    // The box's outcome lives outside the window, which is freed later.
    struct State {
        int result = 0;
        int seconds_left = 0;
        bool done = false;
    };
    auto state = std::make_shared<State>();

    const int first_button = static_cast<int>(w->controls.size());
    // Buttons are right-aligned with 8-pixel gaps; e.g. two buttons start at 420-16-192-8 = 204
    // and 308, the last ending at 404.
    int x = kBoxWidth - kMargin - count * kButtonWidth - (count > 0 ? (count - 1) * 8 : 0);
    for (int i = 0; i < count; ++i) {
        Control b = make(Kind::Button, "button", x + i * (kButtonWidth + 8), buttons_top, kButtonWidth, kButtonHeight);
        b.name += rt::int_to_text(i + 1);
        b.text = captions[static_cast<std::size_t>(i)];
        w->controls.push_back(b);
    }
    // Ids follow the order of controls, so a control's id minus kControlIdBase is its index.
    for (std::size_t i = 0; i < w->controls.size(); ++i) w->controls[i].id = kControlIdBase + static_cast<int>(i);

    // Clicks are answered through the model's handlers, which take no
    // arguments: the box finds its own state through this table.
    struct Open {
        Window* window;
        std::shared_ptr<State> state;
        int first_button;
        int check_index;
    };
    // Shared by every box; nested boxes stack here in the order they were opened.
    static std::vector<Open> open_boxes;
    static auto press = [](int number) {
        // The pressed box is the innermost one that is still open.
        for (auto it = open_boxes.rbegin(); it != open_boxes.rend(); ++it) {
            // A box whose window is already closed, e.g. one just answered, is passed over so the
            // click goes to the box still showing.
            if (!it->window->open) continue;
            bool ticked = it->check_index >= 0 && it->window->controls[static_cast<std::size_t>(it->check_index)].checked;
            it->state->result = ticked ? -number : number;
            it->state->done = true;
            // Closing the window ends the run_until loop of that box's own message_box call.
            destroy_window(it->window);
            return;
        }
    };
    // One capture-free handler per button number, since handlers carry no arguments; only the
    // first eight buttons get one.
    static const Handler kButtons[] = {
        [] { press(1); }, [] { press(2); }, [] { press(3); }, [] { press(4); },
        [] { press(5); }, [] { press(6); }, [] { press(7); }, [] { press(8); },
    };
    for (int i = 0; i < count && i < 8; ++i)
        w->controls[static_cast<std::size_t>(first_button + i)].handler = kButtons[i];
    if (valid_default) w->default_control = first_button + args.default_button - 1;

    const Text title = args.title;
    const Text default_caption = valid_default ? captions[static_cast<std::size_t>(args.default_button - 1)] : Text();
    // Copies what it needs by value because it runs later from the tick, after the locals of this
    // call would otherwise be gone.
    auto show_countdown = [w, state, title, default_caption, valid_default, first_button, args] {
        if (valid_default) {
            Ctl b{w, first_button + args.default_button - 1};
            set_text(b, default_caption + " (" + countdown(state->seconds_left));
        } else {
            set_text(Ctl{w, 0}, title + "  (" + countdown(state->seconds_left));
        }
    };
    if (args.timeout_ms > 0) {
        // Rounded up to whole seconds, e.g. 2500 ms shows 3.
        state->seconds_left = (args.timeout_ms + 999) / 1000;
        // Written into the model before the face shows the window.
        if (valid_default) {
            w->controls[static_cast<std::size_t>(first_button + args.default_button - 1)].text =
                default_caption + " (" + countdown(state->seconds_left);
        } else {
            // Without a valid default the countdown goes in the title on the skin, control 0.
            w->controls[0].text = title + "  (" + countdown(state->seconds_left);
        }
        const int timeout_result = valid_default ? args.default_button : kNoValidDefault;
        auto remaining_ms = std::make_shared<int>(args.timeout_ms);
        w->tick_ms = 1000;
        // Each second takes 1000 ms off; 2500 ms shows 3, then 2 after 1500 ms, then 1 after 500
        // ms, and the next tick reaches -500 and closes the box with timeout_result.
        w->internal_tick = [w, state, remaining_ms, timeout_result, show_countdown] {
            *remaining_ms -= 1000;
            if (*remaining_ms <= 0) {
                state->result = timeout_result;
                state->done = true;
                destroy_window(w);
                return;
            }
            state->seconds_left = (*remaining_ms + 999) / 1000;
            show_countdown();
        };
    }

    open_built_window(w);
    // Registered only after the window is open, so press can find it; a box opened inside this
    // one's run loop is pushed later and searched first.
    open_boxes.push_back(Open{w, state, first_button, check_index});
    if (face() && !args.sound.empty()) face()->play_sound(args.sound);
    if (face()) face()->modal_begin(*w);
    run_until([w] { return !w->open; }, w, -1);
    if (face()) face()->modal_end(*w);
    // Removes this box's entry after its loop ends so the static table keeps no pointer to a
    // window that has been freed.
    open_boxes.erase(std::remove_if(open_boxes.begin(), open_boxes.end(), [w](const Open& o) { return o.window == w; }),
                     open_boxes.end());
    // done stays false when the window was closed by neither a button nor the timeout, giving 0.
    return state->done ? state->result : 0;
}

}  // namespace ui
