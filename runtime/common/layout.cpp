// Window layouts as data.
//
// A layout is a text of lines; '#' starts a comment line. The first line
// that is not blank or a comment names the window:
//
//   window <layout-name> <width> <height> [centered=0|1] [taskbar=0|1] [title="..."]
//
// (title: the system's window title, when it differs from the skin's).
//
// Every further line is one control, in creation order:
//
//   <kind> <name> <parent|-> <x> <y> <w> <h> [key=value ...]
//
// kind: skin picture group label slider check radio button edit combo timer.
// The parent is the name of a group box defined earlier, or '-' for the
// window. Positions are relative to the parent. Values may be quoted
// ("..." with \r \n \t \\ \" escapes). Keys: text, checked, visible,
// enabled, color (r,g,b), opacity, draw_opacity, picture, icon (carried
// resource names), min, max, pos, interval, multiline.
#include "layout.h"

#include "rt/services.h"
#include "rt/text.h"

namespace ui {
namespace {

bool tokenize(const Text& line, std::vector<Text>& out) {
    out.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        Text token;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
            if (line[i] == '"') {
                ++i;
                while (i < line.size() && line[i] != '"') {
                    if (rt::text_char_width(line, i) == 2) {
                        token.append(line, i, 2);
                        i += 2;
                        continue;
                    }
                    if (line[i] == '\\' && i + 1 < line.size()) {
                        char e = line[i + 1];
                        token.push_back(e == 'r' ? '\r' : e == 'n' ? '\n' : e == 't' ? '\t' : e);
                        i += 2;
                        continue;
                    }
                    token.push_back(line[i++]);
                }
                if (i >= line.size()) return false;   // unterminated quote
                ++i;
                continue;
            }
            if (rt::text_char_width(line, i) == 2) {
                token.append(line, i, 2);
                i += 2;
                continue;
            }
            token.push_back(line[i++]);
        }
        out.push_back(token);
    }
    return true;
}

bool parse_int(const Text& s, int& out) {
    if (s.empty()) return false;
    std::size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    if (i == s.size()) return false;
    for (std::size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9') return false;
    out = rt::text_to_int(s);
    return true;
}

bool parse_kind(const Text& s, Kind& kind) {
    static const struct { const char* name; Kind kind; } kKinds[] = {
        {"skin", Kind::Skin},     {"picture", Kind::Picture}, {"group", Kind::Group},
        {"label", Kind::Label},   {"slider", Kind::Slider},   {"check", Kind::Check},
        {"radio", Kind::Radio},   {"button", Kind::Button},   {"edit", Kind::Edit},
        {"combo", Kind::Combo},   {"timer", Kind::Timer},
    };
    for (const auto& k : kKinds)
        if (s == k.name) {
            kind = k.kind;
            return true;
        }
    return false;
}

// False for a property the control cannot take; `why` then says what is
// wrong when "bad property" would not.
bool apply_property(Control& c, const Text& key, const Text& value, Text& why) {
    int n = 0;
    if (key == "text") {
        c.text = value;
        return true;
    }
    if (key == "picture" || key == "icon") {
        ByteView v = rt::resource(value.c_str());
        (key == "picture" ? c.picture : c.icon) = v;
        return true;   // a missing resource leaves the control without a picture
    }
    if (key == "color") {
        rt::TextList parts = rt::split_text(value, ",");
        int r = 0, g = 0, b = 0;
        if (parts.size() != 3 || !parse_int(parts[0], r) || !parse_int(parts[1], g) || !parse_int(parts[2], b))
            return false;
        const int read[3] = {r, g, b};
        for (std::size_t k = 0; k < 3; ++k)
            if (read[k] < 0 || read[k] > 255) {
                why = "colour part " + parts[k] + " is outside 0..255";
                return false;
            }
        c.color = rt::rgb(r, g, b);
        return true;
    }
    if (!parse_int(value, n)) return false;
    if (key == "checked") c.checked = n != 0;
    else if (key == "visible") c.visible = n != 0;
    else if (key == "enabled") c.enabled = n != 0;
    else if (key == "opacity") c.opacity = n;
    else if (key == "draw_opacity") c.draw_opacity = n;
    else if (key == "min") c.min = n;
    else if (key == "max") c.max = n;
    else if (key == "pos") c.pos = n;
    else if (key == "interval") c.interval = n;
    else if (key == "multiline") c.multiline = n != 0;
    else return false;
    return true;
}

}  // namespace

bool parse_layout(const Text& text, Window& out, Text& name, Text* error) {
    auto fail = [&](std::size_t line_no, const Text& what) {
        if (error) *error = "line " + rt::int_to_text(static_cast<long long>(line_no)) + ": " + what;
        return false;
    };
    out = Window();
    name.clear();
    rt::TextList lines = rt::split_text(text, "\n");
    std::vector<Text> tok;
    std::size_t line_no = 0;
    for (Text line : lines) {
        ++line_no;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!tokenize(line, tok)) return fail(line_no, "unterminated quote");
        if (tok.empty() || tok[0][0] == '#') continue;
        if (name.empty()) {
            if (tok[0] != "window" || tok.size() < 4) return fail(line_no, "expected: window <name> <w> <h>");
            name = tok[1];
            if (!parse_int(tok[2], out.width) || !parse_int(tok[3], out.height)) return fail(line_no, "bad size");
            for (std::size_t k = 4; k < tok.size(); ++k) {
                if (tok[k] == "centered=0") out.centered = false;
                else if (tok[k] == "taskbar=0") out.taskbar = false;
                else if (tok[k].rfind("title=", 0) == 0) out.native_title = tok[k].substr(6);
                else if (tok[k] != "centered=1" && tok[k] != "taskbar=1") return fail(line_no, "unknown window option");
            }
            out.layout = name;
            continue;
        }
        if (tok.size() < 7) return fail(line_no, "expected: <kind> <name> <parent> <x> <y> <w> <h>");
        Control c;
        if (!parse_kind(tok[0], c.kind)) return fail(line_no, "unknown kind");
        c.name = tok[1];
        c.color = rt::rgb(235, 240, 250);
        if (tok[2] != "-") {
            int parent = -1;
            for (std::size_t k = 0; k < out.controls.size(); ++k)
                if (out.controls[k].name == tok[2]) parent = static_cast<int>(k);
            if (parent < 0 || out.controls[static_cast<std::size_t>(parent)].kind != Kind::Group)
                return fail(line_no, "parent is not a group box defined earlier");
            c.parent = parent;
        }
        if (!parse_int(tok[3], c.x) || !parse_int(tok[4], c.y) || !parse_int(tok[5], c.w) || !parse_int(tok[6], c.h))
            return fail(line_no, "bad geometry");
        for (std::size_t k = 7; k < tok.size(); ++k) {
            std::size_t eq = tok[k].find('=');
            Text why;
            if (eq == Text::npos || !apply_property(c, tok[k].substr(0, eq), tok[k].substr(eq + 1), why))
                return fail(line_no, why.empty() ? Text("bad property") : "bad property " + tok[k] + ": " + why);
        }
        for (const Control& other : out.controls)
            if (other.name == c.name) return fail(line_no, "duplicate control name");
        c.id = kControlIdBase + static_cast<int>(out.controls.size());
        if (c.kind == Kind::Skin) {
            if (out.skin >= 0) return fail(line_no, "second skin control");
            out.skin = static_cast<int>(out.controls.size());
        }
        out.controls.push_back(c);
    }
    if (name.empty()) return fail(line_no, "no window line");
    if (out.skin < 0) return fail(line_no, "no skin control");
    return true;
}

}  // namespace ui
