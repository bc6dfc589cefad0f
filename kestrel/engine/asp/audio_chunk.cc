/*
 * Converts blocks of integer or float PCM into one reusable buffer of 32-bit floats and keeps the
 * sample rate, channel count and frame count beside it. Assign starts a new block and may grow the
 * buffer, while Append adds to the current block within the capacity already there. Both validate
 * the input through the same helper before changing any state.
 */
#include "kestrel/engine/asp/audio_chunk.h"

#include <limits.h>
#include <stdint.h>
#include <stdlib.h>

#include "kestrel/engine/asp/pcm_conversion.h"

namespace {

// Checks the input format and gives the number of samples it holds. False
// for formats that cannot be converted: a width other than the ones below
// would leave the floats unset, and zero channels or a width under 8 bits
// would divide by zero.
bool CountSamples(const void* data,
                  int byte_count,
                  int channels,
                  int bits_per_sample,
                  bool is_float,
                  int* sample_count) {
  if (byte_count < 0 || channels <= 0 || (!data && byte_count > 0))
    return false;
  if (is_float) {
    if (bits_per_sample != 32 && bits_per_sample != 64)
      return false;
  } else if (!IsConvertiblePcmWidth(bits_per_sample)) {
    return false;
  }
  *sample_count = byte_count / (bits_per_sample / 8);
  return true;
}

}  // namespace

AudioChunk::AudioChunk() = default;

AudioChunk::~AudioChunk() {
  free(buffer_);
}

bool AudioChunk::Assign(const void* data,
                        int byte_count,
                        int sample_rate,
                        int channels,
                        int bits_per_sample,
                        bool is_float) {
  int sample_count = 0;
  if (!CountSamples(data, byte_count, channels, bits_per_sample, is_float,
                    &sample_count)) {
    return false;
  }
  // Worked out in 64 bits because integer input can widen: 8-bit samples take four times their
  // size. For example, 1000 bytes of 16-bit stereo are 500 samples, so 2000 bytes and 250 frames.
  const int64_t bytes_needed =
      is_float ? byte_count : static_cast<int64_t>(sample_count) * 4;
  if (bytes_needed > INT_MAX)
    return false;
  Reserve(static_cast<int>(bytes_needed));
  // Null after a failed allocation, but also when an empty block reaches a chunk without a buffer,
  // since Reserve(0) allocates nothing. The chunk then ends up empty, whereas the rejections above
  // keep the previous block.
  if (!buffer_) {
    Reset();
    return false;
  }
  frames_ = sample_count / channels;
  sample_rate_ = sample_rate;
  channels_ = channels;
  PcmToFloat(static_cast<const uint8_t*>(data), sample_count, bits_per_sample,
             is_float, buffer_);
  return true;
}

// Never grows the buffer, so room for the whole run must be reserved beforehand. A block that does
// not fit is refused whole.
bool AudioChunk::Append(const void* data,
                        int byte_count,
                        int sample_rate,
                        int channels,
                        int bits_per_sample,
                        bool is_float) {
  if (sample_rate != sample_rate_ || channels != channels_)
    return false;
  int sample_count = 0;
  if (!CountSamples(data, byte_count, channels, bits_per_sample, is_float,
                    &sample_count)) {
    return false;
  }
  if (!buffer_) {
    Reset();
    return false;
  }
  const int64_t existing = static_cast<int64_t>(frames_) * channels_;
  const int64_t bytes_needed =
      is_float ? existing * 4 + byte_count : (existing + sample_count) * 4;
  if (bytes_needed > capacity_)
    return false;
  // The offset counts whole frames only, so samples of an incomplete frame are overwritten: 10
  // bytes of 16-bit stereo give 5 samples but 2 frames, and the next block starts at float 4.
  PcmToFloat(static_cast<const uint8_t*>(data), sample_count, bits_per_sample,
             is_float, buffer_ + existing);
  frames_ += sample_count / channels;
  return true;
}

float* AudioChunk::GetData() {
  return buffer_;
}

int AudioChunk::GetCapacity() const {
  return capacity_;
}

float* AudioChunk::Allocate(int bytes) {
  if (bytes <= 0) {
    free(buffer_);
    buffer_ = nullptr;
    capacity_ = 0;
    return nullptr;
  }
  // May move the block, so pointers taken from GetData earlier must be fetched again. On failure
  // realloc leaves the old block allocated, hence the free below.
  void* grown = realloc(buffer_, static_cast<size_t>(bytes));
  if (!grown) {
    // Without a buffer the chunk reports the failure on its next fill.
    free(buffer_);
    buffer_ = nullptr;
    capacity_ = 0;
    return nullptr;
  }
  buffer_ = static_cast<float*>(grown);
  capacity_ = bytes;
  return buffer_;
}

int AudioChunk::GetSampleCount() const {
  return frames_ * channels_;
}

void AudioChunk::Reserve(int bytes) {
  if (capacity_ < bytes)
    Allocate(bytes);
}

int AudioChunk::GetSampleRate() const {
  return sample_rate_;
}

void AudioChunk::SetSampleRate(int sample_rate) {
  sample_rate_ = sample_rate;
}

int AudioChunk::GetChannels() const {
  return channels_;
}

void AudioChunk::SetChannels(int channels) {
  channels_ = channels;
}

int AudioChunk::GetFrames() const {
  return frames_;
}

void AudioChunk::SetFrames(int frames) {
  frames_ = frames;
}

bool AudioChunk::IsEmpty() const {
  return channels_ == 0 || sample_rate_ == 0 || frames_ == 0;
}

// Keeps the buffer and its capacity, so a later Assign that fits needs no allocation.
void AudioChunk::Reset() {
  frames_ = 0;
  sample_rate_ = 0;
  channels_ = 0;
}

void AudioChunk::FreeBuffer() {
  free(buffer_);
  buffer_ = nullptr;
  capacity_ = 0;
  Reset();
}
