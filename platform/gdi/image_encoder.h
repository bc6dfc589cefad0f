// Encodes 32-bit premultiplied 0xAARRGGBB pixels, top row first, as a
// baseline JPEG. JPEG has no alpha: what is not opaque is laid over white,
// so a transparent corner of a head picture reads as white, not black.

#ifndef PLATFORM_GDI_IMAGE_ENCODER_H_
#define PLATFORM_GDI_IMAGE_ENCODER_H_

#include <stddef.h>
#include <stdint.h>

namespace platform {
namespace gdi {

// |stride| counts pixels. |quality| 1..100 (clamped). On success |*bytes|
// is a malloc'd buffer of |*length| bytes the caller frees.
bool EncodeJpeg(const uint32_t* pixels,
                int width,
                int height,
                int stride,
                int quality,
                unsigned char** bytes,
                size_t* length);

}  // namespace gdi
}  // namespace platform

#endif  // PLATFORM_GDI_IMAGE_ENCODER_H_
