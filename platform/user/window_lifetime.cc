// Creating and destroying windows: handles (published in the window
// directory for windows other processes may address), the creation and
// destruction messages, and telling the backend.

#include <algorithm>

#include "platform/backend/window_backend.h"
#include "platform/gdi/window_surfaces.h"
#include "platform/input.h"
#include "platform/kernel/thread_data.h"
#include "platform/ole/drop_targets.h"
#include "platform/user/ipc_server.h"
#include "platform/user/message_queue.h"
#include "platform/user/window_class.h"
#include "platform/user/window_directory.h"
#include "platform/user/window_geometry.h"
#include "platform/user/window_tree.h"

namespace platform {
namespace user {

namespace {

// A handle for a new window (under UserLock()): from the window directory
// for windows that are not children, so that other processes can address
// them, else (or when the directory cannot give one) from the handle table.
HWND NewWindowHandle(const std::shared_ptr<Window>& window) {
  // Reads the window's parent, tid, class and text, so the caller must have filled them in first.
  if (!window->parent && IpcServer::Get()) {
    if (WindowDirectory* directory = WindowDirectory::Get()) {
      HWND hwnd = directory->Publish(window->tid, window->message_only,
                                     window->cls->name, window->text);
      if (hwnd) {
        // A directory handle has no entry in the handle table, so this map ties it to its window.
        // The entry also shares ownership of the window until ReleaseWindowHandle() erases it.
        PublishedWindows()[hwnd] = window;
        IpcServer::NoteWindowPublished();
        return hwnd;
      }
    }
  }
  return static_cast<HWND>(HandleTable::Get().Insert(window));
}

// Goes by the kind of handle, not the kind of window: a top-level window holds a table handle when
// the directory could not give it one.
void ReleaseWindowHandle(HWND hwnd) {
  if (!WindowDirectory::IsDirectoryHandle(hwnd)) {
    HandleTable::Get().Remove(hwnd);
    return;
  }
  {
    // The lock covers the map alone; Unpublish() runs after this scope has let go of it.
    std::lock_guard<std::recursive_mutex> hold(UserLock());
    PublishedWindows().erase(hwnd);
  }
  if (WindowDirectory* directory = WindowDirectory::Get())
    directory->Unpublish(hwnd);
}

// Takes the window out of the table and the tree (after WM_NCDESTROY).
void RemoveWindow(const std::shared_ptr<Window>& window) {
  {
    std::lock_guard<std::recursive_mutex> hold(UserLock());
    // Teardown can come here twice for one window, for instance when a handler causes a nested
    // one. The second arrival stops here, so the class count drops once and the backend hears of
    // one destruction.
    if (window->removed)
      return;
    window->removed = true;
    if (std::vector<HWND>* siblings = SiblingsOf(*window))
      siblings->erase(
          std::remove(siblings->begin(), siblings->end(), window->hwnd),
          siblings->end());
    if (window->cls)
      --window->cls->window_count;
    ForgetWindowInput(window->hwnd);
  }
  // From here on this function no longer holds UserLock(). The window object outlives its handle
  // because the caller's shared_ptr keeps it, so its fields can still be read after
  // ReleaseWindowHandle().
  std::shared_ptr<MessageQueue> queue = QueueOfThread(window->tid);
  if (queue)
    queue->RemoveWindow(window->hwnd);
  ole::ForgetDropTarget(window->hwnd);
  ReleaseWindowHandle(window->hwnd);
  gdi::ForgetWindowSurface(window->hwnd);
  if (IsPresented(*window))
    backend::CurrentWindowBackend().WindowDestroyed(window->hwnd);
}

// Sends WM_DESTROY from the top down: the window first, then its children, each with its own
// subtree. The children are listed after the window's handler has run, so those it destroyed
// itself are no longer visited.
void SendDestroy(const std::shared_ptr<Window>& window) {
  if (window->destroy_sent)
    return;
  // Set before sending, so that a handler which leads back here does not get a second WM_DESTROY.
  window->destroy_sent = true;
  SendMessageW(window->hwnd, WM_DESTROY, 0, 0);
  for (HWND child : ChildrenOf(window)) {
    std::shared_ptr<Window> c = LookupWindow(child);
    if (c) {
      // With this set, a DestroyWindow() on the child from some handler returns TRUE at once and
      // does not start a second teardown inside this one.
      c->destroying = true;
      SendDestroy(c);
    }
  }
}

// Works from the bottom up: every child still found is finished and removed before its parent gets
// WM_NCDESTROY. For a window a with a child c the order is c, then a, the reverse of
// SendDestroy().
void SendNcDestroy(const std::shared_ptr<Window>& window) {
  for (HWND child : ChildrenOf(window)) {
    std::shared_ptr<Window> c = LookupWindow(child);
    if (c) {
      c->destroying = true;
      SendNcDestroy(c);
    }
  }
  // The message goes out while the handle is still valid; RemoveWindow() below releases it. When
  // the flag is already set, only the message is skipped, and the removal is still tried.
  if (!window->ncdestroy_sent) {
    window->ncdestroy_sent = true;
    SendMessageW(window->hwnd, WM_NCDESTROY, 0, 0);
  }
  RemoveWindow(window);
}

// Tells the backend of a new top-level window.
void PresentWindow(const Window& window) {
  backend::WindowPresentation shown;
  {
    // Copies what the backend needs under the lock, then calls the backend after the scope has
    // released it.
    std::lock_guard<std::recursive_mutex> hold(UserLock());
    shown.hwnd = window.hwnd;
    shown.owner = window.owner;
    shown.class_name = window.cls->name;
    shown.title = window.text;
    shown.rect = {window.x, window.y, window.x + window.cx,
                  window.y + window.cy};
    shown.style = StyleOnScreen(window);
    shown.exstyle = window.exstyle;
  }
  backend::CurrentWindowBackend().WindowCreated(shown);
  // Where it went among the others (below the top-most ones, ...): a
  // backend that restacks what it shows needs every window's place.
  NotifyBackendStack();
}

}  // namespace

// Calls the procedure directly on the calling thread, without going through SendMessageW().
// Creation uses it for its whole run of messages.
LRESULT CallProcOf(const std::shared_ptr<Window>& window,
                   UINT msg,
                   WPARAM wparam,
                   LPARAM lparam) {
  WNDPROC proc;
  {
    // The procedure is read anew for each message, so one replaced during WM_NCCREATE is used from
    // the next message on. It is called outside this lock, as it may run for long or call back
    // into window functions.
    std::lock_guard<std::recursive_mutex> hold(UserLock());
    proc = window->proc;
  }
  if (!proc)
    return DefWindowProcW(window->hwnd, msg, wparam, lparam);
  return proc(window->hwnd, msg, wparam, lparam);
}

// Removes all windows of a thread without sending them WM_DESTROY or WM_NCDESTROY. Handles live in
// two places, the handle table and the map of published windows, so both are searched.
void DestroyThreadWindows(uint32_t tid) {
  std::vector<std::shared_ptr<Window>> mine;
  for (HANDLE h : HandleTable::Get().HandlesOfType(ObjectType::kWindow)) {
    std::shared_ptr<Window> window = LookupWindow(static_cast<HWND>(h));
    if (window && window->tid == tid)
      mine.push_back(window);
  }
  {
    std::lock_guard<std::recursive_mutex> hold(UserLock());
    // The windows are collected first and removed later, because RemoveWindow() erases from this
    // same map and would break the loop's iterator.
    for (auto& entry : PublishedWindows()) {
      if (entry.second->tid == tid && !entry.second->removed)
        mine.push_back(entry.second);
    }
  }
  for (auto& window : mine) {
    // Marks both messages as sent, so that a teardown reaching one of these windows later sends
    // nothing.
    window->destroying = window->destroy_sent = window->ncdestroy_sent = true;
    RemoveWindow(window);
  }
}

}  // namespace user
}  // namespace platform

using platform::user::CallProcOf;
using platform::user::LookupWindow;
using platform::user::UserLock;
using platform::user::Window;
using platform::user::WindowClass;

extern "C" {

// Fills in and links the window under the lock, then lets go of it to tell the backend and send
// the creation messages. Any handler may destroy the window, so the handle is looked up again
// between steps, while |window| keeps the object itself alive.
HWND WINAPI CreateWindowExW(DWORD dwExStyle,
                            LPCWSTR lpClassName,
                            LPCWSTR lpWindowName,
                            DWORD dwStyle,
                            int X,
                            int Y,
                            int nWidth,
                            int nHeight,
                            HWND hWndParent,
                            HMENU hMenu,
                            HINSTANCE hInstance,
                            LPVOID lpParam) {
  auto window = std::make_shared<Window>();
  {
    std::lock_guard<std::recursive_mutex> hold(UserLock());
    std::wstring folded;
    std::shared_ptr<WindowClass> cls;
    if (platform::user::ClassNameArg(lpClassName, &folded))
      cls = platform::user::FindClass(folded, hInstance, false);
    if (!cls) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    std::shared_ptr<Window> parent;
    if (hWndParent == HWND_MESSAGE) {
      // |parent| stays null, so the window ends up in the list of message-only windows, with
      // neither parent nor owner.
      window->message_only = true;
    } else if (hWndParent) {
      parent = LookupWindow(hWndParent);
      if (!parent) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
    } else if (dwStyle & WS_CHILD) {
      SetLastError(ERROR_TLW_WITH_WSCHILD);
      return nullptr;
    }
    window->cls = cls;
    window->tid = platform::kernel::CurrentTid();
    window->proc = cls->proc;
    // Shown after WM_CREATE, as ShowWindow would.
    window->style = dwStyle & ~static_cast<DWORD>(WS_VISIBLE);
    window->exstyle = dwExStyle;
    window->text = platform::user::TextArg(lpWindowName);
    // CW_USEDEFAULT in X decides for both coordinates, and in nWidth for both sizes. With X =
    // CW_USEDEFAULT and Y = 50 the window goes to (0, 0), and the 50 is ignored.
    window->x = X == CW_USEDEFAULT ? 0 : X;
    window->y = X == CW_USEDEFAULT ? 0 : Y;
    window->cx = nWidth == CW_USEDEFAULT ? 0 : nWidth;
    window->cy = nWidth == CW_USEDEFAULT ? 0 : nHeight;
    // The whole window counts as client area until WM_NCCALCSIZE has been answered below.
    window->client = {0, 0, window->cx, window->cy};
    window->instance = hInstance;
    window->extra.assign(static_cast<size_t>(cls->wnd_extra), 0);
    // WS_CHILD decides what two arguments mean. With it, hWndParent is the parent and hMenu the
    // child's id; without it, hWndParent becomes the owner and hMenu is a menu.
    if (parent && (dwStyle & WS_CHILD)) {
      window->parent = hWndParent;
      window->id = reinterpret_cast<LONG_PTR>(hMenu);
    } else {
      window->owner = parent ? parent->hwnd : nullptr;
      window->menu = hMenu;
    }
    window->hwnd = platform::user::NewWindowHandle(window);
    if (!window->hwnd)
      return nullptr;
    // Counted only once the handle exists, so the failure above leaves the count alone.
    // RemoveWindow() takes it back.
    ++cls->window_count;
    // New windows go on top of their siblings.
    std::vector<HWND>& siblings = window->parent ? parent->children
                                  : window->message_only
                                      ? platform::user::MessageOnlyWindows()
                                      : platform::user::TopLevelWindows();
    siblings.insert(siblings.begin(), window->hwnd);
    // The insertion above put the window at the very front; this settles its place among the other
    // top-level windows, top-most ones included.
    if (!window->parent && !window->message_only)
      platform::user::RestackTopLevel(window.get(), HWND_TOP, false);
  }
  platform::user::CurrentQueue();  // the thread has a queue from now on
  HWND hwnd = window->hwnd;
  if (platform::user::IsPresented(*window))
    platform::user::PresentWindow(*window);

  // Position and size are the resolved ones, with CW_USEDEFAULT already replaced, while the style
  // is the caller's own and still holds WS_VISIBLE.
  CREATESTRUCTW cs = {};
  cs.lpCreateParams = lpParam;
  cs.hInstance = hInstance;
  cs.hMenu = hMenu;
  cs.hwndParent = hWndParent;
  cs.cy = window->cy;
  cs.cx = window->cx;
  cs.y = window->y;
  cs.x = window->x;
  cs.style = static_cast<LONG>(dwStyle);
  cs.lpszName = lpWindowName;
  cs.lpszClass = lpClassName;
  cs.dwExStyle = dwExStyle;
  // A zero answer refuses the window. Since |destroy_sent| is set beforehand, the window gets
  // WM_NCDESTROY but no WM_DESTROY.
  if (!CallProcOf(window, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    window->destroying = window->destroy_sent = true;
    platform::user::SendNcDestroy(window);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (platform::user::LookupWindow(hwnd)) {
    RECT rect = {window->x, window->y, window->x + window->cx,
                 window->y + window->cy};
    // The window's rectangle goes in and the client's comes out, in the same coordinates. For a
    // window at {100, 50, 500, 350} with an 8-pixel border and a 23-pixel caption, {108, 81, 492,
    // 342} comes back and is stored relative to the window as {8, 31, 392, 292}.
    CallProcOf(window, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&rect));
    std::lock_guard<std::recursive_mutex> hold(UserLock());
    // The std::max() calls keep the client area from getting a negative width or height when the
    // frame is larger than the window.
    window->client = {rect.left - window->x, rect.top - window->y,
                      std::max(rect.left, rect.right) - window->x,
                      std::max(rect.top, rect.bottom) - window->y};
  }
  // WM_CREATE is not sent if an earlier handler destroyed the window. An answer of -1 goes through
  // DestroyWindow(), so here WM_DESTROY is sent too. The error is set last, over anything the
  // teardown left.
  if (!platform::user::LookupWindow(hwnd) ||
      CallProcOf(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    if (platform::user::LookupWindow(hwnd))
      DestroyWindow(hwnd);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (platform::user::LookupWindow(hwnd))
    CallProcOf(
        window, WM_SIZE, SIZE_RESTORED,
        MAKELPARAM(
            static_cast<WORD>(window->client.right - window->client.left),
            static_cast<WORD>(window->client.bottom - window->client.top)));
  // WM_MOVE carries the corner of the client area, not of the window: (108, 81) for the window in
  // the example above.
  if (platform::user::LookupWindow(hwnd))
    CallProcOf(window, WM_MOVE, 0,
               MAKELPARAM(static_cast<WORD>(window->x + window->client.left),
                          static_cast<WORD>(window->y + window->client.top)));
  if (!platform::user::LookupWindow(hwnd))
    return nullptr;  // destroyed during creation
  // Tests the caller's style, because WS_VISIBLE was taken out of the stored one. WS_MAXIMIZE wins
  // when WS_MINIMIZE is given too.
  if (dwStyle & WS_VISIBLE) {
    if (dwStyle & WS_MAXIMIZE)
      ShowWindow(hwnd, SW_SHOWMAXIMIZED);
    else if (dwStyle & WS_MINIMIZE)
      ShowWindow(hwnd, SW_SHOWMINIMIZED);
    else
      ShowWindow(hwnd, SW_SHOW);
  }
  // Showing sends messages as well, and their handlers may have destroyed the window.
  if (!platform::user::LookupWindow(hwnd))
    return nullptr;
  return hwnd;
}

// Works only on the thread that made the window; others get ERROR_ACCESS_DENIED.
BOOL WINAPI DestroyWindow(HWND hWnd) {
  std::shared_ptr<Window> window = platform::user::WindowOrError(hWnd);
  if (!window)
    return FALSE;
  if (window->tid != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // A handler that destroys the same window again is told it succeeded, while the outer call
  // finishes the work.
  if (window->destroying)
    return TRUE;
  window->destroying = true;
  // Owned windows of this thread first.
  std::vector<HWND> owned;
  {
    std::lock_guard<std::recursive_mutex> hold(UserLock());
    // Collected before any is destroyed, since each destruction changes this list and sends
    // messages that should not run under the lock. Owned windows of other threads are left alone.
    for (HWND top : platform::user::TopLevelWindows()) {
      std::shared_ptr<Window> w = LookupWindow(top);
      if (w && w->owner == hWnd && w->tid == window->tid)
        owned.push_back(top);
    }
  }
  for (HWND w : owned)
    DestroyWindow(w);
  // Hidden first: activation and focus move on before WM_DESTROY.
  if (window->style & WS_VISIBLE)
    SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE |
                     SWP_HIDEWINDOW);
  if (GetCapture() == hWnd)
    ReleaseCapture();
  // Two full passes: every WM_DESTROY goes out before the first WM_NCDESTROY, so the children
  // still exist while their parent handles WM_DESTROY.
  platform::user::SendDestroy(window);
  platform::user::SendNcDestroy(window);
  return TRUE;
}

}  // extern "C"
