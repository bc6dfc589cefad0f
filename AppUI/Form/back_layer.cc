/*
 * Draws either a plain background or a cross-fading slide show, working out the slide and its
 * phase from the clock at each paint. Start sets the tick that everything is measured from, Pause
 * freezes the time Paint sees, and Resume shifts the start tick to hide the gap. When the slide
 * number changes, Paint advances the indices and effects once, then draws the outgoing picture
 * under the incoming one.
 */
#include "AppUI/Form/back_layer.h"

#include <math.h>

#include <algorithm>
#include <random>

#include "AppUI/Form/lyric_painter.h"
#include "platform/kernel.h"
#include "ui_framework/core/drawing/alpha_mask_filter.h"
#include "ui_framework/core/drawing/canvas.h"

namespace velk_ui {

namespace {

class DefaultRandom : public BackLayer::Random {
 public:
  void Seed(unsigned seed) override { engine_.seed(seed); }
  // The mask keeps the value non-negative, so a remainder of it is a valid index.
  int Next() override { return static_cast<int>(engine_() & 0x7FFFFFFF); }

 private:
  std::minstd_rand engine_;
};

RECT Round(const RectF& r) {
  return RECT{
      static_cast<LONG>(lround(r.left)), static_cast<LONG>(lround(r.top)),
      static_cast<LONG>(lround(r.right)), static_cast<LONG>(lround(r.bottom))};
}

}  // namespace

BackLayer::BackLayer(LyricPainter* painter)
    : IRenderLayer(painter),
      clock_([] { return GetTickCount(); }),
      random_(std::make_unique<DefaultRandom>()) {}

BackLayer::~BackLayer() = default;

void BackLayer::set_background_color(uint32_t color) {
  if (color == background_color_)
    return;
  background_color_ = color;
  if (painter())
    painter()->InvalidateUnlessLocked();
}

void BackLayer::Start() {
  previous_index_ = current_index_ = -1;
  // Paint counts slides from 1, so 0 makes its first picture paint choose a picture.
  slide_number_ = 0;
  pause_tick_ = 0;
  start_tick_ = clock_();
  if (pictures_.empty() && picture_request_)
    picture_request_(painter());
}

void BackLayer::Pause() {
  pause_tick_ = clock_();
}

void BackLayer::Resume() {
  if (pause_tick_ == 0)
    return;
  // Started at 1000, paused at 5000 and resumed at 9000, the start becomes 5000, so the show
  // continues at 4000 ms elapsed.
  start_tick_ += clock_() - pause_tick_;
  pause_tick_ = 0;
}

void BackLayer::Stop() {
  // A zero start tick means stopped: Paint then draws no pictures, though the list is kept.
  start_tick_ = 0;
  previous_index_ = current_index_ = -1;
}

RectF BackLayer::MotionRect(int effect,
                            int motion_time,
                            int W,
                            int H,
                            int w,
                            int h) {
  // The range spans two slides because an outgoing picture keeps moving into the next one. The
  // offset v grows 4 pixels per 50 ms and reaches kTravel at 31000 ms. Odd effects step in whole
  // pixels: at 20 ms v is 1, against 1.6 for even ones.
  const int m = motion_time % 62000;
  const bool whole = effect % 2 == 1;
  const double v = whole ? (4 * m) / 50 : m * 4.0 / 50;
  if (w <= 0 || h <= 0 || W <= 0 || H <= 0)
    return RectF{0, 0, 0, 0};
  double left = 0, top = 0, right = 0, bottom = 0;
  if (effect == 0 || effect == 1) {
    right = W + kTravel;
    bottom = static_cast<double>(h) * (W + kTravel) / w;
    const double dx = effect == 0 ? v - kTravel : kTravel - v;
    left += dx;
    right += dx;
  } else if (effect == 2 || effect == 3) {
    right = static_cast<double>(W) * (H + kTravel) / H;
    bottom = H + kTravel;
    const double dy = effect == 2 ? v : kTravel - v;
    top += dy;
    bottom += dy;
  } else {
    const double s =
        std::max(static_cast<double>(W) / w, static_cast<double>(H) / h);
    // Vertical growth is scaled by h / w to keep the proportions: for a 200 x 100 picture, 10
    // pixels on each side go with 5 above and below.
    const double grow = effect == 4 ? v : kTravel - v;
    left = -grow;
    right = w * s + grow;
    top = -grow * h / w;
    bottom = h * s + grow * h / w;
  }
  return RectF{static_cast<float>(left), static_cast<float>(top),
               static_cast<float>(right), static_cast<float>(bottom)};
}

bool BackLayer::AdvanceSlide(DWORD now, int slide) {
  previous_index_ = current_index_;
  random_->Seed(now);
  // Drawn even when the index is not random, so the effect comes from the second number after
  // seeding.
  const int r = random_->Next();
  const int count = static_cast<int>(pictures_.size());
  if (current_index_ == -1) {
    current_index_ = first_index_ = r % count;
  } else {
    current_index_ = (current_index_ + 1) % count;
    // A full round is over, so new pictures may be requested. With five pictures begun at 3, this
    // happens on returning to 3; if two remain, the current index becomes 1, and a previous index
    // of 2 is dropped.
    if (current_index_ == first_index_ && picture_request_) {
      picture_request_(painter());
      const int now_count = static_cast<int>(pictures_.size());
      if (now_count == 0)
        return false;
      // The request may have replaced the list by a shorter one.
      current_index_ %= now_count;
      first_index_ = current_index_;
      if (previous_index_ >= now_count)
        previous_index_ = -1;
    }
  }
  previous_effect_ = current_effect_;
  current_effect_ = random_->Next() % kEffects;
  slide_number_ = slide;
  return true;
}

void BackLayer::DrawPicture(Canvas* canvas,
                            int index,
                            int alpha,
                            int effect,
                            int motion_time) {
  // Index -1 means no previous picture, and alpha 0 is an outgoing picture whose fade has ended.
  if (index < 0 || index >= static_cast<int>(pictures_.size()) || alpha <= 0)
    return;
  const Bitmap& picture = pictures_[index];
  if (picture.empty())
    return;
  const int W = painter()->GetWidth();
  const int H = painter()->GetHeight();
  const int w = picture.width();
  const int h = picture.height();
  RectF dest;
  if (motion_) {
    dest = MotionRect(effect, motion_time, W, H, w, h);
  } else {
    // The larger ratio covers the painter and the overflow is centred: 200 x 100 over 400 x 300
    // scales by 3 to 600 x 300, with left at -100.
    const float s =
        std::max(static_cast<float>(W) / w, static_cast<float>(H) / h);
    const float left = (W - w * s) * 0.5f;
    const float top = (H - h * s) * 0.5f;
    dest = RectF{left, top, left + w * s, top + h * s};
  }
  if (painter()->alpha() < 255)
    alpha = SimpleAlphaMaskFilter(painter()->alpha()).Filter(alpha);
  canvas->DrawBitmapRect(picture, nullptr, Round(dest),
                         static_cast<uint8_t>(alpha));
}

void BackLayer::Paint(Canvas* canvas, int time) {
  if (!painter())
    return;
  if (!show_pictures_) {
    canvas->FillRect(painter()->GetLocalRect(), background_color_);
    return;
  }
  if (start_tick_ == 0 || pictures_.empty())
    return;
  const DWORD now = pause_tick_ ? pause_tick_ : clock_();
  const int slide = static_cast<int>((now - start_tick_) / kSlideTime + 1);
  // Only one step is taken however many slides passed between paints.
  if (slide != slide_number_ && !AdvanceSlide(now, slide))
    return;
  const int phase = static_cast<int>((now - start_tick_) % kSlideTime);
  int alpha = phase < static_cast<int>(kFadeTime)
                  ? phase * 255 / static_cast<int>(kFadeTime)
                  : 255;
  // A still picture following itself needs no fade; two partly transparent copies would let the
  // background show through.
  if (!motion_ && previous_index_ == current_index_)
    alpha = 255;
  // Adding a slide's length continues the outgoing motion where it left off: 500 ms into the fade,
  // its motion time is 31500.
  DrawPicture(canvas, previous_index_, 255 - alpha, previous_effect_,
              phase + static_cast<int>(kSlideTime));
  DrawPicture(canvas, current_index_, alpha, current_effect_, phase);
}

}  // namespace velk_ui
