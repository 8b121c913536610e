/* Small helpers shared by the stand-in programs. */
#ifndef VUQ_STANDIN_COMMON_H
#define VUQ_STANDIN_COMMON_H

#include <windows.h>

/* The full path of `name` inside the program's own folder, in `out`
   (`cap` bytes). */
void standin_own_file(const char* name, char* out, DWORD cap);

/* Appends `text` and CR LF to the file at `path` (created when missing). */
void standin_append_line(const char* path, const char* text);

/* The command line after the program path and the blanks that follow it. */
const char* standin_skip_program(const char* command_line);

#endif
