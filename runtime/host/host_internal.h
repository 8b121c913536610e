// Shared inside the host services only.
#pragma once

#include <vector>

#include "rt/host.h"
#include "rt/services.h"

namespace rt::host::detail {

// Names are compared as Windows compares file, registry and INI names: the
// letters a-z fold to A-Z, a double-byte character (rt::is_cp936_lead_byte)
// stays as it is, trail byte included.
Text fold_case(const Text& t);
bool same_ignoring_case(const Text& a, const Text& b);

// --- what the program does outside itself (outside_host.cpp) -------------
void record(const Event& event);
// Records a start (a command line, a program, a document) and asks the
// test's effect whether it started.
bool record_start(const Event& event);
void reset_events();

// --- registry store (registry_host.cpp) ---------------------------------
// "HKCU" and so on; the number in hexadecimal for another root.
Text root_name(RegKey root);
bool reg_root_known(RegKey root);
void reg_put(RegKey root, const Text& key, const Text& name, uint32_t type, const Bytes& data);
bool reg_value_exists(RegKey root, const Text& key, const Text& name);
bool reg_remove_value(RegKey root, const Text& key, const Text& name);
// The key, its values and every key below it.
bool reg_remove_key(RegKey root, const Text& key);
bool reg_remove_all_values(RegKey root, const Text& key);
void reg_reset();

}  // namespace rt::host::detail
