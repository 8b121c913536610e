/*
 * Reads settings files in CP936 bytes, UTF-8 or UTF-16 (chosen by a leading byte-order mark) into
 * 16-bit units, then splits them into sections of name/value entries the way profile reads see
 * them. Lines before the first header go into an unnamed first section, and names are matched with
 * blanks trimmed and a-z folded to A-Z. A CP936 double-byte character is held as one unit (lead <<
 * 8 | trail) and encode writes it back as the same two bytes. settings_hold parses a file before
 * and after a batch of writes and checks that every written value reads back and every other entry
 * is unchanged.
 */
#include "rt/settings_text.h"

#include "rt/text.h"

namespace rt::settings_text {

Units decode(const unsigned char* p, std::size_t n) {
    Units out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // A lead byte is joined with its trail only when a nonzero byte follows; a lead byte at
        // the end or before a zero stays a unit of its own.
        if (rt::is_cp936_lead_byte(p[i]) && i + 1 < n && p[i + 1] != 0) {
            out.push_back(static_cast<char16_t>(p[i] << 8 | p[i + 1]));
            ++i;
        } else {
            out.push_back(static_cast<char16_t>(p[i]));
        }
    }
    return out;
}

Units decode(const Text& t) { return decode(reinterpret_cast<const unsigned char*>(t.data()), t.size()); }

// A joined double-byte unit always has a nonzero lead in its high byte, so any unit above 0xFF
// took two bytes.
std::size_t unit_bytes(char16_t u) { return u > 0xFF ? 2 : 1; }

Text encode(const Units& u) {
    Text out;
    out.reserve(u.size());
    for (char16_t c : u) {
        if (c > 0xFF) out.push_back(static_cast<char>(c >> 8));
        out.push_back(static_cast<char>(c & 0xFF));
    }
    return out;
}

// Tab through carriage return, the 0x1A end-of-file mark and space all count as blanks; line ends
// are among them.
bool is_blank(char16_t u) { return (u >= 0x09 && u <= 0x0D) || u == 0x1A || u == 0x20; }

namespace {

char16_t fold(char16_t u) { return (u >= 'a' && u <= 'z') ? static_cast<char16_t>(u - 32) : u; }

// A text taken from the file ends at a zero character, as the system's
// strings do.
Units up_to_zero(const char16_t* p, std::size_t n) {
    std::size_t len = 0;
    while (len < n && p[len] != 0) ++len;
    return Units(p, len);
}

// UTF-8 as UTF-16 units; a byte that starts no whole character stands for
// U+FFFD, as the system's conversion has it.
Units from_utf8(const unsigned char* p, std::size_t n) {
    Units out;
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        // The lead byte gives the count of continuation bytes: 0 for ASCII, 1 to 3 for two- to
        // four-byte forms, -1 for a byte that cannot lead.
        const int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        char32_t code = more == 0 ? c : more == 1 ? c & 0x1F : more == 2 ? c & 0x0F : c & 0x07;
        // The whole sequence must fit before n; a cut-off one gives U+FFFD for its lead byte and
        // decoding restarts at the next byte.
        bool whole = more >= 0 && i + more < n;
        for (int k = 1; whole && k <= more; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) whole = false;
            else code = code << 6 | (p[i + k] & 0x3F);
        }
        if (!whole) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        i += 1 + more;
        // Code points past the 16-bit range become a surrogate pair; e.g. U+1F600 leaves 0xF600,
        // giving 0xD83D and 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
    }
    return out;
}

Units from_utf16(const unsigned char* p, std::size_t n, bool big_endian) {
    Units out;
    // A last odd byte is dropped.
    for (std::size_t i = 0; i + 1 < n; i += 2)
        out.push_back(static_cast<char16_t>(big_endian ? p[i] << 8 | p[i + 1] : p[i + 1] << 8 | p[i]));
    return out;
}

}  // namespace

bool same_name(const Units& a, const Units& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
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

// Empty text gives no sections at all, not even the unnamed first one; otherwise entries before
// any header go into that unnamed section.
Profile parse(const Units& text) {
    Profile profile;
    if (text.empty()) return profile;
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
        // Lines that are blank after trimming are skipped.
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
                // Cut at a zero unit, so a name holding a zero ends there.
                section.name = up_to_zero(s + name_start, name_end - name_start);
                profile.push_back(std::move(section));
                continue;
            }
            // No closing bracket: an ordinary line.
        }

        Entry entry;
        std::size_t name_end = end;
        std::size_t eq = start;
        while (eq < end && s[eq] != '=') ++eq;
        // Only the first '=' splits; e.g. "a = b=c" gives name "a" and value "b=c". A line without
        // '=' is an entry with has_value false.
        if (eq < end) {
            name_end = eq;
            while (name_end > start && is_blank(s[name_end - 1])) --name_end;
            std::size_t value_start = eq + 1;
            while (value_start < end && is_blank(s[value_start])) ++value_start;
            entry.has_value = true;
            entry.value = up_to_zero(s + value_start, end - value_start);
        }
        entry.name = up_to_zero(s + start, name_end - start);

        // Of several lines in a row without a name, only the first is kept.
        std::vector<Entry>& entries = profile.back().entries;
        // An unnamed entry is kept only when the previous one is named or the section has none
        // yet.
        if (!entry.name.empty() || entries.empty() || !entries.back().name.empty())
            entries.push_back(std::move(entry));
    }
    return profile;
}

Profile parse_ansi(const Bytes& file) { return parse(decode(file.data(), file.size())); }

namespace {

enum class Encoding { kAnsi, kUtf8, kUtf16Le, kUtf16Be };

Encoding encoding_of(const Bytes& file) {
    if (file.size() >= 3 && file[0] == 0xEF && file[1] == 0xBB && file[2] == 0xBF) return Encoding::kUtf8;
    if (file.size() >= 2 && file[0] == 0xFF && file[1] == 0xFE) return Encoding::kUtf16Le;
    if (file.size() >= 2 && file[0] == 0xFE && file[1] == 0xFF) return Encoding::kUtf16Be;
    return Encoding::kAnsi;
}

}  // namespace

Profile parse_any(const Bytes& file) {
    const unsigned char* p = file.data();
    switch (encoding_of(file)) {
        // The byte-order mark is skipped; UTF-16 text is not checked for valid pairs.
        case Encoding::kUtf8: return parse(from_utf8(p + 3, file.size() - 3));
        case Encoding::kUtf16Le: return parse(from_utf16(p + 2, file.size() - 2, false));
        case Encoding::kUtf16Be: return parse(from_utf16(p + 2, file.size() - 2, true));
        case Encoding::kAnsi: break;
    }
    // Files without a mark are read as CP936 bytes.
    return parse_ansi(file);
}

const Section* find_section(const Profile& profile, const Units& name) {
    const Units wanted = trim_trailing_blanks(skip_leading_blanks(name));
    for (const Section& s : profile)
        if (same_name(s.name, wanted)) return &s;
    return nullptr;
}

const Entry* find_entry(const Section& section, const Units& name) {
    const Units wanted = trim_trailing_blanks(skip_leading_blanks(name));
    for (const Entry& e : section.entries)
        if (same_name(e.name, wanted)) return &e;
    return nullptr;
}

}  // namespace rt::settings_text

namespace rt {

namespace {

using namespace settings_text;

// A name as the profile functions match it.
Units trimmed(const Units& u) { return trim_trailing_blanks(skip_leading_blanks(u)); }

// The first line of `u`, blanks around it dropped: what a read gives back
// of a value written as `u`.
Units first_line(const Units& u) {
    std::size_t end = 0;
    while (end < u.size() && u[end] != '\r' && u[end] != '\n' && u[end] != 0) ++end;
    return trimmed(u.substr(0, end));
}

// Where the `nth` (from 0) of the items named `name` is, by the matching of
// the profile functions; null when there are fewer.
template <class Item>
const Item* nth_named(const std::vector<Item>& items, const Units& name, std::size_t nth) {
    for (const Item& item : items) {
        // nth is counted down only on a match, so the nth-from-0 same-named item is returned.
        if (same_name(item.name, name) && nth-- == 0) return &item;
    }
    return nullptr;
}

// How many items before index have the same name as the item at index: 0 for the first of its
// name, 1 for the second, and so on.
template <class Item>
std::size_t named_before(const std::vector<Item>& items, std::size_t index) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < index; ++i)
        if (same_name(items[i].name, items[index].name)) ++n;
    return n;
}

bool plain_ascii(const Units& u) {
    for (char16_t c : u)
        if (c > 0x7F) return false;
    return true;
}

}  // namespace

// A stored line keeps only what a read gives back: the first line, with blanks trimmed.
bool settings_hold(const Bytes& before, const Bytes& after, const std::vector<SettingsWrite>& writes) {
    const Profile old_profile = parse_any(before);
    const Profile new_profile = parse_any(after);
    const bool unicode = encoding_of(after) != Encoding::kAnsi;

    // The last value written into each key: (section, key) by the names as
    // the profile functions match them. Blanks before a value are dropped
    // by the write (Wine's), or by the read where a line end comes first
    // (Windows' write keeps them): either may stand in the file.
    struct Written {
        Units section, key, value, value_as_is;
    };
    std::vector<Written> written;
    for (const SettingsWrite& w : writes) {
        const Units section = trimmed(decode(whole_characters(w.section)));
        const Units key = trimmed(decode(whole_characters(w.key)));
        const Units given = decode(whole_characters(w.value));
        // The two forms differ when the value's leading blanks include a line end; e.g. "
        // \r\nabc" gives "abc" with the leading blanks skipped, and "" as written.
        const Written now{section, key, first_line(skip_leading_blanks(given)), first_line(given)};
        bool replaced = false;
        for (Written& x : written) {
            if (same_name(x.section, section) && same_name(x.key, key)) {
                // A later write to the same key replaces the earlier one, so only the last value
                // is checked.
                x = now;
                replaced = true;
            }
        }
        if (!replaced) written.push_back(now);
    }
    for (const Written& w : written) {
        // In a Unicode file only values that are plain ASCII in both forms are accepted.
        if (unicode && !(plain_ascii(w.value) && plain_ascii(w.value_as_is))) return false;
        const Section* s = find_section(new_profile, w.section);
        const Entry* e = s ? find_entry(*s, w.key) : nullptr;
        // The key must be found by the same matching a read uses and must hold one of the two
        // forms.
        if (!e || !e->has_value || (e->value != w.value && e->value != w.value_as_is)) return false;
    }

    auto was_written = [&](const Section& section, const Entry& entry) {
        for (const Written& w : written)
            if (same_name(w.section, section.name) && same_name(w.key, entry.name)) return true;
        return false;
    };
    for (std::size_t i = 0; i < old_profile.size(); ++i) {
        const Section& old_section = old_profile[i];
        // Index 0 is the unnamed section of lines before any header, so it is still compared even
        // though its name is empty.
        if (i > 0 && old_section.name.empty()) continue;   // "[]": joined to the section before
        const std::size_t section_nth = named_before(old_profile, i);
        // Duplicated sections are paired by their order, e.g. the second [A] before with the
        // second [A] after.
        const Section* new_section = nth_named(new_profile, old_section.name, section_nth);
        for (std::size_t j = 0; j < old_section.entries.size(); ++j) {
            const Entry& old_entry = old_section.entries[j];
            // Lines without a name cannot be looked up by a read, so they are not compared.
            if (old_entry.name.empty()) continue;
            const std::size_t entry_nth = named_before(old_section.entries, j);
            // Only the first key of that name in the first section of that name is the one a write
            // changes and a read sees; every other copy must stay as it was.
            if (section_nth == 0 && entry_nth == 0 && was_written(old_section, old_entry)) continue;
            const Entry* new_entry = new_section ? nth_named(new_section->entries, old_entry.name, entry_nth) : nullptr;
            // Any other entry must keep its presence of '=' and the same value.
            if (!new_entry || new_entry->has_value != old_entry.has_value || new_entry->value != old_entry.value)
                return false;
        }
    }
    return true;
}

}  // namespace rt
