#ifndef KESTREL_ENGINE_ASP_AUDIO_CHUNK_H_
#define KESTREL_ENGINE_ASP_AUDIO_CHUNK_H_

#include "kestrel/engine/asp/audio_chunk_interface.h"

// The one implementation of IAudioChunk. One chunk can be reused for every
// buffer: Reserve grows the buffer only when a larger block arrives.
class AudioChunk : public IAudioChunk {
 public:
  AudioChunk();
  AudioChunk(const AudioChunk&) = delete;
  AudioChunk& operator=(const AudioChunk&) = delete;
  ~AudioChunk() override;

  bool Assign(const void* data,
              int byte_count,
              int sample_rate,
              int channels,
              int bits_per_sample,
              bool is_float) override;
  bool Append(const void* data,
              int byte_count,
              int sample_rate,
              int channels,
              int bits_per_sample,
              bool is_float) override;
  float* GetData() override;
  int GetCapacity() const override;
  float* Allocate(int bytes) override;
  int GetSampleCount() const override;
  void Reserve(int bytes) override;
  int GetSampleRate() const override;
  void SetSampleRate(int sample_rate) override;
  int GetChannels() const override;
  void SetChannels(int channels) override;
  int GetFrames() const override;
  void SetFrames(int frames) override;
  bool IsEmpty() const override;
  void Reset() override;
  void FreeBuffer() override;

 private:
  int sample_rate_ = 0;
  int channels_ = 0;
  int frames_ = 0;
  float* buffer_ = nullptr;  // Owned; malloc'd so Allocate can realloc.
  int capacity_ = 0;         // Bytes.
};

#endif  // KESTREL_ENGINE_ASP_AUDIO_CHUNK_H_
