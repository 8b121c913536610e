// A file replaced in one step: the name of the copy that takes its place,
// and both steps at once; the same on every platform face.
#include <cstdio>

#include "rt/services.h"
#include "rt/text.h"

namespace rt {

namespace {

// Where the file's own name starts: just past the last backslash, slash or
// drive colon, stepping over double-byte characters whole (a trail byte may
// be 0x5C, the backslash).
std::size_t name_start(const Text& path) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < path.size(); i += text_char_width(path, i)) {
        if (path[i] == '\\' || path[i] == '/' || path[i] == ':') start = i + 1;
    }
    return start;
}

// Characters of a name as the system counts them in a path: a double-byte
// character of code page 936 is one, like any other byte.
std::size_t system_characters(const Text& name) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < name.size(); ++i, ++n) {
        if (is_cp936_lead_byte(static_cast<unsigned char>(name[i])) && i + 1 < name.size()) ++i;
    }
    return n;
}

}  // namespace

Text replacement_path(const Text& path, int attempt) {
    const std::size_t start = name_start(path);
    const Text name = path.substr(start);
    // FNV-1a over the name as the system compares names (a-z as A-Z, a
    // double-byte character as it is), then the attempt.
    uint32_t hash = 2166136261u;
    auto mix = [&hash](unsigned char c) {
        hash ^= c;
        hash *= 16777619u;
    };
    for (std::size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (is_cp936_lead_byte(c) && i + 1 < name.size()) {
            mix(c);
            mix(static_cast<unsigned char>(name[++i]));
            continue;
        }
        mix(c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c);
    }
    for (int k = 0; k < attempt; ++k) mix(0);
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(hash));
    // As long as the name itself, up to 11 characters: so the temporary
    // file's path is never longer than the file's own (from a name of four
    // characters on; a shorter name still gets one digit).
    const std::size_t length = system_characters(name);
    const std::size_t count = length <= kReplacementPrefixLength + 1 ? 1
                              : length - kReplacementPrefixLength > 8 ? 8
                                                                      : length - kReplacementPrefixLength;
    return path.substr(0, start) + kReplacementPrefix + Text(digits, count);
}

bool replace_file(const Text& path, const Bytes& data) {
    const Text replacement = begin_replacement(path, data);
    return !replacement.empty() && finish_replacement(replacement, path);
}

}  // namespace rt
