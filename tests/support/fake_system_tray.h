// A panel's system tray on a test's X display (the XEmbed system tray
// protocol): it takes the _NET_SYSTEM_TRAY_S0 selection, announces itself,
// and docks each icon window it is asked to into a row of its own window
// at the top right of the screen.

#ifndef TESTS_SUPPORT_FAKE_SYSTEM_TRAY_H_
#define TESTS_SUPPORT_FAKE_SYSTEM_TRAY_H_

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

class FakeSystemTray {
 public:
  // A point on the screen, for a person's click.
  struct Point {
    int x;
    int y;
  };

  // Null with the reason in |why| when the display cannot be opened or the
  // selection is taken. With |argb_visual| the tray names the screen's
  // 32-bit visual for its icons (_NET_SYSTEM_TRAY_VISUAL), as trays that
  // blend their icons do; null when the screen has none.
  static std::unique_ptr<FakeSystemTray> Start(const std::string& display,
                                               std::string* why,
                                               bool argb_visual = false);
  ~FakeSystemTray();
  FakeSystemTray(const FakeSystemTray&) = delete;
  FakeSystemTray& operator=(const FakeSystemTray&) = delete;

  // Waits (up to a minute) until |count| icons are docked and shown; the
  // centre of the newest one on the screen.
  bool AwaitDocked(size_t count, Point* centre);
  // The window docked |index|th (an X window id); 0 when none is.
  unsigned long DockedWindow(size_t index);

 private:
  struct X;
  explicit FakeSystemTray(std::unique_ptr<X> x);
  void Serve();

  std::unique_ptr<X> x_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Point> docked_;           // Centres, in docking order.
  std::vector<unsigned long> windows_;  // The same icons' windows.
  bool stopping_ = false;
};

}  // namespace test_support

#endif  // TESTS_SUPPORT_FAKE_SYSTEM_TRAY_H_
