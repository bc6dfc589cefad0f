// The desktop window manager's entry points, looked up once by name in
// "dwmapi.dll". Without the module (or an entry point) the pointer stays
// null and glass stays off.

#ifndef UI_FRAMEWORK_CORE_WINDOWS_DWM_API_H_
#define UI_FRAMEWORK_CORE_WINDOWS_DWM_API_H_

#include "platform/dwm.h"
#include "platform/modules.h"

namespace velk_ui {

struct DwmApi {
  HMODULE module = nullptr;
  FARPROC DwmDefWindowProc = nullptr;
  DwmEnableBlurBehindWindowProc DwmEnableBlurBehindWindow = nullptr;
  FARPROC DwmEnableComposition = nullptr;
  FARPROC DwmEnableMMCSS = nullptr;
  FARPROC DwmExtendFrameIntoClientArea = nullptr;
  DwmGetColorizationColorProc DwmGetColorizationColor = nullptr;
  FARPROC DwmGetCompositionTimingInfo = nullptr;
  FARPROC DwmGetWindowAttribute = nullptr;
  DwmIsCompositionEnabledProc DwmIsCompositionEnabled = nullptr;
  FARPROC DwmModifyPreviousDxFrameDuration = nullptr;
  FARPROC DwmQueryThumbnailSourceSize = nullptr;
  FARPROC DwmRegisterThumbnail = nullptr;
  FARPROC DwmSetDxFrameDuration = nullptr;
  FARPROC DwmSetPresentParameters = nullptr;
  FARPROC DwmSetWindowAttribute = nullptr;
  FARPROC DwmUnregisterThumbnail = nullptr;
  FARPROC DwmUpdateThumbnailProperties = nullptr;
};

// Loads the module on the first call (UI thread); the same table after.
const DwmApi& LoadDwmApi();

// Composition is on and its colour blends (not opaque); false without the
// module.
bool IsCompositionEnabled();

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_WINDOWS_DWM_API_H_
