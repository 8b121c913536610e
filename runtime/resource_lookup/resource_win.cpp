// The lookup of carried resources on Windows: RCDATA resources of the
// program itself (resources/catalog.txt), found by name. A library of its
// own below the kit's model, whose layout reader resolves pictures with it.
#include <windows.h>

#include "rt/services.h"

namespace rt {

ByteView resource(const char* name) {
    ByteView view;
    if (!name || !*name) return view;
    HRSRC found = FindResourceA(nullptr, name, RT_RCDATA);
    if (!found) return view;
    HGLOBAL loaded = LoadResource(nullptr, found);
    if (!loaded) return view;
    const void* data = LockResource(loaded);
    DWORD size = SizeofResource(nullptr, found);
    if (!data || size == 0) return view;
    view.data = static_cast<const unsigned char*>(data);
    view.size = size;
    return view;
}

}  // namespace rt
