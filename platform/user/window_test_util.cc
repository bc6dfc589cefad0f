/*
 * Creates windows that record the messages they receive, so that a test can check what arrived and
 * in what order. Create ties a label to each window, and the shared window procedure finds the
 * recording object through a thread-local pointer, logs the message, runs the matching hooks and
 * then returns a prepared answer or the default handling. Because of that pointer, an object has
 * to be built, used and destroyed on one thread, and messages go to the object built there last.
 */
#include "platform/user/window_test_util.h"

#include <map>

#include "support/pump_messages.h"

namespace platform {
namespace user {

namespace {

// Per thread: windows of several threads record apart.
thread_local RecordingWindows* g_current = nullptr;

}  // namespace

RecordingWindows::RecordingWindows(UINT class_style) {
  static int counter = 0;
  // The counter gives each object its own class name, as registering a name already in use would
  // fail.
  class_name_ = L"QirvoRecordingWindow" + std::to_wstring(++counter);
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.style = class_style;
  wc.lpfnWndProc = &RecordingWindows::Proc;
  wc.lpszClassName = class_name_.c_str();
  RegisterClassExW(&wc);
  // Has to be set before the first Create, or Proc would pass the creation messages on unrecorded.
  g_current = this;
}

RecordingWindows::~RecordingWindows() {
  // Newest first. IsWindow skips windows already gone, for example children destroyed along with
  // their parent.
  for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
    if (IsWindow(*it))
      DestroyWindow(*it);
  }
  // Runs while the class and g_current still exist, so leftover messages still reach Proc and this
  // object. The class can be unregistered only once its windows are gone.
  Pump();
  UnregisterClassW(class_name_.c_str(), nullptr);
  ReleaseCapture();
  g_current = nullptr;
}

HWND RecordingWindows::Create(const std::string& label,
                              DWORD style,
                              DWORD exstyle,
                              RECT rect,
                              HWND parent) {
  // The label is known before WM_NCCREATE arrives.
  labels_.push_back({nullptr, label});
  // The rect holds edges while CreateWindowExW wants a size: {10, 20, 110, 70} becomes 100 wide
  // and 50 high.
  HWND hwnd =
      CreateWindowExW(exstyle, class_name_.c_str(), L"", style, rect.left,
                      rect.top, rect.right - rect.left, rect.bottom - rect.top,
                      parent, nullptr, nullptr, nullptr);
  // Normally Proc has already filled in the handle during WM_NCCREATE and this loop changes
  // nothing.
  for (auto& entry : labels_) {
    if (!entry.first && entry.second == label)
      entry.first = hwnd;
  }
  windows_.push_back(hwnd);
  return hwnd;
}

// Hooks apply to every window of the object, run in the order they were added and cannot change
// the message's result.
void RecordingWindows::OnMessage(
    UINT message,
    std::function<void(HWND, WPARAM, LPARAM)> hook) {
  hooks_.push_back({message, std::move(hook)});
}

// Needs the handle, so it is usually called after Create. The first answer for a window and
// message wins; a second one for the same pair has no effect.
void RecordingWindows::Answer(HWND hwnd, UINT message, LRESULT result) {
  answers_.push_back({{hwnd, message}, result});
}

LRESULT CALLBACK RecordingWindows::Proc(HWND hwnd,
                                        UINT msg,
                                        WPARAM wp,
                                        LPARAM lp) {
  RecordingWindows* self = g_current;
  if (self) {
    std::string label = "?";
    for (auto& entry : self->labels_) {
      // During WM_NCCREATE the handle is still unknown, so the first entry without one is claimed
      // for it. A message arriving before that is logged under "?".
      if (entry.first == hwnd || (!entry.first && msg == WM_NCCREATE)) {
        if (!entry.first)
          entry.first = hwnd;
        label = entry.second;
        break;
      }
    }
    // An empty watched_ records everything. The filter limits only the log; hooks and answers
    // still run. Logging comes first, so messages sent by a hook appear after the one that
    // triggered it.
    if (self->watched_.empty() || self->watched_.count(msg))
      self->log_.push_back({label, msg, wp, lp});
    for (const auto& hook : self->hooks_) {
      if (hook.first == msg)
        hook.second(hwnd, wp, lp);
    }
    // A match replaces the default handling entirely: with WM_CLOSE answered, DefWindowProcW does
    // not get to destroy the window.
    for (const auto& answer : self->answers_) {
      if (answer.first.first == hwnd && answer.first.second == msg)
        return answer.second;
    }
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// Gives one entry per logged message in order of arrival, such as "main:WM_SIZE" for a window
// labelled "main".
std::vector<std::string> RecordingWindows::Names() const {
  std::vector<std::string> names;
  for (const Recorded& r : log_)
    names.push_back(r.window + ":" + MessageName(r.message));
  return names;
}

void RecordingWindows::Pump() {
  test_support::PumpPendingMessages();
}

bool RecordingWindows::PumpUntil(const std::function<bool()>& done) {
  return test_support::PumpMessagesUntil(done);
}

std::string MessageName(UINT message) {
  static const std::map<UINT, const char*> names = {
      {WM_CREATE, "WM_CREATE"},
      {WM_DESTROY, "WM_DESTROY"},
      {WM_MOVE, "WM_MOVE"},
      {WM_SIZE, "WM_SIZE"},
      {WM_ACTIVATE, "WM_ACTIVATE"},
      {WM_SETFOCUS, "WM_SETFOCUS"},
      {WM_KILLFOCUS, "WM_KILLFOCUS"},
      {WM_ENABLE, "WM_ENABLE"},
      {WM_PAINT, "WM_PAINT"},
      {WM_CLOSE, "WM_CLOSE"},
      {WM_ERASEBKGND, "WM_ERASEBKGND"},
      {WM_SHOWWINDOW, "WM_SHOWWINDOW"},
      {WM_ACTIVATEAPP, "WM_ACTIVATEAPP"},
      {WM_CANCELMODE, "WM_CANCELMODE"},
      {WM_SETCURSOR, "WM_SETCURSOR"},
      {WM_MOUSEACTIVATE, "WM_MOUSEACTIVATE"},
      {WM_GETMINMAXINFO, "WM_GETMINMAXINFO"},
      {WM_WINDOWPOSCHANGING, "WM_WINDOWPOSCHANGING"},
      {WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"},
      {WM_STYLECHANGING, "WM_STYLECHANGING"},
      {WM_STYLECHANGED, "WM_STYLECHANGED"},
      {WM_NCCREATE, "WM_NCCREATE"},
      {WM_NCDESTROY, "WM_NCDESTROY"},
      {WM_NCCALCSIZE, "WM_NCCALCSIZE"},
      {WM_NCHITTEST, "WM_NCHITTEST"},
      {WM_NCPAINT, "WM_NCPAINT"},
      {WM_NCACTIVATE, "WM_NCACTIVATE"},
      {WM_NCMOUSEMOVE, "WM_NCMOUSEMOVE"},
      {WM_NCLBUTTONDOWN, "WM_NCLBUTTONDOWN"},
      {WM_NCLBUTTONUP, "WM_NCLBUTTONUP"},
      {WM_NCLBUTTONDBLCLK, "WM_NCLBUTTONDBLCLK"},
      {WM_KEYDOWN, "WM_KEYDOWN"},
      {WM_KEYUP, "WM_KEYUP"},
      {WM_CHAR, "WM_CHAR"},
      {WM_DEADCHAR, "WM_DEADCHAR"},
      {WM_SYSKEYDOWN, "WM_SYSKEYDOWN"},
      {WM_SYSKEYUP, "WM_SYSKEYUP"},
      {WM_SYSCHAR, "WM_SYSCHAR"},
      {WM_SYSCOMMAND, "WM_SYSCOMMAND"},
      {WM_TIMER, "WM_TIMER"},
      {WM_MOUSEMOVE, "WM_MOUSEMOVE"},
      {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"},
      {WM_LBUTTONUP, "WM_LBUTTONUP"},
      {WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"},
      {WM_RBUTTONDOWN, "WM_RBUTTONDOWN"},
      {WM_RBUTTONUP, "WM_RBUTTONUP"},
      {WM_XBUTTONDOWN, "WM_XBUTTONDOWN"},
      {WM_XBUTTONUP, "WM_XBUTTONUP"},
      {WM_MOUSEWHEEL, "WM_MOUSEWHEEL"},
      {WM_SIZING, "WM_SIZING"},
      {WM_CAPTURECHANGED, "WM_CAPTURECHANGED"},
      {WM_MOVING, "WM_MOVING"},
      {WM_ENTERSIZEMOVE, "WM_ENTERSIZEMOVE"},
      {WM_EXITSIZEMOVE, "WM_EXITSIZEMOVE"},
      {WM_NCMOUSELEAVE, "WM_NCMOUSELEAVE"},
      {WM_MOUSELEAVE, "WM_MOUSELEAVE"},
      {WM_USER, "WM_USER"},
  };
  auto it = names.find(message);
  if (it != names.end())
    return it->second;
  // Messages outside the table appear as decimal numbers: WM_USER + 1 gives "1025".
  return std::to_string(message);
}

}  // namespace user
}  // namespace platform
