#include "ini_engine.h"

#include <string>
#include <vector>

#include "rt/settings_text.h"
#include "rt/text.h"

namespace rt::host::ini {
namespace {

using namespace rt::settings_text;

void append_unit(std::string& out, char16_t u) {
    if (u > 0xFF) out.push_back(static_cast<char>(u >> 8));
    out.push_back(static_cast<char>(u & 0xFF));
}

Bytes serialize(const Profile& profile) {
    std::string out;
    for (const Section& section : profile) {
        if (!section.name.empty()) {
            out += '[';
            out += encode(section.name);
            out += "]\r\n";
        }
        for (const Entry& key : section.entries) {
            out += encode(key.name);
            if (key.has_value) {
                out += '=';
                out += encode(key.value);
            }
            out += "\r\n";
        }
    }
    return Bytes(out.begin(), out.end());
}

// A value or default as it goes into the caller's buffer of `size`
// characters: one pair of matching quotes around it is removed, and it is
// cut to size - 1 characters. (When a quoted text only just fits, the cut
// and the removal of the closing quote both happen, so one character more
// goes.)
Units copy_entry(const Units& v, std::size_t size) {
    bool quoted = false;
    Units s = v;
    if (s.size() >= 2 && (s[0] == '\'' || s[0] == '"') && s.back() == s[0]) {
        quoted = true;
        s.erase(0, 1);
    }
    Units out = s.substr(0, size - 1);
    if (quoted && size >= s.size() && !out.empty()) out.pop_back();
    return out;
}

// The characters as bytes in a buffer of `cap` bytes: whole characters only,
// as many as fit. *count becomes cap when they did not all fit.
Text to_bytes(const Units& u, std::size_t cap, std::size_t* count) {
    Text out;
    std::size_t used = 0;
    for (char16_t c : u) {
        if (used + unit_bytes(c) > cap) {
            *count = cap;
            return out;
        }
        append_unit(out, c);
        used += unit_bytes(c);
    }
    *count = out.size();
    return out;
}

}  // namespace

Text read_value(FileState state, const Bytes& file, const Text& section, const Text& key,
                const Text& def, std::size_t buffer_size, std::size_t* count) {
    std::size_t ignored = 0;
    if (!count) count = &ignored;
    *count = 0;
    if (buffer_size == 0) return Text();
    // Trailing spaces of the default go (but never its first character).
    Units d = decode(def);
    while (d.size() > 1 && d.back() == ' ') d.pop_back();

    Units chars;
    if (state == FileState::kUnusable) {
        // The file cannot be opened at all: the default as it is.
        chars = d.substr(0, buffer_size - 1);
    } else {
        Profile profile = state == FileState::kPresent ? parse_ansi(file) : Profile{};
        const Units wanted_section = trim_trailing_blanks(skip_leading_blanks(decode(section)));
        const Units wanted_key = trim_trailing_blanks(skip_leading_blanks(decode(key)));
        const Entry* found = nullptr;
        if (Section* s = find_section(profile, wanted_section)) found = find_entry(*s, wanted_key);
        chars = copy_entry(found && found->has_value ? found->value : d, buffer_size);
    }
    return to_bytes(chars, buffer_size - 1, count);
}

WriteResult write_value(FileState state, const Bytes& file, const Text& section, const Text& key,
                        const Text& value) {
    WriteResult result;
    if (state == FileState::kUnusable) return result;
    Profile profile = state == FileState::kPresent ? parse_ansi(file) : Profile{};

    // A new section or key gets the name as given, less its leading blanks.
    const Units section_name = skip_leading_blanks(decode(section));
    const Units key_name = skip_leading_blanks(decode(key));
    const Units new_value = skip_leading_blanks(decode(value));

    Entry* target = nullptr;
    if (Section* s = find_section(profile, trim_trailing_blanks(section_name))) {
        target = find_entry(*s, trim_trailing_blanks(key_name));
        if (!target) {
            s->entries.push_back(Entry{key_name, false, {}});
            target = &s->entries.back();
        }
    } else {
        profile.push_back(Section{section_name, {Entry{key_name, false, {}}}});
        target = &profile.back().entries.back();
    }

    result.ok = true;
    if (target->has_value && target->value == new_value) return result;   // nothing changes
    target->has_value = true;
    target->value = new_value;
    result.new_file = serialize(profile);
    return result;
}

}  // namespace rt::host::ini
