// A GDI region: a list of rectangles in y-x bands (pixman's region, the one
// Cairo's regions are made of), so the rectangles a caller reads back are
// those GDI gives: sorted top to bottom, left to right, bands merged.

#ifndef PLATFORM_GDI_REGION_H_
#define PLATFORM_GDI_REGION_H_

#include <pixman.h>

#include <vector>

#include "platform/gdi/gdi_object.h"

namespace platform {
namespace gdi {

class Region : public GdiObject {
 public:
  Region();
  ~Region() override;

  void SetRect(const RECT& rect);
  void SetRects(const std::vector<RECT>& rects);
  // One of RGN_AND/OR/XOR/DIFF/COPY into this region; false for another
  // mode. |b| is ignored for RGN_COPY.
  bool Combine(const Region& a, const Region* b, int mode);
  void Offset(int dx, int dy);

  // NULLREGION, SIMPLEREGION or COMPLEXREGION.
  int Complexity() const;
  RECT Box() const;
  std::vector<RECT> Rects() const;
  bool Contains(int x, int y) const;
  bool Overlaps(const RECT& rect) const;
  bool Equals(const Region& other) const;

  pixman_region32_t* raw() { return &region_; }

 private:
  pixman_region32_t region_;
};

}  // namespace gdi
}  // namespace platform

#endif  // PLATFORM_GDI_REGION_H_
