// Frames per second through the effect unit chain (PCM to float, preamp,
// equaliser on or off, volume amplifier, float back to PCM) against a plain
// copy of the same buffer. Build without sanitizers for meaningful figures.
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

#include "kestrel/engine/asp.h"
#include "kestrel/engine/audio_chunk.h"
#include "kestrel/engine/iir_eq.h"
#include "kestrel/engine/pcm_conversion.h"
#include "kestrel/engine/preamp.h"
#include "kestrel/engine/volume_amplifier.h"

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kBits = 16;
constexpr int kFrames = 4096;  // A typical decoded buffer.

template <typename T>
struct Unit {
  Unit() : p(new T) { p->AddRef(); }
  ~Unit() { p->Release(); }
  T* operator->() const { return p; }
  T* p;
};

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

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? atof(argv[1]) : 1.0;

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

  Unit<Preamp> preamp;
  preamp->SetGain(3.0f);
  Unit<IIREq> eq;
  Unit<VolumeAmplifier> amplifier;
  amplifier->SetVolume(120);
  AudioChunk chunk;  // Reused, as the manager does.

  auto chain = [&](bool with_eq) {
    return [&, with_eq] {
      memcpy(buffer.data(), input.data(), input.size());
      int length = static_cast<int>(buffer.size());
      chunk.Reset();
      chunk.Assign(buffer.data(), length, kRate, kChannels, kBits, false);
      preamp->Process(buffer.data(), &length, kRate, kChannels, kBits, false,
                      &chunk);
      if (with_eq) {
        eq->Process(buffer.data(), &length, kRate, kChannels, kBits, false,
                    &chunk);
      }
      amplifier->Process(buffer.data(), &length, kRate, kChannels, kBits, false,
                         &chunk);
      FloatToPcm(chunk.GetData(), chunk.GetSampleCount(), kBits,
                 converted.data());
      memcpy(buffer.data(), converted.data(), converted.size());
    };
  };
  auto copy = [&] {
    memcpy(buffer.data(), input.data(), input.size());
    memcpy(converted.data(), buffer.data(), buffer.size());
    memcpy(buffer.data(), converted.data(), converted.size());
  };

  for (int b = 0; b < IIREq::kBands; ++b)
    eq->SetBand(b, (b % 3) * 4.0f - 4.0f);

  const double copy_fps = Measure(seconds, copy);
  const double chain_fps = Measure(seconds, chain(false));
  const double eq_fps = Measure(seconds, chain(true));

  printf("16-bit stereo, %d Hz, %d frames per buffer\n", kRate, kFrames);
  printf("%-34s %14.0f frames/s\n", "plain copy", copy_fps);
  printf("%-34s %14.0f frames/s  copy/chain %8.1f  x real time %8.1f\n",
         "chain, equaliser off", chain_fps, copy_fps / chain_fps,
         chain_fps / kRate);
  printf("%-34s %14.0f frames/s  copy/chain %8.1f  x real time %8.1f\n",
         "chain, equaliser on (10 bands)", eq_fps, copy_fps / eq_fps,
         eq_fps / kRate);
  return 0;
}
