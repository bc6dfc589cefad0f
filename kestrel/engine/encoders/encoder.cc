/*
 * Maps a format code to a recording encoder and opens it. The table pairs each code with a Make
 * instance, and the base class lends its file stream to encoders that write through it.
 */
#include "kestrel/engine/encoders/encoder.h"

#include "base/utf_string_conversions.h"
#include "kestrel/engine/encoders/m4a_encoder.h"
#include "kestrel/engine/encoders/mp3_encoder.h"
#include "kestrel/engine/encoders/wave_encoder.h"

namespace {

constexpr int kRecordingKbps = 128;

struct EncoderRow {
  int format;
  Encoder* (*create)();
};

template <typename T>
Encoder* Make() {
  return new T;
}

// Searched in this order.
constexpr EncoderRow kEncoders[] = {
    {Encoder::kMP3Format, &Make<MP3Encoder>},
    {Encoder::kWaveFormat, &Make<WaveEncoder>},
    {Encoder::kM4AFormat, &Make<M4AEncoder>},
};

}  // namespace

Encoder::Encoder() = default;

Encoder::~Encoder() = default;

int Encoder::Control(int code, int value) {
  return 0;
}

bool Encoder::OpenFile(const wchar_t* path) {
  if (!path)
    return false;
  // With in and out alone a missing file would not be created; trunc creates it or empties an
  // existing one.
  file_.open(WideToUTF8(path),
             std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
  return file_.good();
}

scoped_refptr<Encoder> CreateEncoder(const wchar_t* path, int format) {
  for (const EncoderRow& row : kEncoders) {
    if (row.format != format)
      continue;
    // Held from the start, so a failed Open destroys the encoder on return.
    scoped_refptr<Encoder> encoder(row.create());
    if (!encoder->Open(path, kRecordingKbps))
      return nullptr;
    return encoder;
  }
  return nullptr;
}
