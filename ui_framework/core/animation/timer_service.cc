/*
 * Runs callbacks from window-less system timers, looked up by timer id in one table. Stopping a
 * timer only clears its entry's owner; OnTimer erases such entries after the callback, and deletes
 * the service once the table is empty. Pointers to the service should therefore not be kept across
 * ticks.
 */
#include "ui_framework/core/animation/timer_service.h"
#include "ui_framework/core/base/ui_thread.h"

namespace velk_ui {

namespace {

TimerService* g_service = nullptr;

}  // namespace

TimerService::TimerService() = default;
TimerService::~TimerService() = default;

// static
TimerService* TimerService::Instance() {
  DCHECK_ON_UI_THREAD();
  if (!g_service)
    g_service = new TimerService;
  return g_service;
}

// static
TimerService* TimerService::Current() {
  return g_service;
}

// static
void TimerService::Shutdown() {
  delete g_service;
  g_service = nullptr;
}

// The owner must not be null, since a null owner marks a stopped entry. After KillTimer the same
// owner gets a new entry with the new callback.
void* TimerService::SetTimer(void* owner, UINT interval, Callback callback) {
  DCHECK_ON_UI_THREAD();
  for (auto& timer : timers_) {
    if (timer.second.owner == owner) {
      ::SetTimer(nullptr, timer.first, interval, &TimerService::OnTimer);
      return owner;
    }
  }
  UINT_PTR id = ::SetTimer(nullptr, 0, interval, &TimerService::OnTimer);
  // With id 0 no timer exists and nothing is listed, so KillTimer later answers false for this
  // key.
  if (id != 0)
    timers_[id] = Entry{owner, std::move(callback)};
  return owner;
}

bool TimerService::KillTimer(void** key) {
  DCHECK_ON_UI_THREAD();
  if (!key || !*key)
    return false;
  for (auto& timer : timers_) {
    if (timer.second.owner == *key) {
      ::KillTimer(nullptr, timer.first);
      timer.second.owner = nullptr;  // erased after the current tick
      *key = nullptr;
      return true;
    }
  }
  return false;
}

// Stopped entries waiting to be erased are not counted.
size_t TimerService::timer_count() const {
  size_t live = 0;
  for (const auto& timer : timers_)
    live += timer.second.owner != nullptr;
  return live;
}

// static
void CALLBACK TimerService::OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
  TimerService* service = g_service;
  if (!service)
    return;
  auto found = service->timers_.find(id);
  if (found != service->timers_.end() && found->second.owner) {
    // A copy, so the callback may stop or start timers.
    Callback callback = found->second.callback;
    // Read before the call, as the callback may clear the entry's owner through KillTimer.
    void* owner = found->second.owner;
    if (callback)
      callback(owner);
  }
  if (g_service != service)
    return;  // shut down from inside the callback
  // Runs at a tick of any id, even one that is not in the table.
  for (auto it = service->timers_.begin(); it != service->timers_.end();) {
    if (!it->second.owner)
      it = service->timers_.erase(it);
    else
      ++it;
  }
  if (service->timers_.empty()) {
    delete service;
    g_service = nullptr;
  }
}

}  // namespace velk_ui
