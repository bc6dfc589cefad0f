/*
 * Paints a skinned button and reads single pixels to see which look was drawn. The fixture makes
 * the strips and applies the skin, then each test sets the look count and the current look. Drawn
 * paints on a new bitmap at every call, so nothing is left over from an earlier look.
 */
#include "AppControl/buttons/polymorphic_button.h"

#include "gtest/gtest.h"
#include "ui_framework/core/drawing/bitmap.h"
#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/core/skin/skin_item.h"
#include "ui_framework/core/skin/skin_manager.h"
#include "ui_framework/core/skin/skin_test_util.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace {

using velk_ui::Bitmap;
using velk_ui::Canvas;

// Three looks 30 pixels wide, each its own colour, in every state picture;
// the disabled strip is grey.
class PolymorphicButtonTest : public velk_ui::WidgetTest {
 protected:
  PolymorphicButtonTest() {
    std::map<int, uint32_t> looks;
    // x / 30 + 1 is 1, 2 or 3, so the red byte is 0x40, 0x80 or 0xC0 for looks 0, 1 and 2.
    for (int x = 0; x < 90; ++x)
      looks[x] = 0xFF000000 | (0x40 * (x / 30 + 1)) << 16;
    velk_ui::WidgetSkin skin;
    skin.common =
        "<Button NormalBack=\"looks.png\" DisabledBack=\"grey.png\"/>";
    skin.pictures["looks.png"] = velk_ui::MakePng(90, 1, 0xFF000000, looks);
    skin.pictures["grey.png"] = velk_ui::MakePng(90, 1, 0xFF808080);
    LoadSkin(skin);
    velk_ui::SkinItem item(nullptr, manager_.FindClassNode("Button"),
                           &manager_);
    button_.set_position_from_skin(false);
    button_.ApplySkin(true, &item);
    // Ten pixels wider than a slice, so that column 30 shows whether the picture was stretched to
    // the button.
    RECT bounds = {0, 0, 40, 1};
    button_.SetBounds(&bounds);
  }

  uint32_t Drawn(int x) {
    Bitmap pixels;
    pixels.Allocate(40, 1);
    Canvas canvas(pixels);
    button_.Paint(&canvas);
    return pixels.At(x, 0);
  }

  PolymorphicButton button_;
};

TEST_F(PolymorphicButtonTest, DrawsTheSliceOfTheCurrentLook) {
  button_.set_look_count(3);
  button_.set_current_look(2);
  EXPECT_EQ(0xFFC00000u, Drawn(0));  // columns 60..89 of the strip
  EXPECT_EQ(0xFFC00000u, Drawn(29));
  EXPECT_EQ(0u, Drawn(30));  // the slice's own size, unscaled
  button_.set_current_look(0);
  EXPECT_EQ(0xFF400000u, Drawn(0));
  // The look stays 0; the disabled state alone switches to the grey strip.
  button_.SetEnabled(false);
  EXPECT_EQ(0xFF808080u, Drawn(0));
}

TEST_F(PolymorphicButtonTest, NoLooksOrALookPastTheStripDrawsNothing) {
  button_.set_look_count(0);
  EXPECT_EQ(0u, Drawn(0));
  button_.set_look_count(3);
  // Look 3 would need columns 90 to 119, which lie past the strip's 90.
  button_.set_current_look(3);
  EXPECT_EQ(0u, Drawn(0));
}

}  // namespace
