// The one way the framework makes a native window for an object. The class
// is registered on first use (again when another procedure holds its name),
// the window is created with its owner as the creation parameter, and one
// procedure routes every message to the owner's HandleNativeMessage until
// WM_NCDESTROY; DefWindowProcW answers what the owner leaves. An owner
// splits its answers into a table of small handlers (MessageHandler).
//
//   bool Tip::Create(HWND parent) {
//     WNDCLASSW tip_class = {};
//     tip_class.lpszClassName = L"qirvo_wnd_tip";
//     return CreateNativeWindow(tip_class, this,
//                               {WS_EX_TOOLWINDOW, WS_POPUP, place, parent});
//   }
//
// UI thread only, like the windows themselves.

#ifndef UI_FRAMEWORK_CORE_BASE_NATIVE_WINDOW_H_
#define UI_FRAMEWORK_CORE_BASE_NATIVE_WINDOW_H_

#include <stddef.h>

#include "platform/user.h"

namespace velk_ui {

class NativeWindowOwner {
 public:
  // Every message but WM_NCDESTROY; false leaves it to DefWindowProcW.
  virtual bool HandleNativeMessage(HWND hwnd,
                                   UINT message,
                                   WPARAM wparam,
                                   LPARAM lparam,
                                   LRESULT* result) = 0;
  // At WM_NCCREATE, before any other message reaches the owner.
  virtual void OnNativeWindowCreated(HWND hwnd) {}
  // After WM_NCDESTROY: the window is gone and no message follows.
  virtual void OnNativeWindowDestroyed(HWND hwnd) {}

 protected:
  virtual ~NativeWindowOwner() = default;
};

struct NativeWindowParams {
  DWORD ex_style;
  DWORD style;
  RECT bounds;
  // The parent of a child window, the owner of a popup; HWND_MESSAGE makes a
  // message-only window.
  HWND parent;
  const wchar_t* title = L"";
};

// Creates the window of the class |window_class| describes (its name,
// style, cursor and brush; the procedure and module are filled in here);
// null when it could not be made. The owner hears OnNativeWindowCreated
// before this returns.
HWND CreateNativeWindow(WNDCLASSW window_class,
                        NativeWindowOwner* owner,
                        const NativeWindowParams& params);

// The owner of a window made by CreateNativeWindow on this thread; null for
// any other window, and once it is detached or destroyed.
NativeWindowOwner* NativeWindowOwnerOf(HWND hwnd);

// Stops the routing: messages (the destruction's included) go straight to
// DefWindowProcW. An owner that destroys its window from its destructor
// detaches it first.
void DetachNativeWindow(HWND hwnd);

// One entry of a table of message handlers: |handle| answers |message| and
// returns true with |*result| set, or false to pass it on.
template <class Owner>
struct MessageHandler {
  UINT message;
  bool (Owner::*handle)(UINT message,
                        WPARAM wparam,
                        LPARAM lparam,
                        LRESULT* result);
};

// Runs the table's handler of |message|; false, and |*found| false, when
// the table has none.
template <class Owner, size_t N>
bool DispatchMessageTable(Owner* owner,
                          const MessageHandler<Owner> (&table)[N],
                          UINT message,
                          WPARAM wparam,
                          LPARAM lparam,
                          LRESULT* result,
                          bool* found) {
  for (const MessageHandler<Owner>& handler : table) {
    if (handler.message == message) {
      *found = true;
      return (owner->*handler.handle)(message, wparam, lparam, result);
    }
  }
  *found = false;
  return false;
}

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_BASE_NATIVE_WINDOW_H_
