/*
 * Recovers straight colour one channel at a time, with shortcuts for clear and opaque pixels.
 */
#include "platform/backend/icon_pixels.h"

namespace platform {
namespace backend {

uint32_t Unpremultiply(uint32_t pixel) {
  uint32_t alpha = pixel >> 24;
  if (alpha == 0)
    return 0;
  if (alpha == 255)
    return pixel;
  auto straight = [alpha](uint32_t channel) {
    uint32_t value = (channel * 255 + alpha / 2) / alpha;
    // A channel above its alpha would pass 255 and spill into its neighbour.
    return value > 255 ? 255u : value;
  };
  return (alpha << 24) | (straight((pixel >> 16) & 0xFF) << 16) |
         (straight((pixel >> 8) & 0xFF) << 8) | straight(pixel & 0xFF);
}

}  // namespace backend
}  // namespace platform
