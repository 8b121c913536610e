/* Checks that a Wine prefix's 32-bit half is whole: run as a 32-bit Windows
 * program in the prefix by scripts/wine-env.sh, once when the prefix is made
 * and once each time the harness finds one made earlier.
 *
 * Making a prefix sets up its 32-bit half in a step of its own, which can
 * die part way (under user-mode emulation it has). What that step leaves
 * unfinished, and what our tests stand on, is read here the way a 32-bit
 * program reads it:
 *  - the Windows version values of the 32-bit registry view
 *    (HKLM\Software\Microsoft\Windows NT\CurrentVersion);
 *  - the picture decoders: the imaging factory finds a PNG and a JPEG
 *    decoder (GDI+ decodes nothing without them).
 *
 * Prints "prefix whole" and ends with 0, or prints one line per missing
 * piece and ends with 1. */
#define COBJMACROS
#define INITGUID
#include <windows.h>
#include <objbase.h>
#include <wincodec.h>
#include <stdio.h>

static int missing = 0;

static void lack(const char *what) {
    printf("missing: %s\n", what);
    missing = 1;
}

static void check_version_values(void) {
    static const char *const names[] = {"CurrentVersion", "CurrentBuildNumber", "ProductName"};
    HKEY key;
    int i;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion", 0,
                      KEY_QUERY_VALUE | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS) {
        lack("the key HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion (32-bit view)");
        return;
    }
    for (i = 0; i < (int)(sizeof names / sizeof names[0]); ++i) {
        char data[256];
        DWORD type = 0, size = sizeof data;
        if (RegQueryValueExA(key, names[i], NULL, &type, (BYTE *)data, &size) != ERROR_SUCCESS ||
            type != REG_SZ || size < 2) {
            char what[160];
            snprintf(what, sizeof what, "the version value %s (32-bit view)", names[i]);
            lack(what);
        }
    }
    RegCloseKey(key);
}

static void check_decoder(IWICImagingFactory *factory, const GUID *format, const char *name) {
    IWICBitmapDecoder *decoder = NULL;
    if (FAILED(IWICImagingFactory_CreateDecoder(factory, format, NULL, &decoder)) || !decoder) {
        char what[80];
        snprintf(what, sizeof what, "the %s picture decoder", name);
        lack(what);
        return;
    }
    IWICBitmapDecoder_Release(decoder);
}

static void check_picture_decoders(void) {
    IWICImagingFactory *factory = NULL;
    if (FAILED(CoInitializeEx(NULL, COINIT_APARTMENTTHREADED))) {
        lack("COM");
        return;
    }
    if (FAILED(CoCreateInstance(&CLSID_WICImagingFactory, NULL, CLSCTX_INPROC_SERVER,
                                &IID_IWICImagingFactory, (void **)&factory)) || !factory) {
        lack("the imaging factory");
    } else {
        check_decoder(factory, &GUID_ContainerFormatPng, "PNG");
        check_decoder(factory, &GUID_ContainerFormatJpeg, "JPEG");
        IWICImagingFactory_Release(factory);
    }
    CoUninitialize();
}

int main(void) {
    check_version_values();
    check_picture_decoders();
    if (missing) return 1;
    printf("prefix whole\n");
    return 0;
}
