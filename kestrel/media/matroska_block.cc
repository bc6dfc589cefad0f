#include "kestrel/media/matroska_block.h"

namespace {

// An EBML variable-size integer at data[*at]: its length is one more than
// the leading zero bits of its first byte. False when it does not fit.
bool ReadVint(const uint8_t* data,
              size_t size,
              size_t* at,
              uint64_t* value,
              int* length) {
  if (*at >= size || data[*at] == 0)
    return false;
  int n = 1;
  while (!(data[*at] & (0x80 >> (n - 1))))
    ++n;
  if (size - *at < static_cast<size_t>(n))
    return false;
  uint64_t v = data[*at] & (0xFF >> n);
  for (int i = 1; i < n; ++i)
    v = (v << 8) | data[*at + i];
  *at += n;
  *value = v;
  *length = n;
  return true;
}

enum Lacing { kNone = 0, kXiph = 1, kFixed = 2, kEbml = 3 };

}  // namespace

bool ReadMatroskaBlock(const uint8_t* data, size_t size, MatroskaBlock* out) {
  size_t at = 0;
  int length = 0;
  if (!ReadVint(data, size, &at, &out->track, &length) || size - at < 3)
    return false;
  out->time = static_cast<int16_t>((data[at] << 8) | data[at + 1]);
  out->flags = data[at + 2];
  at += 3;
  out->frame_sizes.clear();
  const int lacing = (out->flags >> 1) & 3;
  if (lacing == kNone) {
    out->frames_at = at;
    out->frame_sizes.push_back(static_cast<uint32_t>(size - at));
    return true;
  }
  if (at >= size)
    return false;
  const size_t count = data[at++] + 1u;
  // Every size but the last is written; the last frame takes the rest.
  uint64_t total = 0;
  if (lacing == kXiph) {
    for (size_t i = 0; i + 1 < count; ++i) {
      uint64_t frame = 0;
      uint8_t lace = 255;
      while (lace == 255) {
        if (at >= size)
          return false;
        lace = data[at++];
        frame += lace;
      }
      total += frame;
      out->frame_sizes.push_back(static_cast<uint32_t>(frame));
    }
  } else if (lacing == kEbml) {
    int64_t frame = 0;
    for (size_t i = 0; i + 1 < count; ++i) {
      uint64_t raw = 0;
      if (!ReadVint(data, size, &at, &raw, &length))
        return false;
      // Sizes after the first are differences, biased to be unsigned.
      frame = i == 0 ? static_cast<int64_t>(raw)
                     : frame + static_cast<int64_t>(raw) -
                           ((int64_t{1} << (7 * length - 1)) - 1);
      if (frame < 0 || static_cast<uint64_t>(frame) > size)
        return false;
      total += static_cast<uint64_t>(frame);
      out->frame_sizes.push_back(static_cast<uint32_t>(frame));
    }
  } else {
    if ((size - at) % count)
      return false;
    out->frames_at = at;
    out->frame_sizes.assign(count, static_cast<uint32_t>((size - at) / count));
    return true;
  }
  if (total > size - at)
    return false;
  out->frames_at = at;
  out->frame_sizes.push_back(static_cast<uint32_t>(size - at - total));
  return true;
}
