/*
 * Wraps a pixman region that is initialised from construction to destruction, so each method can
 * use it without a check. The setters release the old rectangles and build new ones, while Combine
 * writes the result of two regions into this one. The readers copy rectangles out, so what they
 * return outlives later changes. The const_casts are there because pixman takes non-const pointers
 * even for regions it just reads.
 */
#include "platform/gdi/region.h"
#include "platform/gdi/pixman_library.h"

#include <algorithm>

namespace platform {
namespace gdi {

namespace {

// GDI takes a rectangle with its corners in either order.
pixman_box32_t BoxOf(const RECT& rect) {
  // Corners (5, 7) and (2, 3) give the box 2, 3, 5, 7.
  return {std::min(rect.left, rect.right), std::min(rect.top, rect.bottom),
          std::max(rect.left, rect.right), std::max(rect.top, rect.bottom)};
}

}  // namespace

Region::Region() : GdiObject(GdiKind::kRegion) {
  pixman_region32_init(&region_);
}

Region::~Region() {
  pixman_region32_fini(&region_);
}

void Region::SetRect(const RECT& rect) {
  pixman_box32_t box = BoxOf(rect);
  // The old list is released before the region is initialised anew, which would otherwise lose it.
  pixman_region32_fini(&region_);
  // A rectangle with no width or no height makes the region empty.
  if (box.x1 == box.x2 || box.y1 == box.y2)
    pixman_region32_init(&region_);
  else
    pixman_region32_init_rect(&region_, box.x1, box.y1, box.x2 - box.x1,
                              box.y2 - box.y1);
}

void Region::SetRects(const std::vector<RECT>& rects) {
  std::vector<pixman_box32_t> boxes;
  boxes.reserve(rects.size());
  for (const RECT& rect : rects) {
    pixman_box32_t box = BoxOf(rect);
    // BoxOf has put the corners in order, so this drops just the boxes with no area. If none is
    // left, the count is 0 and the region becomes empty.
    if (box.x1 < box.x2 && box.y1 < box.y2)
      boxes.push_back(box);
  }
  pixman_region32_fini(&region_);
  pixman_region32_init_rects(&region_, boxes.data(),
                             static_cast<int>(boxes.size()));
}

bool Region::Combine(const Region& a, const Region* b, int mode) {
  pixman_region32_t* pa = const_cast<pixman_region32_t*>(&a.region_);
  // Null is accepted for RGN_COPY alone; the other modes hand this pointer to pixman, so their
  // callers must pass a region.
  pixman_region32_t* pb =
      b ? const_cast<pixman_region32_t*>(&b->region_) : nullptr;
  switch (mode) {
    case RGN_COPY:
      return pixman_region32_copy(&region_, pa);
    case RGN_AND:
      return pixman_region32_intersect(&region_, pa, pb);
    case RGN_OR:
      return pixman_region32_union(&region_, pa, pb);
    case RGN_DIFF:
      return pixman_region32_subtract(&region_, pa, pb);
    case RGN_XOR: {
      // Both differences go into temporaries because this region may itself be a or b; writing the
      // first into region_ would spoil the input of the second.
      pixman_region32_t a_only, b_only;
      pixman_region32_init(&a_only);
      pixman_region32_init(&b_only);
      pixman_region32_subtract(&a_only, pa, pb);
      pixman_region32_subtract(&b_only, pb, pa);
      bool ok = pixman_region32_union(&region_, &a_only, &b_only);
      pixman_region32_fini(&a_only);
      pixman_region32_fini(&b_only);
      return ok;
    }
    default:
      return false;
  }
}

void Region::Offset(int dx, int dy) {
  pixman_region32_translate(&region_, dx, dy);
}

int Region::Complexity() const {
  int count = pixman_region32_n_rects(const_cast<pixman_region32_t*>(&region_));
  // An L shape needs two rectangles, so it is already COMPLEXREGION.
  return count == 0 ? NULLREGION : count == 1 ? SIMPLEREGION : COMPLEXREGION;
}

RECT Region::Box() const {
  // An emptied region can keep a leftover position in its extents, so empty is reported as all
  // zeros.
  if (Complexity() == NULLREGION)
    return RECT{0, 0, 0, 0};
  const pixman_box32_t* box =
      pixman_region32_extents(const_cast<pixman_region32_t*>(&region_));
  return RECT{box->x1, box->y1, box->x2, box->y2};
}

std::vector<RECT> Region::Rects() const {
  int count = 0;
  const pixman_box32_t* boxes = pixman_region32_rectangles(
      const_cast<pixman_region32_t*>(&region_), &count);
  std::vector<RECT> rects;
  rects.reserve(count);
  for (int i = 0; i < count; ++i)
    rects.push_back(RECT{boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2});
  return rects;
}

bool Region::Contains(int x, int y) const {
  return pixman_region32_contains_point(
      const_cast<pixman_region32_t*>(&region_), x, y, nullptr);
}

bool Region::Overlaps(const RECT& rect) const {
  pixman_box32_t box = BoxOf(rect);
  // A partial overlap counts too. Right and bottom edges are exclusive, so a rectangle that merely
  // touches the region does not overlap it.
  return pixman_region32_contains_rectangle(
             const_cast<pixman_region32_t*>(&region_), &box) !=
         PIXMAN_REGION_OUT;
}

bool Region::Equals(const Region& other) const {
  return pixman_region32_equal(const_cast<pixman_region32_t*>(&region_),
                               const_cast<pixman_region32_t*>(&other.region_));
}

}  // namespace gdi
}  // namespace platform
