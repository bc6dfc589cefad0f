// A place the audio renderers send PCM to: an ALSA device, a null output
// that consumes at real-time pace, or a WAV file. The frames an output has
// played drive the renderer's reference clock, so every output reports them
// as a sound card would: they advance with (scaled) wall time while running,
// stop while paused and when the queue runs dry, and never go back.
//
// All methods may be called from any thread; Write and Drain block and are
// woken by Pause/Resume, Flush and Close from other threads.

#ifndef PLATFORM_AUDIO_AUDIO_OUTPUT_H_
#define PLATFORM_AUDIO_AUDIO_OUTPUT_H_

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "platform/audio/pcm_format.h"

namespace platform {
namespace audio {

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;

  // Opens the output for |wanted|. |accepted| receives the format the output
  // takes, which differs from |wanted| where the device refuses it (convert
  // with PcmConverter). The output starts running: frames play as soon as
  // they are written, unless Pause is called first.
  virtual bool Open(const PcmFormat& wanted, PcmFormat* accepted) = 0;

  // Queues |frames| frames of the accepted format, blocking while the
  // output's buffer is full. Returns the number of frames taken: all of them,
  // or fewer when Flush or Close interrupted the call or the device was lost.
  virtual size_t Write(const void* data, size_t frames) = 0;

  // Stops and restarts playback; the queued frames stay.
  virtual void Pause() = 0;
  virtual void Resume() = 0;

  // Drops the frames not played yet and wakes a blocked Write or Drain.
  virtual void Flush() = 0;

  // Waits until every written frame has played. Returns false when Flush,
  // Close or the loss of the device ended the wait first. While paused the
  // wait goes on until Resume.
  virtual bool Drain() = 0;

  // Takes back up to |frames| of the frames written last that have not
  // played yet, newest first, as if they had never been written; the next
  // Write continues where the kept frames end. Does not block beyond the
  // output's own lock. Returns the frames taken: fewer than asked where the
  // output holds fewer, keeps a margin the device may already be reading,
  // or cannot take any back (0, as outputs that cannot do it at all).
  virtual int64_t TakeBack(int64_t frames) { return 0; }

  // Makes a Write blocked for room, or the next one about to block, return
  // at once with the frames taken so far; nothing is dropped. Does not
  // block. The writer uses it to act on a change (a new volume) before the
  // queue has room again. Outputs that cannot be woken ignore it.
  virtual void Nudge() {}

  // Frames played since Open.
  virtual int64_t FramesPlayed() = 0;

  // Frames written and not played yet.
  virtual int64_t FramesQueued() = 0;

  // Frames the output's buffer holds before Write blocks.
  virtual int64_t BufferFrames() const = 0;

  // Drops what has not played and releases the device; Write fails after.
  virtual void Close() = 0;

  // True once the device failed or went away; Write then takes nothing.
  virtual bool DeviceLost() const = 0;

  // A short description for logs ("alsa:default", "null", "wav:/x.wav").
  virtual std::string Name() const = 0;

  // Why the last Open failed, for logs (ALSA's or the system's own text);
  // empty when the output gave no reason.
  const std::string& open_error() const { return open_error_; }

 protected:
  void set_open_error(const std::string& text) { open_error_ = text; }

 private:
  std::string open_error_;
};

}  // namespace audio
}  // namespace platform

#endif  // PLATFORM_AUDIO_AUDIO_OUTPUT_H_
