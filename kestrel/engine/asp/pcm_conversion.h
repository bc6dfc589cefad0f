// Sample conversions between little-endian PCM and the float samples of an
// audio chunk.

#ifndef KESTREL_ENGINE_ASP_PCM_CONVERSION_H_
#define KESTREL_ENGINE_ASP_PCM_CONVERSION_H_

#include <stdint.h>

// Integer widths a chunk can be filled from: 8 (unsigned), 16, 24, 32, 40,
// 48, 56 and 64 bits (signed).
bool IsConvertiblePcmWidth(int bits_per_sample);

// Converts `count` samples of `bits_per_sample` at `src` into `dst`. Integer
// input maps the full signed range onto -1..1 (value / 2^(bits - 1)); float
// input is IEEE single (32) or double (64). False, with nothing written, for
// a width that cannot be converted.
bool PcmToFloat(const uint8_t* src,
                int count,
                int bits_per_sample,
                bool is_float,
                float* dst);

// Converts `count` floats back to integer PCM of 8, 16, 24 or 32 bits,
// limiting out-of-range values. False, with nothing written, for any other
// width. The output takes count x bits / 8 bytes.
bool FloatToPcm(const float* src, int count, int bits_per_sample, uint8_t* dst);

#endif  // KESTREL_ENGINE_ASP_PCM_CONVERSION_H_
