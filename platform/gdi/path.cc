/*
 * Records figures as lists of points and turns them into rectangles one scan line high. Drawing
 * calls extend the last figure and move a shared current point, which is where a curve starts;
 * curves are kept as the short lines they are cut into. To fill, ToRects joins each figure's last
 * point to its first, finds where the edges cross the middle of each pixel row, and keeps the
 * spans the fill mode counts as inside.
 */
#include "platform/gdi/path.h"

#include <math.h>

#include <algorithm>

namespace platform {
namespace gdi {

void Path::MoveTo(double x, double y) {
  figures_.push_back({Point{x, y}});
  current_ = {x, y};
}

// With no figure yet, the line starts one at the current point, which is (0, 0) on a fresh path.
void Path::LineTo(double x, double y) {
  if (figures_.empty())
    figures_.push_back({current_});
  figures_.back().push_back({x, y});
  current_ = {x, y};
}

void Path::BezierTo(Point c1, Point c2, Point end) {
  // Copied because each LineTo below moves current_, while the formula needs the curve's original
  // start throughout.
  Point start = current_;
  // Enough steps that each line stays within about a pixel of the curve.
  double hull = hypot(c1.x - start.x, c1.y - start.y) +
                hypot(c2.x - c1.x, c2.y - c1.y) +
                hypot(end.x - c2.x, end.y - c2.y);
  // A control polygon 30 long gives 10 steps. The lower bound of 1 makes sure the end point is
  // recorded even for a curve of no length.
  int steps = std::clamp(static_cast<int>(ceil(hull / 3)), 1, 256);
  for (int i = 1; i <= steps; ++i) {
    double t = static_cast<double>(i) / steps;
    double u = 1 - t;
    double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    LineTo(a * start.x + b * c1.x + c * c2.x + d * end.x,
           a * start.y + b * c1.y + c * c2.y + d * end.y);
  }
}

// Starts a new figure at the closed one's first point, so a following line continues from there.
// If nothing follows, the lone point yields no edge in ToRects.
void Path::CloseFigure() {
  if (!figures_.empty())
    MoveTo(figures_.back().front().x, figures_.back().front().y);
}

std::vector<Path::Point> Path::points() const {
  std::vector<Point> all;
  for (const std::vector<Point>& figure : figures_)
    all.insert(all.end(), figure.begin(), figure.end());
  return all;
}

std::vector<RECT> Path::ToRects(int fill_mode) const {
  struct Edge {
    double x0, y0, x1, y1;
    int direction;
  };
  std::vector<Edge> edges;
  double top = INFINITY, bottom = -INFINITY;
  for (const std::vector<Point>& figure : figures_) {
    for (size_t i = 0; i < figure.size(); ++i) {
      const Point& a = figure[i];
      const Point& b = figure[(i + 1) % figure.size()];  // closes the figure
      // A level edge does not cross a row's middle from one side to the other, and would divide by
      // zero in the slope below.
      if (a.y == b.y)
        continue;
      // Edges are stored top to bottom; direction remembers which way they were drawn, for the
      // winding rule.
      edges.push_back(a.y < b.y ? Edge{a.x, a.y, b.x, b.y, 1}
                                : Edge{b.x, b.y, a.x, a.y, -1});
      top = std::min(top, std::min(a.y, b.y));
      bottom = std::max(bottom, std::max(a.y, b.y));
    }
  }
  std::vector<RECT> rects;
  if (edges.empty())
    return rects;
  struct Crossing {
    double x;
    int direction;
  };
  std::vector<Crossing> crossings;
  for (int y = static_cast<int>(floor(top)); y < static_cast<int>(ceil(bottom));
       ++y) {
    double sample = y + 0.5;
    crossings.clear();
    for (const Edge& e : edges) {
      // Half-open in y, so a vertex shared by two edges counts once.
      if (sample < e.y0 || sample >= e.y1)
        continue;
      double x = e.x0 + (sample - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0);
      crossings.push_back({x, e.direction});
    }
    std::sort(crossings.begin(), crossings.end(),
              [](const Crossing& p, const Crossing& q) { return p.x < q.x; });
    int winding = 0;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
      // Inside two nested figures drawn the same way the count is 2: filled under WINDING, a hole
      // under the even-odd rule.
      winding += fill_mode == WINDING ? crossings[i].direction : 1;
      bool inside = fill_mode == WINDING ? winding != 0 : (winding & 1) != 0;
      if (!inside)
        continue;
      // Pixels whose centres lie in [x_i, x_i+1).
      int left = static_cast<int>(ceil(crossings[i].x - 0.5));
      // With crossings at 1.0 and 4.0, left is ceil(0.5) = 1 and right is ceil(3.5) = 4, so pixels
      // 1 to 3 are filled.
      int right = static_cast<int>(ceil(crossings[i + 1].x - 0.5));
      if (left < right)
        rects.push_back(RECT{left, y, right, y + 1});
    }
  }
  return rects;
}

}  // namespace gdi
}  // namespace platform
