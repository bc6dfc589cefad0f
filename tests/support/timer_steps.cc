#include "support/timer_steps.h"

#include <utility>

#include "support/message_window.h"

namespace test_support {

namespace {
constexpr UINT_PTR kTimerId = 1;
}  // namespace

TimerSteps::TimerSteps(unsigned interval_ms)
    : hwnd_(MakeMessageWindow(&TimerSteps::Proc)) {
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetTimer(hwnd_, kTimerId, interval_ms, nullptr);
}

TimerSteps::~TimerSteps() {
  KillTimer(hwnd_, kTimerId);
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
  DestroyWindow(hwnd_);
}

void TimerSteps::Then(std::string name,
                      std::function<bool()> ready,
                      std::function<void()> step) {
  steps_.push_back({std::move(name), std::move(ready), std::move(step)});
}

void TimerSteps::Then(std::string name, std::function<void()> step) {
  Then(
      std::move(name), [] { return true; }, std::move(step));
}

std::string TimerSteps::waiting() const {
  return steps_.empty() ? std::string() : steps_.front().name;
}

void TimerSteps::OnTimer() {
  // A step that runs a nested loop of its own gets timer messages there: the
  // steps after it wait until it returns. So does a condition that waits for
  // the screen by pumping messages: a nested look would pop the step the
  // outer one is still reading.
  if (running_ || steps_.empty())
    return;
  running_ = true;
  if (steps_.front().ready()) {
    Step step = std::move(steps_.front());
    steps_.pop_front();
    step.run();
  }
  running_ = false;
}

LRESULT CALLBACK TimerSteps::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER && wp == kTimerId) {
    if (auto* self = reinterpret_cast<TimerSteps*>(
            GetWindowLongPtrW(hwnd, GWLP_USERDATA))) {
      self->OnTimer();
    }
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace test_support
