/*
 * Builds the list of renderer entries, each pairing a display name with an output spec. Two fixed
 * entries share one spec read from the environment; the rest come from ALSA's device list, with
 * names converted from UTF-8 and repeated labels dropped. The list is built afresh on each call.
 */
#include "platform/audio/audio_device_list.h"

#include <stdint.h>

#include <set>

namespace platform {
namespace audio {

const wchar_t kDefaultDirectSoundDeviceName[] = L"Default DirectSound Device";
const wchar_t kDefaultWaveOutDeviceName[] = L"Default WaveOut Device";

namespace {

// ALSA names and descriptions are UTF-8; bad sequences become U+FFFD.
std::wstring WideFromUtf8(const std::string& text) {
  // Smallest code point that needs 0, 1, 2 or 3 continuation bytes; anything lower is an overlong
  // form. C0 80 decodes to 0, below 0x80, so it is rejected.
  static const uint32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
  std::wstring out;
  size_t i = 0;
  while (i < text.size()) {
    const uint8_t lead = static_cast<uint8_t>(text[i]);
    int extra;
    uint32_t cp;
    if (lead < 0x80) {
      extra = 0;
      cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      cp = lead & 0x07;
    } else {
      out.push_back(L'\xFFFD');
      ++i;
      continue;
    }
    // The last continuation byte sits at i + extra, so a sequence cut off by the end of the text
    // fails before any read past it.
    bool ok = i + extra < text.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const uint8_t next = static_cast<uint8_t>(text[i + k]);
      ok = (next & 0xC0) == 0x80;
      cp = (cp << 6) | (next & 0x3F);
    }
    if (!ok || cp < kMinimum[extra] || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(L'\xFFFD');
      // Skips the lead byte alone, so decoding resumes at the very next byte: C3 41 gives U+FFFD,
      // then "A".
      ++i;
      continue;
    }
    out.push_back(static_cast<wchar_t>(cp));
    i += extra + 1;
  }
  return out;
}

}  // namespace

std::vector<AudioRendererDevice> AudioRendererDevices(
    const std::vector<AlsaDeviceInfo>& alsa_devices) {
  std::vector<AudioRendererDevice> devices;
  AudioOutputSpec chosen = AudioOutputSpecFromEnvironment();
  AudioRendererDevice direct_sound;
  direct_sound.friendly_name = kDefaultDirectSoundDeviceName;
  direct_sound.renderer = AudioRendererDevice::Renderer::kDirectSound;
  direct_sound.spec = chosen;
  devices.push_back(direct_sound);
  AudioRendererDevice wave_out;
  wave_out.friendly_name = kDefaultWaveOutDeviceName;
  wave_out.renderer = AudioRendererDevice::Renderer::kWaveOut;
  wave_out.spec = chosen;
  devices.push_back(wave_out);

  // Descriptions repeat across a card's plugins; the device name keeps
  // each entry distinct and the same from run to run.
  std::set<std::wstring> seen;
  for (const AlsaDeviceInfo& alsa : alsa_devices) {
    AudioRendererDevice device;
    std::wstring name = WideFromUtf8(alsa.name);
    device.friendly_name =
        alsa.description.empty()
            ? name
            : WideFromUtf8(alsa.description) + L" (" + name + L")";
    // The first entry with a given label stays, so ALSA's order decides between duplicates.
    if (!seen.insert(device.friendly_name).second)
      continue;
    device.renderer = AudioRendererDevice::Renderer::kDirectSound;
    device.spec.kind = AudioOutputSpec::Kind::kAlsa;
    // The unconverted name, since this is the string snd_pcm_open takes.
    device.spec.target = alsa.name;
    devices.push_back(device);
  }
  return devices;
}

std::vector<AudioRendererDevice> ListAudioRendererDevices() {
  return AudioRendererDevices(ListAlsaPlaybackDevices());
}

}  // namespace audio
}  // namespace platform
