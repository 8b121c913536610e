// Encoders for the generated pictures and sounds. Every setting is fixed and
// nothing time-dependent is written, so equal input gives equal bytes.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace artgen {

using Bytes = std::vector<std::uint8_t>;

// PNG: 8-bit RGBA (colour type 6), not interlaced, no ancillary chunks.
Bytes encode_png(int width, int height, const std::vector<std::uint8_t>& rgba);
// JPEG: baseline, three components (YCbCr), the given quality.
Bytes encode_jpeg(int width, int height, const std::vector<std::uint8_t>& rgb, int quality);

// ICO: one image per entry, square, 8-bit RGBA; sizes below 256 are stored
// as 32-bit bitmaps with their AND mask (what every Windows version reads),
// a 256-pixel image as PNG.
struct IconImage {
    int size;
    std::vector<std::uint8_t> rgba;
};
Bytes encode_ico(const std::vector<IconImage>& images);

// WAV: 16-bit PCM, interleaved samples. `info` entries (four-letter id and
// text) go into a LIST/INFO chunk before the data; none: no LIST chunk.
Bytes encode_wav(int channels, int rate, const std::vector<std::int16_t>& samples,
                 const std::vector<std::pair<std::string, std::string>>& info = {});

}  // namespace artgen
