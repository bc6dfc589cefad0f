// A process of the layer that plays through the null output and makes no
// synthesiser: exits 0 when the library named by its argument is not
// mapped into it, 1 when it is (2 when misused or the output fails).

#include <dlfcn.h>

#include <vector>

#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_output_factory.h"
#include "platform/kernel.h"

int main(int argc, char** argv) {
  if (argc != 2)
    return 2;
  // Touches the layer, so that it is surely loaded and initialised.
  (void)GetCurrentThreadId();

  using platform::audio::AudioOutputSpec;
  const AudioOutputSpec spec{AudioOutputSpec::Kind::kNull, ""};
  const platform::audio::PcmFormat format{
      platform::audio::SampleType::kSigned16, 2, 44100, 0};
  auto output = platform::audio::OpenAudioOutput(spec, format, nullptr);
  auto mixer = platform::audio::OpenAudioMixer(spec);
  float level = 0;
  if (!output || !mixer || !mixer->ReadLevel(&level))
    return 2;
  std::vector<char> silence(441 * format.BytesPerFrame());
  if (output->Write(silence.data(), 441) != 441)
    return 2;
  output->Close();

  return dlopen(argv[1], RTLD_NOW | RTLD_NOLOAD) ? 1 : 0;
}
