// What an audio renderer filter plays through: the output chosen for it,
// the volume and balance applied to the samples it was given, the
// conversion to what the device accepted, and the figures the renderer
// reports (position as a clock, buffer fullness). Volume and balance may be
// changed from any thread while Render blocks. A change wakes a Render
// blocked for room, takes back from the output what it has not played and
// writes it again with the new gain, so fades are heard at once rather than
// after the output's whole queue (where the output can take back at all).

#ifndef PLATFORM_AUDIO_AUDIO_SINK_H_
#define PLATFORM_AUDIO_AUDIO_SINK_H_

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/audio_output.h"
#include "platform/audio/audio_output_factory.h"
#include "platform/audio/pcm_converter.h"
#include "platform/audio/pcm_format.h"
#include "platform/audio/pcm_gain.h"
#include "platform/audio/pcm_history.h"
#include "platform/types.h"

namespace platform {
namespace audio {

class PLATFORM_EXPORT_FOR_TESTING AudioSink {
 public:
  enum class RenderResult { kOk, kInterrupted, kDeviceLost, kNotOpen };

  AudioSink();
  ~AudioSink();
  AudioSink(const AudioSink&) = delete;
  AudioSink& operator=(const AudioSink&) = delete;

  // Opens the output |spec| names for |source|. Returns false when the
  // output cannot be opened or cannot take the format even converted.
  bool Open(const AudioOutputSpec& spec, const PcmFormat& source);
  // Takes an output already made (tests, or a renderer bound to a device).
  bool OpenWith(std::unique_ptr<AudioOutput> output, const PcmFormat& source);
  void Close();
  bool is_open() const;

  // The flushes and closes so far. A caller that decides under a lock of its
  // own that a sample plays takes this there and passes it to Render: a
  // Flush or Close that came after, even before Render began, ends that
  // Render instead of leaving it waiting in an output nobody resumes.
  uint64_t Epoch() const { return interruptions_.load(); }

  // Plays |frames| frames of the source format; blocks while the device is
  // full. kInterrupted when Flush or Close cut it short or came after
  // |epoch| was taken.
  RenderResult Render(const void* data, size_t frames, uint64_t epoch);
  RenderResult Render(const void* data, size_t frames) {
    return Render(data, frames, Epoch());
  }

  void Pause();
  void Resume();
  // Drops what has not played; the position keeps its value.
  void Flush();
  // Waits until everything rendered has played.
  bool Drain();

  void set_volume(LONG volume);
  LONG volume() const { return volume_.load(); }
  void set_balance(LONG balance);
  LONG balance() const { return balance_.load(); }

  // Time played since Open, in 100 ns units; the renderer's clock.
  int64_t PlayedTime();
  // Audio queued in the device, as a percentage of one second.
  LONG BufferFullnessPercent();
  // Audio written and not played yet, and what the device holds before
  // Render blocks, in 100 ns units (0 while closed).
  int64_t QueuedTime();
  int64_t BufferTime();
  bool DeviceLost();
  std::string OutputName() const;
  PcmFormat source_format() const;
  PcmFormat device_format() const;

 private:
  // One opening of an output. Held by shared pointer so that Close from
  // another thread can interrupt a blocked Render without freeing what it
  // still uses.
  struct Session {
    std::unique_ptr<AudioOutput> output;
    std::unique_ptr<PcmConverter> converter;
    PcmFormat source;
    PcmFormat device;
    // Render's alone: the interruptions it acted on, what the output was
    // given before the gain, and the gain it was given with.
    uint64_t seen_interruptions = 0;
    PcmHistory history;
    LONG applied_volume = kVolumeFull;
    LONG applied_balance = 0;
  };
  std::shared_ptr<Session> session() const;
  bool Install(std::unique_ptr<AudioOutput> output,
               const PcmFormat& source,
               const PcmFormat& device);

  // Writes |frames| device frames (before the gain) of one piece, with the
  // gain current at each write.
  RenderResult WritePiece(Session& s,
                          const uint8_t* data,
                          size_t frames,
                          uint64_t epoch);
  // Rewrites what the output takes back with the gain now applied; false
  // when the rewrite was cut short (see StopResult).
  bool Reapply(Session& s, uint64_t epoch);
  RenderResult StopResult(Session& s) const;
  // Whether a write that took |written| frames, fewer than given, ends the
  // render: Flush or Close cut it off, or the device went. |changes| is the
  // count of gain changes before the write; |idle| counts writes in a row
  // that took nothing for no known reason.
  bool ShortWriteEnds(Session& s,
                      uint64_t epoch,
                      size_t written,
                      uint64_t changes,
                      int* idle);
  // Wakes a Render blocked for room, to act on a new gain.
  void GainChanged();

  mutable std::mutex mu_;
  std::shared_ptr<Session> session_;
  // Bumped by Flush and Close; Render gives up on a write they cut short
  // and starts its converter and history over. The sink's, not a
  // session's: an epoch taken before a Close still ends a Render after it.
  std::atomic<uint64_t> interruptions_{0};
  // Played time of sessions closed before, so the clock never goes back.
  int64_t time_before_ = 0;
  std::atomic<LONG> volume_{0};
  std::atomic<LONG> balance_{0};
  // Bumped by every change of volume or balance.
  std::atomic<uint64_t> gain_changes_{0};
  // Render's own buffers; only the rendering thread touches them.
  std::vector<uint8_t> scaled_;
  std::vector<uint8_t> converted_;
  std::vector<uint8_t> rewrite_;
};

}  // namespace audio
}  // namespace platform

#endif  // PLATFORM_AUDIO_AUDIO_SINK_H_
