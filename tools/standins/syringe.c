/* Stand-in for Syringe.exe, the game platform's injector.
 *
 * Logs what it was given to syringe.log in its own folder (the exact command
 * line, then the current folder, each on its own CR LF line), then starts the
 * game named by its first argument with the rest of the command line after
 * it, in the current folder, waits for it and ends with the game's exit code.
 * The game cannot be started: a third log line says so, exit code 255. */
#include <stdlib.h>
#include <string.h>

#include "standin_common.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR args, int show) {
    (void)instance;
    (void)previous;
    (void)args;
    (void)show;
    const char* command_line = GetCommandLineA();
    char log[MAX_PATH * 2];
    char folder[MAX_PATH * 2];
    standin_own_file("syringe.log", log, sizeof log);
    DWORD n = GetCurrentDirectoryA(sizeof folder, folder);
    if (n == 0 || n >= sizeof folder) folder[0] = '\0';
    standin_append_line(log, command_line);
    standin_append_line(log, folder);

    /* A GUI program that looked at its message queue counts as ready for
       input: whoever started us without waiting goes on at once. */
    MSG msg;
    PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE);

    /* The first argument is the game: "VUQ.exe" (quotes optional). */
    const char* p = standin_skip_program(command_line);
    const char* name = p;
    const char* name_end;
    if (*p == '"') {
        name = ++p;
        while (*p && *p != '"') ++p;
        name_end = p;
        if (*p == '"') ++p;
    } else {
        while (*p && *p != ' ' && *p != '\t') ++p;
        name_end = p;
    }
    if (name_end == name) {
        standin_append_line(log, "no game given");
        return 255;
    }
    /* The game's command line: its quoted name and everything after the
       first argument, exactly as received. */
    size_t name_len = (size_t)(name_end - name);
    size_t rest_len = strlen(p);
    char* line = (char*)malloc(name_len + rest_len + 3);
    if (!line) return 255;
    line[0] = '"';
    memcpy(line + 1, name, name_len);
    line[name_len + 1] = '"';
    memcpy(line + name_len + 2, p, rest_len + 1);

    STARTUPINFOA si;
    PROCESS_INFORMATION pi;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    if (!CreateProcessA(NULL, line, NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) {
        char why[64];
        wsprintfA(why, "cannot start the game (error %lu)", GetLastError());
        standin_append_line(log, why);
        free(line);
        return 255;
    }
    free(line);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 255;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return (int)code;
}
