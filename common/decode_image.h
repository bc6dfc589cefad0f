// Picture bytes held in memory (a skin package entry, a downloaded
// picture) decoded into a bitmap: a top-down 32-bit DIB section of
// premultiplied 0xAARRGGBB pixels, the bitmap the drawing code wraps its
// canvases around.

#ifndef COMMON_DECODE_IMAGE_H_
#define COMMON_DECODE_IMAGE_H_

#include <stddef.h>

#include "platform/gdi.h"

// PNG or JPEG bytes. False at once for a length of 0, and when the bytes
// are no picture or a damaged one; |bitmap| is then left as it was. On
// success the new bitmap takes the place of |*bitmap|, whose previous
// bitmap (when there was one) is deleted.
bool DecodeImageFromMemory(const void* bytes, size_t length, HBITMAP* bitmap);

#endif  // COMMON_DECODE_IMAGE_H_
