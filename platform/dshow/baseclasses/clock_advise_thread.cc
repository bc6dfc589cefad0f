/*
 * Signals events and semaphores when a clock reaches the times asked for, all from one thread that
 * the first request starts. AdviseTime and AdvisePeriodic check their arguments and store a
 * request through Add, which wakes the thread. Run then has SignalDue fire what is due and sleeps
 * until the earliest time left. mutex_ guards the requests, the cookie counter and the quit flag.
 */
#include "platform/dshow/baseclasses/clock_advise_thread.h"

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "platform/kernel.h"

namespace platform {
namespace dshow {

// Counts in units of 100 ns: 1.5 seconds is 15,000,000. Setting the wall clock does not move it.
REFERENCE_TIME MonotonicReferenceTime() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<REFERENCE_TIME>(now.tv_sec) * UNITS + now.tv_nsec / 100;
}

namespace {

// A request's first time lies after 0 and before MAX_TIME.
bool IsAdviseTime(REFERENCE_TIME time) {
  return time > 0 && time < MAX_TIME;
}

}  // namespace

ClockAdviseThread::ClockAdviseThread()
    : ClockAdviseThread(Options{&MonotonicReferenceTime, "ClockAdvise",
                                // Far times are approached an hour at a time.
                                3600 * UNITS,
                                /*release_missed_periods=*/true}) {}

ClockAdviseThread::ClockAdviseThread(Options options)
    : options_(std::move(options)) {}

// The lock is released before the join, because Run needs it to see quit_. Requests still waiting
// are dropped without a signal.
ClockAdviseThread::~ClockAdviseThread() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable())
    thread_.join();
}

HRESULT ClockAdviseThread::AdviseTime(REFERENCE_TIME base,
                                      REFERENCE_TIME stream,
                                      HEVENT event,
                                      DWORD_PTR* cookie) {
  if (!cookie)
    return E_POINTER;
  *cookie = 0;
  // Comparing with MAX_TIME - stream avoids an overflow in the sum, and the sign checks before it
  // keep the subtraction in range.
  if (!event || base < 0 || stream < 0 || base > MAX_TIME - stream ||
      !IsAdviseTime(base + stream))
    return E_INVALIDARG;
  *cookie = Add({base + stream, 0, reinterpret_cast<HANDLE>(event)});
  return S_OK;
}

HRESULT ClockAdviseThread::AdvisePeriodic(REFERENCE_TIME start,
                                          REFERENCE_TIME period,
                                          HSEMAPHORE semaphore,
                                          DWORD_PTR* cookie) {
  if (!cookie)
    return E_POINTER;
  *cookie = 0;
  if (!semaphore || !IsAdviseTime(start) || period <= 0)
    return E_INVALIDARG;
  *cookie = Add({start, period, reinterpret_cast<HANDLE>(semaphore)});
  return S_OK;
}

// Returns S_FALSE for an unknown cookie, including that of a one-time request that has already
// fired.
HRESULT ClockAdviseThread::Unadvise(DWORD_PTR cookie) {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_.erase(cookie) > 0 ? S_OK : S_FALSE;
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
  // The new request may be due before the time the thread is sleeping towards.
  wake_.notify_all();
  return cookie;
}

// Returns the earliest time left, or MAX_TIME if no request remains. The caller holds mutex_.
REFERENCE_TIME ClockAdviseThread::SignalDue(REFERENCE_TIME now) {
  REFERENCE_TIME earliest = MAX_TIME;
  for (auto it = requests_.begin(); it != requests_.end();) {
    Request& request = it->second;
    if (request.next <= now) {
      if (request.period == 0) {
        SetEvent(request.handle);
        it = requests_.erase(it);
        continue;
      }
      if (options_.release_missed_periods) {
        // One release per period that has passed, so a late wake-up loses
        // no tick.
        REFERENCE_TIME passed = (now - request.next) / request.period + 1;
        ReleaseSemaphore(request.handle, static_cast<LONG>(passed), nullptr);
        // With next 100, period 50 and now 220, three periods have passed and next becomes 250.
        request.next += passed * request.period;
      } else {
        ReleaseSemaphore(request.handle, 1, nullptr);
        request.next += request.period;
        // Missed ticks are skipped here: with the same numbers next would be 150, still past, so
        // it becomes 270.
        if (request.next <= now)
          request.next = now + request.period;
      }
    }
    earliest = std::min(earliest, request.next);
    ++it;
  }
  return earliest;
}

void ClockAdviseThread::Run() {
  pthread_setname_np(pthread_self(), options_.thread_name);
  std::unique_lock<std::mutex> lock(mutex_);
  while (!quit_) {
    if (requests_.empty()) {
      wake_.wait(lock);
      continue;
    }
    const REFERENCE_TIME now = options_.now();
    const REFERENCE_TIME earliest = SignalDue(now);
    // The last request has just fired, so the loop returns to the untimed wait.
    if (earliest == MAX_TIME)
      continue;
    // Rounded up, so the thread neither wakes before the time nor spins.
    const REFERENCE_TIME wait = std::min(earliest - now, options_.max_wait);
    // Turns 100 ns units into microseconds: 25 units become 3. Waking early through max_wait or a
    // notify only costs another pass.
    wake_.wait_for(lock, std::chrono::microseconds(wait / 10 + 1));
  }
}

}  // namespace dshow
}  // namespace platform
