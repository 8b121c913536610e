// The library's entry points: the functions a game imports from ddraw.dll.
#include "ddraw_impl.h"

namespace dd {

namespace {

// Set once on process attach in DllMain and handed out by this_module.
HMODULE g_module = nullptr;
// Initialized on process attach; AcquireDDThreadLock and ReleaseDDThreadLock enter and leave it.
CRITICAL_SECTION g_thread_lock;

// The lowest processor the process may use becomes its only one.
void bind_to_one_processor() {
    DWORD_PTR process_mask = 0, system_mask = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) || !process_mask) return;
    // x & (~x + 1) keeps only the lowest set bit: a mask of 0b1100 gives 0b0100, so the process is
    // held to processor 2.
    const DWORD_PTR lowest = process_mask & (~process_mask + 1);
    SetProcessAffinityMask(GetCurrentProcess(), lowest);
}

Device* new_device() {
    // The settings file beside the module is read again for each new device, and the affinity
    // change is made before the device is built.
    const Settings settings = read_settings(module_folder() + "ddraw.ini");
    if (settings.single_cpu) bind_to_one_processor();
    return new Device(settings);
}

}  // namespace

HMODULE this_module() { return g_module; }

}  // namespace dd

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        dd::g_module = instance;
        // The library asks for no thread attach or detach notifications.
        DisableThreadLibraryCalls(instance);
        InitializeCriticalSection(&dd::g_thread_lock);
    }
    return TRUE;
}

extern "C" HRESULT WINAPI DirectDrawCreate(GUID*, LPDIRECTDRAW* out, IUnknown* outer) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    // Aggregation is refused with *out already cleared, so the caller never sees a stale pointer.
    if (outer) return CLASS_E_NOAGGREGATION;
    *out = static_cast<LPDIRECTDRAW>(dd::new_device()->iface(1));
    return DD_OK;
}

extern "C" HRESULT WINAPI DirectDrawCreateEx(GUID*, LPVOID* out, REFIID iid, IUnknown* outer) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    // Only IDirectDraw7 can be asked for; any other interface identifier is rejected before a
    // device is made.
    if (!IsEqualGUID(iid, IID_IDirectDraw7)) return DDERR_INVALIDPARAMS;
    *out = dd::new_device()->iface(7);
    return DD_OK;
}

extern "C" HRESULT WINAPI DirectDrawCreateClipper(DWORD, LPDIRECTDRAWCLIPPER* out, IUnknown* outer) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    *out = new dd::Clipper(nullptr);
    return DD_OK;
}

extern "C" HRESULT WINAPI DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, LPVOID context) {
    if (!callback) return DDERR_INVALIDPARAMS;
    // Writable arrays because the callback takes non-const char pointers; one entry is reported
    // with a null GUID and the callback's return value is ignored.
    char description[] = "Primary Display Driver";
    char name[] = "display";
    callback(nullptr, description, name, context);
    return DD_OK;
}

extern "C" HRESULT WINAPI DirectDrawEnumerateExA(LPDDENUMCALLBACKEXA callback, LPVOID context, DWORD) {
    if (!callback) return DDERR_INVALIDPARAMS;
    char description[] = "Primary Display Driver";
    char name[] = "display";
    callback(nullptr, description, name, context, nullptr);
    return DD_OK;
}

// Only the ANSI enumerations are served; both wide versions report DDERR_UNSUPPORTED.
extern "C" HRESULT WINAPI DirectDrawEnumerateW(LPDDENUMCALLBACKW, LPVOID) { return DDERR_UNSUPPORTED; }

extern "C" HRESULT WINAPI DirectDrawEnumerateExW(LPDDENUMCALLBACKEXW, LPVOID, DWORD) { return DDERR_UNSUPPORTED; }

extern "C" void WINAPI AcquireDDThreadLock() { EnterCriticalSection(&dd::g_thread_lock); }

extern "C" void WINAPI ReleaseDDThreadLock() { LeaveCriticalSection(&dd::g_thread_lock); }

// S_FALSE keeps the library loaded for the life of the process.
extern "C" HRESULT WINAPI DllCanUnloadNow() { return S_FALSE; }

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID, REFIID, LPVOID* out) {
    // No class objects are offered; the out pointer is cleared when one is given.
    if (out) *out = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}

// Which drawing method presented the last frame: "opengl", "gdi", or ""
// before the first frame. For diagnostics and the library's tests.
extern "C" const char* WINAPI VuqActiveRenderer() {
    switch (dd::active_renderer()) {
    case dd::kOpenGlRenderer:
        return "opengl";
    case dd::kGdiRenderer:
        return "gdi";
    default:
        return "";
    }
}
