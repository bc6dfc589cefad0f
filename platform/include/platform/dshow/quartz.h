// The system filters "quartz.dll" serves. The module loader finds
// "quartz.dll" as quartz.so, a small module built beside libplatform.so
// whose DllGetClassObject forwards here, so the filter-module loader reaches
// the layer's own filters the way it reaches any outside module.

#ifndef PLATFORM_DSHOW_QUARTZ_H_
#define PLATFORM_DSHOW_QUARTZ_H_

#include "platform/com.h"

extern "C" {

// A class object for the WAVE parser, the ACM wrapper, the two audio
// renderers or the system device enumerator; CLASS_E_CLASSNOTAVAILABLE for
// anything else. Needs no COM initialisation on the calling thread.
PLATFORM_EXPORT HRESULT PlatformQuartzGetClassObject(REFCLSID rclsid,
                                                     REFIID riid,
                                                     LPVOID* ppv);

}  // extern "C"

#endif  // PLATFORM_DSHOW_QUARTZ_H_
