// The X11 backend's event thread: the server's events become the layer's
// input, activation, painting and notices, one small handler per event
// type.

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <mutex>
#include <utility>
#include <vector>

#include "platform/backend/x11/uri_list.h"
#include "platform/backend/x11/x11_keymap.h"
#include "platform/gdi/region.h"
#include "platform/hotkey.h"
#include "platform/input.h"
#include "platform/kernel/text.h"
#include "platform/ole/drop_targets.h"
#include "platform/user/input_routing.h"
#include "platform/user/window_geometry.h"
#include "platform/window_manager.h"

// Last: it brings X11's headers.
#include "platform/backend/x11/x11_backend_state.h"

namespace platform {
namespace backend {

namespace {

thread_local bool t_event_thread = false;

const int kQueuedEventsNetMs = 5000;
// How long the event thread leaves the connection to another thread that
// reads it, before it looks again.
const int kOtherReaderMs = 1;

// The wake pipes (write ends) of the event threads a display's queued
// events wake.
std::mutex g_watch_mutex;
std::vector<std::pair<Display*, int>>& Watched() {
  static auto* watched = new std::vector<std::pair<Display*, int>>;
  return *watched;
}

// Xlib's after-request hook, on the thread that made the request. Only
// that thread can have queued events it read, so its own look at the
// queue's length is enough.
int WakeForQueuedEvents(Display* display) {
  if (t_event_thread || QLength(display) == 0)
    return 0;
  std::lock_guard<std::mutex> hold(g_watch_mutex);
  for (const auto& watched : Watched()) {
    char byte = 1;
    if (watched.first == display && write(watched.second, &byte, 1) < 0) {
      // A full pipe already wakes the thread.
    }
  }
  return 0;
}

UINT ModifiersOf(unsigned int state) {
  UINT modifiers = 0;
  if (state & ShiftMask)
    modifiers |= MOD_SHIFT;
  if (state & ControlMask)
    modifiers |= MOD_CONTROL;
  if (state & Mod1Mask)
    modifiers |= MOD_ALT;
  if (state & Mod4Mask)
    modifiers |= MOD_WIN;
  return modifiers;
}

// One pointer button event, routed on the window's thread.
void RouteButton(int x, int y, unsigned int button, bool down) {
  user::RouteMouseMove(x, y);
  switch (button) {
    case Button1:
      user::RouteMouseButton(VK_LBUTTON, down);
      break;
    case Button2:
      user::RouteMouseButton(VK_MBUTTON, down);
      break;
    case Button3:
      user::RouteMouseButton(VK_RBUTTON, down);
      break;
    case Button4:
    case Button5:
      if (down)
        user::RouteMouseWheel(button == Button4 ? WHEEL_DELTA : -WHEEL_DELTA,
                              false);
      break;
    case 6:
    case 7:
      if (down)
        user::RouteMouseWheel(button == 7 ? WHEEL_DELTA : -WHEEL_DELTA, true);
      break;
    case 8:
      user::RouteMouseButton(VK_XBUTTON1, down);
      break;
    case 9:
      user::RouteMouseButton(VK_XBUTTON2, down);
      break;
  }
}

}  // namespace

int SyncDisplay(Display* display, Bool discard) {
  // Parenthesized: the table's own XSync, not the macro.
  const int result = (Xlib().XSync)(display, discard);
  WakeForQueuedEvents(display);
  return result;
}

void X11WindowBackend::State::WatchQueuedEvents() {
  {
    std::lock_guard<std::mutex> hold(g_watch_mutex);
    Watched().push_back({display, wake[1]});
  }
  XSetAfterFunction(display, WakeForQueuedEvents);
}

void X11WindowBackend::State::UnwatchQueuedEvents() {
  std::lock_guard<std::mutex> hold(g_watch_mutex);
  auto& watched = Watched();
  for (auto it = watched.begin(); it != watched.end(); ++it) {
    if (it->second == wake[1]) {
      watched.erase(it);
      break;
    }
  }
}

void X11WindowBackend::State::Run() {
  pthread_setname_np(pthread_self(), "x11-events");
  t_event_thread = true;
  const int fd = ConnectionNumber(display);
  bool readable = false;
  while (!stopping.load()) {
    std::vector<XEvent> batch;
    // The calls wait for replies (an input context's making), so not under
    // the display's lock: Xlib takes it to report an error, and a thread
    // that read one while waiting for its own reply would wait for the lock
    // while the call waited for that thread to let the replies go (the
    // program's window thread stopped for good as it painted).
    RunCalls();
    XLockDisplay(display);
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      // The input method takes the key events it composes with.
      if (XFilterEvent(&event, 0))
        continue;
      batch.push_back(event);
    }
    XUnlockDisplay(display);
    Handle(batch);
    if (!batch.empty()) {
      readable = false;
      continue;
    }
    // Another thread's request that waited for a reply may have read our
    // events into Xlib's queue: it wakes us through the pipe
    // (WakeForQueuedEvents). The time-out is only a net for a reader that
    // bypassed Xlib's after-request hook; it is long, so an idle program
    // is hardly woken.
    //
    // Bytes on the connection that brought no event are being read by a
    // thread waiting for its reply (Xlib leaves them to it): polling the
    // connection again would return at once until that thread runs, and
    // spin against it and the server. The pipe tells when it queued our
    // events; a short wait covers the rest.
    const bool other_reader = readable;
    pollfd fds[2] = {{wake[0], POLLIN, 0}, {fd, POLLIN, 0}};
    const int ready = poll(fds, other_reader ? 1 : 2,
                           other_reader ? kOtherReaderMs : kQueuedEventsNetMs);
    readable = ready > 0 && !other_reader && (fds[1].revents & POLLIN);
    if (ready > 0 && (fds[0].revents & POLLIN)) {
      char drain[64];
      if (read(wake[0], drain, sizeof(drain)) < 0) {
        // Nothing to drain.
      }
    }
  }
  RunCalls();
}

void X11WindowBackend::State::OnEventThread(const std::function<void()>& call) {
  if (!event_thread.joinable() ||
      std::this_thread::get_id() == event_thread.get_id()) {
    call();
    return;
  }
  std::unique_lock<std::mutex> hold(calls_mutex);
  calls.push_back(call);
  const uint64_t ticket = ++calls_queued;
  Wake();
  calls_done.wait(hold, [this, ticket] { return calls_run >= ticket; });
}

void X11WindowBackend::State::RunCalls() {
  std::unique_lock<std::mutex> hold(calls_mutex);
  while (!calls.empty()) {
    std::function<void()> call = std::move(calls.front());
    calls.pop_front();
    hold.unlock();
    call();
    hold.lock();
    ++calls_run;
    calls_done.notify_all();
  }
}

void X11WindowBackend::State::HandleKey(XKeyEvent* key, bool repeat_follows) {
  HWND hwnd = HwndOf(key->window);
  if (!hwnd)
    return;
  bool down = key->type == KeyPress;
  if (!down && repeat_follows)
    return;  // Auto-repeat: the key stays down.
  // The key's own meaning (unshifted), whatever the modifiers type.
  KeySym plain = XLookupKeysym(key, 0);
  UINT vk = VirtualKeyFromKeysym(plain);
  std::wstring typed;
  if (down) {
    KeySym keysym = 0;
    char buffer[64];
    int length = 0;
    XIC ic = InputContextOf(hwnd);
    if (ic) {
      Status status = 0;
      length = Xutf8LookupString(ic, key, buffer, sizeof(buffer) - 1, &keysym,
                                 &status);
      if (status == XBufferOverflow)
        length = 0;
      if (length > 0)
        typed = kernel::Utf8ToWide(std::string(buffer, length));
    } else {
      length = XLookupString(key, buffer, sizeof(buffer) - 1, &keysym, nullptr);
      if (wchar_t ch = CharacterFromKeysym(keysym))
        typed = std::wstring(1, ch);
    }
  }
  const DWORD made_at = MadeAt(key->time);
  if (vk) {
    // TranslateMessage makes the characters of keys the layer knows.
    user::QueueInputFor(
        hwnd, [vk, down] { user::RouteKey(vk, down); }, QS_KEY, made_at);
    return;
  }
  // Text the input method committed, or a key the layer has no code for.
  if (!typed.empty()) {
    user::QueueInputFor(
        hwnd,
        [typed] {
          user::RouteKey(VK_PROCESSKEY, true);
          user::RouteChars(typed);
          user::RouteKey(VK_PROCESSKEY, false);
        },
        QS_KEY, made_at);
  }
}

void X11WindowBackend::State::Handle(const std::vector<XEvent>& events) {
  static const struct {
    int type;
    void (State::*handle)(const XEvent& event, const XEvent* next);
  } kHandlers[] = {
      {Expose, &State::OnExpose},
      {MapNotify, &State::OnMapNotify},
      {ConfigureNotify, &State::OnConfigureNotify},
      {MotionNotify, &State::OnMotion},
      {EnterNotify, &State::OnEnter},
      {LeaveNotify, &State::OnLeave},
      {ButtonPress, &State::OnButton},
      {ButtonRelease, &State::OnButton},
      {KeyPress, &State::OnKey},
      {KeyRelease, &State::OnKey},
      {FocusIn, &State::OnFocusIn},
      {FocusOut, &State::OnFocusOut},
      {MappingNotify, &State::OnMappingNotify},
      {PropertyNotify, &State::OnPropertyNotify},
      {SelectionRequest, &State::OnSelectionRequest},
      {SelectionNotify, &State::OnSelectionNotify},
      {SelectionClear, &State::OnSelectionClear},
      {ClientMessage, &State::OnClientMessage},
  };
  for (size_t i = 0; i < events.size(); ++i) {
    const XEvent& event = events[i];
    const XEvent* next = i + 1 < events.size() ? &events[i + 1] : nullptr;
    if (tray->Handle(event))
      continue;
    if (has_randr && event.type == randr_event_base + RRScreenChangeNotify) {
      XEvent copy = event;
      XRRUpdateConfiguration(&copy);
      ReadMonitors();
      for (HWND top : TopLevels())
        PostMessageW(top, WM_DISPLAYCHANGE, 32, 0);
      continue;
    }
    for (const auto& handler : kHandlers) {
      if (handler.type == event.type) {
        (this->*handler.handle)(event, next);
        break;
      }
    }
  }
}

HWND X11WindowBackend::State::PointerTargetOf(::Window id, int x, int y) const {
  if (HWND hwnd = HwndOf(id))
    return hwnd;
  return user::TopLevelAt(x, y);
}

DWORD X11WindowBackend::State::MadeAt(Time server_time) {
  return server_clock.TickOf(server_time, GetTickCount());
}

XIC X11WindowBackend::State::InputContextOf(HWND hwnd) {
  std::lock_guard<std::mutex> hold(mutex);
  auto it = windows.find(hwnd);
  return it == windows.end() ? nullptr : it->second.ic;
}

void X11WindowBackend::State::OnExpose(const XEvent& event, const XEvent*) {
  if (event.xexpose.count != 0)
    return;
  if (HWND hwnd = HwndOf(event.xexpose.window))
    Present(hwnd);
}

void X11WindowBackend::State::OnMapNotify(const XEvent& event, const XEvent*) {
  // The root's report of a child mapped: the window's own follows.
  if (event.xmap.event != event.xmap.window)
    return;
  HWND hwnd = HwndOf(event.xmap.window);
  bool focus;
  {
    std::lock_guard<std::mutex> hold(mutex);
    focus = hwnd && focus_wanted == hwnd;
    if (focus)
      focus_wanted = nullptr;
  }
  if (focus)
    XSetInputFocus(display, event.xmap.window, RevertToParent, CurrentTime);
  // A window manager stacks the frame of a window it maps where its own
  // rules say: the layer's order among our windows holds again.
  if (hwnd)
    RestackShown();
}

void X11WindowBackend::State::OnConfigureNotify(const XEvent& event,
                                                const XEvent* next) {
  // Only the root's children stack among each other; the last of a run of
  // them tells where they ended.
  const XConfigureEvent& configure = event.xconfigure;
  if (configure.event != root || configure.window == root)
    return;
  if (next && next->type == ConfigureNotify && next->xconfigure.event == root)
    return;
  // The manager raises a form's frame when it activates it (a start, a
  // click): the windows it owns that we place ourselves (a toast, a menu)
  // stay above it, as the layer keeps them.
  if (OwnedWindowUnderItsOwner())
    RestackShown();
}

void X11WindowBackend::State::OnMotion(const XEvent& event,
                                       const XEvent* next) {
  // Only the newest position of a run of moves matters.
  if (next && next->type == MotionNotify)
    return;
  int x = event.xmotion.x_root, y = event.xmotion.y_root;
  if (HWND hwnd = PointerTargetOf(event.xmotion.window, x, y)) {
    user::QueueInputFor(
        hwnd, [x, y] { user::RouteMouseMove(x, y); }, QS_MOUSEMOVE,
        MadeAt(event.xmotion.time));
  }
}

void X11WindowBackend::State::OnEnter(const XEvent& event, const XEvent*) {
  int x = event.xcrossing.x_root, y = event.xcrossing.y_root;
  if (HWND hwnd = PointerTargetOf(event.xcrossing.window, x, y)) {
    user::QueueInputFor(
        hwnd, [x, y] { user::RouteMouseMove(x, y); }, QS_MOUSEMOVE);
  }
}

void X11WindowBackend::State::OnLeave(const XEvent& event, const XEvent*) {
  const XCrossingEvent& crossing = event.xcrossing;
  // Into a child of the window, or another program's grab starting (the
  // pointer is still over the window): not a leave.
  if (crossing.detail == NotifyInferior || crossing.mode == NotifyGrab)
    return;
  HWND hwnd = HwndOf(crossing.window);
  if (!hwnd)
    return;
  // On the window's own thread, as its moves: that thread may be busy, and
  // the leave waits for it without holding up anyone else's input.
  int x = crossing.x_root, y = crossing.y_root;
  user::QueueInputFor(
      hwnd, [hwnd, x, y] { user::RoutePointerLeft(hwnd, x, y); }, QS_MOUSEMOVE);
}

void X11WindowBackend::State::OnButton(const XEvent& event, const XEvent*) {
  int x = event.xbutton.x_root, y = event.xbutton.y_root;
  HWND hwnd = PointerTargetOf(event.xbutton.window, x, y);
  if (!hwnd)
    return;
  bool down = event.type == ButtonPress;
  unsigned int button = event.xbutton.button;
  user::QueueInputFor(
      hwnd, [x, y, button, down] { RouteButton(x, y, button, down); },
      QS_MOUSEBUTTON, MadeAt(event.xbutton.time));
}

void X11WindowBackend::State::OnKey(const XEvent& event, const XEvent* next) {
  XKeyEvent key = event.xkey;
  if (key.window == root) {
    if (event.type == KeyPress) {
      // A grabbed hot key.
      KeySym plain = XLookupKeysym(&key, 0);
      user::RouteHotKey(ModifiersOf(key.state), VirtualKeyFromKeysym(plain));
    }
    return;
  }
  bool repeat = event.type == KeyRelease && next && next->type == KeyPress &&
                next->xkey.keycode == key.keycode &&
                next->xkey.time == key.time;
  HandleKey(&key, repeat);
}

namespace {

// Focus changes of grabs and of the pointer say nothing of activation.
bool IgnoredFocusChange(const XFocusChangeEvent& focus) {
  return focus.mode == NotifyGrab || focus.mode == NotifyUngrab ||
         focus.detail == NotifyPointer || focus.detail == NotifyInferior;
}

}  // namespace

thread_local bool X11WindowBackend::State::following_server_focus = false;

void X11WindowBackend::State::OnFocusIn(const XEvent& event, const XEvent*) {
  if (IgnoredFocusChange(event.xfocus))
    return;
  HWND hwnd = HwndOf(event.xfocus.window);
  if (!hwnd)
    return;
  if (XIC ic = InputContextOf(hwnd))
    XSetICFocus(ic);
  // The window manager (or a click) gave the window the focus.
  const unsigned long serial = event.xfocus.serial;
  std::shared_ptr<std::atomic<unsigned long>> activated = activated_serial;
  user::QueueInputFor(
      hwnd,
      [hwnd, serial, activated] {
        if (serial < activated->load() || GetActiveWindow() == hwnd ||
            (GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE))
          return;
        following_server_focus = true;
        user::ActivateWindow(hwnd, WA_ACTIVE);
        following_server_focus = false;
      },
      QS_POSTMESSAGE);
}

void X11WindowBackend::State::OnFocusOut(const XEvent& event, const XEvent*) {
  if (IgnoredFocusChange(event.xfocus))
    return;
  HWND hwnd = HwndOf(event.xfocus.window);
  if (!hwnd)
    return;
  if (XIC ic = InputContextOf(hwnd))
    XUnsetICFocus(ic);
  // The focus left for another program's window: none of ours is active.
  ::Window now = 0;
  int revert = 0;
  XGetInputFocus(display, &now, &revert);
  if (!HwndOf(now)) {
    user::QueueInputFor(
        hwnd,
        [hwnd] {
          if (GetActiveWindow() == hwnd)
            user::ActivateWindow(nullptr, WA_INACTIVE);
        },
        QS_POSTMESSAGE);
  }
}

void X11WindowBackend::State::OnMappingNotify(const XEvent& event,
                                              const XEvent*) {
  // Another layout: key codes mean other keysyms from now on.
  if (event.xmapping.request != MappingPointer) {
    XMappingEvent mapping = event.xmapping;
    XRefreshKeyboardMapping(&mapping);
  }
}

void X11WindowBackend::State::OnPropertyNotify(const XEvent& event,
                                               const XEvent*) {
  if (event.xproperty.window != root ||
      event.xproperty.atom != A("_NET_WORKAREA"))
    return;
  ReadMonitors();
  for (HWND top : TopLevels())
    PostMessageW(top, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
}

void X11WindowBackend::State::OnSelectionRequest(const XEvent& event,
                                                 const XEvent*) {
  if (event.xselectionrequest.owner == clip_window)
    AnswerRequest(event.xselectionrequest);
}

void X11WindowBackend::State::OnSelectionNotify(const XEvent& event,
                                                const XEvent*) {
  if (event.xselection.requestor != clip_window)
    return;
  std::string bytes;
  bool ok = false;
  if (event.xselection.property) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, clip_window, event.xselection.property, 0,
                           1 << 24, True, AnyPropertyType, &type, &format,
                           &items, &after, &data) == Success &&
        type != A("INCR") && format == 8) {
      bytes.assign(reinterpret_cast<const char*>(data), items);
      ok = true;
    }
    if (data)
      XFree(data);
  }
  std::lock_guard<std::mutex> hold(selection_mutex);
  if (converting) {
    converted = true;
    conversion_ok = ok;
    conversion.swap(bytes);
    selection_answered.notify_all();
  }
}

void X11WindowBackend::State::OnSelectionClear(const XEvent& event,
                                               const XEvent*) {
  if (event.xselectionclear.window == clip_window) {
    // Another program took the clipboard.
    std::lock_guard<std::mutex> hold(selection_mutex);
    offered = ClipboardOffer();
  }
}

void X11WindowBackend::State::OnClientMessage(const XEvent& event,
                                              const XEvent*) {
  if (HandleXdnd(event.xclient))
    return;
  HWND hwnd = HwndOf(event.xclient.window);
  if (!hwnd || event.xclient.message_type != A("WM_PROTOCOLS"))
    return;
  Atom protocol = static_cast<Atom>(event.xclient.data.l[0]);
  if (protocol == A("WM_DELETE_WINDOW")) {
    PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  } else if (protocol == A("WM_TAKE_FOCUS")) {
    XSetInputFocus(display, event.xclient.window, RevertToParent,
                   static_cast<Time>(event.xclient.data.l[1]));
  }
}

void X11WindowBackend::CompositionMoved(HWND hwnd, POINT point) {
  State::Shown shown;
  if (!state_->Find(hwnd, &shown) || !shown.ic || !shown.over_the_spot)
    return;
  state_->OnEventThread([&] {
    XPoint spot = {static_cast<short>(point.x), static_cast<short>(point.y)};
    XVaNestedList preedit =
        XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
    XSetICValues(shown.ic, XNPreeditAttributes, preedit, nullptr);
    XFree(preedit);
    XFlush(state_->display);
  });
}

bool X11WindowBackend::CompositionSpot(HWND hwnd, POINT* point) const {
  State::Shown shown;
  if (!state_->Find(hwnd, &shown) || !shown.ic || !shown.over_the_spot)
    return false;
  XPoint* spot = nullptr;
  bool read = false;
  state_->OnEventThread([&] {
    XVaNestedList preedit =
        XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
    read =
        !XGetICValues(shown.ic, XNPreeditAttributes, preedit, nullptr) && spot;
    XFree(preedit);
  });
  if (read)
    *point = {spot->x, spot->y};
  if (spot)
    XFree(spot);
  return read;
}

}  // namespace backend
}  // namespace platform
