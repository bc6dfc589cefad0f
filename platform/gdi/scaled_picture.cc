#include "platform/gdi/scaled_picture.h"

namespace platform {
namespace gdi {

void CompositeScaled(const ArgbPicture& picture,
                     pixman_op_t op,
                     pixman_image_t* target,
                     int x,
                     int y,
                     int box_width,
                     int box_height) {
  if (picture.width <= 0 || picture.height <= 0 || box_width <= 0 ||
      box_height <= 0) {
    return;
  }
  pixman_image_t* source = pixman_image_create_bits(
      PIXMAN_a8r8g8b8, picture.width, picture.height,
      const_cast<uint32_t*>(picture.pixels), picture.width * 4);
  if (picture.width != box_width || picture.height != box_height) {
    pixman_transform_t transform;
    pixman_transform_init_scale(
        &transform, pixman_double_to_fixed(double(picture.width) / box_width),
        pixman_double_to_fixed(double(picture.height) / box_height));
    pixman_image_set_transform(source, &transform);
    pixman_image_set_filter(source, PIXMAN_FILTER_GOOD, nullptr, 0);
    // The filter's taps past the picture's edge read its edge, not nothing
    // (a nothing there would let what lies below show through the rim).
    pixman_image_set_repeat(source, PIXMAN_REPEAT_PAD);
  }
  pixman_image_composite32(op, source, nullptr, target, 0, 0, 0, 0, x, y,
                           box_width, box_height);
  pixman_image_unref(source);
}

}  // namespace gdi
}  // namespace platform
