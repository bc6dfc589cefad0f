// The X11 backend's state, shared by its sources: the connection, the
// windows it shows, presentation, the clipboard and the event thread.
// Included only by the backend's own sources (X11's macros break other
// headers).

#ifndef PLATFORM_BACKEND_X11_X11_BACKEND_STATE_H_
#define PLATFORM_BACKEND_X11_X11_BACKEND_STATE_H_

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/backend/x11/server_clock.h"
#include "platform/backend/x11/x11_system_tray.h"
#include "platform/backend/x11/x11_window_backend.h"

// X11's headers last: their macros (None, Bool, Status, ...) would break
// the layer's headers.
#include "platform/backend/x11/x11_library.h"
#include "platform/backend/x11/x11_window_pictures.h"

#include <X11/Xatom.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

namespace platform {
namespace backend {

struct X11WindowBackend::State {
  struct Shown {
    ::Window id = 0;
    HWND owner = nullptr;
    RECT rect = {};
    DWORD style = 0;
    DWORD exstyle = 0;
    bool mapped = false;
    bool override_redirect = false;
    bool shaped = false;
    // An empty input shape: the pointer reaches what lies below.
    bool click_through = false;
    XIC ic = nullptr;
    // The input context draws its preedit over the spot we give it.
    bool over_the_spot = false;
  };

  Display* display = nullptr;
  int screen = 0;
  ::Window root = 0;
  Visual* visual = nullptr;
  int depth = 0;
  Colormap colormap = 0;
  GC gc = nullptr;
  bool has_shape = false;
  bool has_randr = false;
  int randr_event_base = 0;
  bool compositing = false;
  XIM im = nullptr;
  // Whether |im| offers over-the-spot preedit without a status area, and
  // the font set Xlib insists on for it.
  bool im_over_the_spot = false;
  XFontSet preedit_fonts = nullptr;
  std::map<std::string, Atom> atoms;
  std::unique_ptr<X11SystemTray> tray;

  // The event thread and its wake-up pipe.
  std::thread event_thread;
  // The event thread's: when the person made each event it reads.
  ServerClock server_clock;
  int wake[2] = {-1, -1};
  std::atomic<bool> stopping{false};

  mutable std::mutex mutex;
  std::unordered_map<HWND, Shown> windows;
  std::unordered_map<::Window, HWND> by_id;
  std::vector<MonitorDescription> monitors;
  HWND focus_wanted = nullptr;
  // True on a window's thread while it takes over an activation the server
  // already made (a focus event): setting the focus again from there would
  // answer an event that may be stale, and two windows answering each
  // other's would chase the focus between them forever.
  static thread_local bool following_server_focus;
  // The serial of the request made when the layer last activated a window
  // itself. A focus event the server made before that request, handled on
  // the window's thread after the activation, is older than it and is not
  // followed: it would take the activation back (the window hidden for a
  // newly shown one had been given the focus a moment before). Shared with
  // the queued focus tasks, which may outlive the backend.
  std::shared_ptr<std::atomic<unsigned long>> activated_serial =
      std::make_shared<std::atomic<unsigned long>>(0);
  std::vector<HWND> stacked;  // Mapped windows as last stacked, top first.
  std::vector<HWND> order;    // The layer's top-level windows, top first.
  // One restack at a time: the windows' threads and the event thread
  // (a window its manager mapped) restack.
  std::mutex stack_mutex;
  Cursor cursor = 0;
  std::map<uintptr_t, Cursor> cursors;

  // Hot keys: one grab at a time, so that a refusal counted meanwhile is
  // this grab's.
  std::mutex grab_mutex;
  unsigned int num_lock_mask = 0;

  // The clipboard: what the process offers, and the answer to the one
  // conversion a thread waits for.
  ::Window clip_window = 0;
  std::mutex selection_mutex;
  std::condition_variable selection_answered;
  ClipboardOffer offered;
  bool converting = false;
  bool converted = false;
  bool conversion_ok = false;
  std::string conversion;

  // Calls into the input method, run by the event thread (OnEventThread).
  std::mutex calls_mutex;
  std::condition_variable calls_done;
  std::deque<std::function<void()>> calls;
  uint64_t calls_queued = 0;
  uint64_t calls_run = 0;

  // Presentation (under present_mutex).
  std::mutex present_mutex;
  std::unique_ptr<X11WindowPictures> pictures;

  Atom A(const char* name) {
    auto it = atoms.find(name);
    return it == atoms.end() ? 0 : it->second;
  }
  void Wake() {
    char byte = 1;
    if (write(wake[1], &byte, 1) < 0) {
      // A full pipe already wakes the thread.
    }
  }

  // Runs |call| on the event thread and returns when it ran. Xlib's input
  // method waits for its server's replies among the display's events: a
  // reply that the event thread reads meanwhile goes to the method's filter
  // instead, and the waiting call never returns. So every call that talks
  // to the server is made where the events are read. Safe to wait for: the
  // event thread waits for no lock of ours, and for another thread only
  // while that one reads the replies.
  void OnEventThread(const std::function<void()>& call);
  // The event thread's side, without the display's lock.
  void RunCalls();
  // Gives |shown| its input context (on the event thread).
  void CreateInputContext(Shown* shown, long event_mask);

  bool Find(HWND hwnd, Shown* out) const {
    std::lock_guard<std::mutex> hold(mutex);
    auto it = windows.find(hwnd);
    if (it == windows.end())
      return false;
    *out = it->second;
    return true;
  }
  std::vector<HWND> TopLevels() const {
    std::lock_guard<std::mutex> hold(mutex);
    std::vector<HWND> tops;
    for (const auto& entry : windows)
      tops.push_back(entry.first);
    return tops;
  }
  HWND HwndOf(::Window id) const {
    std::lock_guard<std::mutex> hold(mutex);
    auto it = by_id.find(id);
    return it == by_id.end() ? nullptr : it->second;
  }
  // The window a pointer event at root (x, y) on |id| is for. The server
  // delivers to the window it still has under the pointer, which may be one
  // the layer already hid and destroyed (a menu closed just before the
  // click, its unmap not yet handled): such input belongs to what the layer
  // shows at that point, not to nobody.
  HWND PointerTargetOf(::Window id, int x, int y) const;

  void ReadMonitors();
  std::vector<int> KeycodesOf(UINT vk);
  // The lock modifiers a grab must also cover to fire whatever their state.
  std::vector<unsigned int> LockVariants() const {
    return {0, LockMask, num_lock_mask, LockMask | num_lock_mask};
  }
  void Ungrab(const std::vector<int>& codes, unsigned int mask);
  void SetHints(const Shown& shown, HWND hwnd);
  // Stacks the shown windows in |order| on the display (any thread).
  void RestackShown();
  // Stacks the shown windows |ids| (topmost first) on the display.
  void Restack(const std::vector<::Window>& ids);
  // The root's child that holds |id|: the window manager's frame of a
  // managed window, else |id| itself; 0 when |id| is gone.
  ::Window RootChildOf(::Window id);
  // Whether a shown window of our own placing lies under its shown owner
  // on the display (the manager raised the owner's frame).
  bool OwnedWindowUnderItsOwner();
  void SetNetState(::Window id,
                   bool mapped,
                   const std::vector<Atom>& on,
                   const std::vector<Atom>& off);
  // Puts the part |damage| (window coordinates; null: all) of the
  // top-level |hwnd| on the display.
  void Present(HWND hwnd, const RECT* damage = nullptr);
  bool Convert(Atom selection, Atom target, Time time, std::string* bytes);
  void AnswerRequest(const XSelectionRequestEvent& request);
  // A message of an XDND source; false when it is none.
  bool HandleXdnd(const XClientMessageEvent& message);
  // The event thread: reads batches of events and handles each through
  // the table of event handlers (x11_events.cc). It sleeps in poll() until
  // the server sends something or the wake pipe is written.
  void Run();
  // Any thread's reply may move our events into Xlib's queue, out of
  // poll()'s sight: from WatchQueuedEvents on, a request that leaves events
  // queued wakes the event thread. Unwatch before the pipe closes.
  void WatchQueuedEvents();
  void UnwatchQueuedEvents();
  void Handle(const std::vector<XEvent>& events);
  void HandleKey(XKeyEvent* key, bool repeat_follows);
  // The input context of a window, or null.
  XIC InputContextOf(HWND hwnd);
  // An event's server time in GetTickCount's clock (the event thread).
  DWORD MadeAt(Time server_time);
  // One event; |next| is the event after it in the batch, or null.
  void OnExpose(const XEvent& event, const XEvent* next);
  void OnMapNotify(const XEvent& event, const XEvent* next);
  void OnConfigureNotify(const XEvent& event, const XEvent* next);
  void OnMotion(const XEvent& event, const XEvent* next);
  void OnEnter(const XEvent& event, const XEvent* next);
  void OnLeave(const XEvent& event, const XEvent* next);
  void OnButton(const XEvent& event, const XEvent* next);
  void OnKey(const XEvent& event, const XEvent* next);
  void OnFocusIn(const XEvent& event, const XEvent* next);
  void OnFocusOut(const XEvent& event, const XEvent* next);
  void OnMappingNotify(const XEvent& event, const XEvent* next);
  void OnPropertyNotify(const XEvent& event, const XEvent* next);
  void OnSelectionRequest(const XEvent& event, const XEvent* next);
  void OnSelectionNotify(const XEvent& event, const XEvent* next);
  void OnSelectionClear(const XEvent& event, const XEvent* next);
  void OnClientMessage(const XEvent& event, const XEvent* next);
};

}  // namespace backend
}  // namespace platform

#endif  // PLATFORM_BACKEND_X11_X11_BACKEND_STATE_H_
