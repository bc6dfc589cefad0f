// Another program dragging files onto the test's windows over XDND, as a
// file manager does on the virtual display the test runs on: it offers a
// text/uri-list, enters the window under a screen point, moves, drops when
// the window accepts (leaves when not) and serves the list when asked. It
// runs on a thread of its own, so the test's thread can pump its windows
// meanwhile.

#ifndef TESTS_SUPPORT_XDND_SOURCE_H_
#define TESTS_SUPPORT_XDND_SOURCE_H_

#include <atomic>
#include <string>
#include <thread>

namespace test_support {

class XdndFileSource {
 public:
  // Starts the drag of |uri_list| onto the window at (x, y) of $DISPLAY.
  XdndFileSource(int x, int y, std::string uri_list);
  // Waits for the drag to end (bounded by kNoHangMs).
  ~XdndFileSource();
  XdndFileSource(const XdndFileSource&) = delete;
  XdndFileSource& operator=(const XdndFileSource&) = delete;

  // The drag ended: finished, refused, or given up.
  bool done() const { return done_; }
  // The target said it took the drop (XdndFinished with success).
  bool accepted() const { return accepted_; }
  // The target asked for the list.
  bool served() const { return served_; }
  // Why the drag could not start, when it could not.
  const std::string& failure() const { return failure_; }

 private:
  void Run(int x, int y);

  std::string uri_list_;
  std::string failure_;
  std::atomic<bool> done_{false};
  std::atomic<bool> accepted_{false};
  std::atomic<bool> served_{false};
  std::thread thread_;
};

}  // namespace test_support

#endif  // TESTS_SUPPORT_XDND_SOURCE_H_
