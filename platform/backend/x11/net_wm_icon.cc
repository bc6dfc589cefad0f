#include "platform/backend/x11/net_wm_icon.h"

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
    return value > 255 ? 255u : value;
  };
  return (alpha << 24) | (straight((pixel >> 16) & 0xFF) << 16) |
         (straight((pixel >> 8) & 0xFF) << 8) | straight(pixel & 0xFF);
}

std::vector<long> NetWmIconItems(const std::vector<IconPicture>& pictures) {
  std::vector<long> items;
  for (const IconPicture& picture : pictures) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() !=
            static_cast<size_t>(picture.width) * picture.height)
      continue;
    items.push_back(picture.width);
    items.push_back(picture.height);
    for (uint32_t pixel : picture.pixels)
      items.push_back(static_cast<long>(Unpremultiply(pixel)));
  }
  return items;
}

}  // namespace backend
}  // namespace platform
