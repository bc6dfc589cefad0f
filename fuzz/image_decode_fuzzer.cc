// Picture bytes as the skin package and downloaded pictures bring them:
// decoded into a DIB section, its pixels read, and released.

#include <stddef.h>
#include <stdint.h>

#include "platform/gdi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HBITMAP bitmap = DecodeImageToDIBSection(data, size);
  if (!bitmap)
    return 0;
  DIBSECTION section = {};
  if (GetObjectW(bitmap, sizeof(section), &section) == sizeof(section)) {
    const uint8_t* bits = static_cast<const uint8_t*>(section.dsBm.bmBits);
    uint32_t sum = 0;
    for (DWORD i = 0; i < section.dsBmih.biSizeImage; i += 61)
      sum += bits[i];
    (void)sum;
  }
  DeleteObject(bitmap);
  return 0;
}
