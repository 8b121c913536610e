// The bookkeeping behind rt::register_exit_routine / rt::run_exit_routines,
// shared by every platform (runtime/common/exit_routines.cpp).
//
// A platform's end_process runs rt::run_exit_routines() and then ends the
// process in its own way. Each registered routine runs once, in the order of
// registration; a routine that ends the process itself (end_process from
// inside an exit routine) does not run again, and the ones after it still
// run.
#pragma once

#include <cstddef>

namespace rt::detail {

// Routines registered and not yet run.
std::size_t pending_exit_routines();

// Forgets every registered routine (tests that start a fresh "process").
void reset_exit_routines();

}  // namespace rt::detail
