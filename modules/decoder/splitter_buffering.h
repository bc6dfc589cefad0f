// How far the splitter has read ahead of what its reference output pin
// delivered, and the engine's buffering listener: told when playback is
// about to starve (less than 0.6 s ahead, or a source read has to wait)
// and when more than the read-ahead time lies ahead again (or the stream
// ended). The listener is kept only for a source whose bytes still arrive,
// so a local file never hears of buffering. The demux thread waits here
// while it is as far ahead as it may be.
//
// Times are 100-ns units relative to the segment. The listener is called
// on the demux and delivery threads, without a lock held.

#ifndef MODULES_DECODER_SPLITTER_BUFFERING_H_
#define MODULES_DECODER_SPLITTER_BUFFERING_H_

#include <stdint.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "kestrel/buffering_interfaces.h"

namespace codec_module {

class SplitterBuffering {
 public:
  static constexpr int64_t kMinReadAhead = 40000000;     // 4 s.
  static constexpr int64_t kUnderrun = 6000000;          // 0.6 s.
  static constexpr int64_t kStartBufferSpan = 10000000;  // 1 s.

  // The read-ahead time, shared by the module's splitters.
  static int64_t ReadAheadTime();
  // Below the minimum the minimum is stored and false returned.
  static bool SetReadAheadTime(int64_t time);

  // |still_arriving| is asked when a listener is offered.
  explicit SplitterBuffering(std::function<bool()> still_arriving);

  void SetListener(IBufferingEventListener* listener);
  int64_t BufferedTime() const { return end_ - start_; }

  // On the demux thread: a new segment (or start) begins; ends buffering.
  void Reset();
  // A packet of the reference stream ending at |stop| was queued.
  void OnDemuxed(int64_t stop);
  // The reference pin delivered a sample ending at |stop|.
  void OnDelivered(int64_t stop);
  // A source read has to wait, or a sample was delivered: starving?
  void CheckUnderrun();
  void OnEndOfStream();

  // Blocks the demux thread while at least |budget| lies ahead, until more
  // is delivered or Wake.
  void WaitForRoom(int64_t budget, const std::atomic<bool>& abort);
  void Wake();

 private:
  IBufferingEventListener* TakeListener();

  const std::function<bool()> still_arriving_;
  std::mutex mutex_;
  std::condition_variable room_;
  IBufferingEventListener* listener_ = nullptr;  // Not referenced.
  std::atomic<int64_t> end_{0};
  std::atomic<int64_t> start_{0};
  std::atomic<bool> buffering_{false};
  std::atomic<bool> ended_{false};
};

}  // namespace codec_module

#endif  // MODULES_DECODER_SPLITTER_BUFFERING_H_
