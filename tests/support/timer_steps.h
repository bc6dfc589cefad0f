// Steps of a test run by a timer of the test's own thread, each once the one
// before it ran and its condition holds. They run inside nested loops too (a
// drop list's, a menu's), where the test's own code waits in a dispatch until
// the loop ends.

#ifndef TESTS_SUPPORT_TIMER_STEPS_H_
#define TESTS_SUPPORT_TIMER_STEPS_H_

#include <stddef.h>

#include <deque>
#include <functional>
#include <string>

#include "platform/user.h"

namespace test_support {

class TimerSteps {
 public:
  // Conditions are looked at every |interval_ms| on this thread.
  explicit TimerSteps(unsigned interval_ms = 10);
  ~TimerSteps();
  TimerSteps(const TimerSteps&) = delete;
  TimerSteps& operator=(const TimerSteps&) = delete;

  // Queues |step|, named for failure messages, to run once |ready| answers
  // true.
  void Then(std::string name,
            std::function<bool()> ready,
            std::function<void()> step);
  void Then(std::string name, std::function<void()> step);

  bool done() const { return steps_.empty(); }
  // The step still waiting ("" when all ran).
  std::string waiting() const;

 private:
  struct Step {
    std::string name;
    std::function<bool()> ready;
    std::function<void()> run;
  };
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  void OnTimer();

  HWND hwnd_;
  bool running_ = false;
  std::deque<Step> steps_;
};

}  // namespace test_support

#endif  // TESTS_SUPPORT_TIMER_STEPS_H_
