// The volume control of an output without a device mixer (the null output,
// capture to a file): a level the process keeps for the output, which tests
// move the way a listener moves a system's control. It stands for the
// control only; the samples are not scaled by it.

#ifndef PLATFORM_AUDIO_SOFTWARE_MIXER_H_
#define PLATFORM_AUDIO_SOFTWARE_MIXER_H_

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/audio/audio_mixer.h"
#include "platform/types.h"

namespace platform {
namespace audio {

class PLATFORM_EXPORT SoftwareMixer {
 public:
  // The process's controls of the null and the capture outputs; both start
  // at full level and live as long as the process.
  static SoftwareMixer* ForNullOutput();
  static SoftwareMixer* ForCaptureOutput();

  explicit SoftwareMixer(const std::string& name);
  SoftwareMixer(const SoftwareMixer&) = delete;
  SoftwareMixer& operator=(const SoftwareMixer&) = delete;

  float level() const;
  // Moves the control (clamped to 0..1). When the level changed, every
  // watch of it is told on the calling thread before this returns.
  void SetLevel(float level);

  // A mixer over this control; it may outlive nothing but the control.
  std::unique_ptr<AudioMixer> Open();

  const std::string& name() const { return name_; }

 private:
  class Handle;

  int AddWatch(AudioMixer::LevelChanged changed);
  void RemoveWatch(int id);

  const std::string name_;
  // Held while the watches are told, so that a removed watch is never
  // called after RemoveWatch returns.
  mutable std::mutex lock_;
  float level_ = 1.0f;
  int next_id_ = 1;
  std::map<int, AudioMixer::LevelChanged> watches_;
};

}  // namespace audio
}  // namespace platform

#endif  // PLATFORM_AUDIO_SOFTWARE_MIXER_H_
