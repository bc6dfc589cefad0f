// The control that shows the playing song's lyric for a play time, through
// an ordered list of render layers (karaoke rows, or a picture background
// under a scrolling view), or one centred tip line while there is nothing
// to sing. Its owner feeds it the lyric, the time, the font and colours;
// every text is rasterized once per relayout and a paint only copies
// pictures. UI thread only.

#ifndef APPUI_FORM_LYRIC_PAINTER_H_
#define APPUI_FORM_LYRIC_PAINTER_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppUI/Form/karaoke_frame.h"
#include "core/lyric/lyric.h"
#include "ui_framework/core/controls/control.h"
#include "ui_framework/core/drawing/bitmap.h"
#include "ui_framework/core/drawing/typeface.h"

namespace velk_ui {

class IRenderLayer;

// A text with its rendering.
struct TextBitmap {
  std::wstring text;
  std::vector<float> advances;
  Bitmap bitmap;

  // Keeps the text.
  void Reset() {
    advances.clear();
    bitmap.Reset();
  }
  bool rendered() const { return !bitmap.empty(); }
  float width() const { return static_cast<float>(bitmap.width()); }
  float height() const { return static_cast<float>(bitmap.height()); }
};

// One lyric line rendered in its unsung and sung look; an empty text means
// not built yet.
struct LineBitmaps {
  std::wstring text;
  std::vector<float> unplayed_widths;
  std::vector<float> played_widths;
  Bitmap unplayed;
  Bitmap played;
  // The sizes the frame plans read, kept with the pictures.
  LineSizes sizes;

  void Reset() { *this = LineBitmaps(); }
  // |sizes| from the pictures and the played widths.
  void UpdateSizes();
};

class LyricPainter : public Control {
 public:
  enum Mode { kKaraoke = 0, kVertical = 1 };

  typedef std::function<void(LyricPainter*, int time)> SeekHandler;
  typedef std::function<void(LyricPainter*)> PainterHandler;
  typedef std::function<void(UINT, WPARAM, LPARAM, LRESULT*)> MessageHook;

  static constexpr uint32_t kGuideColor = 0xFFFADA83;

  explicit LyricPainter(int mode);
  ~LyricPainter() override;

  void CreateLayers(int mode);
  // |style|: 1 bold, 2 italic. An unknown face falls back to the default.
  void SetFontData(const std::wstring& face, int style);
  void SetLyric(std::shared_ptr<qirvo::Lyric> lyric);
  std::shared_ptr<qirvo::Lyric> GetLyric() const { return lyric_; }
  void SetTipText(const std::wstring& text);
  const std::wstring& tip_text() const { return tip_.text; }
  // Drops every rendering; the next paint makes them again.
  void Relayout();
  void StartLayers();
  void ResumeLayers();
  void StopLayers();
  void PaintLayers(Canvas* canvas, int time);
  // The line playing at |time|; -1 without lines.
  int FindLineIndex(int time) const;
  // The sung width of |line| (entry |index|) at |time|; |widths| null takes
  // the cached played widths of the entry.
  float GetHighlightWidth(int index,
                          const std::vector<float>* widths,
                          const qirvo::LyricLine& line,
                          int time);
  // The tip text and the karaoke extras.
  void RenderTextBitmap(TextBitmap* text,
                        float size,
                        const std::vector<uint32_t>& colors);
  // The height of "Wg" in the painter's face at |pixel_size|.
  int GetFontHeight(int pixel_size) const;
  void RestoreArrowCursor();
  void InvalidateUnlessLocked();

  // The cache entry of line |index| (null out of range).
  LineBitmaps* line_entry(int index);
  // Draws the columns [src_x, src_x + width) of |picture| at (x, y) at
  // |alpha| times the painter's alpha.
  void DrawColumns(Canvas* canvas,
                   const Bitmap& picture,
                   float src_x,
                   float width,
                   float x,
                   float y,
                   int alpha);
  float ItalicExtra() const;

  int mode() const { return mode_; }
  uint32_t guide_color() const { return guide_color_; }
  const std::shared_ptr<Typeface>& typeface() const { return typeface_; }
  // The typeface to draw with: the one set, else the default.
  std::shared_ptr<Typeface> face() const {
    return typeface_ ? typeface_ : Typeface::Default();
  }
  const std::vector<IRenderLayer*>& layers() const { return layers_; }
  IRenderLayer* text_layer() const { return text_layer_; }

  int play_time() const { return play_time_; }
  void set_play_time(int time) { play_time_ = time; }
  const std::vector<uint32_t>& unplayed_colors() const {
    return unplayed_colors_;
  }
  const std::vector<uint32_t>& played_colors() const { return played_colors_; }
  void set_colors(std::vector<uint32_t> unplayed,
                  std::vector<uint32_t> played) {
    unplayed_colors_ = std::move(unplayed);
    played_colors_ = std::move(played);
  }
  float unplayed_size() const { return unplayed_size_; }
  float played_size() const { return played_size_; }
  void set_font_sizes(float unplayed, float played) {
    unplayed_size_ = unplayed;
    played_size_ = played;
  }
  uint8_t alpha() const { return alpha_; }
  void set_alpha(uint8_t alpha) { alpha_ = alpha; }
  bool drag_allowed() const { return drag_allowed_; }
  void set_drag_allowed(bool allowed) { drag_allowed_ = allowed; }
  bool plain_text() const { return plain_text_; }
  void set_plain_text(bool plain) { plain_text_ = plain; }
  int line_margin() const { return line_margin_; }
  int update_lock() const { return update_lock_; }
  void LockUpdates() { ++update_lock_; }
  // Lowers the lock; invalidates once it is open again.
  void UnlockUpdates();
  bool dragging() const { return drag_start_time_ != 0; }

  void set_seek_handler(SeekHandler handler) {
    seek_handler_ = std::move(handler);
  }
  void set_hover_handler(PainterHandler handler) {
    hover_handler_ = std::move(handler);
  }
  void set_message_hook(MessageHook hook) { message_hook_ = std::move(hook); }
  void set_lyric_changed_handler(PainterHandler handler) {
    lyric_changed_handler_ = std::move(handler);
  }

  // Control:
  void SetEnabled(bool enabled) override;
  const char* GetTypeName() const override;
  bool HandleMessage(UINT message,
                     WPARAM wparam,
                     LPARAM lparam,
                     LRESULT* result) override;
  void Paint(Canvas* canvas) override;
  bool OnMouseDown(const MouseEvent& event) override;
  bool OnMouseMove(const MouseEvent& event) override;
  bool OnMouseUp(const MouseEvent& event) override;

 private:
  void DeleteLayers();
  // The time a drag points at, or the play time.
  int PaintTime();
  bool LeftButtonHeld();

  uint32_t guide_color_ = kGuideColor;
  int mode_ = kKaraoke;
  POINT press_ = {-1, -1};
  POINT drag_ = {-1, -1};
  int drag_start_time_ = 0;
  bool drag_allowed_ = true;
  std::vector<IRenderLayer*> layers_;  // Owned.
  IRenderLayer* text_layer_ = nullptr;
  int update_lock_ = 0;
  TextBitmap tip_;
  int play_time_ = 0;
  std::shared_ptr<qirvo::Lyric> lyric_;
  // Grows only; entries are reset on relayout.
  std::vector<LineBitmaps> line_cache_;
  std::shared_ptr<Typeface> typeface_;
  std::vector<uint32_t> unplayed_colors_;
  std::vector<uint32_t> played_colors_;
  float unplayed_size_ = 0;
  float played_size_ = 0;
  uint8_t alpha_ = 255;
  SeekHandler seek_handler_;
  PainterHandler hover_handler_;
  MessageHook message_hook_;
  PainterHandler lyric_changed_handler_;
  bool plain_text_ = false;
  int line_margin_ = 7;
};

}  // namespace velk_ui

#endif  // APPUI_FORM_LYRIC_PAINTER_H_
