/*
 * Holds one block of PCM with its format, where a rejected change leaves the earlier state whole.
 */
#include "kestrel/engine/analysis/audio_sample.h"

#include <limits.h>

AudioSample::AudioSample() = default;

AudioSample::~AudioSample() = default;

void AudioSample::Init(int bits_per_sample,
                       int channels,
                       int samples_per_sec,
                       int frames) {
  // Nothing reports a rejected Init; a caller finds out by comparing GetFrames with what it asked
  // for.
  if (bits_per_sample <= 0 || channels <= 0 || samples_per_sec <= 0 ||
      frames < 0) {
    return;
  }
  // 100 frames of 16-bit stereo take 2 * (16 * 100 / 8) = 400 bytes.
  const int64_t bytes =
      static_cast<int64_t>(channels) * (int64_t{bits_per_sample} * frames / 8);
  // Frame counts are ints: a block must stay addressable by them.
  if (bytes > INT_MAX)
    return;
  bits_per_sample_ = bits_per_sample;
  channels_ = channels;
  samples_per_sec_ = samples_per_sec;
  frames_ = frames;
  data_.resize(static_cast<size_t>(bytes));
}

// Shrinks the count only; the buffer keeps its size, and growing again takes a new Init.
void AudioSample::SetFrames(int frames) {
  if (frames >= 0 && frames <= frames_)
    frames_ = frames;
}

int AudioSample::GetBitsPerSample() {
  return bits_per_sample_;
}

int AudioSample::GetChannels() {
  return channels_;
}

int AudioSample::GetSamplesPerSec() {
  return samples_per_sec_;
}

int AudioSample::GetFrames() {
  return frames_;
}

void* AudioSample::GetData() {
  return data_.data();
}
