// The karaoke view: the playing line with its sung part highlighted and a
// neighbour on the other row, the rows alternating line by line; countdown
// dots before a line that follows a long pause, and the title, singer and
// lyric maker before the first line.

#ifndef APPUI_FORM_KARAOKE_LAYER_H_
#define APPUI_FORM_KARAOKE_LAYER_H_

#include <string>

#include "AppUI/Form/karaoke_frame.h"
#include "AppUI/Form/lyric_painter.h"
#include "AppUI/Form/lyric_render_layer.h"

namespace velk_ui {

class KalaOkLayer : public IRenderLayer {
 public:
  explicit KalaOkLayer(LyricPainter* painter);
  ~KalaOkLayer() override;

  void Paint(Canvas* canvas, int time) override;
  void Start() override {}
  void Pause() override {}
  void Resume() override {}
  void Stop() override {}
  void ResetCache() override;

  // The height the view needs for a font |font_height| pixels high.
  int GetRequiredHeight(float font_height) const;

  bool countdown_enabled() const { return countdown_enabled_; }
  void set_countdown_enabled(bool enabled);
  bool single_line() const { return single_line_; }
  void set_single_line(bool single);
  float countdown_width() const { return countdown_width_; }

  // Line |index| built into the painter's cache (null for a line without
  // words).
  const LineSizes* BuildLine(int index);

 private:
  KaraokeOptions Options() const;
  TextSizes RenderCredits(const std::wstring& text);
  TextSizes RenderCountdown();

  TextBitmap countdown_;
  TextBitmap credits_;
  bool countdown_enabled_ = true;
  bool single_line_ = false;
  float countdown_width_ = 0;
  std::wstring credits_source_;
};

}  // namespace velk_ui

#endif  // APPUI_FORM_KARAOKE_LAYER_H_
