// The renderer box: whether the game runs with the carried DirectDraw
// replacement beside it, and which drawing method that library uses. The
// choice lives only on disk, in ddraw.ini.
//
// The payload is written through a temporary file that then replaces the
// old one, so a crash or a full disk never leaves a torn library or
// settings file; it is removed through the file functions, in the run
// directory, whatever that folder is called or wherever it lies.
#include "launcher.h"

namespace launcher {

Text read_renderer_choice() {
    const Text path = rt::run_dir() + "\\ddraw.ini";
    if (!rt::file_exists(path)) return "不启用";
    const Text value = rt::settings_read(path, "ddraw", "renderer", "");
    if (value == "opengl") return "OpenGL";
    if (value == "GDI") return "GDI";
    if (value == "auto") return "Auto";
    return "";
}

void apply_renderer_choice(const Text& choice) {
    if (choice == "不启用") {
        // Every file that `del ddraw.*` would take: the library, the
        // settings file and any other ddraw.* file.
        rt::delete_matching_files(rt::current_dir(), "ddraw.*");
        return;
    }
    const ByteView library = rt::resource("ddraw_dll");
    const ByteView settings = rt::resource("ddraw_ini");
    rt::replace_file(rt::current_dir() + "\\ddraw.dll", Bytes(library.data, library.data + library.size));
    // Written whole first; the key is set in the file written.
    rt::replace_file(rt::current_dir() + "\\ddraw.ini", Bytes(settings.data, settings.data + settings.size));
    Text value = choice;
    if (choice == "OpenGL") value = "opengl";
    else if (choice == "Auto") value = "auto";
    rt::settings_write(rt::run_dir() + "\\ddraw.ini", "ddraw", "Renderer", value);
}

void on_renderer_changed() {
    apply_renderer_choice(ui::text(main_ctl("Renderer")));
    ui::set_text(main_ctl("Renderer"), read_renderer_choice());
}

}  // namespace launcher
