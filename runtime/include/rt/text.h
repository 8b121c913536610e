// Text operations of the run time. Every operation treats a byte of 0x80 or
// more together with the byte after it as one character: a search never
// matches inside such a character, and a blank or separator directly after
// a lead byte is part of that character.
#pragma once

#include "rt/types.h"

namespace rt {

// --- double-byte characters ---------------------------------------------------
// Two rules, each kept where it belongs; they differ on 0x80 and 0xFF only.
//  - The text operations' rule: any byte of 0x80 or more starts a two-byte
//    character. The operations below follow it, and so does everything that
//    walks a text the way they do (the layout reader, the player's typing on
//    the host face, the run directory's last separator on Windows).
//  - Code page 936's own lead bytes, 0x81..0xFE (0x80 and 0xFF are characters
//    of their own). The system's name comparisons, settings files and paths
//    follow it, and so do the host stand-ins for them.
constexpr bool is_text_lead_byte(unsigned char c) { return c >= 0x80; }
constexpr bool is_cp936_lead_byte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Bytes (1 or 2) of the character that starts at `i` of `text`, by the text
// operations' rule; a lead byte with nothing after it stands alone.
inline std::size_t text_char_width(const Text& text, std::size_t i) {
    return (is_text_lead_byte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ? 2 : 1;
}

// --- texts handed to the system ---------------------------------------------
// The text as the system may be handed it: up to its first zero byte (where
// the system's copy of it ends), without a last code page 936 lead byte that
// has no trail byte after it. The system would take the byte after such a
// cut character (the end marker) as its trail and read on past the text.
// Every text that leaves the program for the system goes through it: window
// and box texts, what is drawn, file, key and value names, command lines;
// and a settings value the system cut inside a character ends before it.
Text whole_characters(const Text& text);

// The start of the code page 936 character that holds byte `pos` of `text`:
// `pos` itself when a character starts there or when it lies at or past the
// end, else the position of the lead byte before it.
std::size_t character_start(const Text& text, std::size_t pos);

// Splits a path at every byte of `separators` that is a character of its own
// in code page 936 (never the trail byte of a double-byte character, which
// may be 0x5C, the backslash). Every piece is kept, empty ones too:
// "a\\b\\" gives "a", "b" and "".
TextList split_path(const Text& path, const char* separators);

// 1-based byte position of `sought` in `text`, searching from the 1-based
// character position `start`; -1 when absent (or `sought` is empty).
// ignore_case folds A-Z/a-z only.
int find_text(const Text& text, const Text& sought, bool ignore_case, int start = 1);

// Replaces occurrences of `sought`, scanning left to right from the 1-based
// `start`, at most `count` of them (count < 0: all). case_sensitive=false
// compares A-Z without regard to case.
Text replace_text(const Text& text, const Text& sought, const Text& replacement,
                  int start = 1, int count = -1, bool case_sensitive = false);

// Splits on `separator`. Empty pieces are kept, except the single empty piece
// after a trailing separator; the empty text gives no pieces.
TextList split_text(const Text& text, const Text& separator);

// Full-width forms folded to half-width, then leading blanks, an optional
// sign and decimal digits up to the first other byte; no digits give 0;
// results beyond 32 bits saturate.
int32_t text_to_int(const Text& text);
Text int_to_text(long long value);

// Removes every blank: the byte 0x20 and the full-width blank A1 A1.
Text remove_blanks(const Text& text);

Bytes text_to_bytes(const Text& text);
Text bytes_to_text(const Bytes& bytes);      // up to the first zero byte
Text bytes_to_text(const ByteView& bytes);   // up to the first zero byte

// r + 256 g + 65536 b, each part taken modulo 256 first (as the system's RGB
// macro does with its BYTE casts): never more than 0xFFFFFF, never negative.
constexpr int32_t rgb(int r, int g, int b) {
    return static_cast<int32_t>((static_cast<uint32_t>(r) & 0xFFu) | (static_cast<uint32_t>(g) & 0xFFu) << 8 |
                                (static_cast<uint32_t>(b) & 0xFFu) << 16);
}

// Splits a process command line into arguments, the program path skipped.
// Pieces end at bytes 1..32; a double-quoted piece is one argument without
// its quotes.
TextList split_command_line(const Text& command_line);

// The run time's random source: a 15-bit generator (0..32767) that is never
// seeded, so every start gives the same sequence on every platform.
int random_next();
// min..max inclusive: min + (generator output modulo the range).
int random_int(int min, int max);
// A random colour: red, green and blue drawn in that order, each 0..255.
int32_t random_colour();
// Restarts the sequence (tests only).
void random_reset();

}  // namespace rt
