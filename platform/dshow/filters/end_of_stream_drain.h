// The wait for a sound output to play out what it holds, on a thread of its
// own ("AudioDrain"): an audio renderer's end of stream is due on the clock
// when the last sample's stamp has passed, but a sample that came late (the
// decoder starved while the clock ran on) may still sit in the device, and
// whoever hears the end stops the graph, which drops it. The renderer asks
// here instead of signalling at once, without holding up the thread that
// delivered the end or the graph's state changes.

#ifndef PLATFORM_DSHOW_FILTERS_END_OF_STREAM_DRAIN_H_
#define PLATFORM_DSHOW_FILTERS_END_OF_STREAM_DRAIN_H_

#include <stdint.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {
namespace dshow {

class EndOfStreamDrain {
 public:
  // Blocks until the output played everything written (true); a flush or
  // close of the output, or its loss, ends it early (false).
  using Drain = std::function<bool()>;
  // Called on the thread after the drain of |request| with its result; the
  // owner compares |request| with latest() to tell a stale wait from the
  // current one.
  using Drained = std::function<void(uint64_t request, bool played_out)>;

  EndOfStreamDrain(Drain drain, Drained drained);
  // Joins the thread: the owner first calls Quit and wakes a drain in
  // progress (closes the output).
  ~EndOfStreamDrain();
  EndOfStreamDrain(const EndOfStreamDrain&) = delete;
  EndOfStreamDrain& operator=(const EndOfStreamDrain&) = delete;

  // Starts a wait (the thread is made with the first) and returns its
  // number; a wait asked for during another runs once that one returned.
  uint64_t Request();
  uint64_t latest() const;
  // No Drained call is made after this returns or while it is made.
  void Quit();

 private:
  void Run();

  const Drain drain_;
  const Drained drained_;
  mutable std::mutex mu_;
  std::condition_variable wake_;
  uint64_t requested_ = 0;
  uint64_t served_ = 0;
  bool quit_ = false;
  // Held while Drained runs, so that Quit waits for a call in progress.
  std::mutex calling_;
  std::thread thread_;
};

}  // namespace dshow
}  // namespace platform

#endif  // PLATFORM_DSHOW_FILTERS_END_OF_STREAM_DRAIN_H_
