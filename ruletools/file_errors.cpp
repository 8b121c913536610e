// What the rule tools say when a file the player asked for could not be
// written or deleted, or could not be shown whole.
#include "ruletools.h"

namespace ruletools {

const char kCheatsNotWritten[] =
    "无法写入 Cheats.ini\r\n"
    "它可能是只读的、正被其他程序使用, 或者磁盘已满\r\n"
    "Cheats.ini 保持原样";
const char kCheatsNotDeleted[] =
    "无法删除 Cheats.ini\r\n"
    "它可能是只读的, 或者正被其他程序使用\r\n"
    "Cheats.ini 仍在, 其中的设置依然有效";
const char kRulesNotWritten[] =
    "无法写入 MyChange.ini\r\n"
    "它可能是只读的、正被其他程序使用, 或者磁盘已满\r\n"
    "MyChange.ini 保持原样";
const char kRulesNotWhole[] =
    "MyChange.ini 含有零字节或是 16 位 (UTF-16) 文本\r\n"
    "这里无法完整显示它; 为免截断, “应用” 不会覆盖它\r\n"
    "请用 “默认打开” 编辑它";

void tell_file_error(const Text& message) {
    const rt::TextList captions = rt::split_text("知道了*", "*");
    // No time-out: it waits for the player.
    ui::MessageBoxArgs box = launcher::alert_box("[错误] :", message, captions);
    box.default_button = 1;
    ui::message_box(box);
}

}  // namespace ruletools
