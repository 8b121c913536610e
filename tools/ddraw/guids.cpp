// The DirectDraw interface identifiers, defined here: the system's GUID
// libraries lack some of them (IID_IDirectDraw3).
#include <windows.h>
#include <initguid.h>
#include <ddraw.h>
