// The track bar's values, the mouse on its thumb, the wheel, and what it
// draws in which order.

#include <memory>
#include <vector>

#include "platform/display.h"
#include "platform/headless.h"
#include "ui_framework/core/drawing/bitmap.h"
#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/core/input/mouse_event.h"
#include "ui_framework/core/skin/skin_test_util.h"
#include "ui_framework/widgets/testing/widget_test_util.h"
#include "ui_framework/widgets/track_bar/track_bar_control.h"

namespace velk_ui {
namespace {

// Each picture gets its own color, so the one pixel a test reads tells which picture was painted
// last at that point.
const uint32_t kThumb = 0x00F0F0;
const uint32_t kThumbHover = 0x00A0F0;
const uint32_t kThumbDown = 0x0060F0;
const uint32_t kThumbDisabled = 0x707070;
const uint32_t kFront = 0x20C020;
const uint32_t kCache = 0xC0C020;
const uint32_t kTrackBack = 0x303030;

// The casts to WORD keep the two coordinates in their own halves of the LPARAM, the way a mouse
// message carries them.
LPARAM BarPoint(int x, int y) {
  return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
}

// Fixture for tests that need a skinned bar in a shown window. Tests of plain value logic make a
// bare TrackBarControl instead, whose thumb is 0 wide because no skin gave it a size.
class TrackBarTest : public WidgetTest {
 protected:
  // A 200 x 20 bar at (10, 10) with a 10 x 10 thumb, range 0-100.
  TrackBarControl* ShowBar() {
    WidgetSkin skin;
    skin.common =
        "<TrackBarControl Background=\"b.png\" TrackBarFront=\"f.png\""
        " TrackBarCache=\"c.png\" TrackBarThumbNormal=\"t.png\""
        " TrackBarThumbHover=\"th.png\" TrackBarThumbDown=\"td.png\""
        " TrackBarThumbDisable=\"tx.png\" TrackBarThumbSize=\"10,10\"/>";
    skin.elements = "<Bar Name=\"Bar\" Position=\"10,10,210,30\"/>";
    const std::pair<const char*, uint32_t> pictures[] = {
        {"b.png", kTrackBack},     {"f.png", kFront},
        {"c.png", kCache},         {"t.png", kThumb},
        {"th.png", kThumbHover},   {"td.png", kThumbDown},
        {"tx.png", kThumbDisabled}};
    // The color constants hold no alpha, so opaque alpha is added here for the picture, while the
    // tests compare against the plain constant.
    for (const auto& picture : pictures)
      skin.pictures[picture.first] =
          MakePng(10, 10, 0xFF000000 | picture.second);
    LoadSkin(skin);
    auto* bar = new TrackBarControl;
    // The name has to match the Bar element of the skin, which is where the bar gets its position
    // from.
    bar->set_element_name("Bar");
    ShowWindowWith({bar});
    bar->SetRange(0, 100);
    return bar;
  }
};

TEST_F(TrackBarTest, ValuesAreClampedAndOnlyChangesAreReported) {
  TrackBarControl bar;
  int changes = 0;
  bar.SetPosChangedHandler([&changes](TrackBarControl*) { ++changes; });
  bar.SetRange(0, 200);
  bar.SetPos(150);
  EXPECT_EQ(1, changes);
  bar.SetPos(150);
  EXPECT_EQ(1, changes);
  bar.SetRange(0, 100);  // pulls the value in without a report
  EXPECT_EQ(100, bar.position());
  EXPECT_EQ(1, changes);
  // Clamped to 100, the value the bar already has, so the handler stays silent although the
  // argument was new.
  bar.SetPos(100000);
  EXPECT_EQ(100, bar.position());
  EXPECT_EQ(1, changes);
  bar.SetPos(-5);
  EXPECT_EQ(0, bar.position());
  EXPECT_EQ(2, changes);
  // The cache position is clamped like the value, but a change of it does not reach the
  // position-changed handler.
  bar.SetCachePos(500);
  EXPECT_EQ(100, bar.cache_position());
  EXPECT_EQ(2, changes);
}

TEST_F(TrackBarTest, ABarNoWiderThanItsThumbKeepsItsValue) {
  TrackBarControl bar;
  bar.SetRange(0, 100);
  bar.SetPos(40);
  RECT bounds = {0, 0, 10, 10};
  bar.SetBounds(&bounds);
  // No skin: the thumb is 0 wide, the bar 10; as wide as the bar, nothing
  // to map.
  EXPECT_EQ(50, bar.ValueAtPoint(5, 5));
  // An empty bar is no wider than its 0 wide thumb, so a point maps to the current position, and
  // both the press and the drag leave 40 in place.
  RECT none = {0, 0, 0, 0};
  bar.SetBounds(&none);
  bar.OnMouseDown(MouseEvent(WM_LBUTTONDOWN, MK_LBUTTON, BarPoint(3, 3)));
  EXPECT_EQ(40, bar.position());
  bar.OnMouseMove(MouseEvent(WM_MOUSEMOVE, MK_LBUTTON, BarPoint(8, 3)));
  EXPECT_EQ(40, bar.position());
}

TEST_F(TrackBarTest, ALongRangeMapsWithoutOverflow) {
  TrackBarControl bar;
  RECT bounds = {0, 0, 1000, 10};
  bar.SetBounds(&bounds);
  // Two and a half hours in milliseconds.
  bar.SetRange(0, 9000000);
  bar.SetPos(8000000);
  // 8000000 * 1000 / 9000000 is 888.9, cut to 888. The product of 8000000000 does not fit in 32
  // bits, so this fails if the layout multiplies in int.
  EXPECT_EQ(888, bar.front_rect().right);
  // The way back has the same risk: 500 * 9000000 is 4500000000 before the division by the width
  // of 1000.
  EXPECT_EQ(4500000, bar.ValueAtPoint(500, 5));
}

TEST_F(TrackBarTest, PressAndDragSetTheValueAndTheLook) {
  TrackBarControl* bar = ShowBar();
  std::vector<int> values;
  int pressed = 0;
  int released = 0;
  bar->SetPosChangedHandler([&values](TrackBarControl* moved) {
    values.push_back(moved->position());
  });
  bar->SetPressedHandler([&pressed](TrackBarControl*) { ++pressed; });
  bar->SetReleasedHandler([&released](TrackBarControl*) { ++released; });

  // The press lands at the left end, where the thumb already stands, so it changes the look but
  // not the value, and the list of values stays empty.
  const POINT start = ScreenPoint(bar, 0, 10);
  PlatformHeadlessMouseMove(start.x, start.y);
  PlatformHeadlessMouseButton(VK_LBUTTON, TRUE);
  PumpMessages();
  EXPECT_EQ(1, pressed);
  EXPECT_EQ(0, bar->position());  // x = 0 is the minimum
  EXPECT_EQ(kThumbDown, PixelOf(bar, 5, 10));
  // Moves that map to the same value report nothing.
  PlatformHeadlessMouseMove(start.x + 100, start.y);
  // Only y differs from the move before, so the value stays 50 and no second report is due.
  PlatformHeadlessMouseMove(start.x + 100, start.y + 3);
  // x = 400 is far past the right edge at 200. The drag still reaches the bar and the value stops
  // at the maximum.
  PlatformHeadlessMouseMove(start.x + 400, start.y);
  PumpMessages();
  EXPECT_EQ((std::vector<int>{50, 100}), values);
  PlatformHeadlessMouseButton(VK_LBUTTON, FALSE);
  PumpMessages();
  EXPECT_EQ(1, released);
  // Hover look over the thumb, normal off it.
  const POINT thumb = ScreenPoint(bar, 195, 10);
  // At the maximum the 10 wide thumb fills x = 190 to 200 of the bar, so 195 is over its middle
  // and 95 is well off it.
  PlatformHeadlessMouseMove(thumb.x, thumb.y);
  EXPECT_EQ(kThumbHover, PixelOf(bar, 195, 10));
  PlatformHeadlessMouseMove(thumb.x - 100, thumb.y);
  EXPECT_EQ(kThumb, PixelOf(bar, 195, 10));
  // A release after a press elsewhere reports nothing.
  bar->OnMouseUp(MouseEvent(WM_LBUTTONUP, MK_LBUTTON, BarPoint(5, 5)));
  EXPECT_EQ(1, released);
  bar->SetEnabled(false);
  EXPECT_EQ(kThumbDisabled, PixelOf(bar, 195, 10));
}

TEST_F(TrackBarTest, TheCacheBarIsDrawnUnderOrOverTheFront) {
  TrackBarControl* bar = ShowBar();
  bar->SetPos(50);
  bar->SetCachePos(80);
  // The front covers about the first half of the 200 wide bar and the cache bar would reach to
  // about 160, so x = 30 lies in both and x = 150 in the cache bar only.
  EXPECT_EQ(kFront, PixelOf(bar, 30, 10));
  EXPECT_EQ(kTrackBack, PixelOf(bar, 150, 10));  // the cache bar is off
  bar->set_show_cache(true);
  // The setter only stores its flag, so the test has to ask for the repaint itself.
  bar->Invalidate(nullptr);
  EXPECT_EQ(kFront, PixelOf(bar, 30, 10));
  EXPECT_EQ(kCache, PixelOf(bar, 150, 10));
  bar->set_cache_over_front(true);
  bar->Invalidate(nullptr);
  EXPECT_EQ(kCache, PixelOf(bar, 30, 10));
}

TEST_F(TrackBarTest, TheWheelMovesEvenADisplayBarByTheSystemStep) {
  TrackBarControl* bar = ShowBar();
  // A bar whose wheel step is still -1 reads this setting, so it is fixed here to make the result
  // independent of the machine.
  SystemParametersInfoW(SPI_SETWHEELSCROLLLINES, 3, nullptr, 0);
  bar->SetPos(50);
  bar->OnMouseWheel(
      MouseEvent(WM_MOUSEWHEEL, MAKEWPARAM(0, 2 * WHEEL_DELTA), 0));
  // Two notches of 3 lines each add 6 to 50.
  EXPECT_EQ(56, bar->position());
  // 60 is half of WHEEL_DELTA, less than one whole notch, so the value does not move.
  bar->OnMouseWheel(MouseEvent(WM_MOUSEWHEEL, MAKEWPARAM(0, 60), 0));
  EXPECT_EQ(56, bar->position());
  // An explicit step replaces the system setting, so one notch now adds 10 and gives 66.
  bar->set_wheel_step(10);
  bar->OnMouseWheel(MouseEvent(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0));
  EXPECT_EQ(66, bar->position());

  // Not interactive: presses and moves do nothing, the wheel still works.
  bar->set_interactive(false);
  bar->OnMouseDown(MouseEvent(WM_LBUTTONDOWN, MK_LBUTTON, BarPoint(5, 5)));
  EXPECT_EQ(66, bar->position());
  EXPECT_EQ(TrackBarControl::kNormal, bar->thumb_state());
  bar->OnMouseWheel(MouseEvent(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0));
  EXPECT_EQ(76, bar->position());
}

}  // namespace
}  // namespace velk_ui
