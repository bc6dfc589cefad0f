// The slide show driven by a test clock and a fixed random draw: a random
// first picture, then list order, the owner asked for pictures when a cycle
// completes, and a pause that delays the next slide by its length.

#include "AppUI/Form/back_layer.h"

#include <memory>
#include <vector>

#include "AppUI/Form/lyric_painter.h"
#include "gtest/gtest.h"
#include "ui_framework/core/drawing/canvas.h"

namespace velk_ui {
namespace {

class FixedRandom : public BackLayer::Random {
 public:
  explicit FixedRandom(int value) : value_(value) {}
  void Seed(unsigned) override {}
  int Next() override { return value_; }

 private:
  int value_;
};

class BackLayerTest : public testing::Test {
 protected:
  BackLayerTest() : painter_(LyricPainter::kVertical) {
    const RECT bounds = {0, 0, 40, 30};
    painter_.SetBounds(&bounds);
    layer_ = static_cast<BackLayer*>(painter_.layers()[0]);
    layer_->set_clock([this] { return now_; });
    layer_->set_random(std::make_unique<FixedRandom>(7));
    layer_->set_show_pictures(true);
    for (uint32_t color : {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}) {
      Bitmap picture;
      picture.Allocate(8, 6);
      picture.Erase(color);
      layer_->pictures()->push_back(picture);
    }
    layer_->set_picture_request([this](LyricPainter*) { ++requests_; });
    frame_.Allocate(40, 30);
  }

  // The picture shown after |ms| more milliseconds.
  int ShownAfter(DWORD ms) {
    now_ += ms;
    Canvas canvas(frame_);
    layer_->Paint(&canvas, 0);
    return layer_->current_index();
  }

  LyricPainter painter_;
  BackLayer* layer_ = nullptr;
  DWORD now_ = 5000;
  int requests_ = 0;
  Bitmap frame_;
};

TEST_F(BackLayerTest, SlidesStartAtRandomAndFollowTheList) {
  layer_->Start();
  EXPECT_EQ(0, requests_);
  // 7 mod 3: the random start is picture 1.
  EXPECT_EQ(1, ShownAfter(0));
  EXPECT_EQ(1, ShownAfter(30999));
  EXPECT_EQ(2, ShownAfter(1));
  EXPECT_EQ(0, ShownAfter(31000));
  EXPECT_EQ(0, requests_);
  // Back at the first picture of the cycle: the owner is asked once.
  EXPECT_EQ(1, ShownAfter(31000));
  EXPECT_EQ(1, requests_);
  EXPECT_EQ(7 % BackLayer::kEffects, layer_->current_effect());
  // The new picture fades in over a second: half way it is half drawn.
  ShownAfter(500);
  const uint32_t pixel = frame_.At(20, 15);
  EXPECT_NEAR(0x7F, (pixel >> 8) & 0xFF, 2);
  EXPECT_NEAR(0x7F, (pixel >> 16) & 0xFF, 2);
}

TEST_F(BackLayerTest, PauseDelaysTheNextSlide) {
  layer_->Start();
  EXPECT_EQ(1, ShownAfter(1000));
  layer_->Pause();
  EXPECT_EQ(1, ShownAfter(40000));  // frozen while paused
  layer_->Resume();
  EXPECT_EQ(1, ShownAfter(29999));
  EXPECT_EQ(2, ShownAfter(1));
}

TEST_F(BackLayerTest, WithoutPicturesItAsksAndOnlyFillsTheBackground) {
  layer_->pictures()->clear();
  layer_->Start();
  EXPECT_EQ(1, requests_);
  EXPECT_EQ(-1, ShownAfter(40000));
  layer_->set_show_pictures(false);
  layer_->set_background_color(0xFF102030);
  ShownAfter(0);
  EXPECT_EQ(0xFF102030u, frame_.At(3, 3));
}

TEST_F(BackLayerTest, MovingPicturesTravelAcrossASlide) {
  // A 100 x 50 picture on a 200 x 100 painter, at the start and the end of
  // a slide.
  struct Case {
    int effect;
    int time;
    RectF rect;
  } cases[] = {
      {0, 0, {-2480, 0, 200, 1340}}, {0, 31000, {0, 0, 2680, 1340}},
      {1, 0, {2480, 0, 5160, 1340}}, {2, 31000, {0, 2480, 5160, 5060}},
      {3, 0, {0, 2480, 5160, 5060}}, {4, 0, {0, 0, 200, 100}},
      {5, 31000, {0, 0, 200, 100}},
  };
  for (const Case& c : cases) {
    const RectF r = BackLayer::MotionRect(c.effect, c.time, 200, 100, 100, 50);
    EXPECT_FLOAT_EQ(c.rect.left, r.left) << c.effect << " " << c.time;
    EXPECT_FLOAT_EQ(c.rect.top, r.top) << c.effect << " " << c.time;
    EXPECT_FLOAT_EQ(c.rect.right, r.right) << c.effect << " " << c.time;
    EXPECT_FLOAT_EQ(c.rect.bottom, r.bottom) << c.effect << " " << c.time;
  }
}

}  // namespace
}  // namespace velk_ui
