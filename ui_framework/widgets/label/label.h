// The text control: a caption, a link, a wrapped note or a scrolling title.
// It keeps its own text (Control::SetText does not change what it draws),
// lays the text out once per change (UpdateTextLayout) and paints from that
// layout. A scroll mode moves the text on a 75 ms timer: a marquee loop, a
// bounce between the two ends, or whole lines upwards. Clicks on a
// clickable label (one with a listener or a click function) reach both.
//
// Owners set the options, then call UpdateTextLayout when they change the
// layout (text, size, typeface, alignment, wrapping, spacing) and
// Invalidate. UI thread only.

#ifndef UI_FRAMEWORK_WIDGETS_LABEL_LABEL_H_
#define UI_FRAMEWORK_WIDGETS_LABEL_LABEL_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui_framework/core/controls/control.h"
#include "ui_framework/core/drawing/bitmap.h"

namespace velk_ui {

class Typeface;

class Label : public Control {
 public:
  class EventListener {
   public:
    // |part| is the top line's index of a vertical scroll (plus one while
    // it runs); 0 for other labels.
    virtual void OnLabelClicked(Label* label, int part) = 0;

   protected:
    virtual ~EventListener() = default;
  };
  typedef std::function<void(Label*, int part)> ClickFunction;

  enum ScrollMode { kNoScroll = 0, kMarquee = 1, kBounce = 2, kLineScroll = 3 };
  // The marquee's gap between the end of the text and its next copy.
  static constexpr int kMarqueeGap = 20;
  static constexpr int kTickMilliseconds = 75;

  explicit Label(EventListener* listener);
  ~Label() override;

  void SetBounds(const RECT* rect) override;
  const char* GetTypeName() const override;
  void Paint(Canvas* canvas) override;
  bool OnMouseDown(const MouseEvent& event) override;
  bool OnMouseMove(const MouseEvent& event) override;
  bool OnMouseUp(const MouseEvent& event) override;
  void OnMouseLeave() override;
  void ApplySkin(bool layout, SkinItem* item) override;
  // After every layout; nothing here.
  virtual void OnLayoutChanged();
  virtual void StopScrolling();

  VELK_OWN_SET_TEXT_BEGIN
  // No effect for the same text; otherwise a new layout and a repaint.
  void SetText(const std::wstring& text);
  VELK_OWN_SET_TEXT_END
  const std::wstring& GetText() const { return text_; }
  void SetHoverTextColor(uint32_t color);
  // Left-aligned one-line labels only: the width becomes the text's.
  void FitWidthToText();
  int GetTextHeight() const;
  void UpdateTextLayout();
  // Starts the scroll of |mode|; |cycles| > 0 limits it.
  void StartScrolling(int mode, int cycles);
  // A tick of the timer started for |mode|.
  void OnScrollTick(int mode);
  // A scroll that starts when the mouse next leaves the label.
  void SetPendingScroll(int mode, int cycles);
  bool scrolling() const { return timer_ != nullptr; }
  // Whether a scroll's 75 ms clock still ticks (a stopped scroll's must not).
  bool scroll_clock_running() const;

  // Options.
  void set_word_wrap(bool on) { word_wrap_ = on; }
  void set_underline(bool on) { underline_ = on; }
  void set_bold(bool on) { bold_ = on; }
  void set_underline_on_hover(bool on) { underline_on_hover_ = on; }
  void set_ellipsis(bool on) { ellipsis_ = on; }
  void set_path_ellipsis(bool on) { path_ellipsis_ = on; }
  // 0 left, 1 centre, 2 right; 0 top, 1 centre, 2 bottom.
  void set_horizontal_alignment(int alignment) { h_align_ = alignment; }
  void set_vertical_alignment(int alignment) { v_align_ = alignment; }
  void set_external_leading(bool on) { external_leading_ = on; }
  void set_text_only_hit_area(bool on) { text_only_hit_area_ = on; }
  void set_scroll_mode(int mode) { scroll_mode_ = mode; }
  void set_scroll_on_hover(bool on) { scroll_on_hover_ = on; }
  void set_max_cycles(int cycles) { max_cycles_ = cycles; }
  void set_no_prefix(bool on) { no_prefix_ = on; }
  void set_line_spacing(int pixels) { line_spacing_ = pixels; }
  void set_keep_punctuation(bool on) { keep_punctuation_ = on; }
  void set_skin_text_color(bool on) { skin_text_color_ = on; }
  void set_fixed_text_width(bool on, int width) {
    fixed_text_width_ = on;
    fixed_width_ = width;
  }
  void set_typeface(std::shared_ptr<Typeface> typeface) {
    typeface_ = std::move(typeface);
  }
  void SetClickFunction(ClickFunction function) {
    click_function_ = std::move(function);
  }

  const std::shared_ptr<Typeface>& typeface() const { return typeface_; }
  bool word_wrap() const { return word_wrap_; }
  bool hovered() const { return hovered_; }
  int text_width() const { return text_width_; }
  const RECT& text_rect() const { return text_rect_; }
  int line_count() const { return line_count_; }
  float text_height() const { return text_height_; }
  float horizontal_offset() const { return h_offset_; }
  float vertical_offset() const { return v_offset_; }
  int line_index() const { return line_index_; }
  int cycles_done() const { return cycles_done_; }
  bool scroll_direction_left() const { return scroll_left_; }
  const std::vector<int>& line_ends() const { return line_ends_; }
  const Bitmap* background() const { return background_; }
  bool clickable() const { return listener_ || click_function_; }

 private:
  class TimerHelper;
  struct PendingScroll {
    int mode;
    int cycles;
  };

  // The typeface's font at the label's converted text size.
  LOGFONTW MakeFont() const;
  UINT TextFormat() const;
  bool UsesWrappedLines() const;
  void WrapTextLines();
  // Inside the text rectangle, when only the text is a hit area.
  bool HitsText(const MouseEvent& event) const;
  void OnBounceTick(int elapsed);
  void OnLineScrollTick(int distance, bool* counted);
  void NewSweep();
  void OnTimerTick(TimerHelper* timer);
  void AfterCountedCycle(int mode);

  EventListener* listener_;
  std::wstring text_;
  int text_width_ = -1;
  bool word_wrap_ = false;
  bool underline_ = false;
  bool bold_ = false;
  bool underline_on_hover_ = false;
  bool ellipsis_ = true;
  bool path_ellipsis_ = false;
  bool hovered_ = false;
  std::optional<uint32_t> hover_color_;
  int h_align_ = 0;
  int v_align_ = 0;
  bool external_leading_ = false;
  bool text_only_hit_area_ = false;
  RECT text_rect_ = {0, 0, 0, 0};
  int scroll_mode_ = kNoScroll;
  bool scroll_on_hover_ = true;
  bool scroll_left_ = true;
  int max_cycles_ = 0;
  int cycles_done_ = 0;
  int line_count_ = 1;
  float text_height_ = 0;
  float h_offset_ = 0;
  float v_offset_ = 0;
  int line_index_ = 0;
  DWORD scroll_start_;
  std::unique_ptr<TimerHelper> timer_;
  // A helper stopped during its own tick, deleted later.
  std::unique_ptr<TimerHelper> retired_timer_;
  bool in_tick_ = false;
  std::unique_ptr<PendingScroll> pending_scroll_;
  bool no_prefix_ = true;
  ClickFunction click_function_;
  std::vector<int> line_ends_;
  int line_spacing_ = 0;
  bool keep_punctuation_ = false;
  bool skin_text_color_ = false;
  bool fixed_text_width_ = false;
  int fixed_width_ = 0;
  int marquee_position_ = 0;
  const Bitmap* background_ = nullptr;
  std::shared_ptr<Typeface> typeface_;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_LABEL_LABEL_H_
