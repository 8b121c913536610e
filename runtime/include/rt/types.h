// Basic value types shared by the run time, the launcher and the rule tools.
//
// Texts are byte strings in the system code page (GBK, code page 936, for
// the Chinese texts); a byte of 0x80 or more starts a double-byte character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rt {

using Text = std::string;
using Bytes = std::vector<unsigned char>;
using TextList = std::vector<Text>;

// A read-only view of carried data (pictures, sounds, payloads). The data
// lives for the whole process and is never freed.
struct ByteView {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    bool empty() const { return size == 0; }
    bool operator==(const ByteView& o) const { return data == o.data && size == o.size; }
    bool operator!=(const ByteView& o) const { return !(*this == o); }
};

}  // namespace rt
