// Window properties: text, the longs (GetWindowLongPtrW and friends) and the
// extra bytes of a window.

#include <string.h>

#include <algorithm>

#include "platform/backend/window_backend.h"
#include "platform/user/user_internal.h"

namespace platform {
namespace user {

// Only a real string pointer reaches the final return. Null and integer atoms, such as
// MAKEINTRESOURCEW(5), give an empty string, because building a wstring from them would read
// memory at an address that holds no text.
std::wstring TextArg(LPCWSTR text) {
  if (!text)
    return std::wstring();
  if (IS_INTRESOURCE(text))
    return std::wstring();
  return text;
}

// Needs size of at least 1, since a terminator is always written. Longer text is cut: "Hello" with
// size 4 gives n = min(5, 3) = 3, so "Hel" is copied, buffer[3] becomes 0 and 3 is returned.
int CopyTextToBuffer(const std::wstring& text, LPWSTR buffer, int size) {
  int n = std::min<int>(static_cast<int>(text.size()), size - 1);
  std::copy(text.begin(), text.begin() + n, buffer);
  buffer[n] = 0;
  return n;
}

}  // namespace user
}  // namespace platform

using platform::user::UserLock;
using platform::user::Window;

namespace {

// The window's extra bytes as a T at |index| (0 or more), under UserLock().
// When they do not reach that far: ERROR_INVALID_INDEX, and 0 is returned.
template <typename T>
bool ExtraFits(const Window& window, int index) {
  // The whole T must fit, not just its first byte. With 12 extra bytes and an 8-byte T, index 4
  // passes (4 + 8 = 12) and index 5 fails. The cast relies on callers having ruled out negative
  // indexes.
  if (static_cast<size_t>(index) + sizeof(T) <= window.extra.size())
    return true;
  SetLastError(ERROR_INVALID_INDEX);
  return false;
}

template <typename T>
T ReadExtra(const Window& window, int index) {
  if (!ExtraFits<T>(window, index))
    return 0;
  T value;
  // An index is a byte offset and need not be aligned for T, hence memcpy rather than a cast
  // pointer.
  memcpy(&value, &window.extra[static_cast<size_t>(index)], sizeof(value));
  return value;
}

// Returns the value it replaces.
template <typename T>
T WriteExtra(Window* window, int index, T value) {
  if (!ExtraFits<T>(*window, index))
    return 0;
  T old;
  memcpy(&old, &window->extra[static_cast<size_t>(index)], sizeof(old));
  memcpy(&window->extra[static_cast<size_t>(index)], &value, sizeof(value));
  return old;
}

}  // namespace

extern "C" {

// Stores nothing itself: the text travels as WM_SETTEXT, so the window's procedure decides what
// becomes of it and its answer is reduced to TRUE or FALSE.
BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString) {
  std::shared_ptr<Window> window = platform::user::WindowOrError(hWnd);
  if (!window)
    return FALSE;
  return SendMessageW(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString))
             ? TRUE
             : FALSE;
}

int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount) {
  std::shared_ptr<Window> window = platform::user::WindowOrError(hWnd);
  // A size of 0 or less has to stop here, as CopyTextToBuffer needs room for the terminator.
  if (!window || !lpString || nMaxCount <= 0)
    return 0;
  // On its own thread the window's procedure answers, so a procedure handling WM_GETTEXT itself
  // can return something other than the stored text that other threads see.
  if (window->tid == GetCurrentThreadId())
    return static_cast<int>(SendMessageW(hWnd, WM_GETTEXT,
                                         static_cast<WPARAM>(nMaxCount),
                                         reinterpret_cast<LPARAM>(lpString)));
  // Another thread's window: the stored text, without a message.
  std::lock_guard<std::recursive_mutex> hold(UserLock());
  return platform::user::CopyTextToBuffer(window->text, lpString, nMaxCount);
}

int WINAPI GetWindowTextLengthW(HWND hWnd) {
  std::shared_ptr<Window> window = platform::user::WindowOrError(hWnd);
  if (!window)
    return 0;
  if (window->tid == GetCurrentThreadId())
    return static_cast<int>(SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0));
  std::lock_guard<std::recursive_mutex> hold(UserLock());
  // Excludes the terminator, so a buffer for GetWindowTextW needs one more character than this.
  return static_cast<int>(window->text.size());
}

LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex) {
  std::shared_ptr<Window> window = platform::user::WindowOrError(hWnd);
  if (!window)
    return 0;
  std::lock_guard<std::recursive_mutex> hold(UserLock());
  // Indexes from 0 up are byte offsets into the extra bytes; the named fields below all have
  // negative indexes.
  if (nIndex >= 0)
    return ReadExtra<LONG_PTR>(*window, nIndex);
  switch (nIndex) {
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(window->proc);
    case GWLP_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(window->instance);
    case GWLP_HWNDPARENT:
      return reinterpret_cast<LONG_PTR>(
          (window->style & WS_CHILD) ? window->parent : window->owner);
    // One index serves two fields: a child has an id, any other window a menu handle.
    case GWLP_ID:
      return (window->style & WS_CHILD)
                 ? window->id
                 : reinterpret_cast<LONG_PTR>(window->menu);
    case GWLP_USERDATA:
      return window->user_data;
    case GWL_STYLE:
      return static_cast<LONG_PTR>(window->style);
    case GWL_EXSTYLE:
      return static_cast<LONG_PTR>(window->exstyle);
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  std::shared_ptr<Window> window = platform::user::WindowOrError(hWnd);
  if (!window)
    return 0;
  // Styles take their own path because the window is told before and after the change. The lock is
  // taken in short blocks and never held across SendMessageW: a receiver on another thread that
  // needs the lock would otherwise wait for a sender that is waiting for it.
  if (nIndex == GWL_STYLE || nIndex == GWL_EXSTYLE) {
    STYLESTRUCT ss;
    {
      std::lock_guard<std::recursive_mutex> hold(UserLock());
      ss.styleOld = nIndex == GWL_STYLE ? window->style : window->exstyle;
    }
    ss.styleNew = static_cast<DWORD>(dwNewLong);
    SendMessageW(hWnd, WM_STYLECHANGING, static_cast<WPARAM>(nIndex),
                 reinterpret_cast<LPARAM>(&ss));
    {
      // Stores ss.styleNew rather than dwNewLong, so a WM_STYLECHANGING handler that edits the
      // struct decides the final style.
      std::lock_guard<std::recursive_mutex> hold(UserLock());
      (nIndex == GWL_STYLE ? window->style : window->exstyle) = ss.styleNew;
      // Turning WS_EX_LAYERED on or off forgets the layered content: the
      // window shows again only once it is given new.
      if (nIndex == GWL_EXSTYLE &&
          ((ss.styleOld ^ ss.styleNew) & WS_EX_LAYERED)) {
        // Reached only when the bit differs between old and new; setting an already layered window
        // to another layered style keeps its content.
        window->layered_surface.reset();
        window->layered_attributes = false;
        window->layered_alpha = 255;
      }
    }
    DWORD style, exstyle;
    bool presented;
    {
      // Copies what the backend needs while locked, so that the backend call itself runs without
      // the lock. The style passed on comes from StyleOnScreen, not straight from the field.
      std::lock_guard<std::recursive_mutex> hold(UserLock());
      style = platform::user::StyleOnScreen(*window);
      exstyle = window->exstyle;
      presented = platform::user::IsPresented(*window);
    }
    if (presented) {
      platform::backend::CurrentWindowBackend().WindowStyleChanged(hWnd, style,
                                                                   exstyle);
    }
    SendMessageW(hWnd, WM_STYLECHANGED, static_cast<WPARAM>(nIndex),
                 reinterpret_cast<LPARAM>(&ss));
    return static_cast<LONG_PTR>(ss.styleOld);
  }
  // No message is sent from here on, so one lock can cover both the read of the old value and the
  // write of the new one.
  std::lock_guard<std::recursive_mutex> hold(UserLock());
  if (nIndex >= 0)
    return WriteExtra<LONG_PTR>(window.get(), nIndex, dwNewLong);
  LONG_PTR old;
  switch (nIndex) {
    case GWLP_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(window->proc);
      // The caller gets the replaced procedure back and can hand it to CallWindowProcW for the
      // messages it does not handle itself.
      window->proc = reinterpret_cast<WNDPROC>(dwNewLong);
      return old;
    case GWLP_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(window->instance);
      window->instance = reinterpret_cast<HINSTANCE>(dwNewLong);
      return old;
    case GWLP_HWNDPARENT:
      if (window->style & WS_CHILD) {
        SetLastError(
            ERROR_INVALID_PARAMETER);  // SetParent changes a child's parent
        return 0;
      }
      old = reinterpret_cast<LONG_PTR>(window->owner);
      window->owner = reinterpret_cast<HWND>(dwNewLong);
      return old;
    case GWLP_ID:
      // Must pick the field by the same WS_CHILD test as GetWindowLongPtrW, or a value set here
      // would not be the one read back.
      if (window->style & WS_CHILD) {
        old = window->id;
        window->id = dwNewLong;
      } else {
        old = reinterpret_cast<LONG_PTR>(window->menu);
        window->menu = reinterpret_cast<HMENU>(dwNewLong);
      }
      return old;
    case GWLP_USERDATA:
      old = window->user_data;
      window->user_data = dwNewLong;
      return old;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

// Extra bytes are read here as a LONG instead of going through GetWindowLongPtrW, whose wider read
// can fail near the end: with 4 extra bytes, index 0 works here but is out of range for an 8-byte
// LONG_PTR.
LONG WINAPI GetWindowLongW(HWND hWnd, int nIndex) {
  if (nIndex >= 0) {
    std::shared_ptr<Window> window = platform::user::WindowOrError(hWnd);
    if (!window)
      return 0;
    std::lock_guard<std::recursive_mutex> hold(UserLock());
    return ReadExtra<LONG>(*window, nIndex);
  }
  return static_cast<LONG>(GetWindowLongPtrW(hWnd, nIndex));
}

LONG WINAPI SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong) {
  if (nIndex >= 0) {
    std::shared_ptr<Window> window = platform::user::WindowOrError(hWnd);
    if (!window)
      return 0;
    std::lock_guard<std::recursive_mutex> hold(UserLock());
    return WriteExtra<LONG>(window.get(), nIndex, dwNewLong);
  }
  // Going through DWORD keeps a style with its top bit set, such as WS_POPUP (0x80000000), from
  // being sign-extended. Other fields are widened with their sign, so -1 stays -1.
  if (nIndex == GWL_STYLE || nIndex == GWL_EXSTYLE)
    return static_cast<LONG>(SetWindowLongPtrW(
        hWnd, nIndex, static_cast<LONG_PTR>(static_cast<DWORD>(dwNewLong))));
  return static_cast<LONG>(SetWindowLongPtrW(hWnd, nIndex, dwNewLong));
}

// Calls the procedure directly on the current thread, without looking up hWnd or taking the lock.
// A null procedure yields 0.
LRESULT WINAPI CallWindowProcW(WNDPROC lpPrevWndFunc,
                               HWND hWnd,
                               UINT Msg,
                               WPARAM wParam,
                               LPARAM lParam) {
  if (!lpPrevWndFunc)
    return 0;
  return lpPrevWndFunc(hWnd, Msg, wParam, lParam);
}

}  // extern "C"
