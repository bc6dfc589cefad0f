// Windows that record the messages they receive, for tests of the order in
// which the window manager sends them.

#ifndef PLATFORM_USER_WINDOW_TEST_UTIL_H_
#define PLATFORM_USER_WINDOW_TEST_UTIL_H_

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/window_manager.h"

namespace platform {
namespace user {

// One recorded message: the window's label, the message and its wParam.
struct Recorded {
  std::string window;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};

// Registers a class whose windows record what they get (then answer with
// DefWindowProcW), and destroys every window it made at the end.
class RecordingWindows {
 public:
  explicit RecordingWindows(UINT class_style = 0);
  ~RecordingWindows();

  HWND Create(const std::string& label,
              DWORD style,
              DWORD exstyle,
              RECT rect,
              HWND parent = nullptr);
  // Only these messages are kept from now on (empty: all); the log is
  // emptied.
  void Watch(std::set<UINT> messages) {
    watched_ = std::move(messages);
    log_.clear();
  }
  void Clear() { log_.clear(); }
  const std::vector<Recorded>& log() const { return log_; }
  // "label:NAME" for each record, the message by its name.
  std::vector<std::string> Names() const;
  // Dispatches what the queue holds now (WM_PAINT included).
  static void Pump();
  // Pumps until |done| holds; false only after test_support::kNoHangMs (a
  // backend's thread may send here meanwhile).
  static bool PumpUntil(const std::function<bool()>& done);

  // Answers to give instead of DefWindowProcW's: message -> result.
  void Answer(HWND hwnd, UINT message, LRESULT result);
  // Runs |hook| when any of the windows gets |message| (before answering).
  void OnMessage(UINT message, std::function<void(HWND, WPARAM, LPARAM)> hook);

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

  std::wstring class_name_;
  std::set<UINT> watched_;
  std::vector<Recorded> log_;
  std::vector<HWND> windows_;
  std::vector<std::pair<HWND, std::string>> labels_;
  std::vector<std::pair<std::pair<HWND, UINT>, LRESULT>> answers_;
  std::vector<std::pair<UINT, std::function<void(HWND, WPARAM, LPARAM)>>>
      hooks_;
};

// The name of a window message ("WM_SIZE"), or its number.
std::string MessageName(UINT message);

}  // namespace user
}  // namespace platform

#endif  // PLATFORM_USER_WINDOW_TEST_UTIL_H_
