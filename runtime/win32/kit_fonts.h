// The kit's fonts: chosen once at start and shared by every control.
#pragma once

#include <windows.h>

namespace kit {

struct Fonts {
    HFONT ui = nullptr;      // controls
    HFONT title = nullptr;   // window title, group captions
    int line_height = 16;    // of the ui font
};
const Fonts& fonts();
void start_fonts();

}  // namespace kit
