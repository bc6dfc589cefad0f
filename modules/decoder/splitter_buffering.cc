/*
 * Takes the end of the last queued packet minus the end of the last delivered sample as the lead.
 * Demuxing moves the first, delivery the second. The lead decides both when the listener is told
 * and when the demux thread may go on.
 */
#include "modules/decoder/splitter_buffering.h"

#include <utility>

namespace codec_module {

namespace {

std::atomic<int64_t> g_read_ahead{SplitterBuffering::kMinReadAhead};

}  // namespace

// static
int64_t SplitterBuffering::ReadAheadTime() {
  return g_read_ahead;
}

// static
bool SplitterBuffering::SetReadAheadTime(int64_t time) {
  const bool valid = time >= kMinReadAhead;
  g_read_ahead = valid ? time : kMinReadAhead;
  return valid;
}

SplitterBuffering::SplitterBuffering(std::function<bool()> still_arriving)
    : still_arriving_(std::move(still_arriving)) {}

void SplitterBuffering::SetListener(IBufferingEventListener* listener) {
  // Clearing is always allowed: the engine lets go of a splitter that way.
  if (listener && !still_arriving_())
    return;
  std::lock_guard<std::mutex> lock(mutex_);
  listener_ = listener;
}

IBufferingEventListener* SplitterBuffering::TakeListener() {
  std::lock_guard<std::mutex> lock(mutex_);
  return listener_;
}

void SplitterBuffering::Reset() {
  if (IBufferingEventListener* listener = TakeListener())
    listener->OnBufferingEnd();
  end_ = 0;
  start_ = 0;
  buffering_ = false;
  ended_ = false;
}

void SplitterBuffering::OnDemuxed(int64_t stop) {
  end_ = stop;
  IBufferingEventListener* listener = TakeListener();
  // The exchange comes last, so the flag is cleared only when the end is really reported. With
  // delivery at 10 s and 4 s of read-ahead, packets must pass 14 s, while buffering begins below
  // 10.6 s.
  if (listener && end_ - start_ > ReadAheadTime() && buffering_.exchange(false))
    listener->OnBufferingEnd();
}

void SplitterBuffering::OnDelivered(int64_t stop) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    start_ = stop;
    room_.notify_all();
  }
  CheckUnderrun();
}

void SplitterBuffering::CheckUnderrun() {
  IBufferingEventListener* listener = TakeListener();
  if (!listener || end_ - start_ >= kUnderrun || ended_)
    return;
  if (!buffering_.exchange(true))
    listener->OnBufferingBegin();
}

void SplitterBuffering::OnEndOfStream() {
  // Set first, so the lead draining after the last packet is not taken for an underrun.
  ended_ = true;
  IBufferingEventListener* listener = TakeListener();
  if (buffering_.exchange(false) && listener)
    listener->OnBufferingEnd();
  Wake();
}

void SplitterBuffering::WaitForRoom(int64_t budget,
                                    const std::atomic<bool>& abort) {
  std::unique_lock<std::mutex> lock(mutex_);
  room_.wait(lock, [&] { return abort || end_ - start_ < budget; });
}

// Taking the lock keeps the notice from falling between a waiter's check and its sleep; |abort|
// must be set before this call.
void SplitterBuffering::Wake() {
  std::lock_guard<std::mutex> lock(mutex_);
  room_.notify_all();
}

}  // namespace codec_module
