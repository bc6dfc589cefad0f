#include "kestrel/engine/analysis/audio_resampler.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "kestrel/engine/analysis/audio_sample.h"

namespace {

// Reads and writes one sample of 8-bit (unsigned) or 16-bit PCM as a signed
// value around zero.
int ReadValue(const uint8_t* data, int bits, size_t index) {
  if (bits == 8)
    return static_cast<int>(data[index]) - 128;
  int16_t value;
  memcpy(&value, data + 2 * index, 2);
  return value;
}

void WriteValue(uint8_t* data, int bits, size_t index, int value) {
  if (bits == 8) {
    data[index] = static_cast<uint8_t>(value + 128);
    return;
  }
  const int16_t v = static_cast<int16_t>(value);
  memcpy(data + 2 * index, &v, 2);
}

}  // namespace

AudioResampler::AudioResampler() = default;

AudioResampler::~AudioResampler() = default;

bool AudioResampler::Configure(int bits_per_sample,
                               int channels,
                               int samples_per_sec) {
  if (bits_per_sample != 16 || channels != 1 || samples_per_sec <= 0)
    return false;
  output_bits_ = bits_per_sample;
  output_channels_ = channels;
  output_rate_ = samples_per_sec;
  return true;
}

void AudioResampler::SetTarget(IAudioSampleReceiver* target, int target_hint) {
  target_ = target;
  target_hint_ = target_hint;
}

int AudioResampler::FactorFor(int input_rate) const {
  return static_cast<int>(roundf(static_cast<float>(input_rate) /
                                 static_cast<float>(output_rate_)));
}

int AudioResampler::Prepare(int samples_per_sec) {
  if (!configured() || !target_ || samples_per_sec <= 0 ||
      samples_per_sec < output_rate_) {
    return -1;
  }
  const int factor = FactorFor(samples_per_sec);
  return target_hint_ > 0 ? factor * target_hint_ : factor;
}

bool AudioResampler::Receive(IAudioSample* sample) {
  if (!configured() || !target_ || !sample)
    return false;
  const int rate = sample->GetSamplesPerSec();
  const int bits = sample->GetBitsPerSample();
  const int channels = sample->GetChannels();
  const int frames = sample->GetFrames();
  // Only 8- and 16-bit input is converted; anything else would leave the
  // output unset.
  if (rate < output_rate_ || channels < output_channels_ ||
      (bits != 8 && bits != 16) || frames <= 0) {
    return false;
  }
  // A block shorter than the target asked for is the end of the file: it is
  // delivered as it is rather than dropped.
  const int factor = FactorFor(rate);
  const int out_frames = (frames + factor - 1) / factor;
  ComPtr<AudioSample> out(new AudioSample);
  out->Init(bits, output_channels_, output_rate_, out_frames);
  if (out->GetFrames() != out_frames)
    return false;

  uint8_t* in = static_cast<uint8_t*>(sample->GetData());
  int stride = channels;
  if (output_channels_ == 1 && channels != 1) {
    // Mix the frame's first two channels (left and right) in place.
    for (int i = 0; i < frames; ++i) {
      const size_t first = static_cast<size_t>(i) * channels;
      const int mixed =
          (ReadValue(in, bits, first) + ReadValue(in, bits, first + 1)) / 2;
      WriteValue(in, bits, i, mixed);
    }
    stride = 1;
  }
  uint8_t* dst = static_cast<uint8_t*>(out->GetData());
  const int bytes = bits / 8;
  for (int c = 0, o = 0; c < frames; c += factor, ++o) {
    for (int ch = 0; ch < output_channels_; ++ch) {
      memcpy(dst + (static_cast<size_t>(o) * output_channels_ + ch) * bytes,
             in + (static_cast<size_t>(c) * stride + ch) * bytes, bytes);
    }
  }
  return target_->Receive(out.get());
}
