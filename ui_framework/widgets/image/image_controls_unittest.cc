// The picture controls: draw modes, the default picture and its
// replacement, frames of a strip on the driven clock, and the bitmap list.

#include <memory>
#include <string>

#include "ui_framework/core/base/ui_clock_test_util.h"
#include "ui_framework/core/drawing/bitmap.h"
#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/core/skin/skin_item.h"
#include "ui_framework/core/skin/skin_test_util.h"
#include "ui_framework/widgets/image/animate_image.h"
#include "ui_framework/widgets/image/bitmap_list.h"
#include "ui_framework/widgets/image/default_image.h"
#include "ui_framework/widgets/image/image.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace velk_ui {
namespace {

Bitmap Solid(int width, int height, uint32_t color) {
  Bitmap bitmap;
  bitmap.Allocate(width, height);
  bitmap.Erase(color);
  return bitmap;
}

// Paints |control| (placed at the origin) into a fresh transparent bitmap.
Bitmap Render(Control* control) {
  Bitmap pixels;
  pixels.Allocate(control->GetWidth(), control->GetHeight());
  Canvas canvas(pixels);
  control->Paint(&canvas);
  return pixels;
}

void Place(Control* control, int width, int height) {
  RECT bounds = {0, 0, width, height};
  control->SetBounds(&bounds);
}

class CountingImage : public DefaultImage {
 public:
  void Invalidate(const RECT* rect) override {
    ++repaints;
    DefaultImage::Invalidate(rect);
  }
  int repaints = 0;
};

// Fades and frames read the UI clock, held still here between the test's
// own moves of the driven clock: the layer's clock also runs in real time,
// and a loaded machine's pause between a fade's start and its first step
// began the fade part-way in.
class ImageControlsTest : public WidgetTest {
 protected:
  void Advance(DWORD milliseconds) {
    ui_clock_.Advance(milliseconds);
    AdvanceClock(milliseconds);
  }

  ScopedUiClock ui_clock_;
};

TEST_F(ImageControlsTest, WithoutAPictureTheColourFillsWhateverTheAlpha) {
  Image image;
  Place(&image, 10, 10);
  image.set_color(0x80FF0000);
  image.set_alpha(100);
  // Premultiplied: half-transparent red.
  EXPECT_EQ(0x80800000u, Render(&image).At(5, 5));
  const Bitmap picture = Solid(10, 10, 0xFF0000FF);
  image.set_picture(&picture);
  const uint32_t pixel = Render(&image).At(5, 5);
  EXPECT_EQ(100u, pixel >> 24);  // the picture at alpha 100
}

TEST_F(ImageControlsTest, FitKeepsTheAspectAndCentres) {
  Image image;
  const Bitmap picture = Solid(100, 50, 0xFF00FF00);
  image.set_picture(&picture);
  Place(&image, 100, 100);
  Bitmap pixels = Render(&image);
  EXPECT_EQ(0u, pixels.At(50, 24));
  EXPECT_EQ(0xFF00FF00u, pixels.At(50, 25));
  EXPECT_EQ(0xFF00FF00u, pixels.At(50, 74));
  EXPECT_EQ(0u, pixels.At(50, 75));
  Place(&image, 100, 50);
  EXPECT_EQ(0xFF00FF00u, Render(&image).At(0, 0));
  // Natural size from the origin, and tiled over the whole control.
  const Bitmap small = Solid(4, 4, 0xFFFFFFFF);
  image.set_picture(&small);
  image.set_draw_mode(Image::kNatural);
  pixels = Render(&image);
  EXPECT_EQ(0xFFFFFFFFu, pixels.At(3, 3));
  EXPECT_EQ(0u, pixels.At(4, 4));
  image.set_draw_mode(Image::kTiled);
  EXPECT_EQ(0xFFFFFFFFu, Render(&image).At(97, 47));
}

TEST_F(ImageControlsTest, AMissingPictureNameKeepsThePictureThereIs) {
  WidgetSkin skin;
  skin.common = "<Image Bitmap=\"there.png\"/>";
  skin.elements = "<Broken Name=\"Broken\" Bitmap=\"missing.png\"/>";
  skin.pictures["there.png"] = MakePng(2, 2, 0xFFFFFFFF);
  LoadSkin(skin);
  Image image;
  SkinItem item(nullptr, manager_.FindClassNode("Image"), &manager_);
  image.ApplySkin(true, &item);
  const Bitmap* there = image.picture();
  ASSERT_NE(nullptr, there);
  SkinItem broken(manager_.forms_set()->FindChild("Test")->FindChild("Broken"),
                  nullptr, &manager_);
  image.ApplySkin(true, &broken);
  EXPECT_EQ(there, image.picture());
}

TEST_F(ImageControlsTest, ANewPictureFadesInAndRestartsWhenReplaced) {
  CountingImage image;
  Place(&image, 10, 10);
  const Bitmap first = Solid(10, 10, 0xFFFF0000);
  const Bitmap second = Solid(10, 10, 0xFF0000FF);
  image.SetImage(&first);
  EXPECT_EQ(255, image.picture_alpha());  // no fade: at once
  const int repaints = image.repaints;
  image.SetImage(&first);
  EXPECT_EQ(repaints, image.repaints);

  image.set_fade(true);
  image.SetImage(&second);
  EXPECT_EQ(0, image.picture_alpha());
  Advance(250);
  EXPECT_TRUE(PumpUntil([&] { return image.picture_alpha() >= 127; }));
  EXPECT_LT(image.picture_alpha(), 255);
  image.SetImage(&first);  // starts again from 0
  EXPECT_EQ(0, image.picture_alpha());
  Advance(DefaultImage::kFadeMilliseconds);
  EXPECT_TRUE(PumpUntil([&] { return image.picture_alpha() == 255; }));
}

TEST_F(ImageControlsTest, TheDefaultStaysVisibleUnderATranslucentPicture) {
  DefaultImage image;
  Place(&image, 10, 10);
  const Bitmap fallback = Solid(10, 10, 0xFFFF0000);
  image.set_picture(&fallback);
  image.set_default_under(true);
  image.set_alpha(128);
  const Bitmap photo = Solid(10, 10, 0xFF0000FF);
  image.SetImage(&photo);
  const uint32_t pixel = Render(&image).At(5, 5);
  EXPECT_GT((pixel >> 16) & 0xFF, 0x30u);  // red under
  EXPECT_GT(pixel & 0xFF, 0x30u);          // blue over
  image.SetImage(nullptr);
  EXPECT_EQ(0x80800000u, Render(&image).At(5, 5));
}

TEST_F(ImageControlsTest, AFrameStripRunsFramesOneToTheLast) {
  WidgetSkin skin;
  skin.common =
      "<Image Bitmap=\"strip.png\" ImageFrameCnt=\"5\""
      " ImageFrameTick=\"100\"/>";
  std::map<int, uint32_t> frames;
  for (int i = 0; i < 5; ++i) {
    for (int x = 0; x < 4; ++x)
      frames[i * 4 + x] = 0xFF000000 | (0x20 * (i + 1));
  }
  skin.pictures["strip.png"] = MakePng(20, 1, 0xFF000000, frames);
  LoadSkin(skin);
  AnimateImage image;
  image.set_position_from_skin(false);
  Place(&image, 4, 1);
  image.SetAnimating(true);  // no strip yet: honoured once skinned
  SkinItem item(nullptr, manager_.FindClassNode("Image"), &manager_);
  image.ApplySkin(true, &item);
  EXPECT_TRUE(image.IsAnimating());
  std::vector<int> seen = {image.CurrentFrameIndex()};
  for (int i = 0; i < 5; ++i) {
    Advance(100);
    seen.push_back(image.CurrentFrameIndex());
  }
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 1, 2}), seen);
  EXPECT_EQ(0x60u, Render(&image).At(0, 0) & 0xFF);  // frame 2
  image.SetAnimating(false);
  EXPECT_EQ(0, image.CurrentFrameIndex());
  EXPECT_FALSE(image.IsAnimating());

  // A strip that cannot be cut gets no frames.
  AnimateImage uncut;
  uncut.set_picture(manager_.GetPicture(L"strip.png"));
  uncut.SetAnimating(true);
  EXPECT_EQ(-1, uncut.CurrentFrameIndex());
}

TEST_F(ImageControlsTest, ABitmapListIsBuiltOnceALaterIdWinning) {
  WidgetSkin skin;
  skin.pictures["a.png"] = MakePng(1, 1, 0xFF0000FF);
  skin.pictures["b.png"] = MakePng(1, 1, 0xFF00FF00);
  skin.pictures["c.png"] = MakePng(1, 1, 0xFFFF0000);
  LoadSkin(skin);
  TestSkin files;
  files.definition =
      "<SkinRoot><Forms><List Name=\"List\" BitmapCount=\"3\">"
      "<I Name=\"_0\" BitmapID=\"7\" Icon=\"a.png\"/>"
      "<I Name=\"_1\" BitmapID=\"9\" Icon=\"b.png\"/>"
      "<I Name=\"_2\" BitmapID=\"7\" Icon=\"c.png\"/>"
      "</List><Big Name=\"Big\" BitmapCount=\"100\"/></Forms></SkinRoot>";
  files.files = skin.pictures;
  ASSERT_TRUE(files.WriteFolder(folder_.Path("list")));
  manager_.Load(folder_.WidePath("list"));

  BitmapList list;
  list.set_element_name("List");
  EXPECT_TRUE(list.BuildFromSkin());
  ASSERT_EQ(2u, list.table().size());
  EXPECT_EQ(manager_.GetPicture(L"c.png"), list.table().at(7));
  EXPECT_EQ(manager_.GetPicture(L"b.png"), list.table().at(9));
  EXPECT_TRUE(list.children().empty());
  EXPECT_FALSE(list.BuildFromSkin());
  EXPECT_EQ(2u, list.table().size());

  // More entries than names: no more than 41 are read.
  BitmapList big;
  big.set_element_name("Big");
  EXPECT_TRUE(big.BuildFromSkin());
  EXPECT_EQ(1u, big.table().size());  // all under id -1, without pictures
}

}  // namespace
}  // namespace velk_ui
