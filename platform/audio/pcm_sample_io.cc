/*
 * Maps stored little-endian samples to floats and back, scaling integers by half their range so
 * that the lowest value is -1.0. Reading and writing use the same scale, which brings 8-, 16- and
 * 24-bit samples back unchanged. Integer writes clamp, since 1.0 would land one step above the
 * highest value.
 */
#include "platform/audio/pcm_sample_io.h"

#include <math.h>
#include <string.h>

#include "platform/audio/le_bytes.h"

namespace platform {
namespace audio {

namespace {

// The limits are checked while the value is still a double, because casting one outside the range
// of int32_t is undefined. NaN ends up as |lo|.
int32_t ClampRound(double value, double scale, int32_t lo, int32_t hi) {
  double v = nearbyint(value * scale);
  if (!(v >= lo))  // also catches NaN
    return v > 0 ? hi : lo;
  if (v > hi)
    return hi;
  return static_cast<int32_t>(v);
}

}  // namespace

float ReadSample(SampleType type, const uint8_t* p) {
  switch (type) {
    case SampleType::kUnsigned8:
      return (static_cast<int>(p[0]) - 128) / 128.0f;
    case SampleType::kSigned16:
      return static_cast<int16_t>(ReadLe16(p)) / 32768.0f;
    case SampleType::kSigned24: {
      // The three bytes go to the top of the word so that the shift back by 8 copies the sign: FF
      // FF FF becomes FFFFFF00 and then -1.
      int32_t v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 |
                                       static_cast<uint32_t>(p[1]) << 16 |
                                       static_cast<uint32_t>(p[2]) << 24) >>
                  8;
      return v / 8388608.0f;
    }
    case SampleType::kSigned32:
      return static_cast<float>(static_cast<int32_t>(ReadLe32(p)) /
                                2147483648.0);
    case SampleType::kFloat32: {
      uint32_t bits = ReadLe32(p);
      float f;
      memcpy(&f, &bits, sizeof(f));
      return f;
    }
  }
  return 0.0f;
}

void WriteSample(SampleType type, float value, uint8_t* p) {
  switch (type) {
    case SampleType::kUnsigned8:
      // Unsigned 8-bit is centred on 128: 0.5 becomes 64 + 128 = 192.
      p[0] = static_cast<uint8_t>(ClampRound(value, 128.0, -128, 127) + 128);
      return;
    case SampleType::kSigned16:
      WriteLe16(
          p, static_cast<uint16_t>(ClampRound(value, 32768.0, -32768, 32767)));
      return;
    case SampleType::kSigned24: {
      uint32_t v = static_cast<uint32_t>(
          ClampRound(value, 8388608.0, -8388608, 8388607));
      p[0] = static_cast<uint8_t>(v);
      p[1] = static_cast<uint8_t>(v >> 8);
      p[2] = static_cast<uint8_t>(v >> 16);
      return;
    }
    case SampleType::kSigned32:
      WriteLe32(p, static_cast<uint32_t>(
                       ClampRound(value, 2147483648.0, INT32_MIN, INT32_MAX)));
      return;
    case SampleType::kFloat32: {
      // Stored as it is, without clamping, so 1.5 stays 1.5.
      uint32_t bits;
      memcpy(&bits, &value, sizeof(bits));
      WriteLe32(p, bits);
      return;
    }
  }
}

}  // namespace audio
}  // namespace platform
