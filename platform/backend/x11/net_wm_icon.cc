/*
 * Flattens pictures into one run of longs, skipping malformed ones and passing each pixel through
 * Unpremultiply.
 */
#include "platform/backend/x11/net_wm_icon.h"

#include "platform/backend/icon_pixels.h"

namespace platform {
namespace backend {

std::vector<long> NetWmIconItems(const std::vector<IconPicture>& pictures) {
  std::vector<long> items;
  for (const IconPicture& picture : pictures) {
    // Readers find the next picture by width times height, so a mismatched count would shift
    // everything after it.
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
