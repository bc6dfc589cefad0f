// The float PCM block the effect units work on: samples as 32-bit floats in
// -1..1, interleaved by channel, with their format.

#ifndef KESTREL_ENGINE_ASP_AUDIO_CHUNK_INTERFACE_H_
#define KESTREL_ENGINE_ASP_AUDIO_CHUNK_INTERFACE_H_

class IAudioChunk {
 public:
  virtual ~IAudioChunk() = default;

  // Replace the contents with `data` converted to float. Integer input is
  // little-endian PCM of `bits_per_sample`; float input is IEEE single (32)
  // or double (64). False when the input cannot be converted.
  virtual bool Assign(const void* data,
                      int byte_count,
                      int sample_rate,
                      int channels,
                      int bits_per_sample,
                      bool is_float) = 0;
  // Converts `data` behind the present frames without growing the buffer.
  virtual bool Append(const void* data,
                      int byte_count,
                      int sample_rate,
                      int channels,
                      int bits_per_sample,
                      bool is_float) = 0;
  virtual float* GetData() = 0;
  virtual int GetCapacity() const = 0;
  // Resizes the buffer to exactly `bytes`.
  virtual float* Allocate(int bytes) = 0;
  virtual int GetSampleCount() const = 0;
  // Grows the buffer to `bytes` when it is smaller.
  virtual void Reserve(int bytes) = 0;
  virtual int GetSampleRate() const = 0;
  virtual void SetSampleRate(int sample_rate) = 0;
  virtual int GetChannels() const = 0;
  virtual void SetChannels(int channels) = 0;
  virtual int GetFrames() const = 0;
  virtual void SetFrames(int frames) = 0;
  // False only when channels, sample rate and frames are all non-zero.
  virtual bool IsEmpty() const = 0;
  // Clears the format; the buffer stays for reuse.
  virtual void Reset() = 0;
  virtual void FreeBuffer() = 0;
};

#endif  // KESTREL_ENGINE_ASP_AUDIO_CHUNK_INTERFACE_H_
