// The picture control on the headless screen: a picture fitted to the
// viewport, dragged within its limits, resized by its frame's grips, and the
// viewport's part cut out.

#include <memory>
#include <vector>

#include "platform/headless.h"
#include "ui_framework/core/drawing/bitmap.h"
#include "ui_framework/core/skin/skin_test_util.h"
#include "ui_framework/widgets/picture/picture_control.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace velk_ui {
namespace {

// Quarters of distinct colours, so that a cut shows which part it took.
const uint32_t kTopLeft = 0xFFC02020;
const uint32_t kTopRight = 0xFF20C020;
const uint32_t kBottomLeft = 0xFF2020C0;
const uint32_t kBottomRight = 0xFFC0C020;

std::shared_ptr<Bitmap> Quarters(int width, int height) {
  auto picture = std::make_shared<Bitmap>();
  EXPECT_TRUE(picture->Allocate(width, height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool right = x >= width / 2;
      const bool bottom = y >= height / 2;
      picture->At(x, y) = bottom ? (right ? kBottomRight : kBottomLeft)
                                 : (right ? kTopRight : kTopLeft);
    }
  }
  return picture;
}

class PictureControlTest : public WidgetTest {
 protected:
  // A 100 x 100 control at (50, 50) of the window.
  PictureControl* Show(std::shared_ptr<Bitmap> picture, bool show_frame) {
    WidgetSkin skin;
    skin.elements = "<Picture Name=\"Picture\" Position=\"50,50,150,150\"/>";
    LoadSkin(skin);
    auto* control = new PictureControl();
    control->set_element_name("Picture");
    control->set_show_frame(show_frame);
    control->SetPicture(std::move(picture));
    ShowWindowWith({control});
    return control;
  }

  // A press at |from|, the pointer moved by (dx, dy), and a release.
  void Drag(Control* control, POINT from, int dx, int dy) {
    // Past the double-click time: each press starts a drag of its own.
    AdvanceClock(1000);
    POINT start = ScreenPoint(control, from.x, from.y);
    PlatformHeadlessMouseMove(start.x, start.y);
    PlatformHeadlessMouseButton(VK_LBUTTON, TRUE);
    // The press takes the capture first: the move may leave the window.
    PumpMessages();
    PlatformHeadlessMouseMove(start.x + dx, start.y + dy);
    PlatformHeadlessMouseButton(VK_LBUTTON, FALSE);
    PumpMessages();
  }

  static void ExpectFrame(const RECT& expected, const RECT& frame) {
    EXPECT_EQ(expected.left, frame.left);
    EXPECT_EQ(expected.top, frame.top);
    EXPECT_EQ(expected.right, frame.right);
    EXPECT_EQ(expected.bottom, frame.bottom);
  }
};

// Larger both ways: scaled to cover the control; otherwise as it is.
TEST_F(PictureControlTest, PicturesAreFittedToCoverTheViewport) {
  const struct {
    int width, height;
    RECT frame;
  } cases[] = {
      {400, 300, {0, 0, 133, 100}},
      {300, 400, {0, 0, 100, 133}},
      {50, 50, {0, 0, 50, 50}},
      {400, 60, {0, 0, 400, 60}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    PictureControl* control = Show(Quarters(c.width, c.height), false);
    ExpectFrame(c.frame, control->frame());
    ASSERT_TRUE(control->displayed_picture());
    EXPECT_EQ(c.frame.right, control->displayed_picture()->width());
    EXPECT_EQ(c.frame.bottom, control->displayed_picture()->height());
    window_.reset();
  }
}

// The grips around the frame (0, 0, 133, 100), three pixels either side of
// each edge.
TEST_F(PictureControlTest, HitTestFindsEdgesCornersAndTheInside) {
  PictureControl* control = Show(Quarters(400, 300), false);
  const struct {
    int x, y, grip;
  } cases[] = {
      {60, 50, PictureControl::kInside},
      {1, 50, PictureControl::kLeft},
      {131, 50, PictureControl::kRight},
      {60, 1, PictureControl::kTop},
      {60, 98, PictureControl::kBottom},
      {1, 1, PictureControl::kTopLeft},
      {131, 1, PictureControl::kTopRight},
      {1, 98, PictureControl::kBottomLeft},
      {131, 98, PictureControl::kBottomRight},
      {-3, 50, PictureControl::kLeft},
      {-4, 50, PictureControl::kOutside},
      {136, 50, PictureControl::kOutside},
      {60, 103, PictureControl::kOutside},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.grip, control->HitTestFrame(c.x, c.y))
        << "at " << c.x << ", " << c.y;
  }
}

// Dragged right, the picture stops with its left edge at the viewport's;
// dragged far left, seven pixels of it stay inside.
TEST_F(PictureControlTest, DraggingKeepsThePictureOverTheViewport) {
  PictureControl* control = Show(Quarters(400, 300), false);
  Drag(control, {60, 50}, -20, -10);
  ExpectFrame({-20, -10, 113, 90}, control->frame());
  Drag(control, {60, 50}, 40, 40);
  ExpectFrame({0, 0, 133, 100}, control->frame());
  Drag(control, {60, 50}, -200, -190);
  ExpectFrame({-126, -93, 7, 7}, control->frame());
}

// Without the frame, an edge does not resize and only the inside moves;
// with it, the edges follow within 10% and 200% of the picture's size.
TEST_F(PictureControlTest, TheFrameResizesWithinItsLimits) {
  PictureControl* plain = Show(Quarters(60, 40), false);
  Drag(plain, {58, 20}, -30, 0);
  ExpectFrame({0, 0, 60, 40}, plain->frame());
  window_.reset();

  PictureControl* framed = Show(Quarters(60, 40), true);
  EXPECT_EQ(6, framed->min_frame_width());
  EXPECT_EQ(120, framed->max_frame_width());
  EXPECT_EQ(80, framed->max_frame_height());
  Drag(framed, {58, 20}, -30, 0);
  ExpectFrame({0, 0, 30, 40}, framed->frame());
  Drag(framed, {28, 20}, -100, 0);
  ExpectFrame({0, 0, 6, 40}, framed->frame());
  Drag(framed, {5, 20}, 200, 0);
  ExpectFrame({0, 0, 120, 40}, framed->frame());
  // The bottom-left corner: the width already at its limit holds the left
  // edge, the bottom stops at the height's.
  Drag(framed, {1, 38}, -30, 60);
  ExpectFrame({0, 0, 120, 80}, framed->frame());
}

// The viewport over the fitted picture's top-left part: a 100 x 100 cut of
// it, its quarters where the picture has them.
TEST_F(PictureControlTest, TheViewportIsCutOut) {
  PictureControl* control = Show(Quarters(400, 300), false);
  Bitmap cut;
  ASSERT_TRUE(control->RenderSelection(&cut));
  ASSERT_EQ(100, cut.width());
  ASSERT_EQ(100, cut.height());
  EXPECT_EQ(kTopLeft, cut.At(10, 10));
  EXPECT_EQ(kBottomLeft, cut.At(10, 90));
  // The picture's middle (x 66 of 133) lies inside the cut.
  EXPECT_EQ(kTopRight, cut.At(90, 10));

  PictureControl empty;
  EXPECT_FALSE(empty.RenderSelection(&cut));
}

}  // namespace
}  // namespace velk_ui
