// The rule tools: the cheat editor (Cheats.ini) and the rules-file editor
// (MyChange.ini), opened by the hidden phrases of the command box.
#pragma once

#include "launcher.h"

namespace ruletools {

using rt::Text;

// A control of the cheat editor window.
inline ui::Ctl cheat(const char* name) { return ui::ctl("cheats", name); }
// The captions that the cheat editor's boxes take their buttons from: the
// list its window set when it opened (none before).
const rt::TextList& cheat_captions();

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
// An error box that names the file and waits for the player, its button from
// `captions`: the cheat editor's own list in that window, plain_captions()
// ("知道了") in the rules-file editor.
void tell_file_error(const Text& message, const rt::TextList& captions);
const rt::TextList& plain_captions();
extern const char kCheatsNotWritten[];
extern const char kCheatsChanged[];
extern const char kCheatsNotDeleted[];
extern const char kRulesNotWritten[];
extern const char kRulesChanged[];
extern const char kRulesNotWhole[];

// How a save ended, judged by the file afterwards: it holds what was
// written (and the system said it was done), or it is as it was before
// (unreadable both times counts as such), or neither.
enum class Saved { kWhole, kAsItWas, kChanged };
Saved judge_save(const Text& path, bool done, const rt::FileContent& before, const rt::Bytes& wanted);
// Says how a save that did not go through whole ended, in the box's words
// for a file as it was or for one that changed; nothing when it did.
void tell_save_end(Saved end, const char* as_it_was, const char* changed, const rt::TextList& captions);

}  // namespace ruletools
