// Every picture the program carries, decoded by the kit's own picture code
// (GDI+ underneath) in the program's process: its kind, read from its bytes,
// agrees with its file name, the decoded size agrees with the size written
// in its header, and the decoded pixels are a picture, not a blank.
//
//   pictures_test.exe NAME.EXT...     (the catalogue's picture files)
//
// A platform whose GDI+ cannot decode PNG or JPEG fails here, loudly.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "kit_canvas.h"
#include "rt/services.h"

namespace {

struct Header {
    std::string kind;   // "png", "jpg" or "" when neither
    int w = 0, h = 0;
};

uint32_t big_endian(const unsigned char* p, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

// The kind and size that the bytes themselves declare.
Header read_header(rt::ByteView b) {
    Header h;
    static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (b.size >= 24 && std::memcmp(b.data, png, 8) == 0 && std::memcmp(b.data + 12, "IHDR", 4) == 0) {
        h.kind = "png";
        h.w = int(big_endian(b.data + 16, 4));
        h.h = int(big_endian(b.data + 20, 4));
        return h;
    }
    if (b.size >= 4 && b.data[0] == 0xFF && b.data[1] == 0xD8) {
        // Walk the markers to the first start of frame.
        size_t at = 2;
        while (at + 9 < b.size && b.data[at] == 0xFF) {
            const unsigned char marker = b.data[at + 1];
            const size_t length = big_endian(b.data + at + 2, 2);
            const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                               marker != 0xCC;
            if (frame) {
                h.kind = "jpg";
                h.h = int(big_endian(b.data + at + 5, 2));
                h.w = int(big_endian(b.data + at + 7, 2));
                return h;
            }
            at += 2 + length;
        }
    }
    return h;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::printf("usage: pictures_test NAME.EXT...\n");
        return 2;
    }
    if (!kit::start_pictures()) {
        std::printf("FAILED: GDI+ does not start\n");
        return 1;
    }
    int failures = 0;
    auto fail = [&](const std::string& name, const std::string& what) {
        std::printf("FAILED: %s: %s\n", name.c_str(), what.c_str());
        ++failures;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string file = argv[i];
        const size_t dot = file.rfind('.');
        const std::string name = file.substr(0, dot), ext = dot == std::string::npos ? "" : file.substr(dot + 1);
        const rt::ByteView bytes = rt::resource(name.c_str());
        if (bytes.empty()) {
            fail(name, "not carried");
            continue;
        }
        const Header header = read_header(bytes);
        if (header.kind != ext) {
            fail(name, "the bytes are " + (header.kind.empty() ? std::string("neither PNG nor JPEG") : header.kind) +
                           ", the name says " + ext);
            continue;
        }
        const SIZE size = kit::picture_size(bytes);
        if (size.cx != header.w || size.cy != header.h) {
            fail(name, "decoded as " + std::to_string(size.cx) + "x" + std::to_string(size.cy) + ", the header says " +
                           std::to_string(header.w) + "x" + std::to_string(header.h));
            continue;
        }
        const kit::Pixmap pm = kit::picture_at(bytes, header.w, header.h);
        if (pm.w != header.w || pm.h != header.h || !pm.px) {
            fail(name, "no pixels at its own size");
            continue;
        }
        // A picture has more than one colour and something opaque in it.
        std::set<uint32_t> colours;
        bool opaque = false;
        for (size_t p = 0; p < size_t(pm.w) * size_t(pm.h) && !(opaque && colours.size() >= 2); ++p) {
            colours.insert(pm.px[p]);
            opaque = opaque || (pm.px[p] >> 24) == 0xFF;
        }
        if (colours.size() < 2 || !opaque) {
            fail(name, "decoded to a blank");
            continue;
        }
        std::printf("ok: %s (%s, %dx%d)\n", name.c_str(), ext.c_str(), header.w, header.h);
    }
    std::printf("%d picture(s), %d failed\n", argc - 1, failures);
    return failures ? 1 : 0;
}
