// Pictures of the kit's Windows face: the carried PNG and JPEG bytes decoded
// by GDI+ and resampled to the size they are shown at.
//
// A picture is decoded when it is first shown at a size, and the result at
// that size is kept. Small pictures keep their decoded pixels, so another
// size costs no second decoding; large ones (covers, backgrounds) are read
// through in strips and resampled on the way, so that no full-size copy of
// them stays in memory.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "rt/types.h"

namespace kit {

// A picture at one size, premultiplied BGRA pixels, top row first. `px`
// stays valid while the pixmap (or a copy of it) lives.
struct Pixmap {
    int w = 0, h = 0;
    const uint32_t* px = nullptr;
    std::shared_ptr<const std::vector<uint32_t>> keep;
};

// GDI+ must be started before the first picture is decoded.
bool start_pictures();
// The picture decoded from PNG/JPEG bytes and resampled to w x h; an empty
// pixmap when the bytes cannot be decoded.
Pixmap picture_at(rt::ByteView bytes, int w, int h);
// The natural size of a picture (0x0 when it cannot be decoded).
SIZE picture_size(rt::ByteView bytes);
// An icon made from a picture, for the taskbar and Alt+Tab; kept.
HICON picture_icon(rt::ByteView bytes, int size);

}  // namespace kit
