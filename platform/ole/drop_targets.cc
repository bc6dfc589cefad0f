// RegisterDragDrop and RevokeDragDrop, and the hidden window each thread
// of OLE keeps: the capture of DoDragDrop's loop, and the door through
// which a backend's thread hands drags of other programs to the thread of
// the window they are over.

#include "platform/ole/drop_targets.h"

#include <deque>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/com/apartment.h"
#include "platform/kernel.h"
#include "platform/ole/external_drag.h"
#include "platform/user.h"
#include "platform/window_manager.h"

namespace platform {
namespace ole {

namespace {

// Posted to a thread's OLE window: outside drag events wait for it.
constexpr UINT kExternalDragPending = WM_USER + 0x0D0D;
const wchar_t kOleWindowClass[] = L"PlatformOleWindow";

// The one mutex guards all three maps, because backend threads queue events while window threads
// look up targets. It is not recursive: code that holds it must not call another function here
// that locks it.
struct Registry {
  std::mutex mutex;
  std::unordered_map<HWND, IDropTarget*> targets;  // One reference each.
  std::unordered_map<DWORD, HWND> ole_windows;     // By thread id.
  std::unordered_map<DWORD, std::deque<backend::ExternalDragEvent>> pending;
};

Registry& TheRegistry() {
  // Lives for the process, as the windows it names do.
  static Registry* registry = new Registry();
  return *registry;
}

// One message drains the thread's whole queue. If two events are queued before the first message
// is handled, that message plays both and the second finds the queue empty and returns.
LRESULT CALLBACK OleWindowProc(HWND hwnd,
                               UINT message,
                               WPARAM wparam,
                               LPARAM lparam) {
  if (message != kExternalDragPending)
    return DefWindowProcW(hwnd, message, wparam, lparam);
  Registry& registry = TheRegistry();
  DWORD tid = GetCurrentThreadId();
  for (;;) {
    backend::ExternalDragEvent event;
    {
      // The lock covers only taking the event off the queue. PlayExternalDrag runs after it is
      // dropped, since a target's code may call RegisterDragDrop or RevokeDragDrop, which take the
      // same mutex.
      std::lock_guard<std::mutex> hold(registry.mutex);
      auto it = registry.pending.find(tid);
      if (it == registry.pending.end() || it->second.empty())
        break;
      event = it->second.front();
      it->second.pop_front();
    }
    PlayExternalDrag(event);
  }
  return 0;
}

}  // namespace

// Walks from the window up through its parents and takes the first registered one. The walk gives
// up at the first window of another thread, even if a window above that would be registered.
// |registered| is written only when a target is found.
IDropTarget* FindDropTarget(HWND hwnd, HWND* registered) {
  DWORD tid = GetCurrentThreadId();
  Registry& registry = TheRegistry();
  for (HWND at = hwnd; at; at = GetAncestor(at, GA_PARENT)) {
    if (GetWindowThreadProcessId(at, nullptr) != tid)
      return nullptr;
    std::lock_guard<std::mutex> hold(registry.mutex);
    auto it = registry.targets.find(at);
    if (it != registry.targets.end()) {
      // The reference is taken while the lock is held, so a concurrent RevokeDragDrop cannot drop
      // the registry's reference between the lookup and this call.
      it->second->AddRef();
      if (registered)
        *registered = at;
      return it->second;
    }
  }
  return nullptr;
}

void ForgetDropTarget(HWND hwnd) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> hold(registry.mutex);
  registry.targets.erase(hwnd);
  // The window may itself be a thread's OLE window. Removing its entry lets ThreadOleWindow make a
  // new one instead of returning a dead handle. The loop ends right after the erase, because an
  // erased iterator cannot be advanced.
  for (auto it = registry.ole_windows.begin(); it != registry.ole_windows.end();
       ++it) {
    if (it->second == hwnd) {
      registry.ole_windows.erase(it);
      break;
    }
  }
}

// The lock is released between the lookup and the insertion so that it is not held while the
// window is created. No other thread can fill the gap, as each thread inserts only under its own
// id.
HWND ThreadOleWindow() {
  Registry& registry = TheRegistry();
  DWORD tid = GetCurrentThreadId();
  {
    std::lock_guard<std::mutex> hold(registry.mutex);
    auto it = registry.ole_windows.find(tid);
    if (it != registry.ole_windows.end())
      return it->second;
  }
  // Threads share the window class, so it is registered once for the process, while each thread
  // creates its own window of it.
  static std::once_flag registered;
  std::call_once(registered, [] {
    WNDCLASSW window_class = {};
    window_class.lpfnWndProc = OleWindowProc;
    window_class.lpszClassName = kOleWindowClass;
    RegisterClassW(&window_class);
  });
  HWND hwnd = CreateWindowExW(0, kOleWindowClass, L"", 0, 0, 0, 0, 0,
                              HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (!hwnd)
    return nullptr;
  std::lock_guard<std::mutex> hold(registry.mutex);
  registry.ole_windows[tid] = hwnd;
  return hwnd;
}

// The event is queued before the message is posted, so the window procedure finds it when it runs.
// Without an OLE window the event is not stored: a position or a drop is answered at once with
// DROPEFFECT_NONE, while an enter or a leave gets no answer.
void QueueExternalDrag(const backend::ExternalDragEvent& event) {
  DWORD tid = GetWindowThreadProcessId(event.window, nullptr);
  Registry& registry = TheRegistry();
  HWND ole_window;
  {
    std::lock_guard<std::mutex> hold(registry.mutex);
    auto it = registry.ole_windows.find(tid);
    // A thread that registered no target has no OLE window: nothing there
    // takes drops.
    ole_window = it == registry.ole_windows.end() ? nullptr : it->second;
    if (ole_window)
      registry.pending[tid].push_back(event);
  }
  if (ole_window)
    PostMessageW(ole_window, kExternalDragPending, 0, 0);
  else if (event.kind == backend::ExternalDragEvent::kPosition ||
           event.kind == backend::ExternalDragEvent::kDrop)
    backend::CurrentWindowBackend().ExternalDragAnswered(event,
                                                         DROPEFFECT_NONE);
}

}  // namespace ole
}  // namespace platform

extern "C" {

HRESULT WINAPI RegisterDragDrop(HWND hwnd, LPDROPTARGET pDropTarget) {
  if (!pDropTarget)
    return E_INVALIDARG;
  DWORD pid = 0;
  if (!IsWindow(hwnd) || !GetWindowThreadProcessId(hwnd, &pid) ||
      pid != GetCurrentProcessId())
    return DRAGDROP_E_INVALIDHWND;
  if (!platform::com::IsOleInitializedOnThisThread())
    return E_OUTOFMEMORY;
  // Must come before the lock below, since ThreadOleWindow takes the same mutex. It also gives
  // QueueExternalDrag a window through which to reach this thread.
  if (!platform::ole::ThreadOleWindow())
    return E_OUTOFMEMORY;
  platform::ole::Registry& registry = platform::ole::TheRegistry();
  std::lock_guard<std::mutex> hold(registry.mutex);
  if (registry.targets.count(hwnd))
    return DRAGDROP_E_ALREADYREGISTERED;
  // The registry's reference is taken only after the duplicate check, so a refused registration
  // leaves the target's count as it was.
  pDropTarget->AddRef();
  registry.targets[hwnd] = pDropTarget;
  return S_OK;
}

HRESULT WINAPI RevokeDragDrop(HWND hwnd) {
  if (!IsWindow(hwnd))
    return DRAGDROP_E_INVALIDHWND;
  IDropTarget* target = nullptr;
  {
    platform::ole::Registry& registry = platform::ole::TheRegistry();
    std::lock_guard<std::mutex> hold(registry.mutex);
    auto it = registry.targets.find(hwnd);
    if (it == registry.targets.end())
      return DRAGDROP_E_NOTREGISTERED;
    target = it->second;
    registry.targets.erase(it);
  }
  // Releases the registry's reference outside the lock. This may destroy the target, and its
  // destructor is then free to call back into these functions.
  target->Release();
  return S_OK;
}

}  // extern "C"
