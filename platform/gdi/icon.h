// An icon or cursor: 32-bit premultiplied pixels (transparent where the
// mask of a mask-and-colour icon was set) and a hot spot.

#ifndef PLATFORM_GDI_ICON_H_
#define PLATFORM_GDI_ICON_H_

#include <stdint.h>

#include <memory>
#include <vector>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/gdi_object.h"

namespace platform {
namespace gdi {

class Icon : public GdiObject {
 public:
  Icon(std::shared_ptr<Bitmap> pixels, bool is_icon, POINT hotspot)
      : GdiObject(GdiKind::kIcon),
        pixels_(std::move(pixels)),
        is_icon_(is_icon),
        hotspot_(hotspot) {}

  Bitmap* pixels() const { return pixels_.get(); }
  bool is_icon() const { return is_icon_; }
  POINT hotspot() const { return hotspot_; }

 private:
  const std::shared_ptr<Bitmap> pixels_;
  const bool is_icon_;
  const POINT hotspot_;
};

// The icon's pixels (premultiplied 0xAARRGGBB, top row first); false when
// |icon| is no icon.
bool CopyIconPixels(HICON icon,
                    int* width,
                    int* height,
                    std::vector<uint32_t>* pixels);

}  // namespace gdi
}  // namespace platform

#endif  // PLATFORM_GDI_ICON_H_
