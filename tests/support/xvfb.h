// A virtual X display for tests of the display backend: Xvfb started on a
// free display number it picks itself (-displayfd), ended with the object.

#ifndef TESTS_SUPPORT_XVFB_H_
#define TESTS_SUPPORT_XVFB_H_

#include <sys/types.h>

#include <memory>
#include <string>

namespace test_support {

class Xvfb {
 public:
  // Starts a server of one |width| x |height| screen, 24 bits deep. Null
  // with the reason in |why| when Xvfb is not installed or does not start.
  static std::unique_ptr<Xvfb> Start(int width, int height, std::string* why);
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  // ":N", for XOpenDisplay.
  const std::string& display() const { return display_; }

  // Starts a window manager (openbox, the Debian package) on the display,
  // ended before the server. False with the reason in |why| when it cannot
  // be started. It has taken the display once the root window names it
  // (_NET_SUPPORTING_WM_CHECK): the caller waits for that.
  bool StartWindowManager(std::string* why);
  // For a test whose window manager never took the display: whether it
  // still runs or how it ended, and what it printed.
  std::string WindowManagerReport();

 private:
  Xvfb(pid_t pid, std::string display);

  pid_t pid_;
  pid_t window_manager_ = -1;
  int window_manager_status_ = -1;  // Once it has ended.
  std::string window_manager_log_;
  std::string display_;
};

}  // namespace test_support

#endif  // TESTS_SUPPORT_XVFB_H_
