// What the rule tools say when a file the player asked for could not be
// written or deleted, or could not be shown whole; and how a save is judged
// by the file it leaves.
#include "ruletools.h"

namespace ruletools {

// Each line fits the box's width, so that none breaks.
const char kCheatsNotWritten[] =
    "无法写入 Cheats.ini\r\n"
    "它可能是只读的、被其他程序占用或磁盘已满\r\n"
    "Cheats.ini 保持原样";
const char kCheatsChanged[] =
    "无法写入 Cheats.ini\r\n"
    "它可能是只读的、被其他程序占用或磁盘已满\r\n"
    "Cheats.ini 可能已被改动, 请检查它";
const char kCheatsNotDeleted[] =
    "无法删除 Cheats.ini\r\n"
    "它可能是只读的, 或者正被其他程序使用\r\n"
    "Cheats.ini 仍在, 其中的设置依然有效";
const char kRulesNotWritten[] =
    "无法写入 MyChange.ini\r\n"
    "它可能是只读的、被其他程序占用或磁盘已满\r\n"
    "MyChange.ini 保持原样";
const char kRulesChanged[] =
    "无法写入 MyChange.ini\r\n"
    "它可能是只读的、被其他程序占用或磁盘已满\r\n"
    "MyChange.ini 可能已被改动, 请检查它";
const char kRulesNotWhole[] =
    "MyChange.ini 含有零字节或是 16 位文本\r\n"
    "这里无法完整显示它, 框中的文字未变\r\n"
    "请用 “默认打开” 编辑它";

const rt::TextList& cheat_captions() {
    static const rt::TextList none;
    return launcher::state().box_captions ? *launcher::state().box_captions : none;
}

const rt::TextList& plain_captions() {
    static const rt::TextList captions = rt::split_text("知道了*", "*");
    return captions;
}

void tell_file_error(const Text& message, const rt::TextList& captions) {
    // No time-out: it waits for the player.
    ui::MessageBoxArgs box = launcher::alert_box("[错误] :", message, captions);
    box.default_button = 1;
    ui::message_box(box);
}

Saved judge_save(const Text& path, bool done, const rt::FileContent& before, const rt::Bytes& wanted) {
    const rt::FileContent now = rt::read_whole(path);
    if (done && now.present && now.bytes == wanted) return Saved::kWhole;
    // A file that could not be read, before and after (a folder of that
    // name, a file another program keeps to itself), is one the failed
    // move left alone.
    return now == before ? Saved::kAsItWas : Saved::kChanged;
}

void tell_save_end(Saved end, const char* as_it_was, const char* changed, const rt::TextList& captions) {
    if (end == Saved::kAsItWas) tell_file_error(as_it_was, captions);
    if (end == Saved::kChanged) tell_file_error(changed, captions);
}

}  // namespace ruletools
