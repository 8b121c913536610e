// The compatibility mode of the game executable: a per-user registry value
// that Windows keeps for it, shown in six radio boxes. The value is read,
// written and deleted through the registry functions, so that neither the
// game folder's name nor the value's old text is ever read by a command
// interpreter.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "launcher.h"

namespace launcher {

#define VUQ_LAYERS_KEY "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers"
const char kLayersKey[] = VUQ_LAYERS_KEY;
const char kLayersKeyPath[] = VUQ_LAYERS_KEY "\\";
#undef VUQ_LAYERS_KEY

namespace {

struct LayerBox {
    const char* box;
    const char* layer;
};
// The order in which a launch looks at the layer boxes.
const LayerBox kLayerBoxes[] = {
    {"w7", "WIN7RTM"}, {"w95", "WIN95"}, {"w98", "WIN98"}, {"xp2", "WINXPSP2"}, {"xp3", "WINXPSP3"},
};

}  // namespace

rt::RegKey registry_root_for_number(int root_number) {
    switch (root_number) {
        case 1: return rt::kHkeyClassesRoot;
        case 2: return rt::kHkeyCurrentConfig;
        case 3: return rt::kHkeyCurrentUser;
        case 4: return rt::kHkeyLocalMachine;
        case 5: return rt::kHkeyUsers;
        default: return static_cast<rt::RegKey>(static_cast<uint32_t>(root_number));
    }
}

uint32_t registry_type_for_number(int type_number) {
    switch (type_number) {
        case 1: return rt::kRegBinary;
        case 2:
        case 3: return rt::kRegDword;
        case 4: return rt::kRegDwordBigEndian;
        case 5: return rt::kRegExpandSz;
        case 6: return rt::kRegLink;
        case 7: return rt::kRegMultiSz;
        case 8: return rt::kRegNone;
        case 9:
        case 10: return rt::kRegQword;
        case 11: return rt::kRegSz;
        default: return rt::kRegNone;
    }
}

Bytes read_registry_bytes(int root_number, const Text& key_path, const Text& value_name, int type_number) {
    rt::RegKey key = 0;
    rt::reg_open_key(registry_root_for_number(root_number), key_path, &key);
    uint32_t type = registry_type_for_number(type_number);
    uint32_t size = 0;
    rt::reg_query_value(key, value_name, &type, nullptr, &size);
    Bytes block(size, 0);
    type = registry_type_for_number(type_number);
    const long status = rt::reg_query_value(key, value_name, &type, block.empty() ? nullptr : block.data(), &size);
    rt::reg_close_key(key);
    if (status != rt::kErrorSuccess) return Bytes();
    block.resize(std::min<std::size_t>(block.size(), size));
    return block;
}

Text read_registry_text(int root_number, const Text& key_path, const Text& value_name) {
    return rt::bytes_to_text(read_registry_bytes(root_number, key_path, value_name, kTypeText));
}

Text compatibility_value_name() { return rt::run_dir() + "\\VUQ.exe"; }

// The results are not looked at: a failed write leaves the value as it was,
// and the radio boxes keep showing the player's choice.
void write_compatibility_value(const Text& data) {
    rt::RegKey key = 0;
    if (rt::reg_create_key(registry_root_for_number(kRootCurrentUser), kLayersKey, &key) != rt::kErrorSuccess) return;
    const Text whole = rt::whole_characters(data);
    Bytes text(whole.begin(), whole.end());
    text.push_back(0);
    rt::reg_set_value(key, compatibility_value_name(), rt::kRegSz, text);
    rt::reg_close_key(key);
}

void delete_compatibility_value() {
    rt::RegKey key = 0;
    if (rt::reg_open_key(registry_root_for_number(kRootCurrentUser), kLayersKey, &key) != rt::kErrorSuccess) return;
    rt::reg_delete_value(key, compatibility_value_name());
    rt::reg_close_key(key);
}

namespace {

// True when `word` (letters and digits) is one of the blank-separated words
// of `flags`, in any letter case.
bool holds_word(const Text& flags, const char* word) {
    const std::size_t n = std::strlen(word);
    std::size_t i = 0;
    while (i < flags.size()) {
        while (i < flags.size() && flags[i] == ' ') ++i;
        std::size_t end = flags.find(' ', i);
        if (end == Text::npos) end = flags.size();
        if (end - i == n) {
            bool same = true;
            for (std::size_t k = 0; k < n && same; ++k)
                same = std::tolower(static_cast<unsigned char>(flags[i + k])) ==
                       std::tolower(static_cast<unsigned char>(word[k]));
            if (same) return true;
        }
        i = end;
    }
    return false;
}

}  // namespace

// A launch in the windowed mode on Windows 8 and later puts the words in
// front of the flags read back; a later launch finds them there and adds
// nothing. Windows marks flags that the player set in the program's
// properties with "~ " at the start, which must stay first.
Text with_mitigation_words(const Text& flags) {
    static const char* const kWords[] = {"DWM8And16BitMitigation", "16BITCOLOR"};
    Text missing;
    for (const char* word : kWords)
        if (!holds_word(flags, word)) missing += Text(word) + " ";
    if (missing.empty()) return flags;
    if (flags.compare(0, 2, "~ ") == 0) return "~ " + missing + flags.substr(2);
    return missing + flags;
}

void select_compatibility_mode(const Text& flags) {
    if (rt::find_text(flags, "16BITCOLOR", true) != -1) ui::set_checked(main_ctl("win_scr"), true);
    static const LayerBox kReadOrder[] = {
        {"xp3", "WINXPSP3"}, {"xp2", "WINXPSP2"}, {"w7", "WIN7RTM"}, {"w98", "WIN98"}, {"w95", "WIN95"},
    };
    for (const LayerBox& b : kReadOrder) {
        if (rt::find_text(flags, b.layer, true) != -1) {
            ui::set_checked(main_ctl(b.box), true);
            return;
        }
    }
    ui::set_checked(main_ctl("nai_comp"), true);
}

void write_compatibility_layers() {
    for (const LayerBox& b : kLayerBoxes) {
        if (ui::checked(main_ctl(b.box))) write_compatibility_value(b.layer);
    }
}

void on_nai_comp_clicked() { delete_compatibility_value(); }

}  // namespace launcher
