#include "standin_common.h"

#include <string.h>

void standin_own_file(const char* name, char* out, DWORD cap) {
    DWORD n = GetModuleFileNameA(NULL, out, cap);
    DWORD after = 0, i = 0;
    /* A truncated module path is dropped, so only the bare name is written. */
    if (n >= cap) n = 0;
    /* Step over double-byte characters: a trail byte may be a backslash. */
    while (i < n) {
        unsigned char c = (unsigned char)out[i];
        if (c >= 0x80) {
            i += 2;
            continue;
        }
        if (c == '\\' || c == '/') after = i + 1;
        ++i;
    }
    if (after + strlen(name) + 1 > cap) after = 0;
    strcpy(out + after, name);
}

void standin_append_line(const char* path, const char* text) {
    DWORD put;
    HANDLE h = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE) return;
    /* With only append access, each write lands at the file's end. */
    WriteFile(h, text, (DWORD)strlen(text), &put, NULL);
    WriteFile(h, "\r\n", 2, &put, NULL);
    CloseHandle(h);
}

const char* standin_skip_program(const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    /* A quoted path may contain blanks; an unclosed quote runs to the string's end. */
    if (*p == '"') {
        ++p;
        while (*p && *p != '"') ++p;
        if (*p == '"') ++p;
    } else {
        while (*p && *p != ' ' && *p != '\t') ++p;
    }
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}
