// The compatibility mode of the game executable: a per-user registry value
// that Windows keeps for it, shown in six radio boxes. The value is read
// directly; it is written and deleted through the system's reg command.
#include <algorithm>

#include "launcher.h"

namespace launcher {

const char* const kLayersKeyPath = "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers\\";

namespace {

const char kRegAdd[] = "cmd /creg add \"HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers\" /v \"";
const char kRegDelete[] =
    "cmd /creg delete \"HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers\" /v \"";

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
    return rt::bytes_to_text(read_registry_bytes(root_number, key_path, value_name, 11));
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
        if (!ui::checked(main_ctl(b.box))) continue;
        rt::run_command(Text(kRegAdd) + rt::run_dir() + "\\VUQ.exe\" /f /t REG_SZ /d " + b.layer, true,
                        rt::kShowHidden);
    }
}

void on_nai_comp_clicked() {
    rt::run_command(Text(kRegDelete) + rt::run_dir() + "\\VUQ.exe\" /f", true, rt::kShowHidden);
}

}  // namespace launcher
