#include "ui_framework/core/drawing/edge_filter_mask.h"

#include "gtest/gtest.h"

namespace velk_ui {
namespace {

// A filled block keeps coverage on its edges only; the border rows and
// columns of the mask stay as they were.
TEST(EdgeFilterMaskTest, KeepsOnlyEdges) {
  const SIZE size = {5, 5};
  std::vector<uint8_t> mask = {
      9, 9, 9,   9,   9,  //
      9, 0, 0,   0,   9,  //
      9, 0, 200, 200, 9,  //
      9, 0, 200, 200, 9,  //
      9, 9, 9,   9,   9,  //
  };
  EdgeFilterMask(&mask, size);
  const std::vector<uint8_t> expected = {
      9, 9,  9,   9,  9,  //
      9, 50, 50,  50, 9,  //
      9, 97, 100, 97, 9,  //
      9, 95, 100, 95, 9,  //
      9, 9,  9,   9,  9,  //
  };
  EXPECT_EQ(expected, mask);

  // Too small to have an inside: unchanged.
  std::vector<uint8_t> small = {1, 2, 3, 4};
  EdgeFilterMask(&small, SIZE{2, 2});
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4}), small);
}

}  // namespace
}  // namespace velk_ui
