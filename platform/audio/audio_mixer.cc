/*
 * Chooses the volume control that belongs to an output choice: a process-wide software control for
 * the outputs without hardware, an ALSA mixer for the others.
 */
#include "platform/audio/audio_mixer.h"

#include "platform/audio/alsa_mixer.h"
#include "platform/audio/software_mixer.h"

namespace platform {
namespace audio {

std::unique_ptr<AudioMixer> OpenAudioMixer(const AudioOutputSpec& spec) {
  switch (spec.kind) {
    case AudioOutputSpec::Kind::kNull:
      return SoftwareMixer::ForNullOutput()->Open();
    case AudioOutputSpec::Kind::kWav:
      return SoftwareMixer::ForCaptureOutput()->Open();
    case AudioOutputSpec::Kind::kAlsa:
      return AlsaMixer::Open(AlsaMixerNameForDevice(spec.target));
    case AudioOutputSpec::Kind::kPulse:
      // The server's volume as the system's mixer shows it.
      return AlsaMixer::Open("default");
    case AudioOutputSpec::Kind::kDefault:
      // With no card there is no ALSA mixer to open, so the caller gets the null output's control
      // instead of a null pointer.
      if (!AlsaHasSoundCard())
        return SoftwareMixer::ForNullOutput()->Open();
      return AlsaMixer::Open("default");
    case AudioOutputSpec::Kind::kInvalid:
      return nullptr;
  }
  // Reached only when kind holds a value outside the cases above, as each of them returns.
  return nullptr;
}

std::unique_ptr<AudioMixer> OpenRendererOutputMixer() {
  return OpenAudioMixer(AudioOutputSpecFromEnvironment());
}

}  // namespace audio
}  // namespace platform
