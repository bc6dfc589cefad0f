// The scroll bar's record, layout, held buttons and page areas on the
// driven clock, and the wheel.

#include <vector>

#include "platform/headless.h"
#include "ui_framework/core/input/mouse_event.h"
#include "ui_framework/core/skin/skin_test_util.h"
#include "ui_framework/widgets/scroll/scroll_bar_control.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace velk_ui {
namespace {

// Shows a skinned bar whose sizes the tests count on: buttons of 16 at each end of 200 pixels
// leave a track of 168. The slider picture's height of 20 plays no part in the slider's length,
// which comes from the page and the minimum of 50.
class ScrollBarTest : public WidgetTest {
 protected:
  // A vertical bar 16 x 200 at (10, 10) with 16 x 16 buttons.
  ScrollBarControl* ShowBar(int minimum, int maximum, int page) {
    WidgetSkin skin;
    skin.common =
        "<ScrollBarControl UpNormal=\"b.png\" UpDown=\"p.png\""
        " DownNomal=\"b.png\" DownDown=\"p.png\" SliderNomal=\"s.png\""
        " SliderHover=\"h.png\" SliderDown=\"p.png\"/>";
    skin.elements = "<Bar Name=\"Bar\" Position=\"10,10,26,210\"/>";
    skin.pictures["b.png"] = MakePng(16, 16, 0xFF303030);
    skin.pictures["p.png"] = MakePng(16, 16, 0xFF909090);
    skin.pictures["s.png"] = MakePng(16, 20, 0xFF505050);
    skin.pictures["h.png"] = MakePng(16, 20, 0xFF707070);
    LoadSkin(skin);
    auto* bar = new ScrollBarControl;
    bar->set_element_name("Bar");
    ShowWindowWith({bar});
    ScrollInfo info;
    // All three fields go in one call, so the position is clamped against the new range and page
    // together.
    info.mask = ScrollInfo::kRange | ScrollInfo::kPage | ScrollInfo::kPosition;
    info.minimum = minimum;
    info.maximum = maximum;
    info.page = page;
    bar->SetScrollInfo(info);
    return bar;
  }
};

// The record's arithmetic needs neither window nor skin. The cases are a position past the last
// page (95 becomes 80), one before the range, a page larger than the range, and a page of 0, which
// leaves the position alone.
TEST_F(ScrollBarTest, PositionsAreClampedByThePage) {
  ScrollBarControl bar;
  struct Case {
    int maximum, page, position, expected;
  } cases[] = {
      {100, 20, 95, 80}, {100, 20, -5, 0}, {100, 150, 50, 0}, {100, 0, 60, 60}};
  for (const Case& c : cases) {
    ScrollInfo info;
    info.mask = ScrollInfo::kRange | ScrollInfo::kPage | ScrollInfo::kPosition;
    info.maximum = c.maximum;
    info.page = c.page;
    info.position = c.position;
    bar.SetScrollInfo(info);
    EXPECT_EQ(c.expected, bar.scroll_info().position) << c.position;
  }
  int calls = 0;
  // Set only after the cases, whose changes would otherwise be counted. The last case left the
  // position at 60, so the first call below changes nothing.
  bar.SetScrollHandler([&calls](ScrollBarControl*) { ++calls; });
  bar.SetScrollPos(60);
  EXPECT_EQ(0, calls);  // no change
  bar.SetScrollPos(10);
  EXPECT_EQ(1, calls);
}

TEST_F(ScrollBarTest, ATrackNoLongerThanTheSliderShowsNoSlider) {
  ScrollBarControl* bar = ShowBar(0, 1000, 100);
  EXPECT_EQ(16, bar->part_rect(ScrollBarControl::kUpButton).bottom);
  EXPECT_EQ(184, bar->part_rect(ScrollBarControl::kDownButton).top);
  // 168 pixels of track: the slider is a tenth, but at least 50.
  const RECT slider = bar->part_rect(ScrollBarControl::kSlider);
  EXPECT_EQ(16, slider.top);
  EXPECT_EQ(66, slider.bottom);
  // The bar is now 72 long. A track of 40 does not exceed the minimum slider length of 50, so
  // slider and page areas stay empty and a point between the buttons hits nothing.
  RECT short_bar = {10, 10, 26, 82};  // 40 pixels between the buttons
  bar->SetBounds(&short_bar);
  EXPECT_EQ(0, bar->part_rect(ScrollBarControl::kSlider).bottom);
  EXPECT_EQ(ScrollBarControl::kNoPart, bar->HitTestPart(8, 40));
}

// Follows one press through the immediate step, the delay and the repeated steps up to the end of
// the range at 100 - 20 = 80.
TEST_F(ScrollBarTest, AHeldDownButtonRepeatsOnTheDrivenClock) {
  ScrollBarControl* bar = ShowBar(0, 100, 20);
  std::vector<int> positions;
  bar->SetScrollHandler([&positions](ScrollBarControl* scrolled) {
    positions.push_back(scrolled->scroll_info().position);
  });
  // Lies in the down button, which covers 184 to 200 along the bar.
  const POINT down = ScreenPoint(bar, 8, 195);
  PlatformHeadlessMouseMove(down.x, down.y);
  // The driven clock also runs on with real time: the press's timer starts
  // at or after this read.
  const DWORD before_press = GetTickCount();
  PlatformHeadlessMouseButton(VK_LBUTTON, TRUE);
  PumpMessages();
  EXPECT_EQ((std::vector<int>{16}), positions);
  EXPECT_EQ(ScrollBarControl::kRepeatDelay, bar->repeat_mode());
  AdvanceClock(ScrollBarControl::kRepeatDelayMs - 100);
  const size_t seen = positions.size();
  const int mode = bar->repeat_mode();
  // Nothing repeats before the delay; a machine that stalled for the
  // remaining 100 ms in between leaves this check nothing to say.
  if (GetTickCount() - before_press <
      static_cast<DWORD>(ScrollBarControl::kRepeatDelayMs)) {
    EXPECT_EQ(1u, seen);
    EXPECT_EQ(ScrollBarControl::kRepeatDelay, mode);
  }
  AdvanceClock(100);
  // The end of the delay changes the mode without scrolling, so the loop below starts with the
  // second position.
  EXPECT_TRUE(PumpUntil(
      [&] { return bar->repeat_mode() == ScrollBarControl::kRepeating; }));
  for (int step = 2; step <= 5; ++step) {
    AdvanceClock(ScrollBarControl::kRepeatIntervalMs);
    EXPECT_TRUE(PumpUntil([&] { return positions.size() >= size_t(step); }));
  }
  // 16, 32, 48, 64, then the end of the range: 80, and the repeat stops.
  EXPECT_EQ((std::vector<int>{16, 32, 48, 64, 80}), positions);
  // The step that reaches the end stops the timer while the button is still held.
  EXPECT_EQ(ScrollBarControl::kNoRepeat, bar->repeat_mode());
  PlatformHeadlessMouseButton(VK_LBUTTON, FALSE);
  PumpMessages();
  // The release leaves the part normal rather than hovered, though the pointer is still over it;
  // the hover look waits for the next move.
  EXPECT_EQ(ScrollBarControl::kNormal,
            bar->part_state(ScrollBarControl::kDownButton));
}

TEST_F(ScrollBarTest, AHeldPageAreaScrollsUntilTheSliderReachesThePoint) {
  ScrollBarControl* bar = ShowBar(0, 1000, 100);
  // With the slider at 16 to 66, this point falls into the page area after it.
  const POINT low = ScreenPoint(bar, 8, 170);
  PlatformHeadlessMouseMove(low.x, low.y);
  PlatformHeadlessMouseButton(VK_LBUTTON, TRUE);
  PumpMessages();
  // The press itself scrolls one page before any timer tick.
  EXPECT_EQ(100, bar->scroll_info().position);
  AdvanceClock(ScrollBarControl::kRepeatDelayMs);
  // The mode is the delay when the wait begins, so it ends only once the repeat has run and
  // stopped itself. The clock also runs with real time, which brings the remaining steps without
  // further advances.
  EXPECT_TRUE(PumpUntil(
      [&] { return bar->repeat_mode() == ScrollBarControl::kNoRepeat; }));
  PlatformHeadlessMouseButton(VK_LBUTTON, FALSE);
  PumpMessages();
  const RECT slider = bar->part_rect(ScrollBarControl::kSlider);
  // At position 800 the slider covers 120 to 170, so its end is not yet past the point; the next
  // page, 900, puts it at 134 to 184.
  EXPECT_LE(slider.top, 170);
  EXPECT_GT(slider.bottom, 170);
}

TEST_F(ScrollBarTest, TheWheelStepsByTheLineStepUnlessTheHookTakesIt) {
  ScrollBarControl* bar = ShowBar(0, 1000, 100);
  bar->SetScrollPos(500);
  bar->OnMouseWheel(MouseEvent(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0));
  EXPECT_EQ(484, bar->scroll_info().position);
  // Two notches backward, -240, are cut to 16 bits and put in the high word, where the delta is
  // read as a signed number. The position goes from 484 up by 2 * 16 to 516.
  bar->OnMouseWheel(MouseEvent(
      WM_MOUSEWHEEL,
      static_cast<WPARAM>(static_cast<WORD>(-2 * WHEEL_DELTA)) << 16, 0));
  EXPECT_EQ(516, bar->scroll_info().position);
  // The hook claims every event, so the call still answers true while the position stays at 516.
  bar->SetWheelHook([](const MouseEvent&) { return true; });
  EXPECT_TRUE(bar->OnMouseWheel(
      MouseEvent(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0)));
  EXPECT_EQ(516, bar->scroll_info().position);
}

// Two quick clicks in one place can arrive as a press and a double click; both have to scroll,
// from 50 to 34 and then 18.
TEST_F(ScrollBarTest, ADoubleClickOnAButtonActsAsTwoPresses) {
  ScrollBarControl* bar = ShowBar(0, 100, 20);
  const POINT up = ScreenPoint(bar, 8, 5);
  bar->SetScrollPos(50);
  PlatformHeadlessClick(up.x, up.y, VK_LBUTTON);
  PlatformHeadlessClick(up.x, up.y, VK_LBUTTON);
  PumpMessages();
  EXPECT_EQ(50 - 2 * 16, bar->scroll_info().position);
}

// 150,000 rows of 34 pixels: the range times the track's length passes
// 2^31. The slider stays inside the bar wherever the list is, and a drag
// past the bar's end reaches the list's end.
TEST_F(ScrollBarTest, AListOfManyRowsKeepsTheSliderInTheBar) {
  const int kRange = 150000 * 34;
  const int kPage = 640;
  ScrollBarControl* bar = ShowBar(0, kRange, kPage);
  // A bar 640 long has a track of 608, and 608 * 5,100,000 is about 3.1 billion, beyond a signed
  // 32-bit number.
  RECT tall = {10, 10, 26, 650};
  bar->SetBounds(&tall);
  const int up_end = bar->part_rect(ScrollBarControl::kUpButton).bottom;
  const int down_start = bar->part_rect(ScrollBarControl::kDownButton).top;
  ASSERT_EQ(624, down_start);
  struct Case {
    int position, top_at_least, top_at_most;
  } cases[] = {
      {0, up_end, up_end},
      {(kRange - kPage) / 2, 285, 305},
      {kRange - kPage, down_start - 50, down_start - 50},
  };
  // The slider is at its minimum of 50 and has 558 pixels of way, so the middle position puts its
  // top at 16 + 279 = 295, and the last one at 574.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    bar->SetScrollPos(c.position);
    const RECT slider = bar->part_rect(ScrollBarControl::kSlider);
    EXPECT_GE(slider.top, c.top_at_least);
    EXPECT_LE(slider.top, c.top_at_most);
    EXPECT_EQ(50, slider.bottom - slider.top);
  }

  bar->SetScrollPos(0);
  // Grips the slider 25 pixels below its top; the drag keeps that distance.
  const POINT grip = ScreenPoint(bar, 8, up_end + 25);
  // Lies 20 pixels past the bar's end, where moves reach the bar only through the capture.
  const POINT below = ScreenPoint(bar, 8, 660);
  ASSERT_LT(below.y, GetSystemMetrics(SM_CYSCREEN));
  PlatformHeadlessMouseMove(grip.x, grip.y);
  PlatformHeadlessMouseButton(VK_LBUTTON, TRUE);
  PumpMessages();
  std::vector<int> positions;
  bar->SetScrollHandler([&positions](ScrollBarControl* scrolled) {
    positions.push_back(scrolled->scroll_info().position);
  });
  // 320 less the grip's 41 is 279, half of the 558 pixels of way, so about half of the positions.
  const POINT middle = ScreenPoint(bar, 8, 320);
  PlatformHeadlessMouseMove(middle.x, middle.y);
  // Handling the first move before the second is sent gives each its own position in the list.
  PumpMessages();
  PlatformHeadlessMouseMove(below.x, below.y);
  PumpMessages();
  PlatformHeadlessMouseButton(VK_LBUTTON, FALSE);
  PumpMessages();
  ASSERT_EQ(2u, positions.size());
  EXPECT_GT(positions[0], kRange / 3);
  EXPECT_LT(positions[0], kRange * 2 / 3);
  // The pointer's offset of 619 is capped at 558, which gives the last position exactly.
  EXPECT_EQ(kRange - kPage, positions[1]);
  EXPECT_EQ(down_start, bar->part_rect(ScrollBarControl::kSlider).bottom);
}

}  // namespace
}  // namespace velk_ui
