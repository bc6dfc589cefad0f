/*
 * Turns a packed colour into hue, saturation and value and back, keeping no state between calls.
 * The largest channel picks which third of the colour wheel the hue lies in, and the difference of
 * the other two places it there. The way back cuts the wheel into six 60-degree sectors and
 * rebuilds the channels from the position inside one.
 */
#include "ui_framework/core/drawing/color_hsv.h"

#include <math.h>

namespace velk_ui {

namespace {

float Pin(float value) {
  return value < 0 ? 0 : value > 1 ? 1 : value;
}

uint32_t ToByte(float value) {
  return static_cast<uint32_t>(floorf(value * 255 + 0.5f));
}

}  // namespace

void ColorToHSV(uint32_t color, float hsv[3]) {
  int r = (color >> 16) & 0xFF;
  int g = (color >> 8) & 0xFF;
  int b = color & 0xFF;
  int max = r > g ? (r > b ? r : b) : (g > b ? g : b);
  int min = r < g ? (r < b ? r : b) : (g < b ? g : b);
  int delta = max - min;
  hsv[2] = max / 255.0f;
  if (delta == 0) {
    hsv[0] = 0;
    hsv[1] = 0;
    return;
  }
  // A non-zero delta means max is above zero, so neither this division nor those by delta can
  // divide by zero.
  hsv[1] = static_cast<float>(delta) / max;
  float hue;
  if (r == max)
    hue = static_cast<float>(g - b) / delta;
  else if (g == max)
    hue = 2 + static_cast<float>(b - r) / delta;
  else
    hue = 4 + static_cast<float>(r - g) / delta;
  hue *= 60;
  // Only the red branch can go negative: r 255, g 0, b 51 gives -0.2, so -12 degrees, stored as
  // 348.
  if (hue < 0)
    hue += 360;
  hsv[0] = hue;
}

uint32_t HSVToColor(uint8_t alpha, const float hsv[3]) {
  float s = Pin(hsv[1]);
  float v = Pin(hsv[2]);
  uint32_t value = ToByte(v);
  uint32_t a = static_cast<uint32_t>(alpha) << 24;
  if (s <= 1.0f / 4096)
    return a | value << 16 | value << 8 | value;
  // A hue outside [0, 360) counts as 0 instead of wrapping: 400 gives red, not 40 degrees. This
  // keeps the sector number within 0 to 5.
  float sector = (hsv[0] < 0 || hsv[0] >= 360) ? 0 : hsv[0] / 60;
  float whole = floorf(sector);
  float fraction = sector - whole;
  uint32_t p = ToByte((1 - s) * v);
  uint32_t q = ToByte((1 - s * fraction) * v);
  uint32_t t = ToByte((1 - s * (1 - fraction)) * v);
  uint32_t r, g, b;
  switch (static_cast<int>(whole)) {
    case 0:
      r = value, g = t, b = p;
      break;
    case 1:
      r = q, g = value, b = p;
      break;
    case 2:
      r = p, g = value, b = t;
      break;
    case 3:
      r = p, g = q, b = value;
      break;
    case 4:
      r = t, g = p, b = value;
      break;
    default:
      r = value, g = p, b = q;
      break;
  }
  return a | r << 16 | g << 8 | b;
}

}  // namespace velk_ui
