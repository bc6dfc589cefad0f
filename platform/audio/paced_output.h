// Common part of the outputs without hardware: a queue of a fixed length
// drained by a RealTimePlayhead, with Write blocking while it is full.
// Subclasses see the frames as they are queued, played and dropped.

#ifndef PLATFORM_AUDIO_PACED_OUTPUT_H_
#define PLATFORM_AUDIO_PACED_OUTPUT_H_

#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/audio/audio_output.h"
#include "platform/audio/real_time_playhead.h"
#include "platform/types.h"

namespace platform {
namespace audio {

class PLATFORM_EXPORT_FOR_TESTING PacedOutput : public AudioOutput {
 public:
  // |buffer_ms| is the length of the queue; |speed| scales the pace (1.0 =
  // real time).
  PacedOutput(int buffer_ms, double speed);
  ~PacedOutput() override;

  bool Open(const PcmFormat& wanted, PcmFormat* accepted) override;
  size_t Write(const void* data, size_t frames) override;
  void Pause() override;
  void Resume() override;
  void Flush() override;
  bool Drain() override;
  int64_t TakeBack(int64_t frames) override;
  void Nudge() override;
  int64_t FramesPlayed() override;
  int64_t FramesQueued() override;
  int64_t BufferFrames() const override;
  void Close() override;
  bool DeviceLost() const override { return false; }

 protected:
  // Called under the lock. OnOpen may refuse the format.
  virtual bool OnOpen(const PcmFormat& format) { return true; }
  virtual void OnQueued(const uint8_t* data, size_t frames) {}
  // Frames up to |played| (counted from Open) have played.
  virtual void OnPlayed(int64_t played) {}
  virtual void OnDropQueued() {}
  // The newest |frames| queued frames are taken back.
  virtual void OnTakenBack(int64_t frames) {}
  virtual void OnClose() {}

  const PcmFormat& format() const { return format_; }

 private:
  // Brings the subclass up to the playhead; returns the frames played.
  int64_t UpdateLocked(RealTimePlayhead::Clock::time_point now);

  const int buffer_ms_;
  const double speed_;
  mutable std::mutex mu_;
  std::condition_variable changed_;
  PcmFormat format_;
  std::unique_ptr<RealTimePlayhead> playhead_;
  int64_t buffer_frames_ = 0;
  bool open_ = false;
  // Bumped by Flush and Close so that waiting calls know to give up.
  uint64_t interruptions_ = 0;
  // Set by Nudge: the next wait for room ends Write instead.
  bool nudged_ = false;
};

}  // namespace audio
}  // namespace platform

#endif  // PLATFORM_AUDIO_PACED_OUTPUT_H_
