/*
 * Turns pixel and sample buffers into complete PNG, JPEG, WAV and ICO file bytes held in memory.
 * PNG and JPEG go through libpng and libjpeg with fixed settings; the PNG writer appends to a
 * Bytes through a write callback. WAV and ICO are assembled byte by byte with the little-endian
 * put16 and put32 helpers. encode_ico reuses encode_png for 256-pixel images and builds a
 * directory whose offsets follow from the sizes of the image blobs.
 */
#include "encode.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <jpeglib.h>
#include <png.h>

namespace artgen {

namespace {

// libpng calls this with each chunk of output; it appends to the Bytes passed as the io pointer in
// png_set_write_fn. Nothing is held outside the vector, so the flush callback is empty.
void png_to_vector(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}
void png_no_flush(png_structp) {}

// Little-endian: 0x1234 is written as 34 12.
void put16(Bytes& b, unsigned v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF);
}
// Copies exactly four characters, so every id passed here, INFO sub-chunk ids included, must be
// four letters long.
void put_id(Bytes& b, const char* id) { b.insert(b.end(), id, id + 4); }

}  // namespace

Bytes encode_png(int width, int height, const std::vector<std::uint8_t>& rgba) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // info is null when either create call fails.
    if (!info) throw std::runtime_error("libpng: out of memory");
    // libpng reports errors by jumping back here; the structs are then destroyed and the error
    // becomes a C++ exception.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng: encoding failed");
    }
    png_set_write_fn(png, &out, png_to_vector, png_no_flush);
    // zlib level, memory level and strategy are all fixed, and every row filter is allowed, so
    // equal pixels give equal bytes.
    png_set_compression_level(png, 9);
    png_set_compression_mem_level(png, 9);
    png_set_compression_strategy(png, 0);   // Z_DEFAULT_STRATEGY
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        // Row y starts at y*width*4, so rgba must hold width*height*4 bytes.
        png_write_row(png, const_cast<png_bytep>(&rgba[static_cast<std::size_t>(y) * width * 4]));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes encode_jpeg(int width, int height, const std::vector<std::uint8_t>& rgb, int quality) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates buffer and sets size as it writes; the bytes are copied into out and the
    // buffer is then released with std::free.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);   // baseline quantisation tables
    cinfo.dct_method = JDCT_ISLOW;             // the exact integer transform
    cinfo.optimize_coding = FALSE;             // the standard Huffman tables
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // RGB rows are width*3 bytes apart.
        JSAMPROW row = const_cast<JSAMPROW>(&rgb[static_cast<std::size_t>(cinfo.next_scanline) * width * 3]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

Bytes encode_wav(int channels, int rate, const std::vector<std::int16_t>& samples,
                 const std::vector<std::pair<std::string, std::string>>& info) {
    Bytes list;
    if (!info.empty()) {
        Bytes body;
        put_id(body, "INFO");
        for (const auto& [id, text] : info) {
            // The length counts the terminating zero, so a 9-character text has length 10 and
            // needs no pad. A 22-character text has length 23 and gets one pad byte that is
            // counted in the LIST body but not in its own length.
            std::uint32_t len = static_cast<std::uint32_t>(text.size() + 1);   // with its zero
            put_id(body, id.c_str());
            put32(body, len);
            body.insert(body.end(), text.begin(), text.end());
            body.push_back(0);
            if (len % 2) body.push_back(0);   // sub-chunks start on even offsets
        }
        put_id(list, "LIST");
        // The LIST size covers "INFO" and all its sub-chunks but not the LIST chunk's own 8-byte
        // header.
        put32(list, static_cast<std::uint32_t>(body.size()));
        list.insert(list.end(), body.begin(), body.end());
    }
    // Two bytes per 16-bit sample; samples are interleaved, so their count is frames times
    // channels.
    std::uint32_t data_size = static_cast<std::uint32_t>(samples.size() * 2);
    Bytes out;
    put_id(out, "RIFF");
    // "WAVE" (4) + fmt chunk (8 + 16 = 24) + LIST + data header (8) + data: with no info and 1000
    // samples that is 4 + 24 + 0 + 8 + 2000 = 2036.
    put32(out, static_cast<std::uint32_t>(4 + 24 + list.size() + 8 + data_size));
    put_id(out, "WAVE");
    put_id(out, "fmt ");
    put32(out, 16);
    put16(out, 1);   // PCM
    put16(out, channels);
    put32(out, static_cast<std::uint32_t>(rate));
    // Byte rate and block align follow from 16-bit samples: 2 bytes per channel per frame.
    put32(out, static_cast<std::uint32_t>(rate * channels * 2));
    put16(out, channels * 2);
    put16(out, 16);
    out.insert(out.end(), list.begin(), list.end());
    put_id(out, "data");
    put32(out, data_size);
    // The cast to uint16 keeps the two's-complement bits, so -1 is written as FF FF.
    for (std::int16_t s : samples) put16(out, static_cast<std::uint16_t>(s));
    return out;
}

Bytes encode_ico(const std::vector<IconImage>& images) {
    std::vector<Bytes> data;
    for (const IconImage& im : images) {
        const int n = im.size;
        // Images of 256 pixels or more are stored whole as PNG.
        if (n >= 256) {
            data.push_back(encode_png(n, n, im.rgba));
            continue;
        }
        Bytes b;
        // Mask rows are padded to 4-byte multiples: n = 16 and n = 24 give 4 bytes, n = 48 gives
        // 8.
        const int mask_stride = ((n + 31) / 32) * 4;
        put32(b, 40);                      // BITMAPINFOHEADER
        put32(b, static_cast<std::uint32_t>(n));
        // The header height is doubled because it covers the colour rows and then the mask rows.
        put32(b, static_cast<std::uint32_t>(2 * n));   // colour rows and mask rows
        put16(b, 1);
        put16(b, 32);
        put32(b, 0);                       // BI_RGB
        // Colour bytes plus mask bytes: for n = 16 that is 1024 + 64 = 1088.
        put32(b, static_cast<std::uint32_t>(n * n * 4 + mask_stride * n));
        put32(b, 0);
        put32(b, 0);
        put32(b, 0);
        put32(b, 0);
        // Rows run bottom-up with red and blue swapped, giving BGRA.
        for (int y = n - 1; y >= 0; --y) {   // bottom-up, BGRA
            for (int x = 0; x < n; ++x) {
                const std::uint8_t* p = &im.rgba[static_cast<std::size_t>((y * n + x) * 4)];
                b.push_back(p[2]);
                b.push_back(p[1]);
                b.push_back(p[0]);
                b.push_back(p[3]);
            }
        }
        // Only pixels with alpha exactly 0 set their mask bit, most significant bit first: x = 9
        // sets 0x40 in byte 1.
        for (int y = n - 1; y >= 0; --y) {   // AND mask: 1 where transparent
            Bytes row(static_cast<std::size_t>(mask_stride), 0);
            for (int x = 0; x < n; ++x)
                if (im.rgba[static_cast<std::size_t>((y * n + x) * 4 + 3)] == 0)
                    row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            b.insert(b.end(), row.begin(), row.end());
        }
        data.push_back(b);
    }
    Bytes out;
    put16(out, 0);
    put16(out, 1);   // an icon
    put16(out, static_cast<unsigned>(images.size()));
    // Image data starts after the 6-byte header and one 16-byte entry per image; five images give
    // 86.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const int n = images[i].size;
        // A width or height byte of 0 stands for 256.
        out.push_back(static_cast<std::uint8_t>(n >= 256 ? 0 : n));
        out.push_back(static_cast<std::uint8_t>(n >= 256 ? 0 : n));
        out.push_back(0);   // no palette
        out.push_back(0);
        put16(out, 1);
        put16(out, 32);
        // Each entry records its blob's size and running offset, in the same order as the blobs
        // are appended below.
        put32(out, static_cast<std::uint32_t>(data[i].size()));
        put32(out, offset);
        offset += static_cast<std::uint32_t>(data[i].size());
    }
    for (const Bytes& d : data) out.insert(out.end(), d.begin(), d.end());
    return out;
}

}  // namespace artgen
