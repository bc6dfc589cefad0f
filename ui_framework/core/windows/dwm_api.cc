/*
 * Fills one table of pointers from the window manager's library and uses it to tell whether glass
 * can be drawn. The table is built on the first request and shared from then on, so which entry
 * points exist is settled once. The composition check asks the system afresh on each call, as the
 * state can change while the process runs.
 */
#include "ui_framework/core/windows/dwm_api.h"

namespace velk_ui {

namespace {

template <typename Proc>
void Resolve(HMODULE module, const char* name, Proc* proc) {
  // Through a generic function type, as the entry point's true type is the
  // caller's knowledge.
  *proc = reinterpret_cast<Proc>(
      reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

DwmApi* Load() {
  auto* api = new DwmApi;
  api->module = LoadLibraryW(L"dwmapi.dll");
  // The table is returned even without the module, with its pointers still null, so callers test
  // the pointer they need and not the table.
  if (!api->module)
    return api;
  HMODULE m = api->module;
  Resolve(m, "DwmDefWindowProc", &api->DwmDefWindowProc);
  Resolve(m, "DwmEnableBlurBehindWindow", &api->DwmEnableBlurBehindWindow);
  Resolve(m, "DwmEnableComposition", &api->DwmEnableComposition);
  Resolve(m, "DwmEnableMMCSS", &api->DwmEnableMMCSS);
  Resolve(m, "DwmExtendFrameIntoClientArea",
          &api->DwmExtendFrameIntoClientArea);
  Resolve(m, "DwmGetColorizationColor", &api->DwmGetColorizationColor);
  Resolve(m, "DwmGetCompositionTimingInfo", &api->DwmGetCompositionTimingInfo);
  Resolve(m, "DwmGetWindowAttribute", &api->DwmGetWindowAttribute);
  Resolve(m, "DwmIsCompositionEnabled", &api->DwmIsCompositionEnabled);
  Resolve(m, "DwmModifyPreviousDxFrameDuration",
          &api->DwmModifyPreviousDxFrameDuration);
  Resolve(m, "DwmQueryThumbnailSourceSize", &api->DwmQueryThumbnailSourceSize);
  Resolve(m, "DwmRegisterThumbnail", &api->DwmRegisterThumbnail);
  Resolve(m, "DwmSetDxFrameDuration", &api->DwmSetDxFrameDuration);
  Resolve(m, "DwmSetPresentParameters", &api->DwmSetPresentParameters);
  Resolve(m, "DwmSetWindowAttribute", &api->DwmSetWindowAttribute);
  Resolve(m, "DwmUnregisterThumbnail", &api->DwmUnregisterThumbnail);
  Resolve(m, "DwmUpdateThumbnailProperties",
          &api->DwmUpdateThumbnailProperties);
  return api;
}

}  // namespace

const DwmApi& LoadDwmApi() {
  // Kept for the process, as the module stays loaded.
  static const DwmApi* const api = Load();
  return *api;
}

bool IsCompositionEnabled() {
  const DwmApi& api = LoadDwmApi();
  if (!api.DwmIsCompositionEnabled)
    return false;
  BOOL enabled = FALSE;
  if (api.DwmIsCompositionEnabled(&enabled) < 0 || !enabled)
    return false;
  // Composition is on from here. A missing colour entry point or a failed query counts as
  // blending, so only a colour reported as opaque makes the answer false.
  if (!api.DwmGetColorizationColor)
    return true;
  DWORD colour = 0;
  BOOL opaque = FALSE;
  if (api.DwmGetColorizationColor(&colour, &opaque) < 0)
    return true;
  return !opaque;
}

}  // namespace velk_ui
