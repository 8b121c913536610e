// The window layouts carried inside the program: the texts of
// resources/layouts/*.layout, compiled in as code-page-936 bytes, sorted by
// file name.
#pragma once

namespace vuq {

struct CarriedLayout {
    const char* file;   // the file name, e.g. "main.layout"
    const char* text;   // its whole text, lines ending in "\n"
};

extern const CarriedLayout kCarriedLayouts[];
extern const int kCarriedLayoutCount;

}  // namespace vuq
