// The picture slide show under the scrolling lyric: one picture every 31
// seconds, the first chosen at random and the rest in list order, each
// faded in over a second and, with motion on, sliding or zooming slowly.
// Everything is computed from the clock at paint time; the clock and the
// random source are injected so a test can drive them.

#ifndef APPUI_FORM_BACK_LAYER_H_
#define APPUI_FORM_BACK_LAYER_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <vector>

#include "AppUI/Form/lyric_render_layer.h"
#include "platform/types.h"
#include "ui_framework/core/drawing/bitmap.h"
#include "ui_framework/core/drawing/text_drawing.h"

namespace velk_ui {

class LyricPainter;

class BackLayer : public IRenderLayer {
 public:
  typedef std::function<DWORD()> Clock;
  typedef std::function<void(LyricPainter*)> PictureRequest;

  // A sequence seeded by the slide's tick.
  class Random {
   public:
    virtual ~Random() {}
    virtual void Seed(unsigned seed) = 0;
    virtual int Next() = 0;
  };

  static constexpr DWORD kSlideTime = 31000;
  static constexpr DWORD kFadeTime = 1000;
  // How far a moving picture travels over one slide.
  static constexpr int kTravel = 2480;
  static constexpr int kEffects = 6;

  explicit BackLayer(LyricPainter* painter);
  ~BackLayer() override;

  void Paint(Canvas* canvas, int time) override;
  void Start() override;
  void Pause() override;
  void Resume() override;
  void Stop() override;

  // Where a picture of |w| x |h| moving with |effect| goes |motion_time|
  // milliseconds after it became current, over a painter of |W| x |H|.
  static RectF MotionRect(int effect,
                          int motion_time,
                          int W,
                          int H,
                          int w,
                          int h);

  void set_clock(Clock clock) { clock_ = std::move(clock); }
  void set_random(std::unique_ptr<Random> random) {
    random_ = std::move(random);
  }
  std::vector<Bitmap>* pictures() { return &pictures_; }
  bool show_pictures() const { return show_pictures_; }
  void set_show_pictures(bool show) { show_pictures_ = show; }
  bool motion() const { return motion_; }
  void set_motion(bool motion) { motion_ = motion; }
  uint32_t background_color() const { return background_color_; }
  void set_background_color(uint32_t color);
  void set_picture_request(PictureRequest request) {
    picture_request_ = std::move(request);
  }
  int current_index() const { return current_index_; }
  int previous_index() const { return previous_index_; }
  int current_effect() const { return current_effect_; }
  int slide_number() const { return slide_number_; }
  DWORD start_tick() const { return start_tick_; }

 private:
  // Moves to the slide of |now|; false when the pictures ran out.
  bool AdvanceSlide(DWORD now, int slide);
  void DrawPicture(Canvas* canvas,
                   int index,
                   int alpha,
                   int effect,
                   int motion_time);

  bool show_pictures_ = false;
  std::vector<Bitmap> pictures_;
  int previous_index_ = -1;
  int current_index_ = -1;
  int first_index_ = -1;
  int previous_effect_ = 0;
  int current_effect_ = 0;
  bool motion_ = false;
  uint32_t background_color_ = 0xFF000000;
  PictureRequest picture_request_;
  DWORD start_tick_ = 0;
  DWORD pause_tick_ = 0;
  int slide_number_ = 0;
  Clock clock_;
  std::unique_ptr<Random> random_;
};

}  // namespace velk_ui

#endif  // APPUI_FORM_BACK_LAYER_H_
