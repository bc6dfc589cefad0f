// ChooseColorW: the tests' handler, else the layer's own picker.

#include <string.h>

#include <mutex>

#include "platform/commdlg.h"
#include "platform/shell/color_picker.h"
#include "platform/shell/common_dialog_error.h"
#include "platform/window_manager.h"

namespace platform {
namespace shell {

namespace {

struct ColorHandler {
  // Null means that no handler is installed and the layer's own picker runs.
  PlatformColorChooserHandler handler = nullptr;
  void* context = nullptr;
};

std::mutex& ColorHandlerLock() {
  // Never freed, so the lock stays usable while static objects are destroyed at exit.
  static std::mutex* lock = new std::mutex();
  return *lock;
}

ColorHandler& TheColorHandler() {
  static ColorHandler handler;
  return handler;
}

}  // namespace

}  // namespace shell
}  // namespace platform

extern "C" {

void PlatformSetColorChooserHandler(PlatformColorChooserHandler handler,
                                    void* context) {
  std::lock_guard<std::mutex> hold(platform::shell::ColorHandlerLock());
  // Both fields change under the lock, so no call can pair one handler with another's context.
  platform::shell::TheColorHandler() = {handler, context};
}

BOOL WINAPI ChooseColorW(LPCHOOSECOLORW lpcc) {
  using namespace platform::shell;
  if (!lpcc || lpcc->lStructSize != sizeof(CHOOSECOLORW)) {
    SetCommonDialogError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  if (!lpcc->lpCustColors) {
    SetCommonDialogError(CDERR_INITIALIZATION);
    return FALSE;
  }
  if (lpcc->Flags &
      (CC_ENABLEHOOK | CC_ENABLETEMPLATE | CC_ENABLETEMPLATEHANDLE)) {
    SetCommonDialogError(CDERR_DIALOGFAILURE);
    return FALSE;
  }
  // Cleared before any dialog runs, so that after a cancel CommDlgExtendedError tells it from a
  // refusal.
  SetCommonDialogError(0);
  ColorHandler handler;
  {
    // The pair is copied and the lock released before the call, so a handler may itself set
    // another handler without a deadlock.
    std::lock_guard<std::mutex> hold(ColorHandlerLock());
    handler = TheColorHandler();
  }
  bool preselect = (lpcc->Flags & CC_RGBINIT) != 0;
  COLORREF color = preselect ? lpcc->rgbResult : 0;
  BOOL chosen;
  if (handler.handler) {
    // The handler sees the owner disabled, as a person would.
    HWND owner = lpcc->hwndOwner;
    // An owner that was disabled already is left so afterwards.
    bool disable = owner && IsWindow(owner) && IsWindowEnabled(owner);
    if (disable)
      EnableWindow(owner, FALSE);
    COLORREF custom[16];
    memcpy(custom, lpcc->lpCustColors, sizeof(custom));
    chosen = handler.handler(owner, &color, custom, handler.context);
    // Custom colours go back to the caller even after a cancel, unlike rgbResult, which changes
    // only on a choice.
    memcpy(lpcc->lpCustColors, custom, sizeof(custom));
    if (disable)
      EnableWindow(owner, TRUE);
  } else {
    chosen =
        RunColorPicker(lpcc->hwndOwner, &color, preselect, lpcc->lpCustColors);
  }
  if (chosen)
    lpcc->rgbResult = color;
  return chosen;
}

}  // extern "C"
