// The text of a settings (INI) file as the system's profile functions read
// it (GetPrivateProfileStringA, code page 936): its sections and their
// entries, names compared without regard to case, blanks around names and
// values dropped. The host's settings engine builds on it, and a program
// can use it to judge a file by its bytes, where the profile functions
// would answer from what they remember of it.
#pragma once

#include <string>
#include <vector>

#include "rt/types.h"

namespace rt::settings_text {

// The profile functions work on the file's characters, not its bytes: the
// text is decoded from code page 936 first, so a double-byte character is
// one unit (its trail byte is never taken for ']' or '\' or a letter). A
// unit is the byte itself, or lead byte * 256 + trail byte.
using Units = std::u16string;

Units decode(const unsigned char* p, std::size_t n);
Units decode(const Text& t);
Text encode(const Units& u);
std::size_t unit_bytes(char16_t u);

// Blanks as the profile functions see them: tab, line feed, vertical tab,
// form feed, carriage return, the DOS end-of-file mark and the space.
bool is_blank(char16_t u);
// Names are compared without regard to case of the Latin letters A-Z.
bool same_name(const Units& a, const Units& b);
Units skip_leading_blanks(const Units& u);
Units trim_trailing_blanks(Units u);

struct Entry {
    Units name;
    bool has_value = false;   // false: a line without '='
    Units value;
};

struct Section {
    Units name;   // empty: the lines before the first section line, or "[]"
    std::vector<Entry> entries;
};

// Blank lines are dropped; of several lines in a row without a name, only
// the first is kept. The first section of a file that is not empty is the
// one without a section line.
using Profile = std::vector<Section>;

// A file in code page 936 (what the host's engine reads and writes).
Profile parse(const Units& text);
Profile parse_ansi(const Bytes& file);
// A file as the system's profile functions take it: one that begins with a
// byte-order mark is UTF-8 or UTF-16 text (its units then Unicode's, which
// match code page 936's for the ASCII characters); any other, code page 936.
Profile parse_any(const Bytes& file);

// The first section called `name` (names trimmed, case ignored); null when
// there is none.
const Section* find_section(const Profile& profile, const Units& name);
// The first entry called `name` in `section`; null when there is none.
const Entry* find_entry(const Section& section, const Units& name);
// The same, for a profile to change.
inline Section* find_section(Profile& profile, const Units& name) {
    return const_cast<Section*>(find_section(static_cast<const Profile&>(profile), name));
}
inline Entry* find_entry(Section& section, const Units& name) {
    return const_cast<Entry*>(find_entry(static_cast<const Section&>(section), name));
}

}  // namespace rt::settings_text

namespace rt {

// One settings write: `value` into `key` of `section`.
struct SettingsWrite {
    Text section, key, value;
};

// Whether `after`, the bytes of a settings file that the profile functions
// made from `before` by `writes` (in their order), holds them all and lost
// nothing else, read by the profile functions' rules:
// - each key written holds the value its last write gave it (as a read
//   gives it back: up to a line end, blanks around it dropped);
// - every other entry of `before` is still in its section, with its value
//   or still without one. Sections and entries of the same name count by
//   their order; lines without a name, and those under an empty "[]"
//   (which the profile functions put together with the section before),
//   are not looked at.
// A file cut short anywhere breaks one of these; a file laid out anew, as
// the profile functions of one system or another lay it out, does not.
// A value that is not plain ASCII in a file with a byte-order mark cannot
// be compared, and does not hold.
bool settings_hold(const Bytes& before, const Bytes& after, const std::vector<SettingsWrite>& writes);

}  // namespace rt
