// An ALSA playback device. The device is opened non-blocking and written
// under one lock, with waits outside the lock, so that position queries,
// pause and flush from other threads never run into a blocked write.

#ifndef PLATFORM_AUDIO_ALSA_OUTPUT_H_
#define PLATFORM_AUDIO_ALSA_OUTPUT_H_

#include <stdint.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/audio_output.h"
#include "platform/types.h"

typedef struct _snd_pcm snd_pcm_t;
struct pollfd;

namespace platform {
namespace audio {

// Declared again only where the definition is not seen yet: its export
// attribute may not follow the definition.
#ifndef PLATFORM_AUDIO_ALSA_LIBRARY_H_
struct PLATFORM_EXPORT_FOR_TESTING AlsaLibrary;
#endif

struct AlsaDeviceInfo {
  std::string name;         // what snd_pcm_open takes ("default", "hw:0,0")
  std::string description;  // first line of ALSA's description
};

// The PCM devices ALSA knows that can play, in ALSA's order ("null"
// excluded). Empty when ALSA knows none.
PLATFORM_EXPORT_FOR_TESTING std::vector<AlsaDeviceInfo>
ListAlsaPlaybackDevices();

class PLATFORM_EXPORT_FOR_TESTING AlsaOutput : public AudioOutput {
 public:
  explicit AlsaOutput(const std::string& device);
  // Plays through |library|'s functions instead of the loaded library's
  // (tests: a device whose pace and signals they control).
  AlsaOutput(const std::string& device, const AlsaLibrary* library);
  ~AlsaOutput() override;

  bool Open(const PcmFormat& wanted, PcmFormat* accepted) override;
  size_t Write(const void* data, size_t frames) override;
  void Pause() override;
  void Resume() override;
  void Flush() override;
  bool Drain() override;
  // Takes back from the stage first, then rewinds the device, short of
  // what it may already be reading.
  int64_t TakeBack(int64_t frames) override;
  void Nudge() override;
  int64_t FramesPlayed() override;
  int64_t FramesQueued() override;
  int64_t BufferFrames() const override;
  void Close() override;
  bool DeviceLost() const override { return lost_.load(); }
  std::string Name() const override { return "alsa:" + device_; }

 private:
  bool Configure(const PcmFormat& wanted, PcmFormat* accepted);
  // Device frames not played yet, asked of the device; handles an underrun
  // on the way.
  int64_t ReadDelayLocked();
  // The same, from the last reading while it is recent and the device ran
  // since: every call into a sound server's client takes its lock and may
  // wake its thread, and the clock is read far more often than it drifts.
  int64_t DelayLocked();
  // Recovers from |err|; marks the device lost when that fails.
  bool RecoverLocked(int err);
  // Frames played; |exact| asks the device rather than a recent reading.
  int64_t PlayedLocked(bool exact);
  // Hands the staged frames to the device when it has room for them all;
  // false when it has not (the device is started if it should run).
  bool HandOverStagedLocked();
  // Writes what the device takes of the staged frames.
  void WriteStagedLocked();
  // Wakes a write waiting for room and a waiting drain.
  void WakeLocked();
  // Write's wait for room: until the device signals room, a wake-up, or a
  // period and a little more passed. Called and returns with |lock| held.
  void WaitForRoom(std::unique_lock<std::mutex>& lock, uint64_t interruptions);

  const std::string device_;
  // Null: the loaded library, quietened.
  const AlsaLibrary* const library_;
  mutable std::mutex mu_;
  std::condition_variable changed_;
  // Set when Open finds the library; valid whenever |pcm_| is.
  const AlsaLibrary* alsa_ = nullptr;
  snd_pcm_t* pcm_ = nullptr;
  PcmFormat format_;
  int64_t buffer_frames_ = 0;
  int64_t period_frames_ = 0;
  bool can_pause_ = false;
  bool paused_ = false;
  // Frames played before the last restart of the device, and frames written
  // since it.
  int64_t played_before_ = 0;
  int64_t written_since_ = 0;
  // Highest position reported, so that a jittery delay never moves it back.
  int64_t reported_ = 0;
  // The frames of |written_since_| the device had played when last asked
  // while running, and when: positions in between go on at the rate.
  // Cleared by everything that stops or restarts the device.
  bool reading_valid_ = false;
  int64_t reading_played_ = 0;
  std::chrono::steady_clock::time_point reading_time_;
  uint64_t interruptions_ = 0;
  // Set by Nudge: the next wait for room ends Write instead.
  bool nudged_ = false;
  std::atomic<bool> lost_{false};
  // Frames taken by Write and not yet handed to the device, up to a
  // period: the device is written a period at a time (one call into the
  // sound server's client, one wake-up of its thread) whatever the pieces.
  std::vector<uint8_t> staged_;
  int64_t staged_frames_ = 0;
  // The device's room as last seen, less what was written since.
  int64_t known_room_ = 0;
  // Signalled with every change a waiting write must see (an eventfd).
  const int wake_fd_;
  // The descriptors a blocked write polls; the writing thread's own.
  std::vector<struct pollfd> poll_fds_;
};

}  // namespace audio
}  // namespace platform

#endif  // PLATFORM_AUDIO_ALSA_OUTPUT_H_
