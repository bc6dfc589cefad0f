// What backends call: input for a window's thread and painting requests.

#include "platform/user/input_routing.h"
#include "platform/user/message_queue.h"
#include "platform/user/user_internal.h"

namespace platform {
namespace user {

// Queues the message with its point at (0, 0). It finds the queue and fails just as PostInputAt()
// does.
BOOL PostInputMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  return PostInputAt(hwnd, msg, wparam, lparam, POINT{0, 0});
}

// The message goes to the queue of the thread that owns |hwnd|, whichever thread calls. A handle
// with no window and an owning thread with no queue end the same way: FALSE with
// ERROR_INVALID_WINDOW_HANDLE. A refused Post() gives FALSE without an error code set here.
BOOL PostInputAt(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, POINT pt) {
  std::shared_ptr<Window> window = LookupWindow(hwnd);
  std::shared_ptr<MessageQueue> queue =
      window ? QueueOfThread(window->tid) : nullptr;
  if (!queue) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  MSG m = {};
  m.hwnd = hwnd;
  m.message = msg;
  m.wParam = wparam;
  m.lParam = lparam;
  m.time = InputEventTime();
  m.pt = pt;
  return queue->Post(m, true) ? TRUE : FALSE;
}

namespace {

// Shared by both QueueInputFor() overloads, where an empty |made_at| means the caller gave no
// time. False when the window or its thread's queue is gone; |route| is then dropped without being
// called.
bool QueueInputOfThread(HWND hwnd,
                        std::function<void()> route,
                        UINT bits,
                        std::optional<DWORD> made_at) {
  std::shared_ptr<Window> window = LookupWindow(hwnd);
  std::shared_ptr<MessageQueue> queue =
      window ? QueueOfThread(window->tid) : nullptr;
  return queue && queue->PostRawInput(std::move(route), bits, made_at);
}

}  // namespace

bool QueueInputFor(HWND hwnd, std::function<void()> route, UINT bits) {
  return QueueInputOfThread(hwnd, std::move(route), bits, std::nullopt);
}

bool QueueInputFor(HWND hwnd,
                   std::function<void()> route,
                   UINT bits,
                   DWORD made_at) {
  return QueueInputOfThread(hwnd, std::move(route), bits, made_at);
}

void SetWindowNeedsPaint(HWND hwnd, bool needs_paint) {
  std::shared_ptr<Window> window = LookupWindow(hwnd);
  if (!window)
    return;
  // Kept on the window even when its thread has no queue to tell.
  window->needs_paint = needs_paint;
  std::shared_ptr<MessageQueue> queue = QueueOfThread(window->tid);
  if (queue)
    queue->RemovePaint(hwnd, needs_paint);
}

}  // namespace user
}  // namespace platform
