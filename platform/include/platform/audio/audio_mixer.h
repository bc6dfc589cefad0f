// The volume control of an audio output, the one the listener moves outside
// the player: the card's mixer for an ALSA device, a software mixer for the
// null and capture outputs, which have no device of their own
// (software_mixer.h). Levels are 0.0..1.0.

#ifndef PLATFORM_AUDIO_AUDIO_MIXER_H_
#define PLATFORM_AUDIO_AUDIO_MIXER_H_

#include <functional>
#include <memory>
#include <string>

#include "platform/audio/audio_output_factory.h"
#include "platform/types.h"

namespace platform {
namespace audio {

class PLATFORM_EXPORT AudioMixer {
 public:
  using LevelChanged = std::function<void(float level)>;

  virtual ~AudioMixer() = default;

  // The control's level now; false when it cannot be read.
  virtual bool ReadLevel(float* level) = 0;

  // Calls |changed| with the new level whenever the control moves, from
  // this process or another. Calls come on a thread of the mixer's own (a
  // card's mixer) or on the thread that moved it (a software mixer), never
  // after the mixer is destroyed; |changed| must not destroy the mixer.
  // One watch per mixer; false when the control cannot be watched.
  virtual bool Watch(LevelChanged changed) = 0;

  // For logs: "alsa:hw:0", "software:null".
  virtual std::string Name() const = 0;
};

// The mixer of the output |spec| names: the card's mixer of an ALSA device,
// the software mixer of the null or capture output. The default output's
// mixer is the default ALSA mixer, or the null output's mixer on a machine
// without a sound card (where the default output falls back to null). Null
// when the output's device has no playback volume control.
PLATFORM_EXPORT std::unique_ptr<AudioMixer> OpenAudioMixer(
    const AudioOutputSpec& spec);

// The mixer of the output the audio renderers play to now.
PLATFORM_EXPORT std::unique_ptr<AudioMixer> OpenRendererOutputMixer();

}  // namespace audio
}  // namespace platform

#endif  // PLATFORM_AUDIO_AUDIO_MIXER_H_
