// Regions and paths, checked by the rectangles they are made of.

#include <gtest/gtest.h>

#include <vector>

#include "platform/errors.h"
#include "platform/gdi.h"
#include "platform/gdi/dib_test_util.h"
#include "platform/kernel.h"

namespace platform {
namespace gdi {
namespace {

// Asks for the size with a null buffer first, then passes exactly that size back, which
// GetRegionData must accept and return again.
std::vector<RECT> RectsOf(HRGN region) {
  DWORD size = GetRegionData(region, 0, nullptr);
  std::vector<uint8_t> data(size);
  auto* rgn = reinterpret_cast<RGNDATA*>(data.data());
  if (GetRegionData(region, size, rgn) != size)
    return {};
  std::vector<RECT> rects(rgn->rdh.nCount);
  memcpy(rects.data(), rgn->Buffer, rects.size() * sizeof(RECT));
  return rects;
}

// Keeps the order of the rectangles, so comparing the text checks how the region is cut into bands
// as well as what it covers.
std::string Text(const std::vector<RECT>& rects) {
  std::string text;
  for (const RECT& r : rects) {
    text += "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
            std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
  }
  return text;
}

// Combines a = (0,0,10,10) with b = (5,5,15,15). For RGN_OR only a covers y 0 to 5, both cover 5
// to 10 and only b covers 10 to 15, which gives three bands. RGN_XOR drops the shared square, so
// its middle band splits into x 0 to 5 and 10 to 15.
TEST(RegionTest, CombineGivesGdisBandedRectangles) {
  struct {
    int mode;
    int complexity;
    const char* rects;
  } cases[] = {
      {RGN_AND, SIMPLEREGION, "(5,5,10,10)"},
      {RGN_OR, COMPLEXREGION, "(0,0,10,5)(0,5,15,10)(5,10,15,15)"},
      {RGN_DIFF, COMPLEXREGION, "(0,0,10,5)(0,5,5,10)"},
      {RGN_XOR, COMPLEXREGION, "(0,0,10,5)(0,5,5,10)(10,5,15,10)(5,10,15,15)"},
      {RGN_COPY, SIMPLEREGION, "(0,0,10,10)"},
  };
  for (const auto& c : cases) {
    // Made afresh for each mode, because the second combine below overwrites a.
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    RECT b_rect = {15, 15, 5, 5};  // corners in either order
    HRGN b = CreateRectRgnIndirect(&b_rect);
    // CombineRgn writes into a region that exists already, so the destination starts out as an
    // empty one.
    HRGN result = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(c.complexity, CombineRgn(result, a, b, c.mode)) << c.mode;
    EXPECT_EQ(c.rects, Text(RectsOf(result))) << c.mode;
    // The destination may be an operand.
    EXPECT_EQ(c.complexity, CombineRgn(a, a, b, c.mode)) << c.mode;
    EXPECT_TRUE(EqualRgn(a, result));
    for (HRGN r : {a, b, result})
      DeleteObject(r);
  }
}

TEST(RegionTest, QueriesAndOffsets) {
  HRGN empty = CreateRectRgn(0, 0, 0, 0);
  // Starts as ones, so the sum of 0 below shows that the call wrote an empty box and did not just
  // leave the old one.
  RECT box = {1, 1, 1, 1};
  EXPECT_EQ(NULLREGION, GetRgnBox(empty, &box));
  EXPECT_EQ(0, box.left + box.top + box.right + box.bottom);
  EXPECT_EQ(sizeof(RGNDATAHEADER), GetRegionData(empty, 0, nullptr));

  HRGN region = CreateRectRgn(0, 0, 4, 2);
  // Moves (0,0,4,2) to (10,20,14,22); the checks below rely on these edges, with x = 14 and y = 22
  // just outside.
  EXPECT_EQ(SIMPLEREGION, OffsetRgn(region, 10, 20));
  EXPECT_TRUE(PtInRegion(region, 10, 20));
  EXPECT_FALSE(PtInRegion(region, 14, 20));  // right edge excluded
  EXPECT_FALSE(PtInRegion(region, 10, 22));
  // The first rectangle begins at x = 14, where the region ends, so they share no pixel. The
  // second shares only the pixel (13,21).
  RECT touching = {14, 20, 20, 22}, overlapping = {13, 21, 20, 30};
  EXPECT_FALSE(RectInRegion(region, &touching));
  EXPECT_TRUE(RectInRegion(region, &overlapping));
  EXPECT_EQ(SIMPLEREGION, GetRgnBox(region, &box));
  EXPECT_EQ(14, box.right);
  // No width makes the region empty although its height is 5.
  EXPECT_TRUE(SetRectRgn(region, 0, 0, 0, 5));
  EXPECT_EQ(NULLREGION, GetRgnBox(region, &box));
  // Too small a buffer.
  uint8_t small[sizeof(RGNDATAHEADER)];
  HRGN two = CreateRectRgn(0, 0, 1, 1);
  // Cleared so that the error read afterwards must come from this call. The buffer holds the
  // header but not the one rectangle that follows it.
  SetLastError(0);
  EXPECT_EQ(
      0u, GetRegionData(two, sizeof(small), reinterpret_cast<RGNDATA*>(small)));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  for (HRGN r : {empty, region, two})
    DeleteObject(r);
}

TEST(RegionTest, PathOfLinesBecomesItsPixels) {
  TestDib dib(1, 1);
  // Set before the path is recorded: the points from 10 to 20 become 15 to 25 in the region.
  SetViewportOrgEx(dib.dc(), 5, 5, nullptr);
  ASSERT_TRUE(BeginPath(dib.dc()));
  MoveToEx(dib.dc(), 10, 10, nullptr);
  LineTo(dib.dc(), 20, 10);
  LineTo(dib.dc(), 20, 20);
  LineTo(dib.dc(), 10, 20);  // closed by the conversion
  ASSERT_TRUE(EndPath(dib.dc()));
  HRGN region = PathToRegion(dib.dc());
  ASSERT_TRUE(region);
  // In device coordinates, like the platform's.
  EXPECT_EQ("(15,15,25,25)", Text(RectsOf(region)));
  DeleteObject(region);
  // The path is used up.
  SetLastError(0);
  EXPECT_EQ(nullptr, PathToRegion(dib.dc()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_CAN_NOT_COMPLETE), GetLastError());
}

// A point in the inner square lies inside both outlines. ALTERNATE counts two crossings, an even
// number, and leaves a hole from 2 to 8; WINDING adds up two turns the same way, which is not
// zero, and fills it.
TEST(RegionTest, FillModesDecideNestedFigures) {
  // Two squares drawn the same way round, one inside the other.
  struct {
    int mode;
    const char* rects;
  } cases[] = {
      {ALTERNATE, "(0,0,10,2)(0,2,2,8)(8,2,10,8)(0,8,10,10)"},
      {WINDING, "(0,0,10,10)"},
  };
  for (const auto& c : cases) {
    TestDib dib(1, 1);
    // The call returns the mode before it, so this also checks that a new DC starts with
    // ALTERNATE; that holds in the second case because each case has its own dib.
    EXPECT_EQ(ALTERNATE, SetPolyFillMode(dib.dc(), c.mode));
    BeginPath(dib.dc());
    const POINT outer[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const POINT inner[] = {{2, 2}, {8, 2}, {8, 8}, {2, 8}};
    Polygon(dib.dc(), outer, 4);
    Polygon(dib.dc(), inner, 4);
    EndPath(dib.dc());
    HRGN region = PathToRegion(dib.dc());
    EXPECT_EQ(c.rects, Text(RectsOf(region))) << c.mode;
    DeleteObject(region);
    // Here the mode is an argument and not the DC's, and a single square fills alike under both.
    HRGN polygon = CreatePolygonRgn(outer, 4, c.mode);
    EXPECT_EQ("(0,0,10,10)", Text(RectsOf(polygon)));
    DeleteObject(polygon);
  }
}

TEST(RegionTest, BezierPathFillsTheCurvesInside) {
  TestDib dib(1, 1);
  BeginPath(dib.dc());
  // Rises to y = 15 (three quarters of the control height) at x = 10.
  const POINT curve[] = {{0, 0}, {0, 20}, {20, 20}, {20, 0}};
  ASSERT_TRUE(PolyBezier(dib.dc(), curve, 4));
  EndPath(dib.dc());
  HRGN region = PathToRegion(dib.dc());
  ASSERT_TRUE(region);
  RECT box;
  EXPECT_EQ(COMPLEXREGION, GetRgnBox(region, &box));
  EXPECT_EQ("(0,0,20,15)", Text({box}));
  std::vector<RECT> rects = RectsOf(region);
  // Many bands show that the curve itself was followed; a plain box would be one rectangle.
  EXPECT_GT(rects.size(), 5u);
  // The curve mirrors about x = 10, so a band reaching from 3 must end at 17: left and right add
  // up to 20.
  for (const RECT& r : rects)
    EXPECT_EQ(20, r.left + r.right) << "not symmetric: " << Text({r});
  // The first point lies just under the crest. At x = 1 the curve has only reached about y = 7, so
  // y = 14 there is outside.
  EXPECT_TRUE(PtInRegion(region, 10, 14));
  EXPECT_FALSE(PtInRegion(region, 1, 14));
  DeleteObject(region);
  // A point count that is not 3n + 1 fails.
  EXPECT_FALSE(PolyBezier(dib.dc(), curve, 3));
}

TEST(RegionTest, AbortedOrOpenPathsGiveNoRegion) {
  TestDib dib(1, 1);
  BeginPath(dib.dc());
  const POINT square[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  Polygon(dib.dc(), square, 4);
  SetLastError(0);
  EXPECT_EQ(nullptr, PathToRegion(dib.dc()));  // not ended
  EXPECT_EQ(static_cast<DWORD>(ERROR_CAN_NOT_COMPLETE), GetLastError());
  // Drops the path still being recorded, so the EndPath after it has nothing to end and fails.
  ASSERT_TRUE(AbortPath(dib.dc()));
  EXPECT_FALSE(EndPath(dib.dc()));
  EXPECT_EQ(nullptr, PathToRegion(dib.dc()));
  // While recording nothing is drawn.
  BeginPath(dib.dc());
  // The pixel stays 0 while the region made afterwards is (0,0,1,1): the call went into the path
  // and not onto the bitmap.
  Rectangle(dib.dc(), 0, 0, 1, 1);
  EXPECT_EQ(0u, dib.At(0, 0));
  EndPath(dib.dc());
  HRGN region = PathToRegion(dib.dc());
  EXPECT_EQ("(0,0,1,1)", Text(RectsOf(region)));
  DeleteObject(region);
}

}  // namespace
}  // namespace gdi
}  // namespace platform
