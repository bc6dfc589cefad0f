// "quartz.dll": the module the system filters are loaded from by class id.
// The filters live in libplatform.so; this module only forwards, so it can
// be unloaded whenever its loader wants.

#include "platform/dshow/quartz.h"

extern "C" PLATFORM_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid,
                                                     REFIID riid,
                                                     LPVOID* ppv) {
  return PlatformQuartzGetClassObject(rclsid, riid, ppv);
}

extern "C" PLATFORM_EXPORT HRESULT DllCanUnloadNow() {
  return S_OK;
}
