// The audio outputs the system device enumerator offers as renderers, in a
// stable order: the two default devices first (both follow
// QIRVO_AUDIO_OUTPUT, else the ALSA default with the null fallback), then
// one per ALSA playback device in ALSA's order.

#ifndef PLATFORM_AUDIO_AUDIO_DEVICE_LIST_H_
#define PLATFORM_AUDIO_AUDIO_DEVICE_LIST_H_

#include <string>
#include <vector>

#include "platform/audio/alsa_output.h"
#include "platform/audio/audio_output_factory.h"
#include "platform/types.h"

namespace platform {
namespace audio {

extern const wchar_t kDefaultDirectSoundDeviceName[];
extern const wchar_t kDefaultWaveOutDeviceName[];

struct AudioRendererDevice {
  enum class Renderer { kDirectSound, kWaveOut };
  std::wstring friendly_name;
  Renderer renderer = Renderer::kDirectSound;
  AudioOutputSpec spec;
};

// |alsa_devices| is what ListAlsaPlaybackDevices gives; passed in so the
// order and naming can be checked without a sound card.
PLATFORM_EXPORT_FOR_TESTING std::vector<AudioRendererDevice>
AudioRendererDevices(const std::vector<AlsaDeviceInfo>& alsa_devices);

// The list for this machine now.
PLATFORM_EXPORT_FOR_TESTING std::vector<AudioRendererDevice>
ListAudioRendererDevices();

}  // namespace audio
}  // namespace platform

#endif  // PLATFORM_AUDIO_AUDIO_DEVICE_LIST_H_
