// Readying a class served by a module of its own away from the thread that
// will create it. Apart from com.h: few callers need it.

#ifndef PLATFORM_CLASS_PREPARE_H_
#define PLATFORM_CLASS_PREPARE_H_

#include "platform/com.h"

extern "C" {

// Loads the module serving |clsid| (and what it links) on a thread of its
// own and lets it prepare what it can there (its optional export
// "DllPrepare", an HRESULT (void) function), so that the caller's thread is
// not held while a large toolkit loads. Returns at once. S_OK: under way,
// |message| is posted to |hwnd| (wParam and lParam 0) when CoCreateInstance
// of the class no longer waits for the module; S_FALSE: nothing to wait
// for (a class of the table, a module ready or not to be loaded here):
// create it now. CoCreateInstance called meanwhile waits for the
// preparation.
PLATFORM_EXPORT HRESULT PlatformPrepareClass(REFCLSID clsid,
                                             HWND hwnd,
                                             UINT message);

// Holds the preparations back: one asked for from now on starts only when
// every hold ended (each hold ends with one release). Loading a large
// toolkit holds the dynamic loader a long time, so work that needs the
// loader soon (a player building its first graph) goes first.
// CoCreateInstance of such a class meanwhile loads its module at once (and
// its askers are told then).
PLATFORM_EXPORT void PlatformHoldClassPreparations();
PLATFORM_EXPORT void PlatformReleaseClassPreparations();

}  // extern "C"

#endif  // PLATFORM_CLASS_PREPARE_H_
