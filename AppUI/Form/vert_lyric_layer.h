// The scrolling lyric view: the playing line in the middle with its sung
// part highlighted, the lines before it stacked upwards and those after it
// downwards, the outermost fading as the view scrolls; during a drag, a
// guide line and the time the drag points at.

#ifndef APPUI_FORM_VERT_LYRIC_LAYER_H_
#define APPUI_FORM_VERT_LYRIC_LAYER_H_

#include "AppUI/Form/lyric_painter.h"
#include "AppUI/Form/lyric_render_layer.h"

namespace velk_ui {

class VertLyricLayer : public IRenderLayer {
 public:
  enum Alignment { kLeft = 0, kCentred = 1 };

  explicit VertLyricLayer(LyricPainter* painter);
  ~VertLyricLayer() override;

  void Paint(Canvas* canvas, int time) override;
  void Start() override {}
  void Pause() override {}
  void Resume() override {}
  void Stop() override {}
  void ResetCache() override;

  bool dragging() const { return dragging_; }
  void SetDragging(bool dragging);
  int near_mode() const { return near_mode_; }
  void set_near_mode(int near_mode);
  int alignment() const { return alignment_; }
  void set_alignment(int alignment);
  int current_line() const { return current_index_; }

 private:
  // Line |index| in the painter's cache, unsung look only.
  const LineSizes* BuildLine(int index);
  // The playing line's own rendering in both looks.
  const LineSizes* BuildPlaying(int index);
  void DrawGuide(Canvas* canvas, int time);

  LineBitmaps own_;
  int current_index_ = -1;
  int near_mode_ = 0;
  bool dragging_ = false;
  int alignment_ = kCentred;
};

}  // namespace velk_ui

#endif  // APPUI_FORM_VERT_LYRIC_LAYER_H_
