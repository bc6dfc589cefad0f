/*
 * Scales 8-bit coverage by one constant alpha, and writes and reads the filter as four bytes,
 * lowest first.
 */
#include "ui_framework/core/drawing/alpha_mask_filter.h"

namespace velk_ui {

bool SimpleAlphaMaskFilter::FilterMask(uint8_t* mask,
                                       size_t length,
                                       int bits_per_pixel) const {
  if (bits_per_pixel != 8)
    return false;
  // With alpha 127, coverage 255 becomes 255 x 128 >> 8 = 127; alpha 255 changes nothing.
  for (size_t i = 0; i < length; ++i)
    mask[i] = Filter(mask[i]);
  return true;
}

void SimpleAlphaMaskFilter::Flatten(std::vector<uint8_t>* out) const {
  uint32_t value = alpha_;
  for (int i = 0; i < 4; ++i)
    out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// static
bool SimpleAlphaMaskFilter::Unflatten(const uint8_t* bytes,
                                      size_t length,
                                      size_t* offset,
                                      SimpleAlphaMaskFilter* out) {
  // The offset is checked first, because the unsigned subtraction would wrap if it lay past the
  // end.
  if (*offset > length || length - *offset < 4)
    return false;
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i)
    value = value << 8 | bytes[*offset + i];
  *offset += 4;
  *out = SimpleAlphaMaskFilter(static_cast<uint8_t>(value));
  return true;
}

}  // namespace velk_ui
