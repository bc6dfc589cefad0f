// The event queue of a graph manager: what filters notify and the manager
// raises, held for the application (GetEvent), announced through a
// manual-reset event and an optional window message, with the default
// handling of EC_COMPLETE (one event once every rendered stream completed).

#ifndef PLATFORM_DSHOW_GRAPH_GRAPH_EVENT_QUEUE_H_
#define PLATFORM_DSHOW_GRAPH_GRAPH_EVENT_QUEUE_H_

#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/dshow/graph/graph_topology.h"
#include "platform/dshow/interfaces.h"

namespace platform {
namespace dshow {

class GraphEventQueue {
 public:
  GraphEventQueue();
  ~GraphEventQueue();
  GraphEventQueue(const GraphEventQueue&) = delete;
  GraphEventQueue& operator=(const GraphEventQueue&) = delete;

  // An event from a filter (IMediaEventSink::Notify) or from the manager.
  void Notify(LONG code, LONG_PTR param1, LONG_PTR param2);

  // Streaming starts (again) with the streams of |renderers| expected to
  // report EC_COMPLETE. Only those count: a completion named by another
  // filter (a renderer with nothing connected ends at once) is dropped. With
  // no renderer known, each EC_COMPLETE is passed on.
  void StartCompletion(const StreamsByRenderer& renderers);
  // Streaming stopped: completions that still come are stale.
  void StopCompletion();
  // Whether every expected stream reported EC_COMPLETE since the start.
  bool AllStreamsComplete() const;

  HANDLE event_handle() const { return event_; }
  // E_ABORT when nothing came within |timeout_ms| (negative: no limit).
  HRESULT GetEvent(LONG* code,
                   LONG_PTR* param1,
                   LONG_PTR* param2,
                   LONG timeout_ms);
  // Waits for EC_COMPLETE, EC_ERRORABORT or EC_USERABORT, dropping the
  // events before it; E_ABORT on time-out (|code| 0 then).
  HRESULT WaitForCompletion(LONG timeout_ms, LONG* code);
  HRESULT CancelDefaultHandling(LONG code);
  HRESULT RestoreDefaultHandling(LONG code);
  HRESULT SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instance_data);
  HRESULT SetNotifyFlags(LONG flags);
  LONG notify_flags() const;

 private:
  struct Event {
    LONG code;
    LONG_PTR param1;
    LONG_PTR param2;
  };

  // Called with |mutex_| held.
  void Queue(const Event& event);
  // |sender| is the identity of the filter named by the event, or null.
  void OnComplete(LONG_PTR status, IUnknown* sender);
  template <class Predicate>
  bool WaitFor(std::unique_lock<std::mutex>& lock,
               LONG timeout_ms,
               Predicate ready);

  mutable std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<Event> events_;
  const HANDLE event_;  // Manual reset: set while events wait.
  OAHWND window_ = 0;
  LONG message_ = 0;
  LONG_PTR instance_data_ = 0;
  LONG flags_ = 0;
  bool default_complete_ = true;
  // EC_COMPLETE counting.
  bool streaming_ = false;
  StreamsByRenderer pending_;  // Streams yet to complete, by renderer.
  int expected_ = 0;
  int completed_ = 0;
  HRESULT complete_status_ = S_OK;
};

}  // namespace dshow
}  // namespace platform

#endif  // PLATFORM_DSHOW_GRAPH_GRAPH_EVENT_QUEUE_H_
