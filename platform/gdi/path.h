// The path a device context records between BeginPath and EndPath, in
// device coordinates, curves flattened to lines as they are added.
// ToRects() fills it the way GDI fills polygons: a pixel is inside when its
// centre is, by the alternate (even-odd) or winding (non-zero) rule, every
// figure closed.

#ifndef PLATFORM_GDI_PATH_H_
#define PLATFORM_GDI_PATH_H_

#include <vector>

#include "platform/gdi.h"

namespace platform {
namespace gdi {

class Path {
 public:
  struct Point {
    double x;
    double y;
  };

  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  // A cubic Bézier from the current point through two control points.
  void BezierTo(Point c1, Point c2, Point end);
  void CloseFigure();
  bool empty() const { return figures_.empty(); }
  // Every figure's points, one after another.
  std::vector<Point> points() const;

  // The filled rectangles, one or more per scan line (callers merge them
  // into a region).
  std::vector<RECT> ToRects(int fill_mode) const;

 private:
  std::vector<std::vector<Point>> figures_;
  Point current_ = {0, 0};
};

}  // namespace gdi
}  // namespace platform

#endif  // PLATFORM_GDI_PATH_H_
