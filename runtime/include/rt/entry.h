// The program's own entry routine. The platform's start-up code calls it
// once; the whole program, message loop included, runs inside it.
#pragma once

int program_entry();
