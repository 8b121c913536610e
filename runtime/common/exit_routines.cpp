// Exit routines: registered by the program, run once at its orderly end.
#include <vector>

#include "rt/exit_internal.h"
#include "rt/services.h"

namespace rt {

namespace {

struct ExitRoutines {
    std::vector<void (*)()> list;
    std::size_t next = 0;   // the first routine that has not run yet
};

ExitRoutines& exit_routines() {
    static ExitRoutines routines;
    return routines;
}

}  // namespace

void register_exit_routine(void (*routine)()) {
    if (routine) exit_routines().list.push_back(routine);
}

void run_exit_routines() {
    ExitRoutines& r = exit_routines();
    // The index moves on before the call: a routine that ends the process
    // (and so comes back here) is not run a second time.
    while (r.next < r.list.size()) {
        void (*routine)() = r.list[r.next++];
        routine();
    }
}

namespace detail {

std::size_t pending_exit_routines() {
    const ExitRoutines& r = exit_routines();
    return r.list.size() - r.next;
}

void reset_exit_routines() {
    ExitRoutines& r = exit_routines();
    r.list.clear();
    r.next = 0;
}

}  // namespace detail

}  // namespace rt
