// DefWindowProcW: what a window does with a message its procedure passes on.

#include "platform/backend/window_backend.h"
#include "platform/user/user_internal.h"
#include "platform/user/window_directory.h"

using platform::user::LookupWindow;
using platform::user::UserLock;
using platform::user::Window;

extern "C" {

LRESULT WINAPI DefWindowProcW(HWND hWnd,
                              UINT Msg,
                              WPARAM wParam,
                              LPARAM lParam) {
  std::shared_ptr<Window> window = LookupWindow(hWnd);
  if (!window)
    return 0;
  switch (Msg) {
    case WM_NCCREATE:
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(hWnd);
      return 0;
    case WM_SETTEXT: {
      std::wstring text =
          platform::user::TextArg(reinterpret_cast<LPCWSTR>(lParam));
      {
        std::lock_guard<std::recursive_mutex> hold(UserLock());
        window->text = text;
      }
      // Other processes find top-level windows by their titles too.
      if (platform::user::WindowDirectory::IsDirectoryHandle(hWnd)) {
        if (auto* directory = platform::user::WindowDirectory::Get())
          directory->SetTitle(hWnd, text);
      }
      if (platform::user::IsPresented(*window))
        platform::backend::CurrentWindowBackend().WindowTitleChanged(hWnd,
                                                                     text);
      return TRUE;
    }
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<LPWSTR>(lParam);
      int max = static_cast<int>(wParam);
      if (!out || max <= 0)
        return 0;
      std::lock_guard<std::recursive_mutex> hold(UserLock());
      return platform::user::CopyTextToBuffer(window->text, out, max);
    }
    case WM_GETTEXTLENGTH: {
      std::lock_guard<std::recursive_mutex> hold(UserLock());
      return static_cast<LRESULT>(window->text.size());
    }
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_CLOSE)
        SendMessageW(hWnd, WM_CLOSE, 0, 0);
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_PAINT:
      // Stands in for BeginPaint/EndPaint: the window is valid again.
      platform::user::SetWindowNeedsPaint(hWnd, false);
      return 0;
  }
  return 0;
}

}  // extern "C"
