/*
 * Converts between little-endian PCM bytes and floats with full scale at 1.0. Input of 8 and 16
 * bits and float input have their own loops, while wider integers go through ReadSigned and a
 * division in double. On the way back each width limits its range and replaces NaN before the cast
 * to an integer, because casting a value that does not fit is undefined.
 */
#include "kestrel/engine/asp/pcm_conversion.h"

#include <math.h>
#include <string.h>

namespace {

// Reads a little-endian signed integer of `bytes` bytes (1..8), sign-extended.
int64_t ReadSigned(const uint8_t* p, int bytes) {
  // Builds the value from the top byte down. Three bytes FF FF FF give 0xFFFFFF; shifted left by
  // 40 and back, this becomes -1.
  uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i)
    value = (value << 8) | p[i];
  const int shift = 64 - bytes * 8;
  if (shift == 0)
    return static_cast<int64_t>(value);
  // Move the sign bit to the top, then shift back arithmetically.
  return static_cast<int64_t>(value << shift) >> shift;
}

// Negative values arrive in two's complement, so the low bytes are enough: -32768 is 0xFFFF8000
// and is written as 00 80.
void WriteLittleEndian(uint32_t value, int bytes, uint8_t* p) {
  for (int i = 0; i < bytes; ++i)
    p[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

bool IsConvertiblePcmWidth(int bits_per_sample) {
  return bits_per_sample >= 8 && bits_per_sample <= 64 &&
         bits_per_sample % 8 == 0;
}

bool PcmToFloat(const uint8_t* src,
                int count,
                int bits_per_sample,
                bool is_float,
                float* dst) {
  if (count < 0)
    return false;
  if (is_float) {
    if (bits_per_sample == 32) {
      memcpy(dst, src, static_cast<size_t>(count) * sizeof(float));
      return true;
    }
    if (bits_per_sample == 64) {
      for (int i = 0; i < count; ++i) {
        double value;
        // Copied bytewise because src need not be aligned for a double.
        memcpy(&value, src + 8 * static_cast<size_t>(i), sizeof(value));
        dst[i] = static_cast<float>(value);
      }
      return true;
    }
    return false;
  }
  if (!IsConvertiblePcmWidth(bits_per_sample))
    return false;

  switch (bits_per_sample) {
    // 8-bit samples are unsigned with silence at 128, so 0 gives -1.0 and 255 gives 127 / 128.
    case 8:
      for (int i = 0; i < count; ++i)
        dst[i] = (static_cast<int>(src[i]) - 128) / 128.0f;
      return true;
    case 16:
      for (int i = 0; i < count; ++i) {
        // The cast to int16_t makes the top bit the sign: 00 80 becomes -32768.
        const int16_t value =
            static_cast<int16_t>(src[2 * i] | (src[2 * i + 1] << 8));
        dst[i] = value / 32768.0f;
      }
      return true;
    default:
      break;
  }
  const int bytes = bits_per_sample / 8;
  const double scale = ldexp(1.0, bits_per_sample - 1);
  for (int i = 0; i < count; ++i) {
    const int64_t value =
        ReadSigned(src + static_cast<size_t>(i) * bytes, bytes);
    dst[i] = static_cast<float>(static_cast<double>(value) / scale);
  }
  return true;
}

bool FloatToPcm(const float* src,
                int count,
                int bits_per_sample,
                uint8_t* dst) {
  if (count < 0)
    return false;
  switch (bits_per_sample) {
    case 8:
      // Maps -1..1 around 128, so 0.5 becomes 192. The comparisons are false for NaN, which its
      // own branch turns into silence.
      for (int i = 0; i < count; ++i) {
        const float v = src[i];
        if (v >= 1.0f)
          dst[i] = 255;
        else if (v < -1.0f)
          dst[i] = 0;
        else if (isnan(v))
          dst[i] = 128;
        else
          dst[i] = static_cast<uint8_t>(static_cast<int>(v * 128.0f + 128.0f));
      }
      return true;
    case 16:
      for (int i = 0; i < count; ++i) {
        // Rounds to nearest, so 1.6 steps become 2. The limit is needed at full scale, where 1.0
        // would give 32768.
        float scaled = src[i] * 32768.0f;
        long value;
        if (isnan(scaled))
          value = 0;
        else if (scaled >= 32767.0f)
          value = 32767;
        else if (scaled <= -32768.0f)
          value = -32768;
        else
          value = lrintf(scaled);
        WriteLittleEndian(static_cast<uint32_t>(value), 2, dst + 2 * i);
      }
      return true;
    case 24:
      for (int i = 0; i < count; ++i) {
        const double scaled = static_cast<double>(src[i]) * 8388608.0;
        int32_t value;
        if (isnan(scaled))
          value = 0;
        else if (scaled >= 8388607.0)
          value = 8388607;
        else if (scaled <= -8388608.0)
          value = -8388608;
        else
          value = static_cast<int32_t>(scaled);  // Truncates toward zero.
        WriteLittleEndian(static_cast<uint32_t>(value), 3, dst + 3 * i);
      }
      return true;
    case 32:
      // Exactly -1.0 reaches the last branch and gives -2147483648, while anything lower is
      // limited to -2147483647. The largest float below 1.0 gives 2147483520, which still fits.
      for (int i = 0; i < count; ++i) {
        const float v = src[i];
        int32_t value;
        if (v >= 1.0f)
          value = 2147483647;
        else if (v < -1.0f)
          value = -2147483647;
        else if (isnan(v))
          value = 0;
        else
          value = static_cast<int32_t>(static_cast<double>(v) * 2147483648.0);
        WriteLittleEndian(static_cast<uint32_t>(value), 4, dst + 4 * i);
      }
      return true;
    default:
      return false;
  }
}
