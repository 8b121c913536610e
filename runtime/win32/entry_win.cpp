// The start and the orderly end of the program on Windows.
//
// WinMain and rt::start share this file on purpose: the program calls
// rt::start first thing, which brings this file (and so WinMain) into the
// link even though the system's start-up code asks for WinMain only after
// our libraries have been searched.
#include <windows.h>

#include "rt/entry.h"
#include "rt/services.h"
#include "rt/ui_model.h"

namespace rt {

void start() {
    Text dir = run_dir();
    if (dir.size() == 2 && dir[1] == ':') dir += '\\';   // "C:" alone means the drive's own current folder
    SetCurrentDirectoryA(dir.c_str());
    ui::start_kit();
}

}  // namespace rt

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    rt::end_process(program_entry());
}
