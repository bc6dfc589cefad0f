// One layer of a lyric painter's picture. The painter owns its layers and
// paints them in order, the first at the bottom; a disabled layer is
// skipped. Layers that show text keep no clock: they draw the time they are
// given. UI thread only.

#ifndef APPUI_FORM_LYRIC_RENDER_LAYER_H_
#define APPUI_FORM_LYRIC_RENDER_LAYER_H_

namespace velk_ui {

class Canvas;
class LyricPainter;

class IRenderLayer {
 public:
  explicit IRenderLayer(LyricPainter* painter) : painter_(painter) {}
  virtual ~IRenderLayer() {}

  IRenderLayer(const IRenderLayer&) = delete;
  IRenderLayer& operator=(const IRenderLayer&) = delete;

  virtual void Paint(Canvas* canvas, int time) = 0;
  virtual void Start() = 0;
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  virtual void Stop() = 0;
  // Drops cached renderings after a relayout.
  virtual void ResetCache() {}

  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled) { enabled_ = enabled; }
  LyricPainter* painter() const { return painter_; }

 private:
  bool enabled_ = true;
  LyricPainter* const painter_;  // Owns this layer.
};

}  // namespace velk_ui

#endif  // APPUI_FORM_LYRIC_RENDER_LAYER_H_
