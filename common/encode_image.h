// A bitmap's pixels encoded as JPEG bytes: the form the user service takes
// a head picture in.

#ifndef COMMON_ENCODE_IMAGE_H_
#define COMMON_ENCODE_IMAGE_H_

#include <stdint.h>

#include <string>

#include "platform/gdi.h"

// False (|bytes| left as it was) for a handle that is no bitmap.
bool EncodeBitmapAsJpeg(HBITMAP bitmap, int quality, std::string* bytes);
// Premultiplied 0xAARRGGBB pixels, top row first, |row_bytes| apart.
bool EncodePixelsAsJpeg(const uint32_t* pixels,
                        int width,
                        int height,
                        int row_bytes,
                        int quality,
                        std::string* bytes);

#endif  // COMMON_ENCODE_IMAGE_H_
