// The rule tools: the cheat editor (Cheats.ini) and the rules-file editor
// (MyChange.ini), opened by the hidden phrases of the command box.
#pragma once

#include "launcher.h"

namespace ruletools {

using rt::Text;

// A control of the cheat editor window.
inline ui::Ctl cheat(const char* name) { return ui::ctl("cheats", name); }

// --- cheat editor -------------------------------------------------------
void on_cheats_created();
void on_cheats_load();
void on_cheats_apply();
void on_cheats_clear();
void on_cheats_exit();
void power_plant_write(const Text& key, const Text& value);

// --- cheat editor input checks and colours ----------------------------------
void check_unit();
void check_money();
void check_techlv();
void check_speed();
void on_cheats_tick();
constexpr int kTechlvUpperBound = 3000;

// --- rules-file editor ---------------------------------------------------------
void on_rules_read();
void on_rules_save();
void on_rules_open();
void on_rules_empty();
void on_rules_changed();

// --- files that could not be saved ---------------------------------------------------
// An error box that names the file and waits for the player.
void tell_file_error(const Text& message);
extern const char kCheatsNotWritten[];
extern const char kCheatsNotDeleted[];
extern const char kRulesNotWritten[];
extern const char kRulesNotWhole[];

}  // namespace ruletools
