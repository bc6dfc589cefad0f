// Pixel loops the canvas draws with where Cairo costs more than it gives:
// solid fills and pictures stretched without filtering, composed over
// premultiplied 0xAARRGGBB pixels with the 8-bit arithmetic of Cairo's own
// pixel library (every product rounded to the nearest 255th, sums
// saturated), so that they leave the pixels Cairo would leave.

#ifndef UI_FRAMEWORK_CORE_DRAWING_PIXEL_BLEND_H_
#define UI_FRAMEWORK_CORE_DRAWING_PIXEL_BLEND_H_

#include <stdint.h>

#include "platform/gdi.h"
#include "ui_framework/core/drawing/bitmap.h"

namespace velk_ui {
namespace pixel_blend {

// |count| pixels from |pixels| set to |color|.
void FillPixels(uint32_t* pixels, LONG count, uint32_t color);

// The rows of |part| (device coordinates, inside |device|) laid out as
// three columns, [edges[i], edges[i + 1]) in |fills|[i] (opaque colours):
// the first row is filled and copied to the others.
void FillBand(const Bitmap& device,
              const RECT& part,
              const LONG edges[4],
              const uint32_t fills[3]);

// Each of |pixel|'s four bytes times |alpha| / 255, rounded.
uint32_t Scale(uint32_t pixel, uint8_t alpha);

// Premultiplied |source| over |dest|.
uint32_t Over(uint32_t source, uint32_t dest);

// |color| (premultiplied) over the pixels of |rect| (device coordinates,
// inside |device|).
void FillOver(const Bitmap& device, const RECT& rect, uint32_t color);

// The part |source| of |picture| stretched over |dest| (device
// coordinates), drawn only inside |clip| (inside |device|) and at |alpha|
// opacity. Each destination pixel takes the source pixel under its centre;
// a centre on the border between two source pixels takes the first.
void StretchOver(const Bitmap& device,
                 const RECT& clip,
                 const Bitmap& picture,
                 const RECT& source,
                 const RECT& dest,
                 uint8_t alpha);

// Whether stretching |source_size| pixels over |dest_size| with
// StretchOver takes the source pixels Cairo takes: not when a centre lies
// so near a border between source pixels that Cairo's fixed-point steps
// (each rounded to 1/65536, one more per pixel) might land on its other
// side. Such a stretch is left to Cairo. Remembers its answers.
bool StretchMatchesCairo(int source_size, int dest_size);

}  // namespace pixel_blend
}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_DRAWING_PIXEL_BLEND_H_
