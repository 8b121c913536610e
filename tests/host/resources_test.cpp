// The carried resources: every picture and sound decodes with the kind, size
// and format the controls expect, the display-mode payload is a padded
// 32-bit console program, the embedded bytes are the committed files, the
// committed art is exactly what tools/artgen makes, and the layout carrier
// keeps texts intact.
#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <iconv.h>
#include <unistd.h>
#include <jpeglib.h>
#include <png.h>

#include "artgen.h"
#include "rt/services.h"
#include "vuq/layouts.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Root of the source tree; committed files are read relative to it.
const fs::path kSource = VUQ_SOURCE_DIR;

// Copies the view into a vector so that carried and committed bytes can be compared with ==.
Bytes bytes_of(rt::ByteView v) { return Bytes(v.data, v.data + v.size); }

// A file that cannot be opened reads as an empty vector, which callers assert against.
Bytes read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::uint32_t le16(const Bytes& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }
std::uint32_t le32(const Bytes& b, std::size_t at) {
    // The top byte is widened to uint32 before the shift by 24, because shifting a promoted int
    // byte of 0x80 or more into bit 31 would overflow int.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
// The four-character chunk or signature id at `at`, as used by the RIFF and PE checks.
std::string id_at(const Bytes& b, std::size_t at) { return std::string(b.begin() + at, b.begin() + at + 4); }

// --- catalogue ---------------------------------------------------------------

struct CatalogueLine {
    std::string name, path;
};

// The entries of resources/catalog.txt with the path the host build
// carries (host= where given).
std::vector<CatalogueLine> read_catalogue() {
    std::ifstream f(kSource / "resources/catalog.txt");
    std::vector<CatalogueLine> out;
    std::string line;
    while (std::getline(f, line)) {
        std::istringstream in(line);
        std::string name, path, opt;
        // Blank lines and lines starting with '#' are skipped; `name` is non-empty here because
        // extraction succeeded.
        if (!(in >> name) || name[0] == '#') continue;
        in >> path;
        while (in >> opt) {
            // Any "host=" option replaces the second field as the path; if several are given, the
            // last wins.
            if (opt.rfind("host=", 0) == 0) path = opt.substr(5);
        }
        out.push_back({name, path});
    }
    return out;
}

TEST(CarriedResources, EveryCatalogueEntryIsCarriedByteForByte) {
    std::vector<CatalogueLine> entries = read_catalogue();
    // A floor on the count, so that a missing or truncated catalogue cannot pass with nothing
    // checked.
    ASSERT_GE(entries.size(), 31u);
    for (const CatalogueLine& e : entries) {
        SCOPED_TRACE(e.name);
        Bytes file = read_file(kSource / e.path);
        ASSERT_FALSE(file.empty()) << e.path;
        EXPECT_EQ(bytes_of(rt::resource(e.name.c_str())), file);
    }
}

TEST(CarriedResources, LookupIgnoresLetterCaseAndMissesCleanly) {
    rt::ByteView lower = rt::resource("normal_cover");
    ASSERT_FALSE(lower.empty());
    // Lookup ignores case, and every spelling yields the very same view.
    EXPECT_EQ(rt::resource("NORMAL_COVER"), lower);
    EXPECT_EQ(rt::resource("Normal_Cover"), lower);
    EXPECT_EQ(rt::resource("normal_cover"), lower);   // the same block every time
    // Prefixes, suffixed names and an icon number past the last one all miss; a miss is an empty
    // view with null data.
    for (const char* missing : {"", "normal", "normal_cover_", "no_such_picture", "title_icon_6"}) {
        SCOPED_TRACE(missing);
        rt::ByteView v = rt::resource(missing);
        EXPECT_TRUE(v.empty());
        EXPECT_EQ(v.data, nullptr);
    }
    EXPECT_TRUE(rt::resource(nullptr).empty());
}

// --- pictures ----------------------------------------------------------------

struct PictureCase {
    const char* name;
    bool jpeg;
    int width, height;
};

// Expected kind and size per picture; only theme_cover is a JPEG, and the other tests rely on
// that.
const PictureCase kPictures[] = {
    {"normal_cover", false, 500, 375},     {"theme_cover", true, 1200, 900},
    {"narrow_bg", false, 250, 375},        {"theme_narrow_bg", false, 600, 900},
    {"title_icon_1", false, 655, 656},     {"title_icon_2", false, 223, 223},
    {"title_icon_3", false, 338, 338},     {"title_icon_4", false, 453, 453},
    {"title_icon_5", false, 282, 282},     {"caption_icon_1", false, 167, 167},
    {"caption_icon_2", false, 167, 167},   {"caption_icon_3", false, 167, 167},
    {"caption_icon_4", false, 167, 167},   {"caption_icon_5", false, 167, 167},
    {"caption_icon_6", false, 167, 167},   {"caption_icon_7", false, 167, 167},
    {"caption_icon_8", false, 167, 167},   {"caption_icon_9", false, 167, 167},
    {"caption_icon_10", false, 167, 167},  {"caption_icon_11", false, 167, 167},
    {"caption_icon_12", false, 167, 167},  {"caption_icon_13", false, 167, 167},
    {"msgbox_icon", false, 192, 192},      {"credits_icon", false, 192, 192},
    {"credits_picture", false, 192, 192},  {"options_theme_bg", false, 642, 900},
    {"cheats_bg", false, 642, 900},        {"cheats_icon", false, 282, 282},
};

// Common result of both decoders: `ok` is false and `error` set on failure; `pixels` holds rows
// exactly as decoded, with no conversion.
struct Decoded {
    bool ok = false;
    std::string error;
    int width = 0, height = 0;
    int colour_type = -1, bit_depth = 0, interlace = -1;   // PNG
    int components = 0;                                  // JPEG
    bool progressive = false;
    int sof_marker = 0;                                  // JPEG: 0xC0 for baseline
    Bytes pixels;                                        // RGBA or RGB rows
};

// Read cursor over an in-memory PNG, handed to libpng as its I/O pointer.
struct PngSource {
    const Bytes* data;
    std::size_t at;
};

void png_read_memory(png_structp png, png_bytep out, png_size_t n) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    // `png_error` does not return; it longjmps to the setjmp in decode_png, so a short buffer
    // becomes a failed decode rather than a read beyond the vector.
    if (src->at + n > src->data->size()) png_error(png, "read past the end");
    std::memcpy(out, src->data->data() + src->at, n);
    src->at += n;
}

Decoded decode_png(const Bytes& data) {
    Decoded d;
    // The 8-byte signature is checked before libpng is involved.
    if (data.size() < 8 || png_sig_cmp(data.data(), 0, 8) != 0) {
        d.error = "no PNG signature";
        return d;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    PngSource src{&data, 0};
    std::vector<png_bytep> rows;
    // Every libpng error lands here: the structs are destroyed and a failed result is returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        d.ok = false;
        d.error = "libpng failed";
        return d;
    }
    png_set_read_fn(png, &src, png_read_memory);
    png_read_info(png, info);
    d.width = png_get_image_width(png, info);
    d.height = png_get_image_height(png, info);
    d.colour_type = png_get_color_type(png, info);
    d.bit_depth = png_get_bit_depth(png, info);
    d.interlace = png_get_interlace_type(png, info);
    // No transforms are set, so a row is exactly as stored: an 8-bit RGBA row of width 167 takes
    // 668 bytes.
    png_size_t stride = png_get_rowbytes(png, info);
    d.pixels.resize(stride * d.height);
    // Row pointers into `pixels`, so libpng writes straight into the result.
    for (int y = 0; y < d.height; ++y) rows.push_back(d.pixels.data() + y * stride);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    d.ok = true;
    return d;
}

// `mgr` comes first, so the `cinfo->err` pointer to it can be cast back to the whole struct in
// jpeg_fail.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// Replaces libjpeg's default error exit, which ends the process, with a jump back into
// decode_jpeg.
void jpeg_fail(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1); }

// The first start-of-frame marker, walking the segments from the start.
int first_sof_marker(const Bytes& b) {
    // The bytes must start with the FF D8 start-of-image marker.
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return 0;
    std::size_t at = 2;
    while (at + 4 <= b.size() && b[at] == 0xFF) {
        int marker = b[at + 1];
        // C0 to CF are frame headers except C4, C8 and CC; a baseline frame is C0 and a
        // progressive one C2.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) return marker;
        if (marker == 0xDA) return 0;   // scan data before any frame header
        // The big-endian segment length counts its own two bytes, so a length of 0x0010 moves 18
        // bytes on from the marker.
        at += 2 + ((b[at + 2] << 8) | b[at + 3]);
    }
    // Running off the end, or meeting a byte that is not FF where a marker should be, gives 0.
    return 0;
}

Decoded decode_jpeg(const Bytes& data) {
    Decoded d;
    // Taken from the raw bytes, independently of what libjpeg reports.
    d.sof_marker = first_sof_marker(data);
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpeg_fail;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        d.ok = false;
        d.error = "libjpeg failed";
        return d;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data.data(), data.size());
    jpeg_read_header(&cinfo, TRUE);
    d.width = cinfo.image_width;
    d.height = cinfo.image_height;
    d.components = cinfo.num_components;
    d.progressive = cinfo.progressive_mode;
    // RGB output is requested, so `pixels` holds 3 bytes per pixel whatever the stored colour
    // space is.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    d.pixels.resize(static_cast<std::size_t>(d.width) * d.height * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Each scanline is written at its own row offset in the buffer.
        JSAMPROW row = d.pixels.data() + static_cast<std::size_t>(cinfo.output_scanline) * d.width * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    d.ok = true;
    return d;
}

TEST(CarriedPictures, DecodeWithTheirKindAndSize) {
    for (const PictureCase& c : kPictures) {
        SCOPED_TRACE(c.name);
        Bytes data = bytes_of(rt::resource(c.name));
        ASSERT_FALSE(data.empty());
        if (c.jpeg) {
            Decoded d = decode_jpeg(data);
            ASSERT_TRUE(d.ok) << d.error;
            EXPECT_EQ(d.components, 3);
            EXPECT_FALSE(d.progressive);
            EXPECT_EQ(d.sof_marker, 0xC0) << "not a baseline frame";
            EXPECT_EQ(d.width, c.width);
            EXPECT_EQ(d.height, c.height);
        } else {
            Decoded d = decode_png(data);
            ASSERT_TRUE(d.ok) << d.error;
            // 8-bit, non-interlaced RGBA, so the next tests can index pixels with a stride of 4
            // bytes.
            EXPECT_EQ(d.colour_type, PNG_COLOR_TYPE_RGBA);
            EXPECT_EQ(d.bit_depth, 8);
            EXPECT_EQ(d.interlace, PNG_INTERLACE_NONE);
            EXPECT_EQ(d.width, c.width);
            EXPECT_EQ(d.height, c.height);
        }
    }
}

// The controls draw over the backgrounds: fully opaque, and not so bright in
// the middle that light text gets lost there.
TEST(CarriedPictures, BackgroundsAreOpaqueAndCalmInTheMiddle) {
    for (const char* name : {"normal_cover", "theme_cover", "narrow_bg", "theme_narrow_bg", "options_theme_bg",
                             "cheats_bg"}) {
        SCOPED_TRACE(name);
        Bytes data = bytes_of(rt::resource(name));
        // Matches the kPictures table, in which theme_cover is the only JPEG.
        bool jpeg = std::strcmp(name, "theme_cover") == 0;
        Decoded d = jpeg ? decode_jpeg(data) : decode_png(data);
        ASSERT_TRUE(d.ok);
        int channels = jpeg ? 3 : 4;
        double luma = 0;
        int count = 0;
        for (int y = 0; y < d.height; ++y) {
            for (int x = 0; x < d.width; ++x) {
                const std::uint8_t* p = &d.pixels[(static_cast<std::size_t>(y) * d.width + x) * channels];
                if (!jpeg) {
                    // Every PNG pixel must be fully opaque, not only the middle ones.
                    ASSERT_EQ(p[3], 255) << "at " << x << "," << y;
                }
                // Only the middle half in each direction counts: for 500×375, x runs from 125 to
                // 374 and y from 93 to 280.
                if (x >= d.width / 4 && x < d.width * 3 / 4 && y >= d.height / 4 && y < d.height * 3 / 4) {
                    // Rec. 601 luma weights for R, G and B.
                    luma += 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
                    ++count;
                }
            }
        }
        EXPECT_LT(luma / count, 110.0);
        EXPECT_GT(luma / count, 8.0);   // a picture, not a black block
    }
}

// Icons are shapes on a transparent ground: clear corners, a solid body.
TEST(CarriedPictures, IconsHaveTransparentCornersAndASolidMiddle) {
    for (const PictureCase& c : kPictures) {
        std::string name = c.name;
        // Only entries with "icon" in their name; all of them are PNGs, so only decode_png is
        // used.
        if (name.find("icon") == std::string::npos) continue;
        SCOPED_TRACE(name);
        Decoded d = decode_png(bytes_of(rt::resource(c.name)));
        ASSERT_TRUE(d.ok);
        // Alpha is the fourth byte of each RGBA pixel.
        auto alpha = [&](int x, int y) { return d.pixels[(static_cast<std::size_t>(y) * d.width + x) * 4 + 3]; };
        EXPECT_EQ(alpha(0, 0), 0);
        EXPECT_EQ(alpha(d.width - 1, 0), 0);
        EXPECT_EQ(alpha(0, d.height - 1), 0);
        EXPECT_EQ(alpha(d.width - 1, d.height - 1), 0);
        EXPECT_EQ(alpha(d.width / 2, d.height / 2), 255);
    }
}

// --- sounds --------------------------------------------------------------------

struct Wav {
    std::string error;
    std::uint32_t riff_size = 0;
    int format = 0, channels = 0, bits = 0, block_align = 0;
    std::uint32_t rate = 0, byte_rate = 0;
    std::size_t data_at = 0, data_size = 0;
    // Zero when the file has no LIST chunk.
    std::size_t list_total = 0;                  // whole LIST chunk, header included
    std::map<std::string, std::string> info;     // LIST/INFO entries
};

// Walks the chunks after the 12-byte RIFF header; a later fmt, data or LIST chunk overwrites an
// earlier one, and the first structural problem found ends the walk with `error` set.
Wav parse_wav(const Bytes& b) {
    Wav w;
    if (b.size() < 12 || id_at(b, 0) != "RIFF" || id_at(b, 8) != "WAVE") {
        w.error = "not RIFF/WAVE";
        return w;
    }
    w.riff_size = le32(b, 4);
    std::size_t at = 12;
    while (at + 8 <= b.size()) {
        std::string id = id_at(b, at);
        std::size_t size = le32(b, at + 4);
        std::size_t body = at + 8;
        // A chunk whose stated size runs past the buffer is refused before any of its body is
        // read.
        if (body + size > b.size()) {
            w.error = "chunk " + id + " runs past the end";
            return w;
        }
        if (id == "fmt ") {
            // fmt fields in order: format tag, channels, sample rate, byte rate, block align, bits
            // per sample.
            w.format = le16(b, body);
            w.channels = le16(b, body + 2);
            w.rate = le32(b, body + 4);
            w.byte_rate = le32(b, body + 8);
            w.block_align = le16(b, body + 12);
            w.bits = le16(b, body + 14);
        } else if (id == "data") {
            w.data_at = body;
            w.data_size = size;
        } else if (id == "LIST") {
            w.list_total = 8 + size;
            if (id_at(b, body) == "INFO") {
                std::size_t p = body + 4;
                // Each INFO entry is a 4-byte id and a 4-byte size followed by its text.
                while (p + 8 <= body + size) {
                    std::size_t n = le32(b, p + 4);
                    if (p + 8 + n > body + size) {
                        w.error = "INFO entry runs past its chunk";
                        return w;
                    }
                    std::string text(b.begin() + p + 8, b.begin() + p + 8 + n);
                    // The text is cut at its first NUL.
                    w.info[id_at(b, p)] = text.substr(0, text.find('\0'));
                    // Entries are padded to an even length: a 5-byte text moves p on by 8 + 5 + 1
                    // = 14.
                    p += 8 + n + (n % 2);
                }
                // The entries must end exactly at the end of the chunk.
                if (p != body + size) w.error = "INFO entries do not fill their chunk";
            }
        }
        // Chunk bodies are padded to even sizes too: a 3-byte body puts the next chunk at body +
        // 4.
        at = body + size + (size % 2);
    }
    // Also catches a tail too short to hold a chunk header.
    if (at != b.size()) w.error = "trailing bytes after the last chunk";
    return w;
}

struct SoundCase {
    const char* name;
    std::uint32_t rate;
    std::size_t file_size, data_size, list_total;
};

// The sizes add up: check is 12 + 24 (fmt) + 62 (LIST) + 8 + 129024 (data) = 129130; alert is 12 +
// 24 + 8 + 171520 = 171564.
const SoundCase kSounds[] = {
    {"alert_sound", 44100, 171564, 171520, 0},
    {"check_sound", 48000, 129130, 129024, 62},
};

TEST(CarriedSounds, AreStereo16BitPcmOfTheirLength) {
    for (const SoundCase& c : kSounds) {
        SCOPED_TRACE(c.name);
        Bytes b = bytes_of(rt::resource(c.name));
        ASSERT_EQ(b.size(), c.file_size);
        Wav w = parse_wav(b);
        ASSERT_EQ(w.error, "");
        // The RIFF size leaves out the 8 bytes of the id and size fields themselves.
        EXPECT_EQ(w.riff_size, c.file_size - 8);
        EXPECT_EQ(w.format, 1);
        EXPECT_EQ(w.channels, 2);
        EXPECT_EQ(w.bits, 16);
        EXPECT_EQ(w.rate, c.rate);
        // Two channels of 2 bytes make 4-byte frames, so 48000 Hz gives 192000 bytes per second.
        EXPECT_EQ(w.block_align, 4);
        EXPECT_EQ(w.byte_rate, c.rate * 4);
        EXPECT_EQ(w.data_size, c.data_size);
        EXPECT_EQ(w.list_total, c.list_total);
    }
    Wav check = parse_wav(bytes_of(rt::resource("check_sound")));
    EXPECT_FALSE(check.info.empty());
    // 0.672 s exactly; the alert a little under a second.
    EXPECT_EQ(check.data_size / 4, 32256u);
    EXPECT_NEAR(check.data_size / 4 / 48000.0, 0.672, 1e-9);
    Wav alert = parse_wav(bytes_of(rt::resource("alert_sound")));
    // 171520 / 4 = 42880 frames, and 42880 / 44100 is about 0.972 s.
    EXPECT_NEAR(alert.data_size / 4 / 44100.0, 0.97, 0.01);
}

// Audible, never clipped, and fading in and out rather than clicking.
TEST(CarriedSounds, FadeInAndOutWithoutClipping) {
    for (const SoundCase& c : kSounds) {
        SCOPED_TRACE(c.name);
        Bytes b = bytes_of(rt::resource(c.name));
        Wav w = parse_wav(b);
        ASSERT_EQ(w.error, "");
        std::size_t frames = w.data_size / 4;
        auto sample = [&](std::size_t frame, int ch) {
            // le16 gives an unsigned value; the cast to int16 restores the sign of the sample.
            return static_cast<std::int16_t>(le16(b, w.data_at + frame * 4 + ch * 2));
        };
        int peak = 0;
        for (std::size_t f = 0; f < frames; ++f) {
            for (int ch = 0; ch < 2; ++ch) peak = std::max(peak, std::abs(static_cast<int>(sample(f, ch))));
        }
        // Kept below the 32767 ceiling with headroom, and loud enough to hear.
        EXPECT_LT(peak, 32000);
        EXPECT_GT(peak, 8000);
        for (int ch = 0; ch < 2; ++ch) {
            // The first and last frames of each channel sit near zero, so playback starts and
            // stops without a click.
            EXPECT_LT(std::abs(sample(0, ch)), 64);
            EXPECT_LT(std::abs(sample(frames - 1, ch)), 64);
        }
    }
}

// --- the display-mode payload ---------------------------------------------------

TEST(CarriedPayload, SetresIsAPaddedI386ConsoleProgram) {
    Bytes b = bytes_of(rt::resource("setres_tool"));
    // The payload is carried at this exact padded size.
    ASSERT_EQ(b.size(), 137728u);
    ASSERT_EQ(b[0], 'M');
    ASSERT_EQ(b[1], 'Z');
    // The offset of the PE header is stored at 0x3C in the MZ header.
    std::size_t pe = le32(b, 0x3C);
    // Guarantees that the 24 bytes of signature and file header lie inside the block.
    ASSERT_LT(pe + 24, b.size());
    ASSERT_EQ(id_at(b, pe), std::string("PE\0\0", 4));
    EXPECT_EQ(le16(b, pe + 4), 0x14Cu);                // i386
    // The file header holds the section count at +6, the optional header size at +20 and the
    // characteristics at +22.
    std::size_t sections = le16(b, pe + 6);
    std::size_t optional_size = le16(b, pe + 20);
    std::size_t opt = pe + 24;
    EXPECT_EQ(le16(b, opt), 0x10Bu);                   // PE32
    // The subsystem field sits at offset 68 of a PE32 optional header.
    EXPECT_EQ(le16(b, opt + 68), 3u);                  // console subsystem
    // 0x2000 is the DLL flag in the characteristics.
    EXPECT_EQ(le16(b, pe + 22) & 0x2000, 0u);          // a program, not a DLL
    // The sections end inside the block; the rest is zero padding.
    std::size_t end = 0;
    for (std::size_t i = 0; i < sections; ++i) {
        // Section headers are 40 bytes each and follow the optional header; raw data size is at
        // +16 and raw data offset at +20, so `end` is the furthest raw byte any section uses.
        std::size_t s = opt + optional_size + i * 40;
        end = std::max<std::size_t>(end, le32(b, s + 20) + le32(b, s + 16));
    }
    ASSERT_GT(end, 0u);
    ASSERT_LE(end, b.size());
    // Every byte after the last section must be zero.
    for (std::size_t i = end; i < b.size(); ++i) ASSERT_EQ(b[i], 0) << "at " << i;
}

// --- the renderer's settings text -------------------------------------------------

TEST(CarriedPayload, DdrawIniIsFortyTwoCrLfLinesOfTheRendererSettings) {
    // Written out whole as carried: every line, the last one too, ends in
    // CR LF, or a key the launcher appends afterwards would join that line.
    Bytes b = bytes_of(rt::resource("ddraw_ini"));
    ASSERT_FALSE(b.empty());
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < b.size(); ++i) {
        // Only printable ASCII, CR and LF may appear.
        ASSERT_TRUE((b[i] >= 0x20 && b[i] < 0x7F) || b[i] == '\r' || b[i] == '\n') << "byte " << int(b[i]) << " at " << i;
        if (b[i] == '\r') {
            ASSERT_TRUE(i + 1 < b.size() && b[i + 1] == '\n') << "a CR without LF at " << i;
            lines.push_back(line);
            line.clear();
            // Steps over the LF that was just checked.
            ++i;
        } else {
            ASSERT_NE(b[i], '\n') << "an LF without CR at " << i;
            line += char(b[i]);
        }
    }
    // Text left over after the loop means a final line with no CR LF.
    EXPECT_EQ(line, "") << "the last line has no CR LF";
    ASSERT_EQ(lines.size(), 42u);
    // Line numbers are 1-based; these lines must be empty.
    const std::set<int> empty = {2, 5, 10, 13, 16, 19, 22, 25, 28, 31, 34, 37, 40};
    const std::map<int, std::string> settings = {
        {6, "[ddraw]"},
        {8, ";StretchToWidth=2560"},
        {9, ";StretchToHeight=1440"},
        {12, ";StretchToFullscreen=No"},
        {15, "Windowboxing=No"},
        {18, "MaintainAspectRatio=No"},
        {21, "VSync=No"},
        {24, "Renderer=auto"},
        {27, "DrawFPS=0"},
        {30, "PrimarySurface2Tex=Yes"},
        {33, "PrimarySurfacePBO=0"},
        {36, "SingleProcAffinity=Yes"},
        {39, ";TargetFPS=60"},
        {42, "GlFinish=Yes"},
    };
    for (int n = 1; n <= 42; ++n) {
        const std::string& l = lines[n - 1];
        if (empty.count(n)) {
            EXPECT_EQ(l, "") << "line " << n;
        } else if (settings.count(n)) {
            EXPECT_EQ(l, settings.at(n)) << "line " << n;
        } else {
            // Any other line is a comment: a ';' followed by at least one more character.
            EXPECT_TRUE(l.size() > 1 && l[0] == ';') << "line " << n << " should be a comment: " << l;
        }
    }
}

// The program file's icon (app/app.rc carries it as its icon group; the
// Windows build's shipped_client_check looks at it there).
TEST(ProgramIcon, HoldsEverySizeWindowsShows) {
    const Bytes b = read_file(kSource / "resources/art/app_icon.ico");
    // The ICO fields are little-endian, and `at()` throws rather than reading past the file.
    auto u16 = [&](std::size_t at) { return static_cast<unsigned>(b.at(at) | (b.at(at + 1) << 8)); };
    auto u32 = [&](std::size_t at) { return u16(at) | (u16(at + 2) << 16); };
    ASSERT_GE(b.size(), 6u);
    // ICONDIR: reserved 0, type 1, then the count of images, which must be 5.
    EXPECT_EQ(u16(0), 0u);
    EXPECT_EQ(u16(2), 1u) << "an icon, not a cursor";
    ASSERT_EQ(u16(4), 5u);
    const unsigned sizes[] = {16, 24, 32, 48, 256};
    for (unsigned i = 0; i < 5; ++i) {
        SCOPED_TRACE(sizes[i]);
        // 16-byte directory entries follow the 6-byte header; a width byte of 0 stands for 256.
        const std::size_t entry = 6 + 16 * i;
        EXPECT_EQ(b.at(entry) == 0 ? 256u : b.at(entry), sizes[i]);
        EXPECT_EQ(u16(entry + 6), 32u);
        const std::size_t size = u32(entry + 8), offset = u32(entry + 12);
        ASSERT_LE(offset + size, b.size());
        if (sizes[i] == 256) {
            // The 256-pixel image is stored as an embedded PNG, not as a bitmap.
            Decoded d = decode_png(Bytes(b.begin() + offset, b.begin() + offset + size));
            EXPECT_EQ(d.width, 256);
            continue;
        }
        // A 32-bit bitmap with its AND mask below it (Windows XP reads only these).
        EXPECT_EQ(u32(offset), 40u);
        EXPECT_EQ(u32(offset + 4), sizes[i]);
        // The height field counts both the colour rows and the mask rows, hence twice the size.
        EXPECT_EQ(u32(offset + 8), 2 * sizes[i]);
        EXPECT_EQ(u16(offset + 14), 32u);
        // Mask rows are padded to 32 bits: 24 pixels need (24 + 31) / 32 = 1 word, that is 4
        // bytes, and 48 pixels need 8 bytes.
        const std::size_t mask_row = ((sizes[i] + 31) / 32) * 4;
        // For 16 pixels: 40 + 16 × 16 × 4 + 4 × 16 = 1128 bytes.
        EXPECT_EQ(size, 40 + sizes[i] * sizes[i] * 4 + mask_row * sizes[i]);
        // The corners are transparent in the mask too.
        EXPECT_NE(b.at(offset + 40 + sizes[i] * sizes[i] * 4) & 0x80, 0);
    }
}

// --- the art generator ------------------------------------------------------------

TEST(ArtGenerator, RegeneratesTheCommittedArtExactly) {
    // A per-process directory, so concurrent runs do not write into each other's output.
    fs::path out = fs::path(testing::TempDir()) / ("artgen-" + std::to_string(::getpid()));
    // Clears anything left behind by an earlier run that used the same process id.
    fs::remove_all(out);
    fs::create_directories(out);
    std::string error;
    ASSERT_TRUE(artgen::write_all(out.string(), &error)) << error;
    const fs::path art = kSource / "resources/art";
    std::set<std::string> made;
    // Each asset that artgen makes must equal the committed file byte for byte.
    for (const artgen::AssetInfo& a : artgen::assets()) {
        SCOPED_TRACE(a.file);
        made.insert(a.file);
        Bytes fresh = read_file(out / a.file);
        Bytes committed = read_file(art / a.file);
        ASSERT_FALSE(fresh.empty());
        EXPECT_TRUE(fresh == committed) << "resources/art/" << a.file
                                        << " differs from what artgen makes: run the target refresh_committed"
                                           " of the 32-bit Windows build (README.md)";
        // And the catalogue carries it under its name; the program's own
        // icon is carried once, as the program file's icon instead.
        if (a.name == "app_icon") {
            EXPECT_TRUE(rt::resource(a.name.c_str()).empty()) << "the program's icon is carried twice";
        } else {
            EXPECT_TRUE(bytes_of(rt::resource(a.name.c_str())) == committed) << a.name;
        }
    }
    // Every committed art file must also be one that artgen makes; `made` holds the names produced
    // above.
    for (const auto& entry : fs::directory_iterator(art)) {
        EXPECT_TRUE(made.count(entry.path().filename().string()))
            << entry.path() << " is not made by artgen";
    }
    // The temporary output is removed only after every comparison has run.
    fs::remove_all(out);
}

// An asset name artgen does not know makes `make` throw.
TEST(ArtGenerator, RefusesUnknownNames) { EXPECT_THROW(artgen::make("no_such_asset"), std::invalid_argument); }

// --- the layout carrier -------------------------------------------------------------
// This test program carries resources/cmake/samples/*.layout through the
// same generator as the real layouts.

std::string utf8_to_gbk(const std::string& s) {
    iconv_t cd = iconv_open("GBK", "UTF-8");
    // A missing converter yields a marker text, which the comparison then reports as a mismatch.
    if (cd == reinterpret_cast<iconv_t>(-1)) return "(no GBK converter)";
    // Twice the input length plus slack is enough room for the output.
    std::string out(s.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(s.data());
    std::size_t in_left = s.size();
    char* o = out.data();
    std::size_t out_left = out.size();
    // iconv advances both pointers and lowers both counts, so `out_left` is the room still unused
    // afterwards.
    std::size_t r = iconv(cd, &in, &in_left, &o, &out_left);
    iconv_close(cd);
    // Any unconvertible input yields a marker text instead of a partial result.
    if (r == static_cast<std::size_t>(-1)) return "(not convertible)";
    out.resize(out.size() - out_left);
    return out;
}

TEST(LayoutCarrier, KeepsEveryTextAsWrittenInCodePage936) {
    const fs::path dir = kSource / "resources/cmake/samples";
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() == ".layout") files.push_back(entry.path().filename().string());
    }
    // Sorted by file name so that index i lines up with the carried table, which must be in the
    // same order.
    std::sort(files.begin(), files.end());
    ASSERT_EQ(vuq::kCarriedLayoutCount, static_cast<int>(files.size()));
    // The table holds one extra entry past the count, with a null file, as its end mark.
    ASSERT_EQ(vuq::kCarriedLayouts[vuq::kCarriedLayoutCount].file, nullptr);   // the end mark
    for (int i = 0; i < vuq::kCarriedLayoutCount; ++i) {
        SCOPED_TRACE(files[i]);
        EXPECT_EQ(vuq::kCarriedLayouts[i].file, files[i]);
        Bytes raw = read_file(dir / files[i]);
        std::string text(raw.begin(), raw.end());
        // A UTF-8 byte-order mark and every CR are removed before conversion, because the carried
        // text has neither.
        if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        EXPECT_EQ(std::string(vuq::kCarriedLayouts[i].text), utf8_to_gbk(text));
    }
}

TEST(LayoutCarrier, TurnsChineseIntoGbkBytes) {
    // "启动游戏" in code page 936.
    const std::string gbk = "\xC6\xF4\xB6\xAF\xD3\xCE\xCF\xB7";
    int found = 0;
    for (int i = 0; i < vuq::kCarriedLayoutCount; ++i) {
        std::string t = vuq::kCarriedLayouts[i].text;
        // Counts the layouts containing the phrase; exactly one may.
        if (t.find(gbk) != std::string::npos) ++found;
        // No carried layout may contain a CR or begin with a byte-order mark.
        EXPECT_EQ(t.find('\r'), std::string::npos);
        EXPECT_NE(t.rfind("\xEF\xBB\xBF", 0), 0u);
    }
    EXPECT_EQ(found, 1);
}

}  // namespace
