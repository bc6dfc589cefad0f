// Draws a 32-bit ARGB picture into a pixman image at another size: the one
// scaling the icon loader and the tray share, so both filter alike.

#ifndef PLATFORM_GDI_SCALED_PICTURE_H_
#define PLATFORM_GDI_SCALED_PICTURE_H_

#include <stdint.h>

#include "platform/gdi/pixman_library.h"

namespace platform {
namespace gdi {

struct ArgbPicture {
  const uint32_t* pixels = nullptr;  // rows of |width| words, no padding
  int width = 0;
  int height = 0;
};

// Composes |picture| with |op| into |target|'s box at (|x|, |y|) of
// |box_width| x |box_height|, scaled to the box.
void CompositeScaled(const ArgbPicture& picture,
                     pixman_op_t op,
                     pixman_image_t* target,
                     int x,
                     int y,
                     int box_width,
                     int box_height);

}  // namespace gdi
}  // namespace platform

#endif  // PLATFORM_GDI_SCALED_PICTURE_H_
