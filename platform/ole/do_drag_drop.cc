// DoDragDrop: a modal loop on the calling thread. The thread's OLE window
// holds the mouse capture, so every move, press and release comes here
// whichever window is under the pointer; keys are read from the queue as
// well. Everything else (painting, timers, posted messages) is dispatched
// as usual.

#include "platform/com/apartment.h"
#include "platform/input.h"
#include "platform/ole.h"
#include "platform/ole/drop_targets.h"
#include "platform/ole/target_tracker.h"
#include "platform/user.h"
#include "platform/user/input_routing.h"

namespace {

bool IsMouseMessage(UINT message) {
  return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
         (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK);
}

bool IsKeyMessage(UINT message) {
  return message >= WM_KEYFIRST && message <= WM_KEYLAST;
}

// The drag's key state: buttons and Shift/Ctrl as the mouse message
// carries them (a release no longer has its button), Alt from the keys.
DWORD KeyState(const MSG& msg) {
  const DWORD mouse =
      MK_LBUTTON | MK_RBUTTON | MK_SHIFT | MK_CONTROL | MK_MBUTTON;
  DWORD keys;
  if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST)
    keys = static_cast<DWORD>(msg.wParam) & mouse;
  else
    keys = static_cast<DWORD>(platform::user::MouseKeyFlags()) & mouse;
  if (platform::user::AsyncKeyDown(VK_MENU))
    keys |= MK_ALT;
  return keys;
}

void DefaultCursor(DWORD effect) {
  SetCursor(
      LoadCursorW(nullptr, effect == DROPEFFECT_NONE ? IDC_NO : IDC_ARROW));
}

}  // namespace

extern "C" {

HRESULT WINAPI DoDragDrop(LPDATAOBJECT pDataObj,
                          LPDROPSOURCE pDropSource,
                          DWORD dwOKEffects,
                          LPDWORD pdwEffect) {
  if (!pDataObj || !pDropSource || !pdwEffect)
    return E_INVALIDARG;
  if (!platform::com::IsOleInitializedOnThisThread())
    return E_OUTOFMEMORY;
  HWND tracker_window = platform::ole::ThreadOleWindow();
  if (!tracker_window)
    return E_OUTOFMEMORY;
  pDataObj->AddRef();
  pDropSource->AddRef();
  SetCapture(tracker_window);

  platform::ole::TargetTracker tracker;
  MSG msg = {};
  GetCursorPos(&msg.pt);
  msg.message = WM_MOUSEMOVE;
  msg.wParam = platform::user::MouseKeyFlags();
  bool escape = false;
  HRESULT result = DRAGDROP_S_CANCEL;
  DWORD effect = DROPEFFECT_NONE;
  // Where the targets last saw the pointer (none yet).
  bool tracked = false;
  POINT tracked_at = {};
  // The first round plays where the pointer is when the drag starts.
  for (bool first = true;; first = false) {
    if (!first) {
      if (GetCapture() != tracker_window)
        break;  // Someone took the mouse: the drag is over.
      BOOL got = GetMessageW(&msg, nullptr, 0, 0);
      if (got <= 0) {
        if (got == 0)
          PostQuitMessage(static_cast<int>(msg.wParam));
        break;
      }
      if (IsKeyMessage(msg.message)) {
        if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE)
          escape = true;
      } else if (!IsMouseMessage(msg.message)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        continue;
      }
    }
    DWORD keys = KeyState(msg);
    HRESULT answer =
        pDropSource->QueryContinueDrag(escape ? TRUE : FALSE, keys);
    escape = false;
    if (answer == DRAGDROP_S_DROP) {
      // A release the targets have not seen the pointer reach (a press, a
      // move and a release queued at once, the button already up when the
      // loop starts) drops where it happened, not on the last target.
      if (!tracked || tracked_at.x != msg.pt.x || tracked_at.y != msg.pt.y)
        tracker.Move(pDataObj, keys, msg.pt, dwOKEffects);
      effect = tracker.Drop(pDataObj, keys, msg.pt, dwOKEffects);
      result = DRAGDROP_S_DROP;
      break;
    }
    if (answer != S_OK)
      break;  // DRAGDROP_S_CANCEL, or a failing source.
    DWORD now = tracker.Move(pDataObj, keys, msg.pt, dwOKEffects);
    tracked = true;
    tracked_at = msg.pt;
    if (pDropSource->GiveFeedback(now) == DRAGDROP_S_USEDEFAULTCURSORS)
      DefaultCursor(now);
  }
  tracker.Leave();
  if (GetCapture() == tracker_window)
    ReleaseCapture();
  pDropSource->Release();
  pDataObj->Release();
  // Set only when the drag was not cancelled.
  if (result == DRAGDROP_S_DROP)
    *pdwEffect = effect;
  return result;
}

}  // extern "C"
