// The kit's control model: windows built from layouts, control properties,
// the player's actions, timers and the event loop. Platform faces show the
// model and feed the player's actions into it.
#include <algorithm>
#include <memory>

#include "layout.h"
#include "rt/text.h"
#include "rt/ui_model.h"

namespace ui {

// Called by fault() with a message whenever a layout fails to parse, a binding or control name is
// not found, or a layout is missing; while unset, those faults pass silently.
std::function<void(const Text&)> on_fault;
// Called by run_until when the face goes idle while a window waits, just before that window is
// destroyed to end the wait.
std::function<void(const Text&)> on_stuck;

namespace {

// A parsed layout kept as a template: build_from_layout copies its model into every new window of
// that name.
struct LayoutEntry {
    Text name;
    Window model;
};

// A handler keyed by layout and control name, applied only when a window is built, so a bind made
// after a window opens does not reach that window.
struct Binding {
    Text layout;
    Text control;   // empty: the window's created event
    Handler handler;
};

// Also keyed by name: add_layout replaces a same-named entry in place rather than adding a second
// one.
std::vector<LayoutEntry> g_layouts;
// Names in the order they were first added; re-adding a layout neither moves nor repeats its name.
std::vector<Text> g_layout_names;
std::vector<Binding> g_bindings;
// Open windows in opening order; the windows themselves are owned by g_all.
std::vector<Window*> g_open;
// Keeping closed windows here keeps pointers held by handlers and nested loops valid until
// collect_closed frees them.
std::vector<std::unique_ptr<Window>> g_all;   // open and closed, freed when unpinned
Face* g_face = nullptr;
// Number of handlers running, counted by call().
int g_dispatch_depth = 0;
// Number of nested run_until loops; 1 means only the top-level loop is running.
int g_loop_depth = 0;
// The edit or combo box whose change by the player is being reported (its
// handler runs), or null.
const Control* g_changing = nullptr;

void fault(const Text& what) {
    if (on_fault) on_fault(what);
}

// Changes to a closed window, or with no face set, are not reported; index -1 stands for the
// window itself (size and show state).
void notify(Window* w, int index, Prop prop) {
    if (g_face && w && w->open) g_face->changed(*w, index, prop);
}

// Null for a default Ctl or an index outside the window's controls, which turns every getter into
// its fallback and every setter into a no-op.
Control* control_of(Ctl c) {
    if (!c.window || c.index < 0 || static_cast<std::size_t>(c.index) >= c.window->controls.size()) return nullptr;
    return &c.window->controls[static_cast<std::size_t>(c.index)];
}

// The depth count lets collect_closed tell that a handler is still running and may hold a window
// pointer.
void call(Handler h) {
    if (!h) return;
    ++g_dispatch_depth;
    h();
    --g_dispatch_depth;
}

// With no face set the clock stays at 0.
long long now() { return g_face ? g_face->now_ms() : 0; }

// Each timer starts one interval after opening: an interval of 250 opened at t=1000 first fires at
// 1250. Disabled timers are scheduled too, so enabling them keeps this beat.
void start_timers(Window& w) {
    long long t = now();
    for (Control& c : w.controls)
        if (c.kind == Kind::Timer && c.interval > 0) c.next_tick = t + c.interval;
    if (w.internal_tick && w.tick_ms > 0) w.next_internal_tick = t + w.tick_ms;
}

// The window is in g_open with its timers scheduled before the face's create runs, so find_window
// and is_open already see it there.
Window* open_model(std::unique_ptr<Window> owned) {
    Window* w = owned.get();
    w->open = true;
    g_all.push_back(std::move(owned));
    g_open.push_back(w);
    start_timers(*w);
    if (g_face) g_face->create(*w);
    return w;
}

// Frees closed windows; called only from the top-level loop between events,
// where no handler and no nested loop can still refer to them.
void collect_closed() {
    if (g_dispatch_depth != 0 || g_loop_depth != 1) return;
    g_all.erase(std::remove_if(g_all.begin(), g_all.end(), [](const std::unique_ptr<Window>& w) { return !w->open; }),
                g_all.end());
}

// Works on a copy of g_open because handlers may open or close windows; the control loop also
// stops as soon as a handler closes the window.
void fire_due_timers() {
    std::vector<Window*> snapshot = g_open;
    for (Window* w : snapshot) {
        if (!w->open) continue;
        for (std::size_t i = 0; i < w->controls.size() && w->open; ++i) {
            Control& c = w->controls[i];
            if (c.kind != Kind::Timer || c.interval <= 0 || !c.handler || !c.enabled) continue;
            // Read again for each timer because earlier handlers take time.
            long long t = now();
            if (t < c.next_tick) continue;
            // Keeps the beat, but a timer more than one interval late restarts from now instead of
            // firing repeatedly: interval 100, next_tick 1000, now 1350 gives 1100, which is past,
            // so 1450.
            c.next_tick += c.interval;
            if (c.next_tick <= t) c.next_tick = t + c.interval;
            call(c.handler);
        }
        if (w->open && w->internal_tick && w->tick_ms > 0) {
            long long t = now();
            if (t >= w->next_internal_tick) {
                w->next_internal_tick += w->tick_ms;
                if (w->next_internal_tick <= t) w->next_internal_tick = t + w->tick_ms;
                // The copy keeps the callable alive even if the tick reassigns internal_tick while
                // it runs.
                auto tick = w->internal_tick;   // the tick may close the window
                tick();
            }
        }
    }
}

// The earliest next_tick among enabled timers that have a handler, and among internal ticks, or -1
// when none is scheduled; run_until hands this to the face's pump as its deadline.
long long next_deadline() {
    long long best = -1;
    auto take = [&](long long t) {
        if (best < 0 || t < best) best = t;
    };
    for (Window* w : g_open) {
        for (const Control& c : w->controls)
            if (c.kind == Kind::Timer && c.interval > 0 && c.handler && c.enabled) take(c.next_tick);
        if (w->internal_tick && w->tick_ms > 0) take(w->next_internal_tick);
    }
    return best;
}

}  // namespace

// --- registry of layouts -------------------------------------------------

void add_layout(const Text& layout_text) {
    // On a parse error nothing is registered. A same-named layout replaces the old model, but
    // windows already built keep their copies.
    LayoutEntry e;
    Text error;
    if (!parse_layout(layout_text, e.model, e.name, &error)) {
        fault("layout: " + error);
        return;
    }
    for (LayoutEntry& old : g_layouts)
        if (old.name == e.name) {
            old = e;
            return;
        }
    g_layout_names.push_back(e.name);
    g_layouts.push_back(std::move(e));
}

const std::vector<Text>& layout_names() { return g_layout_names; }

// Binding the same layout and control again replaces the handler; an empty control name binds the
// window's created event.
void bind(const char* layout, const char* control, Handler handler) {
    for (Binding& b : g_bindings)
        if (b.layout == layout && b.control == control) {
            b.handler = handler;
            return;
        }
    g_bindings.push_back(Binding{layout, control, handler});
}

// Copies the model, then applies matching bindings in bind order. Every control with the bound
// name gets the handler. A binding that names no control faults, but the build still succeeds;
// false comes only from a missing layout.
bool build_from_layout(const char* layout, Window& out) {
    for (const LayoutEntry& e : g_layouts) {
        if (e.name != layout) continue;
        out = e.model;
        for (const Binding& b : g_bindings) {
            if (b.layout != layout) continue;
            if (b.control.empty()) {
                out.created = b.handler;
                continue;
            }
            bool found = false;
            for (Control& c : out.controls)
                if (c.name == b.control) {
                    c.handler = b.handler;
                    found = true;
                }
            if (!found) fault(Text("bind: no control ") + b.control + " in " + layout);
        }
        return true;
    }
    fault(Text("no layout ") + layout);
    return false;
}

void set_face(Face* f) { g_face = f; }
Face* face() { return g_face; }
const std::vector<Window*>& open_windows() { return g_open; }

// Only open windows are searched, so data of a closed window yields null.
Window* window_of_face_data(void* face_data) {
    for (Window* w : g_open)
        if (w->face_data == face_data) return w;
    return nullptr;
}

// --- windows ---------------------------------------------------------------

Window* find_window(const char* layout) {
    for (Window* w : g_open)
        if (w->layout == layout) return w;
    return nullptr;
}

// Checks membership in g_open rather than reading window->open, so the pointer is never
// dereferenced.
bool is_open(const Window* window) {
    return window && std::find(g_open.begin(), g_open.end(), window) != g_open.end();
}

// Takes ownership of the pointer; unlike load_window it does not run the window's created handler.
Window* open_built_window(Window* window) {
    return open_model(std::unique_ptr<Window>(window));
}

// An already open window of the layout is brought forward and restored instead of built again; a
// modal request for it then returns null at once without waiting.
Window* load_window(const char* layout, bool modal) {
    if (Window* w = find_window(layout)) {
        if (g_face) g_face->activate(*w);
        if (w->show_state != kShowNormally) w->show_state = kShowNormally;
        return modal ? nullptr : w;
    }
    auto owned = std::make_unique<Window>();
    if (!build_from_layout(layout, *owned)) return nullptr;
    owned->modal = modal;
    Window* w = open_model(std::move(owned));
    // Runs after the face created the window, so the handler's property writes reach the face
    // through notify.
    call(w->created);
    if (!modal) return w;
    // A created handler that closes the window skips the modal wait.
    if (w->open) {
        if (g_face) g_face->modal_begin(*w);
        // No time limit; if the face goes idle, run_until destroys w, which ends this wait. A
        // modal load always returns null.
        run_until([w] { return !w->open; }, w, -1);
        if (g_face) g_face->modal_end(*w);
    }
    return nullptr;
}

// Repeat calls do nothing. The window stays owned by g_all, so pointers to it stay valid until
// collect_closed.
void destroy_window(Window* window) {
    if (!window || !window->open) return;
    window->open = false;
    g_open.erase(std::remove(g_open.begin(), g_open.end(), window), g_open.end());
    if (g_face) g_face->destroy(*window);
}

void close_all_windows() {
    while (!g_open.empty()) destroy_window(g_open.back());
    // Unlike collect_closed, this frees every window regardless of running handlers or loops.
    g_all.clear();
}

// The first control with that name; on failure it faults and returns an empty Ctl, which every
// property call treats as missing.
Ctl ctl(Window* window, const char* name) {
    if (window) {
        for (std::size_t i = 0; i < window->controls.size(); ++i)
            if (window->controls[i].name == name) return Ctl{window, static_cast<int>(i)};
        fault(Text("no control ") + name + " in " + window->layout);
    } else {
        fault(Text("control ") + name + " of a window that is not open");
    }
    return Ctl{};
}

Ctl ctl(const char* layout, const char* name) { return ctl(find_window(layout), name); }

// A negative skin index means the window has none, giving an empty Ctl.
Ctl skin(Window* window) {
    if (!window || window->skin < 0) return Ctl{};
    return Ctl{window, window->skin};
}

// --- properties ------------------------------------------------------------

namespace {

// A property of the control, or `fallback` for a control that is not there.
template <typename T>
T read(Ctl c, T Control::*field, T fallback = T()) {
    Control* k = control_of(c);
    return k ? k->*field : fallback;
}

// Writes a property and lets the face show it; never raises an event.
template <typename T>
void write(Ctl c, T Control::*field, T value, Prop prop) {
    if (Control* k = control_of(c)) {
        k->*field = std::move(value);
        notify(c.window, c.index, prop);
    }
}

}  // namespace

namespace {

// `written` holds every character of `typed`, in the same order, and more:
// written over the player's text it would only add to it.
bool only_adds_to(const Text& typed, const Text& written) {
    if (written.size() <= typed.size()) return false;
    std::size_t t = 0;
    for (std::size_t w = 0; w < written.size() && t < typed.size(); w += rt::text_char_width(written, w)) {
        const std::size_t n = rt::text_char_width(written, w);
        // Both the bytes and the character width in typed must agree, so a single byte is never
        // matched against half of a double-byte character.
        if (written.compare(w, n, typed, t, n) == 0 && rt::text_char_width(typed, t) == n) t += n;
    }
    return t == typed.size();
}

}  // namespace

Text text(Ctl c) { return read(c, &Control::text); }
void set_text(Ctl c, const Text& t) {
    Control* k = control_of(c);
    if (!k) return;
    // The handler of the player's own change writes back into the box the
    // player types in: what would only add to the player's text waits.
    if (k == g_changing && k->has_focus && only_adds_to(k->text, t)) {
        // player_focus writes the held text into the box once it loses focus.
        k->held_text = t;
        return;
    }
    // Any other write drops a pending held text, so the later write wins.
    k->held_text.reset();
    write(c, &Control::text, t, Prop::Text);
}
bool checked(Ctl c) { return read(c, &Control::checked); }
void set_checked(Ctl c, bool on) { write(c, &Control::checked, on, Prop::Checked); }
bool visible(Ctl c) { return read(c, &Control::visible); }
void set_visible(Ctl c, bool on) { write(c, &Control::visible, on, Prop::Visible); }
bool enabled(Ctl c) { return read(c, &Control::enabled); }
void set_enabled(Ctl c, bool on) {
    // A stopped timer keeps its beat without waking anybody: started again,
    // it ticks on the beat it had, at the first one still to come.
    Control* timer = control_of(c);
    if (timer && timer->kind == Kind::Timer && timer->interval > 0 && on && !timer->enabled) {
        const long long t = now();
        // Moves to the first beat after now: interval 100, next_tick 1000, now 1350 gives
        // (350/100+1)*100 = 400, so 1400. A beat still ahead is kept as it is.
        if (timer->next_tick <= t)
            timer->next_tick += ((t - timer->next_tick) / timer->interval + 1) * timer->interval;
    }
    write(c, &Control::enabled, on, Prop::Enabled);
}
int32_t color(Ctl c) { return read(c, &Control::color); }
void set_color(Ctl c, int32_t colour) { write(c, &Control::color, colour, Prop::Color); }
int opacity(Ctl c) { return read(c, &Control::opacity); }
void set_opacity(Ctl c, int value) { write(c, &Control::opacity, std::clamp(value, 0, 255), Prop::Opacity); }
int skin_draw_opacity(Window* window) { return read(skin(window), &Control::draw_opacity); }
void set_skin_draw_opacity(Window* window, int value) {
    write(skin(window), &Control::draw_opacity, std::clamp(value, 0, 255), Prop::DrawOpacity);
}
ByteView picture(Ctl c) { return read(c, &Control::picture); }
void set_picture(Ctl c, ByteView p) { write(c, &Control::picture, p, Prop::Picture); }
ByteView icon(Ctl c) { return read(c, &Control::icon); }
void set_icon(Ctl c, ByteView p) { write(c, &Control::icon, p, Prop::Icon); }
int position(Ctl c) { return read(c, &Control::pos); }
void set_position(Ctl c, int p) {
    // Clamped to min..max, where a max below min counts as min: min 10, max 5 always gives 10.
    if (Control* k = control_of(c)) write(c, &Control::pos, std::clamp(p, k->min, std::max(k->min, k->max)), Prop::Position);
}
int left(Ctl c) { return read(c, &Control::x); }
int top(Ctl c) { return read(c, &Control::y); }
void set_left(Ctl c, int v) { write(c, &Control::x, v, Prop::Geometry); }
void set_top(Ctl c, int v) { write(c, &Control::y, v, Prop::Geometry); }
// Items are appended without a duplicate check; the box's text is left as it is.
void combo_add(Ctl c, const Text& item) {
    if (Control* k = control_of(c)) {
        k->items.push_back(item);
        notify(c.window, c.index, Prop::Items);
    }
}
int combo_count(Ctl c) {
    Control* k = control_of(c);
    return k ? static_cast<int>(k->items.size()) : 0;
}
Text combo_item(Ctl c, int index) {
    Control* k = control_of(c);
    if (!k || index < 0 || static_cast<std::size_t>(index) >= k->items.size()) return Text();
    return k->items[static_cast<std::size_t>(index)];
}

int width(Window* w) { return w ? w->width : 0; }
int height(Window* w) { return w ? w->height : 0; }
void set_size(Window* w, int wd, int ht) {
    if (!w) return;
    w->width = wd;
    w->height = ht;
    notify(w, -1, Prop::WindowSize);
}
void set_show_state(Window* w, int state) {
    if (!w) return;
    w->show_state = state;
    notify(w, -1, Prop::WindowShow);
}
int show_state(Window* w) { return w ? w->show_state : 0; }

// --- rules both faces follow ---------------------------------------------------

namespace {
bool valid_index(const Window& w, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < w.controls.size();
}
}  // namespace

// Walks the parent chain until an index outside the controls (such as -1); any disabled control on
// the chain, or an invalid index, gives false.
bool effectively_enabled(const Window& w, int index) {
    for (int k = index; valid_index(w, k); k = w.controls[static_cast<std::size_t>(k)].parent)
        if (!w.controls[static_cast<std::size_t>(k)].enabled) return false;
    return valid_index(w, index);
}

bool effectively_visible(const Window& w, int index) {
    for (int k = index; valid_index(w, k); k = w.controls[static_cast<std::size_t>(k)].parent)
        if (!w.controls[static_cast<std::size_t>(k)].visible) return false;
    return valid_index(w, index);
}

bool reachable(const Window& w, int index) { return effectively_enabled(w, index) && effectively_visible(w, index); }

// Sums the offsets of the control and every ancestor; an invalid index gives 0,0.
void absolute_origin(const Window& w, int index, int& x, int& y) {
    x = y = 0;
    for (int k = index; valid_index(w, k); k = w.controls[static_cast<std::size_t>(k)].parent) {
        x += w.controls[static_cast<std::size_t>(k)].x;
        y += w.controls[static_cast<std::size_t>(k)].y;
    }
}

// Writing into an empty box selects all of the new text. Otherwise the ends are ordered, clamped
// and snapped to character starts: before {7,3} with a 5-byte new text gives {3,5}.
Selection selection_after_write(Selection before, std::size_t old_length, const Text& new_text) {
    const std::size_t new_length = new_text.size();
    if (old_length == 0 && new_length > 0) return Selection{0, new_length};
    Selection s{std::min(before.start, before.end), std::max(before.start, before.end)};
    s.start = rt::character_start(new_text, std::min(s.start, new_length));
    s.end = rt::character_start(new_text, std::min(s.end, new_length));
    return s;
}

// --- the player's actions ----------------------------------------------------

void player_click(Window& w, int index) {
    if (!w.open || !reachable(w, index)) return;
    Control& c = w.controls[static_cast<std::size_t>(index)];
    switch (c.kind) {
        case Kind::Check:
            c.checked = !c.checked;
            notify(&w, index, Prop::Checked);
            break;
        case Kind::Radio:
            for (std::size_t i = 0; i < w.controls.size(); ++i) {
                Control& o = w.controls[i];
                // Radios form a group by sharing the same parent.
                if (o.kind == Kind::Radio && o.parent == c.parent && static_cast<int>(i) != index && o.checked) {
                    o.checked = false;
                    notify(&w, static_cast<int>(i), Prop::Checked);
                }
            }
            c.checked = true;
            notify(&w, index, Prop::Checked);
            break;
        case Kind::Button:
            break;
        default:
            return;
    }
    call(c.handler);
}

// No notify: the face already shows what the player typed.
void player_set_text(Window& w, int index, const Text& t) {
    if (!w.open || !reachable(w, index)) return;
    Control& c = w.controls[static_cast<std::size_t>(index)];
    if (c.kind != Kind::Edit && c.kind != Kind::Combo) return;
    c.text = t;
    c.held_text.reset();
    // Saved and restored so that a handler changing another box leaves the outer box marked again
    // afterwards.
    const Control* was_changing = g_changing;
    g_changing = &c;
    call(c.handler);
    g_changing = was_changing;
}

void player_focus(Window& w, int index, bool has) {
    // Only a valid index is needed, not reachability, so losing focus in a hidden or disabled box
    // still writes its held text.
    if (!w.open || !valid_index(w, index)) return;
    Control& c = w.controls[static_cast<std::size_t>(index)];
    if (c.kind != Kind::Edit && c.kind != Kind::Combo) return;
    c.has_focus = has;
    if (has || !c.held_text) return;
    c.text = std::move(*c.held_text);
    c.held_text.reset();
    notify(&w, index, Prop::Text);
}

void player_pick(Window& w, int index, int item) {
    if (!w.open || !reachable(w, index)) return;
    Control& c = w.controls[static_cast<std::size_t>(index)];
    // An out-of-range item is ignored.
    if (c.kind != Kind::Combo || item < 0 || static_cast<std::size_t>(item) >= c.items.size()) return;
    c.text = c.items[static_cast<std::size_t>(item)];
    c.held_text.reset();
    notify(&w, index, Prop::Text);
    call(c.handler);
}

void player_slide(Window& w, int index, int pos, bool release) {
    if (!w.open || !reachable(w, index)) return;
    Control& c = w.controls[static_cast<std::size_t>(index)];
    if (c.kind != Kind::Slider) return;
    int clamped = std::clamp(pos, c.min, std::max(c.min, c.max));
    // The face is told only when the clamped position changes.
    if (clamped != c.pos) {
        c.pos = clamped;
        notify(&w, index, Prop::Position);
    }
    // The handler runs only on release, so dragging moves the slider without events.
    if (release) call(c.handler);
}

void player_close(Window& w) { destroy_window(&w); }

// --- the loop ----------------------------------------------------------------

void run_until(const std::function<bool()>& done, Window* waiting_for, long long wait_until) {
    ++g_loop_depth;
    while (!done()) {
        fire_due_timers();
        // A timer handler may already have met the condition.
        if (done()) break;
        if (!waiting_for && wait_until < 0) collect_closed();
        long long deadline = next_deadline();
        // The pump wakes at the sooner of the next timer and the wait's end.
        if (wait_until >= 0 && (deadline < 0 || wait_until < deadline)) deadline = wait_until;
        if (!g_face) break;
        if (g_face->pump(deadline, wait_until >= 0) == Face::Pump::Idle) {
            if (!waiting_for) break;   // the top-level loop: nothing more will happen
            if (on_stuck) on_stuck("nothing left to do while '" + text(skin(waiting_for)) + "' waits");
            // Destroying the waiting window makes the modal done condition true, so the loop ends.
            destroy_window(waiting_for);
        }
    }
    --g_loop_depth;
}

void message_loop() {
    // Ends when no window is left open, or when the face goes idle.
    run_until([] { return g_open.empty(); }, nullptr, -1);
}

void wait_ms(int ms) {
    // Handlers and timers keep running during the wait; closed windows are not freed because
    // wait_until is set.
    long long until = now() + ms;
    run_until([until] { return now() >= until; }, nullptr, until);
}

}  // namespace ui
