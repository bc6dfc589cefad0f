/*
 * Signals events and semaphores at reference times from a single thread. Requests sit in a map
 * keyed by cookie and guarded by mutex_; adding one wakes Run, which signals what is due and
 * sleeps until the earliest time left. Unadvise only erases, so the thread may wake for a removed
 * request, find nothing due and sleep again.
 */
#include "clock_advise_thread.h"

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <chrono>

#include "platform/kernel.h"

namespace platform {
namespace dshow {

REFERENCE_TIME MonotonicReferenceTime() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // UNITS is one second in 100 ns steps: 2 s and 500 ns become 20,000,005.
  return static_cast<REFERENCE_TIME>(now.tv_sec) * UNITS + now.tv_nsec / 100;
}

ClockAdviseThread::ClockAdviseThread() = default;

ClockAdviseThread::~ClockAdviseThread() {
  {
    // Setting the flag under the lock keeps Run from testing it, missing the notification and then
    // waiting for good.
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable())
    thread_.join();
}

DWORD_PTR ClockAdviseThread::AdviseOnce(REFERENCE_TIME when, HANDLE event) {
  return Add({when, 0, event});
}

DWORD_PTR ClockAdviseThread::AdvisePeriodic(REFERENCE_TIME start,
                                            REFERENCE_TIME period,
                                            HANDLE semaphore) {
  return Add({start, period, semaphore});
}

bool ClockAdviseThread::Unadvise(DWORD_PTR cookie) {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_.erase(cookie) > 0;
}

DWORD_PTR ClockAdviseThread::Add(const Request& request) {
  DWORD_PTR cookie;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    cookie = next_cookie_++;
    requests_[cookie] = request;
    // Checked under the lock, so two first callers cannot both start a thread.
    if (!thread_.joinable())
      thread_ = std::thread(&ClockAdviseThread::Run, this);
  }
  wake_.notify_all();
  return cookie;
}

REFERENCE_TIME ClockAdviseThread::SignalDue(REFERENCE_TIME now) {
  REFERENCE_TIME earliest = MAX_TIME;
  for (auto it = requests_.begin(); it != requests_.end();) {
    Request& request = it->second;
    if (request.next <= now) {
      if (request.period == 0) {
        SetEvent(request.handle);
        // erase returns the following entry, so this path must skip the increment below.
        it = requests_.erase(it);
        continue;
      }
      // One release per period that has passed, so a late wake-up loses
      // no tick.
      REFERENCE_TIME passed = (now - request.next) / request.period + 1;
      // With next 100, period 10 and now 125, passed is 3, for the ticks at 100, 110 and 120; next
      // becomes 130, which is later than now.
      ReleaseSemaphore(request.handle, static_cast<LONG>(passed), nullptr);
      request.next += passed * request.period;
    }
    if (request.next < earliest)
      earliest = request.next;
    ++it;
  }
  return earliest;
}

void ClockAdviseThread::Run() {
  pthread_setname_np(pthread_self(), "ClockAdvise");
  std::unique_lock<std::mutex> lock(mutex_);
  while (!quit_) {
    REFERENCE_TIME now = MonotonicReferenceTime();
    REFERENCE_TIME earliest = SignalDue(now);
    if (earliest == MAX_TIME) {
      // With nothing pending there is no deadline; Add or the destructor ends this wait.
      wake_.wait(lock);
      continue;
    }
    // steady_clock is the monotonic clock, so reference times map onto it
    // directly; far times are approached an hour at a time (no overflow).
    REFERENCE_TIME until =
        std::min<REFERENCE_TIME>(earliest, now + 3600 * UNITS);
    std::chrono::steady_clock::time_point deadline(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::nanoseconds(until * 100)));
    wake_.wait_until(lock, deadline);
  }
}

}  // namespace dshow
}  // namespace platform
