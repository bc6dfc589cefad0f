// The push buttons as a person uses them: looks that follow the mouse,
// clicks, keys, check states and radio groups.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "ui_framework/core/drawing/bitmap.h"
#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/core/skin/skin_test_util.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/buttons/check_box_button.h"
#include "ui_framework/widgets/buttons/icon_button.h"
#include "ui_framework/widgets/buttons/radio_box_button.h"
#include "ui_framework/widgets/buttons/radio_group.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace velk_ui {
namespace {

// These carry no alpha: LoadButtonSkin adds 0xFF000000 when it makes the pictures, and the tests
// compare them with what PixelOf returns.
const uint32_t kButtonNormalColour = 0x3050A0;
const uint32_t kHoverColour = 0x40A040;
const uint32_t kDownColour = 0xA04040;
const uint32_t kDisabledColour = 0x606060;
const uint32_t kFullColour = 0xE0C020;

class ButtonsTest : public WidgetTest {
 protected:
  // Must run before ShowWindowWith. Every look gets a solid colour of its own, so a single pixel
  // tells which picture was drawn; the four full pictures share one file because only the check
  // state matters there.
  void LoadButtonSkin() {
    WidgetSkin skin;
    skin.common =
        "<Button NormalBack=\"n.png\" HoverBack=\"h.png\" DownBack=\"d.png\""
        " DisabledBack=\"x.png\"/>"
        "<CheckBoxButton NormalBack=\"n.png\" HoverBack=\"h.png\""
        " DownBack=\"d.png\" DisabledBack=\"x.png\""
        " FullSelectedNormal=\"f.png\" FullSelectedHover=\"f.png\""
        " FullSelectedDown=\"f.png\" FullSelectedDisabled=\"f.png\"/>";
    // Both elements are 80 by 30 pixels, left and top first, then right and bottom. The points and
    // pixels in the tests depend on that size.
    skin.elements =
        "<B Name=\"B\" Position=\"10,10,90,40\"/>"
        "<C Name=\"C\" Position=\"10,50,90,80\"/>";
    const std::pair<const char*, uint32_t> pictures[] = {
        {"n.png", kButtonNormalColour},
        {"h.png", kHoverColour},
        {"d.png", kDownColour},
        {"x.png", kDisabledColour},
        {"f.png", kFullColour}};
    for (const auto& picture : pictures)
      skin.pictures[picture.first] = MakePng(8, 8, 0xFF000000 | picture.second);
    LoadSkin(skin);
  }
};

TEST_F(ButtonsTest, AButtonWithoutPicturesShowsRedWithItsText) {
  Button button;
  RECT bounds = {0, 0, 60, 24};
  button.SetBounds(&bounds);
  button.SetText(L"OK");
  Bitmap pixels;
  ASSERT_TRUE(pixels.Allocate(60, 24));
  {
    // The inner scope destroys the canvas before the pixels are read back.
    Canvas canvas(pixels);
    button.Paint(&canvas);
  }
  // Two opposite corners of the 60 by 24 button, clear of the centred text, show that the red
  // covers the whole area.
  EXPECT_EQ(Button::kMissingPicture, pixels.At(1, 1));
  EXPECT_EQ(Button::kMissingPicture, pixels.At(58, 22));
  int text_pixels = 0;
  // Searches 16 rows by 20 columns around the centre (30, 12). The threshold is low so that the
  // test does not depend on the exact glyph shapes.
  for (int y = 4; y < 20; ++y) {
    for (int x = 20; x < 40; ++x)
      text_pixels += pixels.At(x, y) != Button::kMissingPicture;
  }
  EXPECT_GT(text_pixels, 10);
}

TEST_F(ButtonsTest, TheLookFollowsTheMouseAndAClickNeedsPressAndRelease) {
  LoadButtonSkin();
  auto* button = new Button;
  button->set_element_name("B");
  int clicks = 0;
  button->SetClickHandler([&clicks](Control*) { ++clicks; });
  ShowWindowWith({button});
  const POINT inside = ScreenPoint(button, 40, 15);
  // 80 pixels below the top of a button 30 high, so well outside it.
  const POINT outside = ScreenPoint(button, 40, 80);
  auto look = [&] { return PixelOf(button, 2, 2); };
  EXPECT_EQ(kButtonNormalColour, look());

  PlatformHeadlessMouseMove(inside.x, inside.y);
  EXPECT_EQ(kHoverColour, look());
  // With Ctrl held the press shows no down look.
  PlatformHeadlessKey(VK_CONTROL, TRUE);
  PlatformHeadlessMouseButton(VK_LBUTTON, TRUE);
  EXPECT_EQ(kHoverColour, look());
  PlatformHeadlessMouseButton(VK_LBUTTON, FALSE);
  PlatformHeadlessKey(VK_CONTROL, FALSE);
  PumpMessages();
  // Drops whatever the Ctrl click counted, so that the checks below start from zero.
  clicks = 0;
  AdvanceClock(1000);  // the next press is no double click

  PlatformHeadlessMouseButton(VK_LBUTTON, TRUE);
  EXPECT_EQ(kDownColour, look());
  // Dragging out with the button held shows normal, not hover, and dragging back in shows down
  // again, because the press still belongs to this button.
  PlatformHeadlessMouseMove(outside.x, outside.y);
  EXPECT_EQ(kButtonNormalColour, look());
  PlatformHeadlessMouseMove(inside.x, inside.y);
  EXPECT_EQ(kDownColour, look());
  PlatformHeadlessMouseMove(outside.x, outside.y);
  PlatformHeadlessMouseButton(VK_LBUTTON, FALSE);
  PumpMessages();
  EXPECT_EQ(0, clicks);  // released outside

  AdvanceClock(1000);
  PlatformHeadlessClick(inside.x, inside.y, VK_LBUTTON);
  PumpMessages();
  EXPECT_EQ(1, clicks);
  EXPECT_EQ(kHoverColour, look());
  // The pointer is still over the button, so this also shows that disabled wins over the stored
  // hover look.
  button->SetEnabled(false);
  EXPECT_EQ(kDisabledColour, look());
}

// Messages go straight to each control, so no window or focus is needed. Space brings the count to
// 1; Return brings it to 2 for the push buttons and leaves it at 1 for the check and radio
// buttons; the letter adds nothing.
TEST_F(ButtonsTest, SpaceClicksEveryButtonReturnOnlyPushButtons) {
  struct Case {
    const char* name;
    std::function<Button*()> make;
    bool return_clicks;
  } cases[] = {
      {"Button", [] { return new Button; }, true},
      {"IconButton", [] { return new IconButton; }, true},
      {"CheckBoxButton", [] { return new CheckBoxButton; }, false},
      {"RadioBoxButton", [] { return new RadioBoxButton(nullptr); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Button> button(c.make());
    int clicks = 0;
    button->SetClickHandler([&clicks](Control*) { ++clicks; });
    button->SendMessage(WM_CHAR, L' ', 0);
    EXPECT_EQ(1, clicks);
    button->SendMessage(WM_CHAR, L'\r', 0);
    EXPECT_EQ(c.return_clicks ? 2 : 1, clicks);
    button->SendMessage(WM_CHAR, L'a', 0);
    EXPECT_EQ(c.return_clicks ? 2 : 1, clicks);
  }
}

TEST_F(ButtonsTest, CheckBoxStatesMoveOnBeforeTheClickFunction) {
  CheckBoxButton box;
  std::vector<int> seen;
  // Records the state from inside the handler, which proves that it has already moved on when the
  // handler runs.
  box.SetClickHandler([&](Control*) { seen.push_back(box.check_state()); });
  for (int i = 0; i < 3; ++i)
    box.OnClick(0, 0);
  // Without the half state a click flips between 0 (clear) and 2 (full), so three clicks from
  // clear give 2, 0, 2.
  EXPECT_EQ((std::vector<int>{2, 0, 2}), seen);
  // A refused state leaves the old one in place, while setting the state it already has counts as
  // success.
  EXPECT_FALSE(box.SetCheckState(CheckBoxButton::kHalf));
  EXPECT_EQ(CheckBoxButton::kFull, box.check_state());
  EXPECT_TRUE(box.SetCheckState(CheckBoxButton::kFull));

  box.set_allow_half_state(true);
  box.SetCheckState(CheckBoxButton::kClear);
  seen.clear();
  for (int i = 0; i < 3; ++i)
    box.OnClick(0, 0);
  // With the half state allowed each click adds one modulo 3, so from clear: 1, 2, 0.
  EXPECT_EQ((std::vector<int>{1, 2, 0}), seen);

  box.set_toggle_on_click(false);
  box.OnClick(0, 0);
  EXPECT_EQ(0, box.check_state());

  // Refusing modified clicks: the press and release pass through unhandled.
  box.set_accept_modified_clicks(false);
  LRESULT result = 0;
  EXPECT_FALSE(
      box.HandleMessage(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, 0, &result));
  EXPECT_FALSE(box.HandleMessage(WM_LBUTTONUP, MK_SHIFT, 0, &result));
}

TEST_F(ButtonsTest, ACheckedBoxDrawsItsFullPicture) {
  LoadButtonSkin();
  auto* box = new CheckBoxButton;
  box->set_element_name("C");
  box->SetText(L"Check");
  ShowWindowWith({box});
  // The box picture at its size at the left, vertically centred.
  EXPECT_EQ(kButtonNormalColour, PixelOf(box, 1, 15));
  PlatformHeadlessMouseMove(0, 0);
  PumpMessages();
  const POINT point = ScreenPoint(box, 4, 15);
  PlatformHeadlessClick(point.x, point.y, VK_LBUTTON);
  PumpMessages();
  EXPECT_EQ(CheckBoxButton::kFull, box->check_state());
  // The pointer still rests on the box, but the hover and normal full pictures are the same file,
  // so the look does not affect this check.
  EXPECT_EQ(kFullColour, PixelOf(box, 1, 15));
}

TEST_F(ButtonsTest, RadioGroupsKeepOneSelectionEach) {
  RadioGroup first;
  RadioGroup second;
  auto* a = new RadioBoxButton(&first);
  auto* b = new RadioBoxButton(&first);
  auto* c = new RadioBoxButton(&second);
  ASSERT_EQ(2u, first.buttons().size());
  // Constructing a button with a group also makes it a child of that group, in order of
  // construction.
  EXPECT_EQ(a, first.children()[0]);
  std::vector<RadioBoxButton*> selections;
  first.SetSelectionChangedHandler(
      [&selections](RadioBoxButton* button) { selections.push_back(button); });
  int clicks = 0;
  a->SetClickHandler([&clicks](Control*) { ++clicks; });

  // The handler is set on the first group only, so this selection is not recorded.
  c->OnClick(0, 0);
  a->OnClick(0, 0);
  EXPECT_TRUE(a->selected());
  EXPECT_TRUE(c->selected());  // another group
  b->OnClick(0, 0);
  EXPECT_FALSE(a->selected());
  EXPECT_EQ(b, first.GetSelected());
  EXPECT_EQ((std::vector<RadioBoxButton*>{a, b}), selections);

  // Clicking the selected button again: its click function, not the
  // group's handler, unless it always notifies.
  b->OnClick(0, 0);
  EXPECT_EQ(2u, selections.size());
  b->set_always_notify(true);
  b->OnClick(0, 0);
  EXPECT_EQ(3u, selections.size());
  // The selection moves from b back to a, which adds the fourth entry, and this is the second
  // click on a after the one at the start.
  a->OnClick(0, 0);
  EXPECT_EQ(2, clicks);

  // Selecting by call notifies only when asked.
  b->SetSelected(true, false);
  EXPECT_EQ(b, first.GetSelected());
  EXPECT_EQ(4u, selections.size());  // b always notifies: its Select ran
  first.Select(a, false);
  EXPECT_FALSE(b->selected());
  first.RemoveChild(a);
  EXPECT_EQ(1u, first.buttons().size());
  // RemoveChild takes the button out without destroying it, so the test deletes it.
  delete a;
}

}  // namespace
}  // namespace velk_ui
