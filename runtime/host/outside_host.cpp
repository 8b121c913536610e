// What the program does outside itself, recorded as events: programs and
// command lines started, documents opened (run_command, start_program,
// open_document live here), registry values written or deleted and files
// deleted (recorded by registry_host.cpp and services_host.cpp).
#include <utility>

#include "host_internal.h"
#include "rt/host.h"
#include "rt/text.h"

namespace rt::host {
namespace {

// Events stay in the order they were recorded; a null effect means every start succeeds.
struct Recorder {
    std::vector<Event> events;
    std::function<bool(const Event&)> effect;
};

// One function-local static recorder is shared by the services and the test-control functions.
Recorder& recorder() {
    static Recorder r;
    return r;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

Text bracketed(const Text& t) { return "[" + t + "]"; }

}  // namespace

namespace detail {

void record(const Event& event) { recorder().events.push_back(event); }

// The event is recorded before the effect runs, so it is in the list even when the effect answers
// that nothing started.
bool record_start(const Event& event) {
    record(event);
    return recorder().effect ? recorder().effect(event) : true;
}

// Clears both the events and the effect, while clear_events keeps the effect in place.
void reset_events() {
    recorder().events.clear();
    recorder().effect = nullptr;
}

}  // namespace detail

// `wait` and `show_style` are not part of the line, so two events that differ only in them print
// the same.
Text Event::str() const {
    switch (kind) {
        case kCommandLine: return "run " + line;
        case kProgram: return "start " + bracketed(target) + " " + line;
        case kOpen: return "open " + bracketed(target);
        case kRegSet: return "reg set " + bracketed(target) + " " + bracketed(name) + " = " + bracketed(data);
        case kRegDelete: return "reg delete " + bracketed(target) + " " + bracketed(name);
        case kFileDelete: return "delete " + bracketed(target);
    }
    // Reached only for a kind value outside the enumeration.
    return "?";
}

const std::vector<Event>& events() { return recorder().events; }

std::vector<Text> event_lines() {
    std::vector<Text> out;
    for (const Event& e : recorder().events) out.push_back(e.str());
    return out;
}

void clear_events() { recorder().events.clear(); }

void on_start(std::function<bool(const Event&)> effect) { recorder().effect = std::move(effect); }

// Arguments end at an unquoted space or tab, or at the end of input; an unclosed quote runs to the
// end. `""` gives one empty argument, and an input of only blanks gives none.
TextList split_program_args(const Text& args) {
    TextList out;
    std::size_t i = 0;
    const std::size_t n = args.size();
    while (true) {
        while (i < n && is_blank(args[i])) ++i;
        if (i >= n) break;
        Text cur;
        bool quoted = false;
        while (i < n) {
            const char c = args[i];
            if (!quoted && is_blank(c)) break;
            // A lead byte takes its trail byte with it, so a trail byte that equals a backslash or
            // a quote is not read as one. A lead byte in the last position falls through to the
            // other branches.
            if (rt::is_cp936_lead_byte(static_cast<unsigned char>(c)) && i + 1 < n) {
                cur += c;
                cur += args[i + 1];
                i += 2;
            } else if (c == '\\') {
                std::size_t count = 0;
                while (i < n && args[i] == '\\') {
                    ++count;
                    ++i;
                }
                // Before a quote, 2n backslashes give n and leave the quote to toggle quoting;
                // 2n+1 give n and a literal quote. For example, `a\\\"b` (three backslashes)
                // becomes `a\"b`. Backslashes not followed by a quote stay as written.
                if (i < n && args[i] == '"') {
                    cur.append(count / 2, '\\');
                    if (count % 2) {   // an escaped quote
                        cur += '"';
                        ++i;
                    }
                } else {
                    cur.append(count, '\\');
                }
            } else if (c == '"') {
                if (quoted && i + 1 < n && args[i + 1] == '"') {   // "" inside quotes: one quote
                    cur += '"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                cur += c;
                ++i;
            }
        }
        out.push_back(cur);
    }
    return out;
}

}  // namespace rt::host

// --- the services -----------------------------------------------------------------

namespace rt {

bool run_command(const Text& command_line, bool wait, int show_style) {
    host::Event e;
    e.kind = host::Event::kCommandLine;
    e.line = command_line;
    e.wait = wait;
    e.show_style = show_style;
    return host::detail::record_start(e);
}

bool start_program(const Text& application, const Text& command_line, bool wait, int show_style) {
    host::Event e;
    e.kind = host::Event::kProgram;
    e.target = application;
    e.line = command_line;
    e.wait = wait;
    e.show_style = show_style;
    return host::detail::record_start(e);
}

bool open_document(const Text& folder, const Text& name) {
    host::Event e;
    e.kind = host::Event::kOpen;
    // The folder "D:\Games\Mod" and the name "MyChange.ini" give "D:\Games\Mod\MyChange.ini".
    e.target = folder + "\\" + name;
    return host::detail::record_start(e);
}

}  // namespace rt
