#include "platform/dshow/graph/graph_event_queue.h"

#include <chrono>

#include "platform/kernel.h"
#include "platform/user.h"

namespace platform {
namespace dshow {

GraphEventQueue::GraphEventQueue()
    : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

GraphEventQueue::~GraphEventQueue() {
  if (event_)
    CloseHandle(event_);
}

namespace {

void PostNotifyMessage(OAHWND window, LONG message, LONG_PTR data) {
  PostMessageW(reinterpret_cast<HWND>(window), static_cast<UINT>(message), 0,
               data);
}

}  // namespace

void GraphEventQueue::Notify(LONG code, LONG_PTR param1, LONG_PTR param2) {
  // The sender is alive while it notifies; its identity is asked for
  // outside the lock, since that calls into the filter. Only for the
  // default handling: otherwise |param2| is just passed on.
  IUnknown* sender = nullptr;
  if (code == EC_COMPLETE && param2) {
    bool counted;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      counted = default_complete_;
    }
    if (counted)
      sender = Identity(reinterpret_cast<IBaseFilter*>(param2));
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (code == EC_COMPLETE) {
    // With notifications off the handle still tells the end of each stream.
    if (flags_ & AM_MEDIAEVENT_NONOTIFY)
      SetEvent(event_);
    if (default_complete_) {
      OnComplete(param1, sender);
      return;
    }
  }
  Queue({code, param1, param2});
}

void GraphEventQueue::OnComplete(LONG_PTR status, IUnknown* sender) {
  if (!streaming_)
    return;  // From before a stop or a seek.
  if (expected_ > 0 && sender) {
    // One completion per stream of a counted renderer; anything else named
    // (an unconnected renderer, a repeat) is not a stream of this graph.
    auto it = pending_.find(sender);
    if (it == pending_.end() || it->second == 0)
      return;
    --it->second;
  }
  HRESULT hr = static_cast<HRESULT>(status);
  if (FAILED(hr) && SUCCEEDED(complete_status_))
    complete_status_ = hr;
  if (expected_ == 0) {
    // No renderer is known: each completion is all there is to tell.
    ++completed_;
    Queue({EC_COMPLETE, complete_status_, 0});
    return;
  }
  if (completed_ >= expected_)
    return;
  if (++completed_ == expected_)
    Queue({EC_COMPLETE, complete_status_, 0});
}

void GraphEventQueue::Queue(const Event& event) {
  if (flags_ & AM_MEDIAEVENT_NONOTIFY)
    return;
  events_.push_back(event);
  SetEvent(event_);
  queued_.notify_all();
  // Posted under the lock, so SetNotifyWindow(NULL) returning means no
  // message follows.
  if (window_) {
    PostNotifyMessage(window_, message_, instance_data_);
  }
}

void GraphEventQueue::StartCompletion(const StreamsByRenderer& renderers) {
  std::lock_guard<std::mutex> lock(mutex_);
  streaming_ = true;
  pending_ = renderers;
  expected_ = 0;
  for (const auto& renderer : renderers)
    expected_ += renderer.second;
  completed_ = 0;
  complete_status_ = S_OK;
}

void GraphEventQueue::StopCompletion() {
  std::lock_guard<std::mutex> lock(mutex_);
  streaming_ = false;
  completed_ = 0;
}

bool GraphEventQueue::AllStreamsComplete() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return streaming_ && completed_ > 0 && completed_ >= expected_;
}

template <class Predicate>
bool GraphEventQueue::WaitFor(std::unique_lock<std::mutex>& lock,
                              LONG timeout_ms,
                              Predicate ready) {
  if (timeout_ms < 0) {
    queued_.wait(lock, ready);
    return true;
  }
  return queued_.wait_for(lock, std::chrono::milliseconds(timeout_ms), ready);
}

HRESULT GraphEventQueue::GetEvent(LONG* code,
                                  LONG_PTR* param1,
                                  LONG_PTR* param2,
                                  LONG timeout_ms) {
  if (!code || !param1 || !param2)
    return E_POINTER;
  std::unique_lock<std::mutex> lock(mutex_);
  if (!WaitFor(lock, timeout_ms, [this] { return !events_.empty(); })) {
    *code = 0;
    *param1 = *param2 = 0;
    return E_ABORT;
  }
  const Event event = events_.front();
  events_.pop_front();
  if (events_.empty())
    ResetEvent(event_);
  *code = event.code;
  *param1 = event.param1;
  *param2 = event.param2;
  return S_OK;
}

HRESULT GraphEventQueue::WaitForCompletion(LONG timeout_ms, LONG* code) {
  if (!code)
    return E_POINTER;
  auto is_end = [](const Event& event) {
    return event.code == EC_COMPLETE || event.code == EC_ERRORABORT ||
           event.code == EC_USERABORT;
  };
  std::unique_lock<std::mutex> lock(mutex_);
  auto found = events_.end();
  bool ended = WaitFor(lock, timeout_ms, [&] {
    for (found = events_.begin(); found != events_.end(); ++found) {
      if (is_end(*found))
        return true;
    }
    return false;
  });
  // Every other event that came meanwhile is dropped.
  if (!ended) {
    events_.clear();
    ResetEvent(event_);
    *code = 0;
    return E_ABORT;
  }
  *code = found->code;
  events_.erase(events_.begin(), found + 1);
  if (events_.empty())
    ResetEvent(event_);
  return S_OK;
}

HRESULT GraphEventQueue::CancelDefaultHandling(LONG code) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Other events have no default handling here: they all reach the
  // application as they come.
  if (code == EC_COMPLETE)
    default_complete_ = false;
  return S_OK;
}

HRESULT GraphEventQueue::RestoreDefaultHandling(LONG code) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (code == EC_COMPLETE)
    default_complete_ = true;
  return S_OK;
}

HRESULT GraphEventQueue::SetNotifyWindow(OAHWND window,
                                         LONG message,
                                         LONG_PTR instance_data) {
  if (window && !IsWindow(reinterpret_cast<HWND>(window)))
    return E_INVALIDARG;
  std::lock_guard<std::mutex> lock(mutex_);
  window_ = window;
  message_ = message;
  instance_data_ = instance_data;
  // Events already waiting are announced by one message.
  if (window_ && !events_.empty())
    PostNotifyMessage(window_, message_, instance_data_);
  return S_OK;
}

HRESULT GraphEventQueue::SetNotifyFlags(LONG flags) {
  if (flags != 0 && flags != AM_MEDIAEVENT_NONOTIFY)
    return E_INVALIDARG;
  std::lock_guard<std::mutex> lock(mutex_);
  flags_ = flags;
  if (flags_ & AM_MEDIAEVENT_NONOTIFY) {
    events_.clear();
    ResetEvent(event_);
  }
  return S_OK;
}

LONG GraphEventQueue::notify_flags() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return flags_;
}

}  // namespace dshow
}  // namespace platform
