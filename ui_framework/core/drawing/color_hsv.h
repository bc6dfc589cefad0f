// Colour to hue, saturation and value and back, as the skin tints colours:
// hue in degrees [0, 360), saturation and value in [0, 1]. Red is bits
// 16-23, green 8-15, blue 0-7; alpha is not part of the conversion.

#ifndef UI_FRAMEWORK_CORE_DRAWING_COLOR_HSV_H_
#define UI_FRAMEWORK_CORE_DRAWING_COLOR_HSV_H_

#include <stdint.h>

namespace velk_ui {

void ColorToHSV(uint32_t color, float hsv[3]);
// The colour with alpha |alpha|; values out of range are pinned.
uint32_t HSVToColor(uint8_t alpha, const float hsv[3]);

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_DRAWING_COLOR_HSV_H_
