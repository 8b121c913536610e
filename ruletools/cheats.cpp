// The cheat editor: writes a small rules overlay, Cheats.ini, reads part of
// it back, and deletes it on request.
#include <optional>
#include <utility>

#include "rt/settings_text.h"
#include "ruletools.h"

namespace ruletools {
namespace {

using launcher::state;
using rt::Bytes;

Text cheats_path() { return rt::run_dir() + "\\Cheats.ini"; }

Text read_key(const char* section, const char* key, const char* def) {
    return rt::settings_read(cheats_path(), section, key, def);
}

// The writes of one 应用, gathered in their order.
using Write = rt::SettingsWrite;
std::vector<Write> g_writes;

void write_key(const Text& section, const Text& key, const Text& value) { g_writes.push_back({section, key, value}); }

struct Grant {
    const char* name;
    const char* ui_name;
    const char* deliver;
};
const Grant kGiftMcv = {"GiftMCV", "Name:NACNST", "GACNST,NACNST,YACNST"};
const Grant kGift = {"Gift", "Name:NALASR", "NALASR,GAPILL,GAPILL,NALASR,GAPILL,GAPILL,NALASR,GAPILL,GAPILL"};

void write_grant(const Grant& g) {
    write_key("SuperWeaponTypes", "+", g.name);
    const struct {
        const char* key;
        const char* value;
    } keys[] = {
        {"UIName", g.ui_name},
        {"IsPowered", "no"},
        {"RechargeTime", "1"},
        {"Type", "UnitDelivery"},
        {"Action", "Custom"},
        {"SidebarImage", "YCONICON"},
        {"ShowTimer", "no"},
        {"DisableableFromShell", "no"},
        {"Range", "0"},
        {"LineMultiplier", "0"},
        {"Cursor", "0,1,0,1,1,Left,Top"},
        {"EVA.Ready", "none"},
        {"SW.FireIntoShroud", "yes"},
        {"SW.AITargeting", "none"},
        {"Deliver.Types", g.deliver},
        {"SW.CreateRadarEvent", "no"},
        {"FlashSidebarTabFrames", "0"},
    };
    for (const auto& k : keys) write_key(g.name, k.key, k.value);
    power_plant_write("SuperWeapon", g.name);
}

}  // namespace

void power_plant_write(const Text& key, const Text& value) {
    for (const char* plant : {"GAPOWR", "NAPOWR", "YAPOWR"}) write_key(plant, key, value);
}

// The caption list that the input checks' message boxes take their buttons
// from becomes "知道啦" while this window is (or was last) open.
void on_cheats_created() {
    state().box_caption_text = Text("知道啦*");
    state().box_captions = rt::split_text(*state().box_caption_text, "*");
    on_cheats_load();
}

void on_cheats_load() {
    ui::set_text(cheat("speed"), read_key("General", "BuildSpeed", ".7"));
    ui::set_text(cheat("money"), read_key("General", "MaximumQueuedObjects", "30"));
    ui::set_text(cheat("techlv"), read_key("NAPOWR", "ProduceCashDelay", "0"));
    const Text weapons = read_key("NAPOWR", "SuperWeapons", "");
    ui::set_checked(cheat("Radar"), read_key("NAPOWR", "Radar", "no") == "yes");
    ui::set_checked(cheat("Satellite"), read_key("NAPOWR", "SpySat", "no") == "yes");
    ui::set_checked(cheat("MCV"), rt::find_text(weapons, "GiftMCV", true) != -1);
    ui::set_checked(cheat("MCV1"), rt::find_text(weapons, "Gift", true) != -1);
}

namespace {

// The writes of what is ticked, in the order of the boxes.
std::vector<Write> ticked_writes() {
    g_writes.clear();
    if (ui::checked(cheat("MCV"))) write_grant(kGiftMcv);
    if (ui::checked(cheat("MCV1"))) write_grant(kGift);
    if (ui::checked(cheat("Radar"))) power_plant_write("Radar", "yes");
    if (ui::checked(cheat("Satellite"))) power_plant_write("SpySat", "yes");
    if (ui::checked(cheat("选择框EX1"))) power_plant_write("ProduceCashDelay", ui::text(cheat("techlv")));
    if (ui::checked(cheat("选择框EX2"))) write_key("General", "MaximumQueuedObjects", ui::text(cheat("money")));
    if (ui::checked(cheat("选择框EX4"))) write_key("General", "BuildSpeed", ui::text(cheat("speed")));
    return std::exchange(g_writes, {});
}

// Makes the writes on the copy of `old`, each by a settings write of its
// own: what the copy then holds, or nothing when a write failed or the copy
// does not hold what it should. The copy is judged by its bytes, read by
// the settings functions' rules: whatever they answered, a disk that filled
// up may have cut it (under Wine they say yes to a file the disk cut, and
// read it back from what they remember).
std::optional<Bytes> write_on_copy(const Text& copy, const Bytes& old, const std::vector<Write>& writes) {
    for (const Write& w : writes) {
        if (!rt::settings_write(copy, w.section, w.key, w.value)) return std::nullopt;
    }
    rt::FileContent made = rt::read_whole(copy);
    if (!made.present || !rt::settings_hold(old, made.bytes, writes)) return std::nullopt;
    return std::move(made.bytes);
}

}  // namespace

// An 应用 goes through whole or not at all: its writes go to a copy of
// Cheats.ini beside it, which then takes the file's place in one step. Until
// then Cheats.ini is not touched; whatever fails, the copy goes and the
// player is told, the box judging by what the file holds.
void on_cheats_apply() {
    const std::vector<Write> writes = ticked_writes();
    if (writes.empty()) return;   // nothing ticked: no file is made

    const Text path = cheats_path();
    const rt::FileContent before = rt::read_whole(path);
    const Text copy = before.readable ? rt::begin_replacement(path, before.bytes) : Text();
    if (copy.empty()) {
        // Cheats.ini was never touched.
        tell_file_error(kCheatsNotWritten, cheat_captions());
        return;
    }
    const std::optional<Bytes> wanted = write_on_copy(copy, before.bytes, writes);
    if (!wanted) rt::drop_replacement(copy);
    const bool done = wanted && rt::finish_replacement(copy, path);
    tell_save_end(judge_save(path, done, before, wanted.value_or(Bytes())), kCheatsNotWritten, kCheatsChanged,
                  cheat_captions());
}

// A Cheats.ini that stays keeps its cheats: then the boxes stay as they were.
// Judged by the file: a delete may answer yes and leave it there.
void on_cheats_clear() {
    const Text path = cheats_path();
    rt::delete_file(path);
    if (rt::file_exists(path)) {
        tell_file_error(kCheatsNotDeleted, cheat_captions());
        return;
    }
    ui::set_checked(cheat("Radar"), false);
    ui::set_checked(cheat("Satellite"), false);
    ui::set_checked(cheat("MCV"), false);
    ui::set_text(cheat("money"), "10000");
    ui::set_text(cheat("unit"), "10");
    ui::set_text(cheat("techlv"), "10");
    ui::set_text(cheat("speed"), ".6");
}

void on_cheats_exit() { ui::destroy_window(ui::find_window("cheats")); }

}  // namespace ruletools
