// Text operations. A byte of 0x80 or more starts a double-byte character
// that takes the next byte with it (is_text_lead_byte); searches and splits
// only ever look at character boundaries.
#include "rt/text.h"

#include <climits>

namespace rt {
namespace {

inline unsigned char fold(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// Requires i <= s.size(); byte-wise comparison, folding only ASCII letters when ignore_case.
bool matches_at(const Text& s, std::size_t i, const Text& sought, bool ignore_case) {
    if (sought.size() > s.size() - i) return false;
    for (std::size_t k = 0; k < sought.size(); ++k) {
        unsigned char a = static_cast<unsigned char>(s[i + k]);
        unsigned char b = static_cast<unsigned char>(sought[k]);
        if (ignore_case ? fold(a) != fold(b) : a != b) return false;
    }
    return true;
}

}  // namespace

// start and the result are 1-based; -1 for empty sought, start below 1, or no match. Stepping by
// character width keeps a match from starting on a trail byte.
int find_text(const Text& text, const Text& sought, bool ignore_case, int start) {
    if (sought.empty() || start < 1) return -1;
    for (std::size_t i = static_cast<std::size_t>(start - 1); i < text.size(); i += text_char_width(text, i)) {
        if (matches_at(text, i, sought, ignore_case)) return static_cast<int>(i + 1);
    }
    return -1;
}

Text replace_text(const Text& text, const Text& sought, const Text& replacement, int start, int count,
                  bool case_sensitive) {
    // Returns the text unchanged for empty sought, start out of range or count 0; a negative count
    // replaces every match.
    if (sought.empty() || start < 1 || static_cast<std::size_t>(start - 1) >= text.size() || count == 0)
        return text;
    // Bytes before start are copied as they are and never searched.
    Text out = text.substr(0, static_cast<std::size_t>(start - 1));
    std::size_t i = static_cast<std::size_t>(start - 1);
    int left = count;
    while (i < text.size()) {
        if (left != 0 && matches_at(text, i, sought, !case_sensitive)) {
            out += replacement;
            i += sought.size();
            // Example: text "aaa", sought "a", replacement "b", start 2, count 1 gives "a", then
            // "ab", then "aba" once left reaches 0.
            if (left > 0) --left;
            continue;
        }
        std::size_t w = text_char_width(text, i);
        out.append(text, i, w);
        i += w;
    }
    return out;
}

TextList split_text(const Text& text, const Text& separator) {
    TextList pieces;
    // Empty text gives no pieces; a separator at the very end adds no empty last piece, so "a,"
    // gives ["a"], while ",a" gives ["", "a"] and "a,,b" gives ["a", "", "b"].
    if (text.empty()) return pieces;
    if (separator.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    std::size_t piece_start = 0;
    std::size_t i = 0;
    bool ended_on_separator = false;
    while (i < text.size()) {
        if (matches_at(text, i, separator, false)) {
            pieces.push_back(text.substr(piece_start, i - piece_start));
            i += separator.size();
            piece_start = i;
            ended_on_separator = true;
            continue;
        }
        ended_on_separator = false;
        i += text_char_width(text, i);
    }
    if (!ended_on_separator) pieces.push_back(text.substr(piece_start));
    return pieces;
}

namespace {

// Full-width forms (GBK row A3: A3A1..A3FE stand for '!'..'~', and the
// full-width blank A1A1) become their half-width bytes.
Text fold_full_width(const Text& text) {
    Text out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t w = text_char_width(text, i);
        if (w == 2) {
            unsigned char lead = static_cast<unsigned char>(text[i]);
            unsigned char trail = static_cast<unsigned char>(text[i + 1]);
            if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE) {
                // e.g. A3B1 becomes 0x31, the digit 1, so full-width digits and signs are read as
                // numbers.
                out.push_back(static_cast<char>(trail - 0x80));
            } else if (lead == 0xA1 && trail == 0xA1) {
                out.push_back(' ');
            } else {
                out.append(text, i, 2);
            }
        } else {
            out.push_back(text[i]);
        }
        i += w;
    }
    return out;
}

inline bool is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

// Skips leading whitespace, takes one sign, then digits up to the first other character; no digits
// give 0. Out-of-range values clamp to INT32_MIN or INT32_MAX.
int32_t text_to_int(const Text& text) {
    const Text s = fold_full_width(text);
    std::size_t i = 0;
    while (i < s.size() && is_space(static_cast<unsigned char>(s[i]))) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    long long value = 0;
    bool saturated = false;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        if (!saturated) {
            value = value * 10 + (s[i] - '0');
            // Digits stop accumulating once past INT32_MAX + 1, so a long run of digits cannot
            // overflow the long long; INT32_MAX + 1 itself is kept so "-2147483648" fits.
            if (value > static_cast<long long>(INT32_MAX) + 1) saturated = true;
        }
    }
    if (negative) {
        value = -value;
        return (saturated || value < INT32_MIN) ? INT32_MIN : static_cast<int32_t>(value);
    }
    return (saturated || value > INT32_MAX) ? INT32_MAX : static_cast<int32_t>(value);
}

Text int_to_text(long long value) { return std::to_string(value); }

// Removes only half-width spaces and the full-width blank; tabs and line ends stay.
Text remove_blanks(const Text& text) {
    Text out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t w = text_char_width(text, i);
        bool blank = (w == 1 && text[i] == ' ') ||
                     (w == 2 && static_cast<unsigned char>(text[i]) == 0xA1 &&
                      static_cast<unsigned char>(text[i + 1]) == 0xA1);
        if (!blank) out.append(text, i, w);
        i += w;
    }
    return out;
}

// Returns the start of the character that holds byte pos, walking from the start; e.g. with a
// double-byte character at 0, pos 1 gives 0. A pos on a boundary or past the end comes back
// unchanged.
std::size_t character_start(const Text& text, std::size_t pos) {
    std::size_t i = 0;
    while (i < pos && i < text.size()) {
        const bool pair = is_cp936_lead_byte(static_cast<unsigned char>(text[i])) && i + 1 < text.size();
        const std::size_t next = i + (pair ? 2 : 1);
        if (next > pos) return i;
        i = next;
    }
    return pos;
}

// The text is first cut at its first zero byte.
Text whole_characters(const Text& text) {
    std::size_t end = 0;
    while (end < text.size() && text[end] != '\0') ++end;
    // The last character, walked to from the start (a trail byte may look
    // like a lead byte), is cut when its trail byte is missing.
    std::size_t last = 0;
    for (std::size_t i = 0; i < end; i += is_cp936_lead_byte(static_cast<unsigned char>(text[i])) ? 2 : 1) last = i;
    // Only a lead byte standing alone as the last character is removed.
    if (end > 0 && last == end - 1 && is_cp936_lead_byte(static_cast<unsigned char>(text[last]))) end = last;
    return text.substr(0, end);
}

// Consecutive separators give empty parts, and there is always at least one part; a null separator
// list splits nothing. A trail byte that equals a separator does not split.
TextList split_path(const Text& path, const char* separators) {
    const Text separator_bytes = separators ? separators : "";
    TextList parts;
    Text cur;
    for (std::size_t i = 0; i < path.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        if (is_cp936_lead_byte(c) && i + 1 < path.size()) {
            cur += path[i];
            cur += path[++i];
        } else if (separator_bytes.find(path[i]) != Text::npos) {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += path[i];
        }
    }
    parts.push_back(cur);
    return parts;
}

Bytes text_to_bytes(const Text& text) { return Bytes(text.begin(), text.end()); }

Text bytes_to_text(const Bytes& bytes) {
    std::size_t n = 0;
    while (n < bytes.size() && bytes[n] != 0) ++n;
    return Text(reinterpret_cast<const char*>(bytes.data()), n);
}

Text bytes_to_text(const ByteView& bytes) {
    std::size_t n = 0;
    while (n < bytes.size && bytes.data[n] != 0) ++n;
    return Text(reinterpret_cast<const char*>(bytes.data), n);
}

// The first token, the program path, is skipped and not returned; bytes 1 to 32 separate
// arguments.
TextList split_command_line(const Text& line) {
    TextList args;
    std::size_t i = 0;
    const std::size_t n = line.size();
    auto is_break = [](unsigned char c) { return c >= 1 && c <= 32; };
    // The program path: quoted up to its closing quote, or up to a blank.
    while (i < n && is_break(static_cast<unsigned char>(line[i]))) ++i;
    if (i < n && line[i] == '"') {
        std::size_t close = line.find('"', i + 1);
        i = (close == Text::npos) ? n : close + 1;
    } else {
        while (i < n && !is_break(static_cast<unsigned char>(line[i]))) ++i;
    }
    while (true) {
        while (i < n && is_break(static_cast<unsigned char>(line[i]))) ++i;
        if (i >= n) break;
        // A quoted argument runs to the next quote with no escapes; an unclosed quote takes the
        // rest of the line.
        if (line[i] == '"') {
            std::size_t close = line.find('"', i + 1);
            if (close == Text::npos) close = n;
            args.push_back(line.substr(i + 1, close - i - 1));
            i = (close < n) ? close + 1 : n;
        } else {
            std::size_t start = i;
            while (i < n && !is_break(static_cast<unsigned char>(line[i]))) ++i;
            args.push_back(line.substr(start, i - start));
        }
    }
    return args;
}

namespace {
uint32_t g_random_state = 1;
}

// The classic 15-bit linear congruential generator, never seeded.
int random_next() {
    g_random_state = g_random_state * 214013u + 2531011u;
    return static_cast<int>((g_random_state >> 16) & 0x7FFF);
}

int random_int(int min, int max) {
    if (max < min) return min;
    long long range = static_cast<long long>(max) - min + 1;
    // Modulo of a 15-bit value, so the result spans [min, max] only while the range is at most
    // 32768; min == max always gives min.
    return static_cast<int>(min + random_next() % range);
}

int32_t random_colour() {
    // Drawn in red, green, blue order, so a given state always yields the same colour.
    const int r = random_int(0, 255);
    const int g = random_int(0, 255);
    const int b = random_int(0, 255);
    return rgb(r, g, b);
}

// Restores the starting state, so the same sequence of numbers repeats.
void random_reset() { g_random_state = 1; }

}  // namespace rt
