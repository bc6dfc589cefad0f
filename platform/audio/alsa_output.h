// An ALSA playback device. The device is opened non-blocking and written
// under one lock, with waits outside the lock, so that position queries,
// pause and flush from other threads never run into a blocked write.

#ifndef PLATFORM_AUDIO_ALSA_OUTPUT_H_
#define PLATFORM_AUDIO_ALSA_OUTPUT_H_

#include <stdint.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/audio_output.h"
#include "platform/types.h"

typedef struct _snd_pcm snd_pcm_t;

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
  ~AlsaOutput() override;

  bool Open(const PcmFormat& wanted, PcmFormat* accepted) override;
  size_t Write(const void* data, size_t frames) override;
  void Pause() override;
  void Resume() override;
  void Flush() override;
  bool Drain() override;
  int64_t FramesPlayed() override;
  int64_t FramesQueued() override;
  int64_t BufferFrames() const override;
  void Close() override;
  bool DeviceLost() const override { return lost_.load(); }
  std::string Name() const override { return "alsa:" + device_; }

 private:
  bool Configure(const PcmFormat& wanted, PcmFormat* accepted);
  // Device frames not played yet; handles an underrun on the way.
  int64_t DelayLocked();
  // Recovers from |err|; marks the device lost when that fails.
  bool RecoverLocked(int err);
  int64_t PlayedLocked();

  const std::string device_;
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
  uint64_t interruptions_ = 0;
  std::atomic<bool> lost_{false};
};

}  // namespace audio
}  // namespace platform

#endif  // PLATFORM_AUDIO_ALSA_OUTPUT_H_
