/*
 * setres: changes the primary display's mode from the command line.
 *
 *   setres [b<bits>] [w<width>] [h<height>] [f<hertz>]
 *
 * Every argument is optional; what is not given stays as it is now (the
 * current mode is the starting point). b sets the colour depth (8, 16, 24
 * or 32 bits per pixel), w and h the resolution, f the refresh rate. With
 * no argument it only shows the current mode. Exit code 0 on success, 1 on
 * failure or a bad argument.
 *
 * The launcher carries this program and writes it into the game folder as
 * setres.dll, then starts it as "cmd /c start setres.dll b16".
 */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void usage(void)
{
    printf("usage: setres [b8|b16|b24|b32] [w<width>] [h<height>] [f<hertz>]\n");
}

/* Reads the decimal number after the letter; 0 when there is none. */
static DWORD number_after_letter(const char *arg)
{
    const char *p = arg + 1;
    DWORD value = 0;
    if (*p == '\0')
        return 0;
    for (; *p; ++p) {
        if (*p < '0' || *p > '9' || value > 100000)
            return 0;
        value = value * 10 + (DWORD)(*p - '0');
    }
    return value;
}

static void show_mode(const char *what, const DEVMODEA *dm)
{
    printf("%s: %lux%lu, %lu bits, %lu Hz\n", what, (unsigned long)dm->dmPelsWidth,
           (unsigned long)dm->dmPelsHeight, (unsigned long)dm->dmBitsPerPel,
           (unsigned long)dm->dmDisplayFrequency);
}

int main(int argc, char **argv)
{
    DEVMODEA dm;
    DWORD fields = 0;
    LONG result;
    int i;

    memset(&dm, 0, sizeof dm);
    dm.dmSize = sizeof dm;
    if (!EnumDisplaySettingsA(NULL, ENUM_CURRENT_SETTINGS, &dm)) {
        printf("setres: cannot read the current display mode\n");
        return 1;
    }

    for (i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        DWORD value = number_after_letter(arg);
        switch (arg[0]) {
        case 'b': case 'B':
            if (value != 8 && value != 16 && value != 24 && value != 32)
                value = 0;
            dm.dmBitsPerPel = value;
            fields |= DM_BITSPERPEL;
            break;
        case 'w': case 'W':
            dm.dmPelsWidth = value;
            fields |= DM_PELSWIDTH;
            break;
        case 'h': case 'H':
            dm.dmPelsHeight = value;
            fields |= DM_PELSHEIGHT;
            break;
        case 'f': case 'F':
            dm.dmDisplayFrequency = value;
            fields |= DM_DISPLAYFREQUENCY;
            break;
        default:
            value = 0;
            break;
        }
        if (value == 0) {
            printf("setres: unknown argument \"%s\"\n", arg);
            usage();
            return 1;
        }
    }

    if (fields == 0) {
        show_mode("current display mode", &dm);
        return 0;
    }

    dm.dmFields = fields;
    result = ChangeDisplaySettingsA(&dm, 0);
    if (result != DISP_CHANGE_SUCCESSFUL) {
        printf("setres: the display refused the mode (code %ld)\n", (long)result);
        show_mode("asked for", &dm);
        return 1;
    }
    show_mode("display mode set", &dm);
    return 0;
}
