/*
 * Replaces each inner byte of a mask by the differences between opposite neighbours, so evenly
 * covered areas fall to zero.
 */
#include "ui_framework/core/drawing/edge_filter_mask.h"

#include <stdlib.h>

namespace velk_ui {

void EdgeFilterMask(std::vector<uint8_t>* mask, SIZE size) {
  const int width = size.cx;
  const int height = size.cy;
  if (width < 3 || height < 3 ||
      mask->size() < static_cast<size_t>(width) * height) {
    return;
  }
  // Neighbours are read from this copy, because the pixels above and to the left have already been
  // overwritten in the mask.
  const std::vector<uint8_t> input(*mask);
  auto at = [&](int x, int y) {
    return static_cast<int>(input[static_cast<size_t>(y) * width + x]);
  };
  for (int y = 1; y < height - 1; ++y) {
    for (int x = 1; x < width - 1; ++x) {
      // Three differences of at most 255 sum to 765, and a quarter of that is 191, which fits a
      // byte.
      const int sum = abs(at(x - 1, y) - at(x + 1, y)) +
                      abs(at(x - 1, y + 1) - at(x + 1, y - 1)) +
                      abs(at(x - 1, y - 1) - at(x + 1, y + 1));
      (*mask)[static_cast<size_t>(y) * width + x] =
          static_cast<uint8_t>(sum / 4);
    }
  }
}

}  // namespace velk_ui
