// Writes an uncompressed WAVE file: a 44-byte header with the format of the
// first buffer, then the PCM as received. The sizes in the header are filled
// in by Finish.

#ifndef KESTREL_ENGINE_ENCODERS_WAVE_ENCODER_H_
#define KESTREL_ENGINE_ENCODERS_WAVE_ENCODER_H_

#include <stdint.h>

#include "kestrel/engine/encoders/encoder.h"

class WaveEncoder : public Encoder {
 public:
  static constexpr int kHeaderSize = 44;

  WaveEncoder();

  int Encode(const void* data,
             int frames,
             int samples_per_sec,
             int channels,
             int bits_per_sample) override;
  bool Finish() override;
  bool Open(const wchar_t* path, int kbps) override;

  uint32_t data_bytes() const { return data_bytes_; }

 private:
  ~WaveEncoder() override;

  void FillHeader(int samples_per_sec, int channels, int bits_per_sample);
  bool WriteHeader();

  bool header_written_ = false;
  uint32_t data_bytes_ = 0;
  uint8_t header_[kHeaderSize] = {};
};

#endif  // KESTREL_ENGINE_ENCODERS_WAVE_ENCODER_H_
