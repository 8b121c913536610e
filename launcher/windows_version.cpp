// The Windows version decides how a windowed launch gets a 16-bit colour
// desktop: through the carried display-mode tool up to Windows 7, through
// compatibility flags from Windows 8 on.
#include <cmath>

#include "launcher.h"

namespace launcher {
namespace {

const char kUnsupportedText[] =
    "这不是一个受支持的 Windows NT 系统\r\n"
    "如果您使用的是普通的 Windows 系统, 请把这个情况报告给作者\r\n"
    "作者邮箱: 暂未公开";

bool near(double version, double row) { return std::fabs(version - row) <= 0.0000001; }

}  // namespace

void detect_windows_version() {
    const TextList captions = rt::split_text("退出*", "*");
    const uint32_t raw = rt::system_version();
    const unsigned major = raw & 0xFF;
    const unsigned minor = (raw >> 8) & 0xFF;
    const double version = major + minor / 10.0;
    state().new_windows = 0;
    if (near(version, 5.0) || near(version, 5.1) || near(version, 5.2) || near(version, 6.0) || near(version, 6.1)) {
        const Text path = rt::run_dir() + "\\setres.dll";
        if (!rt::file_exists(path)) {
            const ByteView tool = rt::resource("setres_tool");
            // Through a temporary file: a torn tool would otherwise stay and
            // be started at every windowed launch.
            rt::replace_file(path, Bytes(tool.data, tool.data + tool.size));
        }
    } else if (near(version, 6.2) || near(version, 6.3) || near(version, 10.0)) {
        state().new_windows = 1;
    } else {
        // No default button and no time-out: it waits for the player.
        const ui::MessageBoxArgs box = alert_box("[错误] :", kUnsupportedText, captions);
        ui::message_box(box);
    }
}

}  // namespace launcher
