/*
 * Builds a fixed catalogue of assets and turns each entry into file bytes. Pictures are drawn on a
 * Canvas by the matching draw_* routine and encoded as PNG or JPEG, the two sounds are synthesised
 * and wrapped as WAV, and the icon entry is rendered at several sizes into an ICO. assets() builds
 * the list once, and that one order is shared by make_all's output slots and write_all's file
 * names. make_all spreads make() calls over up to eight threads and keeps the first exception;
 * write_all runs it and then writes each result to its own file.
 */
#include "artgen.h"

#include <atomic>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "pictures.h"
#include "sounds.h"

namespace artgen {

namespace {

// The order here is the order of assets(), of make_all's output and of the files write_all writes:
// 4 named pictures, 5 title icons, 13 caption icons and 9 further entries, 31 in all.
std::vector<AssetInfo> build_list() {
    std::vector<AssetInfo> v{
        {"normal_cover", "normal_cover.png", Kind::kPng, 500, 375},
        {"theme_cover", "theme_cover.jpg", Kind::kJpeg, 1200, 900},
        {"narrow_bg", "narrow_bg.png", Kind::kPng, 250, 375},
        {"theme_narrow_bg", "theme_narrow_bg.png", Kind::kPng, 600, 900},
    };
    // Row i-1 gives the width and height of title_icon_i; only the first is not square (655 by
    // 656).
    const int title_sizes[5][2] = {{655, 656}, {223, 223}, {338, 338}, {453, 453}, {282, 282}};
    for (int i = 1; i <= 5; ++i) {
        std::string n = "title_icon_" + std::to_string(i);
        // Name and file share the stem, so i = 3 gives "title_icon_3" and "title_icon_3.png" at
        // 338 by 338.
        v.push_back({n, n + ".png", Kind::kPng, title_sizes[i - 1][0], title_sizes[i - 1][1]});
    }
    for (int i = 1; i <= 13; ++i) {
        std::string n = "caption_icon_" + std::to_string(i);
        // All thirteen caption icons share one size; draw_caption_icon picks the colour and glyph
        // from the number.
        v.push_back({n, n + ".png", Kind::kPng, 167, 167});
    }
    // The WAV entries carry 0 by 0 because make handles sounds by name before any Canvas is made
    // from width and height.
    const std::vector<AssetInfo> rest{
        {"msgbox_icon", "msgbox_icon.png", Kind::kPng, 192, 192},
        {"credits_icon", "credits_icon.png", Kind::kPng, 192, 192},
        {"credits_picture", "credits_picture.png", Kind::kPng, 192, 192},
        {"options_theme_bg", "options_theme_bg.png", Kind::kPng, 642, 900},
        {"cheats_bg", "cheats_bg.png", Kind::kPng, 642, 900},
        {"cheats_icon", "cheats_icon.png", Kind::kPng, 282, 282},
        {"alert_sound", "alert_sound.wav", Kind::kWav, 0, 0},
        {"check_sound", "check_sound.wav", Kind::kWav, 0, 0},
        // The program file's own icon: the launcher's icon at the sizes
        // Windows shows (title bars, taskbar, Explorer).
        {"app_icon", "app_icon.ico", Kind::kIco, 256, 256},
    };
    // Appended last, so the sounds and the icon come after every picture.
    v.insert(v.end(), rest.begin(), rest.end());
    return v;
}

// The number after a "prefix_" name, or 0.
int number_after(const std::string& name, const std::string& prefix) {
    // A name without the prefix gives 0; otherwise std::stoi parses the rest, so "caption_icon_12"
    // gives 12. Because draw treats 0 as "no match", the numbered families must start at 1.
    if (name.compare(0, prefix.size(), prefix) != 0) return 0;
    return std::stoi(name.substr(prefix.size()));
}

// Exact names are tried first and the numbered families last; a name matching none throws
// std::invalid_argument. The sounds and app_icon are handled in make and never reach this
// function.
void draw(const std::string& name, Canvas& c) {
    if (name == "normal_cover") return draw_normal_cover(c);
    if (name == "theme_cover") return draw_theme_cover(c);
    if (name == "narrow_bg") return draw_narrow_bg(c);
    if (name == "theme_narrow_bg") return draw_theme_narrow_bg(c);
    if (name == "msgbox_icon") return draw_msgbox_icon(c);
    if (name == "credits_icon") return draw_credits_icon(c);
    if (name == "credits_picture") return draw_credits_picture(c);
    if (name == "options_theme_bg") return draw_options_theme_bg(c);
    if (name == "cheats_bg") return draw_cheats_bg(c);
    if (name == "cheats_icon") return draw_cheats_icon(c);
    if (int n = number_after(name, "title_icon_")) return draw_title_icon(c, n);
    if (int n = number_after(name, "caption_icon_")) return draw_caption_icon(c, n);
    throw std::invalid_argument("no drawing for " + name);
}

// Takes the buffer by value and hands it back, so an encode call can be wrapped in place. Any
// other length throws std::logic_error naming the asset and the size it got, which pins the
// synthesised sound output to a known length.
Bytes checked_size(Bytes b, std::size_t expected, const std::string& name) {
    if (b.size() != expected) throw std::logic_error(name + ": unexpected file size " + std::to_string(b.size()));
    return b;
}

}  // namespace

// A function-local static: the language runs build_list once, on the first call, and every later
// call returns the same vector.
const std::vector<AssetInfo>& assets() {
    static const std::vector<AssetInfo> list = build_list();
    return list;
}

Bytes make(const std::string& name) {
    // Linear search; a name absent from the catalogue falls through to the invalid_argument at the
    // end, even one that draw would accept.
    for (const AssetInfo& a : assets()) {
        if (a.name != name) continue;
        // The sounds are matched by name before kind is looked at, and each result must have its
        // expected byte count.
        if (name == "alert_sound") {
            return checked_size(encode_wav(2, kAlertRate, alert_chime()), 171564, name);
        }
        if (name == "check_sound") {
            // The name and the maker in a LIST/INFO chunk; the maker's text
            // has an odd length and shows the pad byte.
            return checked_size(encode_wav(2, kCheckRate, check_blip(),
                                           {{"INAM", "VUQ check"}, {"ISFT", "VUQ Client art builder"}}),
                                129130, name);
        }
        // The ICO is drawn with draw_msgbox_icon at 16, 24, 32, 48 and 256 pixels, not from a
        // routine of its own, and the entry's 256 by 256 size is not read here. encode_ico stores
        // the 256 image as PNG and the rest as bitmaps.
        if (a.kind == Kind::kIco) {
            std::vector<IconImage> images;
            for (int size : {16, 24, 32, 48, 256}) {
                Canvas c(size, size);
                draw_msgbox_icon(c);
                images.push_back({size, c.rgba8()});
            }
            return encode_ico(images);
        }
        // The canvas size comes from the catalogue. A JPEG gets rgb8 (no alpha) at quality 90;
        // every other picture gets rgba8 as PNG.
        Canvas c(a.width, a.height);
        draw(name, c);
        if (a.kind == Kind::kJpeg) return encode_jpeg(a.width, a.height, c.rgb8(), 90);
        return encode_png(a.width, a.height, c.rgba8());
    }
    throw std::invalid_argument("unknown asset " + name);
}

// Returns one buffer per catalogue entry, at the same index, or rethrows the first failure once
// every thread has finished.
std::vector<Bytes> make_all() {
    const auto& list = assets();
    std::vector<Bytes> out(list.size());
    // Each next++ hands out a distinct index, so every slot of out is written by one thread only
    // and out needs no lock.
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    // failed.exchange(true) returns false only for the first failing thread, so only that thread
    // stores failure. Other threads go on through the remaining indices, and join makes failure
    // visible to this thread.
    std::atomic<bool> failed{false};
    auto worker = [&] {
        for (std::size_t i; (i = next++) < list.size();) {
            try {
                out[i] = make(list[i].name);
            } catch (...) {
                if (!failed.exchange(true)) failure = std::current_exception();
            }
        }
    };
    // hardware_concurrency may report 0 when it is unknown, which gives 2 threads; the count is
    // capped at 8, so a 16-core machine also gets 8.
    unsigned n = std::thread::hardware_concurrency();
    if (n == 0) n = 2;
    if (n > 8) n = 8;
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < n; ++i) threads.emplace_back(worker);
    for (auto& t : threads) t.join();
    // On failure the partly filled out is discarded and only the first exception reaches the
    // caller.
    if (failure) std::rethrow_exception(failure);
    return out;
}

// make_all runs before any file is opened, so a generation error escapes as an exception and
// writes nothing. Only an open or write failure returns false; files already written by then stay,
// and trunc replaces existing files.
bool write_all(const std::string& dir, std::string* error) {
    std::vector<Bytes> all = make_all();
    for (std::size_t i = 0; i < all.size(); ++i) {
        std::string path = dir + "/" + assets()[i].file;
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        // A stream that failed to open writes nothing and stays failed, so the single !f test
        // covers both a failed open and a failed write.
        f.write(reinterpret_cast<const char*>(all[i].data()), static_cast<std::streamsize>(all[i].size()));
        if (!f) {
            if (error) *error = "cannot write " + path;
            return false;
        }
    }
    return true;
}

}  // namespace artgen
