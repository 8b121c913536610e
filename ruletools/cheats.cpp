// The cheat editor: writes a small rules overlay, Cheats.ini, reads part of
// it back, and deletes it on request.
#include "ruletools.h"

namespace ruletools {
namespace {

using launcher::state;
using rt::Bytes;

Text cheats_path() { return rt::run_dir() + "\\Cheats.ini"; }

Text read_key(const char* section, const char* key, const char* def) {
    return rt::settings_read(cheats_path(), section, key, def);
}

// A write of the running 应用 failed: the writes after it are not tried.
bool g_write_failed = false;

void write_key(const Text& section, const Text& key, const Text& value) {
    if (g_write_failed) return;
    if (!rt::settings_write(cheats_path(), section, key, value)) g_write_failed = true;
}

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

// What is ticked, in the order of the boxes.
void write_ticked() {
    if (ui::checked(cheat("MCV"))) write_grant(kGiftMcv);
    if (ui::checked(cheat("MCV1"))) write_grant(kGift);
    if (ui::checked(cheat("Radar"))) power_plant_write("Radar", "yes");
    if (ui::checked(cheat("Satellite"))) power_plant_write("SpySat", "yes");
    if (ui::checked(cheat("选择框EX1"))) power_plant_write("ProduceCashDelay", ui::text(cheat("techlv")));
    if (ui::checked(cheat("选择框EX2"))) write_key("General", "MaximumQueuedObjects", ui::text(cheat("money")));
    if (ui::checked(cheat("选择框EX4"))) write_key("General", "BuildSpeed", ui::text(cheat("speed")));
}

}  // namespace

// An 应用 goes through whole or not at all: after a failed write the file
// gets back what it held before (a file this 应用 made goes again), and the
// player is told.
void on_cheats_apply() {
    const Text path = cheats_path();
    const bool existed = rt::file_exists(path);
    const Bytes before = rt::read_file(path);
    g_write_failed = false;
    write_ticked();
    if (!g_write_failed) return;
    if (!existed) {
        if (rt::file_exists(path)) rt::delete_file(path);
    } else if (rt::read_file(path) != before) {
        rt::write_file(path, before);
    }
    tell_file_error(kCheatsNotWritten);
}

// A Cheats.ini that stays keeps its cheats: then the boxes stay as they were.
void on_cheats_clear() {
    const Text path = cheats_path();
    if (!rt::delete_file(path) && rt::file_exists(path)) {
        tell_file_error(kCheatsNotDeleted);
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
