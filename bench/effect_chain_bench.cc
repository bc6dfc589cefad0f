// Frames per second through the signal processing manager's unit chain (PCM
// to float, preamp, equaliser off or on, volume amplifier, float back to
// PCM, as every buffer of a playing graph goes) against a plain copy of the
// same buffer. Build without sanitizers for meaningful figures.
//
//   effect_chain_bench [seconds per measurement, default 1]

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <functional>
#include <vector>

#include "kestrel/engine/asp/asp_manager.h"
#include "kestrel/engine/asp/iir_eq.h"
#include "kestrel/engine/modules/engine_test_util.h"
#include "kestrel/foundation/fake_media_sample.h"

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kBits = 16;
constexpr int kFrames = 4096;  // A typical decoded buffer.

// Runs `pass` over the buffer repeatedly for about `seconds`; frames/s.
double Measure(double seconds, const std::function<void()>& pass) {
  using Clock = std::chrono::steady_clock;
  pass();  // Warm up.
  long passes = 0;
  const Clock::time_point start = Clock::now();
  double elapsed = 0;
  do {
    for (int i = 0; i < 16; ++i)
      pass();
    passes += 16;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < seconds);
  return passes * static_cast<double>(kFrames) / elapsed;
}

void Report(const char* what, double fps, double copy_fps) {
  printf("%-34s %14.0f frames/s  copy/chain %8.1f  x real time %8.1f\n", what,
         fps, copy_fps / fps, fps / kRate);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? atof(argv[1]) : 1.0;
  ScopedLibraryActivation library;

  std::vector<uint8_t> input(kFrames * kChannels * kBits / 8);
  for (int f = 0; f < kFrames; ++f) {
    const int16_t v = static_cast<int16_t>(
        lrint(12000 * sin(2 * 3.14159265 * 440 * f / kRate)));
    for (int c = 0; c < kChannels; ++c) {
      uint8_t* p = &input[(f * kChannels + c) * 2];
      p[0] = static_cast<uint8_t>(v);
      p[1] = static_cast<uint8_t>(v >> 8);
    }
  }
  std::vector<uint8_t> buffer(input.size());
  std::vector<uint8_t> converted(input.size());
  FakeMediaSample sample(input);
  BYTE* sample_data = nullptr;
  sample.GetPointer(&sample_data);

  ASPManager* manager = new ASPManager;
  manager->AddRef();
  const int generation = manager->TakeFilterGeneration();
  WAVEFORMATEX format = {};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = kChannels;
  format.nSamplesPerSec = kRate;
  format.wBitsPerSample = kBits;
  format.nBlockAlign = kChannels * kBits / 8;
  format.nAvgBytesPerSec = format.nBlockAlign * kRate;
  manager->SetAudioFormat(format);
  manager->SetPreamp(3.0f);
  manager->SetAmplifierVolume(120);

  // What the streaming thread does per buffer: the decoder's output lands in
  // the sample, the manager processes it in place.
  auto chain = [&] {
    memcpy(sample_data, input.data(), input.size());
    sample.SetActualDataLength(static_cast<LONG>(input.size()));
    manager->ProcessSample(generation, &sample);
  };
  auto copy = [&] {
    memcpy(buffer.data(), input.data(), input.size());
    memcpy(converted.data(), buffer.data(), buffer.size());
    memcpy(buffer.data(), converted.data(), converted.size());
  };

  const double copy_fps = Measure(seconds, copy);
  const double chain_fps = Measure(seconds, chain);
  manager->EnableEqualizer(true);
  for (int b = 0; b < IIREq::kBands; ++b)
    manager->SetEqualizerBand(b, (b % 3) * 4.0f - 4.0f);
  const double eq_fps = Measure(seconds, chain);
  manager->Release();

  printf("16-bit stereo, %d Hz, %d frames per buffer\n", kRate, kFrames);
  printf("%-34s %14.0f frames/s\n", "plain copy", copy_fps);
  Report("chain, equaliser off", chain_fps, copy_fps);
  Report("chain, equaliser on (10 bands)", eq_fps, copy_fps);
  return 0;
}
