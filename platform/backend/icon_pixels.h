// Pixels of icons as the desktop's protocols carry them: straight (not
// premultiplied) alpha.

#ifndef PLATFORM_BACKEND_ICON_PIXELS_H_
#define PLATFORM_BACKEND_ICON_PIXELS_H_

#include <stdint.h>

namespace platform {
namespace backend {

// A premultiplied 0xAARRGGBB pixel made straight (colour divided by alpha,
// rounded).
uint32_t Unpremultiply(uint32_t pixel);

}  // namespace backend
}  // namespace platform

#endif  // PLATFORM_BACKEND_ICON_PIXELS_H_
