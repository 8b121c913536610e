#include "ini_engine.h"

#include <string>
#include <vector>

#include "rt/text.h"

namespace rt::host::ini {
namespace {

// The profile functions work on the file's characters, not its bytes: the
// text is decoded from code page 936 first, so a double-byte character is
// one unit (its trail byte is never taken for ']' or '\' or a letter) and
// the read cap counts characters before it counts bytes. A unit is the
// byte itself, or lead byte * 256 + trail byte.
using Units = std::u16string;

Units decode(const unsigned char* p, std::size_t n) {
    Units out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (rt::is_cp936_lead_byte(p[i]) && i + 1 < n && p[i + 1] != 0) {
            out.push_back(static_cast<char16_t>(p[i] << 8 | p[i + 1]));
            ++i;
        } else {
            out.push_back(static_cast<char16_t>(p[i]));
        }
    }
    return out;
}

Units decode(const Text& t) {
    return decode(reinterpret_cast<const unsigned char*>(t.data()), t.size());
}

std::size_t unit_bytes(char16_t u) { return u > 0xFF ? 2 : 1; }

void append_unit(std::string& out, char16_t u) {
    if (u > 0xFF) out.push_back(static_cast<char>(u >> 8));
    out.push_back(static_cast<char>(u & 0xFF));
}

Text encode(const Units& u) {
    Text out;
    out.reserve(u.size());
    for (char16_t c : u) append_unit(out, c);
    return out;
}

// Blanks as the profile functions see them: tab, line feed, vertical tab,
// form feed, carriage return, the DOS end-of-file mark and the space.
bool is_blank(char16_t u) { return (u >= 0x09 && u <= 0x0D) || u == 0x1A || u == 0x20; }

// Names are compared without regard to case of the Latin letters A-Z.
char16_t fold(char16_t u) { return (u >= 'a' && u <= 'z') ? static_cast<char16_t>(u - 32) : u; }

bool same_name(const Units& a, const Units& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

// A text taken from the file ends at a zero character, as the system's
// strings do.
Units up_to_zero(const char16_t* p, std::size_t n) {
    std::size_t len = 0;
    while (len < n && p[len] != 0) ++len;
    return Units(p, len);
}

struct Key {
    Units name;
    bool has_value = false;   // false: a line without '='
    Units value;
};

struct Section {
    Units name;   // empty: the keys before the first section line
    std::vector<Key> keys;
};

using Profile = std::vector<Section>;

Profile parse(const Bytes& file) {
    Profile profile;
    if (file.empty()) return profile;
    const Units text = decode(file.data(), file.size());
    const char16_t* s = text.data();
    const std::size_t n = text.size();
    profile.push_back(Section{});

    std::size_t pos = 0;
    while (pos < n) {
        std::size_t start = pos;
        while (pos < n && s[pos] != '\n' && s[pos] != '\r') ++pos;
        std::size_t end = pos;
        while (pos < n && (s[pos] == '\n' || s[pos] == '\r')) ++pos;

        while (start < end && is_blank(s[start])) ++start;
        while (end > start && is_blank(s[end - 1])) --end;
        if (start >= end) continue;

        if (s[start] == '[') {
            std::size_t close = end;
            while (close > start && s[close - 1] != ']') --close;
            if (close > start) {   // s[close - 1] is the last ']' of the line
                // The name lies between '[' and the last ']', blanks around
                // it dropped; anything after the bracket is ignored.
                std::size_t name_start = start + 1, name_end = close - 1;
                while (name_start < name_end && is_blank(s[name_start])) ++name_start;
                while (name_end > name_start && is_blank(s[name_end - 1])) --name_end;
                Section section;
                section.name = up_to_zero(s + name_start, name_end - name_start);
                profile.push_back(std::move(section));
                continue;
            }
            // No closing bracket: an ordinary line.
        }

        Key key;
        std::size_t name_end = end;
        std::size_t eq = start;
        while (eq < end && s[eq] != '=') ++eq;
        if (eq < end) {
            name_end = eq;
            while (name_end > start && is_blank(s[name_end - 1])) --name_end;
            std::size_t value_start = eq + 1;
            while (value_start < end && is_blank(s[value_start])) ++value_start;
            key.has_value = true;
            key.value = up_to_zero(s + value_start, end - value_start);
        }
        key.name = up_to_zero(s + start, name_end - start);

        // Of several lines in a row without a name, only the first is kept.
        std::vector<Key>& keys = profile.back().keys;
        if (!key.name.empty() || keys.empty() || !keys.back().name.empty())
            keys.push_back(std::move(key));
    }
    return profile;
}

Bytes serialize(const Profile& profile) {
    std::string out;
    for (const Section& section : profile) {
        if (!section.name.empty()) {
            out += '[';
            out += encode(section.name);
            out += "]\r\n";
        }
        for (const Key& key : section.keys) {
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

Units skip_leading_blanks(const Units& u) {
    std::size_t i = 0;
    while (i < u.size() && is_blank(u[i])) ++i;
    return u.substr(i);
}

Units trim_trailing_blanks(Units u) {
    while (!u.empty() && is_blank(u.back())) u.pop_back();
    return u;
}

Section* find_section(Profile& profile, const Units& wanted) {
    for (Section& s : profile)
        if (same_name(s.name, wanted)) return &s;
    return nullptr;
}

Key* find_key(Section& section, const Units& wanted) {
    for (Key& k : section.keys)
        if (same_name(k.name, wanted)) return &k;
    return nullptr;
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
        Profile profile = state == FileState::kPresent ? parse(file) : Profile{};
        const Units wanted_section = trim_trailing_blanks(skip_leading_blanks(decode(section)));
        const Units wanted_key = trim_trailing_blanks(skip_leading_blanks(decode(key)));
        const Key* found = nullptr;
        if (Section* s = find_section(profile, wanted_section)) found = find_key(*s, wanted_key);
        chars = copy_entry(found && found->has_value ? found->value : d, buffer_size);
    }
    return to_bytes(chars, buffer_size - 1, count);
}

WriteResult write_value(FileState state, const Bytes& file, const Text& section, const Text& key,
                        const Text& value) {
    WriteResult result;
    if (state == FileState::kUnusable) return result;
    Profile profile = state == FileState::kPresent ? parse(file) : Profile{};

    // A new section or key gets the name as given, less its leading blanks.
    const Units section_name = skip_leading_blanks(decode(section));
    const Units key_name = skip_leading_blanks(decode(key));
    const Units new_value = skip_leading_blanks(decode(value));

    Key* target = nullptr;
    if (Section* s = find_section(profile, trim_trailing_blanks(section_name))) {
        target = find_key(*s, trim_trailing_blanks(key_name));
        if (!target) {
            s->keys.push_back(Key{key_name, false, {}});
            target = &s->keys.back();
        }
    } else {
        profile.push_back(Section{section_name, {Key{key_name, false, {}}}});
        target = &profile.back().keys.back();
    }

    result.ok = true;
    if (target->has_value && target->value == new_value) return result;   // nothing changes
    target->has_value = true;
    target->value = new_value;
    result.new_file = serialize(profile);
    return result;
}

}  // namespace rt::host::ini
