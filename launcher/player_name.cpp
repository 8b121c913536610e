// The multiplayer name, stored as the hexadecimal values of its bytes
// ("41,42," for "AB").
#include <cmath>
#include <cstdint>

#include "launcher.h"

namespace launcher {
namespace {
const char kDefaultHandle[] = "5B,4E,65,77,5F,50,6C,61,79,65,72,5D,";
const char kHexDigits[] = "0123456789ABCDEF";
}  // namespace

Text read_player_name() {
    Text value = rt::settings_read(ra2md_path(), "MultiPlayer", "Handle", kDefaultHandle);
    value = rt::remove_blanks(value);
    const TextList pieces = rt::split_text(value, ",");
    Bytes block(pieces.size(), 0);
    for (std::size_t i = 0; i < pieces.size(); ++i)
        block[i] = static_cast<unsigned char>(static_cast<uint64_t>(parse_hex_piece(pieces[i])) & 0xFF);
    return rt::bytes_to_text(block);
}

// v := 16 v + d step by step in double precision, as the stored values have
// always been read: d is the digit's value, and -2 for a byte that is no
// hexadecimal digit. Pieces longer than 13 digits lose their low bits.
int64_t parse_hex_piece(const Text& piece) {
    int64_t v = 0;
    for (char c : piece) {
        const int p = rt::find_text(kHexDigits, Text(1, c), true);
        const double x = static_cast<double>(v);
        const double s = x * 16.0 + p;
        const double t = s - 1.0;
        if (!(std::fabs(t) < 9223372036854775808.0)) {
            v = INT64_MIN;
        } else {
            v = static_cast<int64_t>(t);
        }
    }
    return v;
}

Text format_hex_byte(int value) {
    Text digits;
    do {
        const int r = value % 16;
        value /= 16;
        digits.insert(digits.begin(), kHexDigits[r]);
    } while (value != 0);
    return digits;
}

void write_player_name(const Text& name) {
    Text value;
    for (unsigned char byte : name) value += format_hex_byte(byte) + ",";
    rt::settings_write(ra2md_path(), "MultiPlayer", "Handle", value);
}

void on_handle_changed() { write_player_name(ui::text(main_ctl("Handle"))); }

}  // namespace launcher
