/*
 * Lays out, paints and scrolls a text and reports clicks on it. A change of text or bounds runs
 * UpdateTextLayout, which measures the text for hit testing and scrolling and then calls
 * OnLayoutChanged for subclasses. Scrolling is driven by a timer that posts to a message window;
 * the tick comes back to OnScrollTick, which moves h_offset_ or v_offset_ and invalidates, and
 * Paint draws from those offsets. The helper owning window and timer must outlive the message it
 * handles, so a stop inside a tick parks it in retired_timer_.
 */
#include "ui_framework/widgets/label/label.h"

#include <algorithm>

#include "platform/kernel.h"
#include "ui_framework/core/base/message_window.h"
#include "ui_framework/core/base/ui_clock.h"
#include "ui_framework/core/drawing/canvas.h"
#include "ui_framework/core/drawing/font_manager.h"
#include "ui_framework/core/drawing/text_drawing.h"
#include "ui_framework/core/drawing/typeface.h"
#include "ui_framework/core/input/mouse_event.h"
#include "ui_framework/core/skin/skin_item.h"
#include "ui_framework/core/skin/skin_manager.h"
#include "ui_framework/widgets/drawing/picture_drawing.h"
#include "ui_framework/widgets/label/line_breaking.h"

namespace velk_ui {

namespace {

const int kLabelArrowCursor = 0x7F00;  // IDC_ARROW
const int kHandCursor = 0x7F89;        // IDC_HAND
const UINT kTickMessage = WM_USER + 1;
// A bounce sweep rests at its end until this long after it began.
const int kSweepRest = 2000;

// Ten pixels a second.
int ScrollDistance(int elapsed) {
  return elapsed * 10 / 1000;
}

// Measures one character at a time in the label's font, by the text path
// the framework draws with.
class CharacterMeasure {
 public:
  // MeasureText is given no font, so the FreeType path counts on this selection still standing
  // when Measure is called. dc_ stays null there, which is how Measure and the destructor tell the
  // two paths apart.
  explicit CharacterMeasure(const LOGFONTW& font) : font_(font) {
    if (UseFreeTypeText()) {
      FontManager::Instance()->SelectFont(
          abs(font.lfHeight), font.lfWeight == FW_BOLD, font.lfFaceName,
          font.lfItalic != 0, font.lfUnderline != 0);
      return;
    }
    dc_ = CreateCompatibleDC(nullptr);
    hfont_ = CreateFontIndirectW(&font_);
    old_ = SelectObject(dc_, hfont_);
  }
  ~CharacterMeasure() {
    if (!dc_)
      return;
    // GDI does not delete a font that is still selected into a device context, so the old one goes
    // back first.
    SelectObject(dc_, old_);
    DeleteObject(hfont_);
    DeleteDC(dc_);
  }
  CharacterMeasure(const CharacterMeasure&) = delete;
  CharacterMeasure& operator=(const CharacterMeasure&) = delete;

  SIZE Measure(const wchar_t* text, int length) const {
    SIZE size = {0, 0};
    if (!dc_) {
      int ascender = 0;
      FontManager::Instance()->MeasureText(std::wstring(text, length), &size,
                                           &ascender);
      return size;
    }
    GetTextExtentPointW(dc_, text, length, &size);
    return size;
  }

 private:
  LOGFONTW font_;
  HDC dc_ = nullptr;
  HFONT hfont_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

}  // namespace

// The scroll's clock: a 75 ms multimedia timer whose callback, on the
// system's timer thread, only posts a tick to this window while it exists.
class Label::TimerHelper : public MessageWindow {
 public:
  TimerHelper(Label* label, int mode) : label_(label), mode_(mode) {
    Create();
    // The callback gets the window handle, not this object, so the timer thread never touches the
    // helper or the label. If the timer cannot be made the id is 0: no ticks come and running() is
    // false.
    timer_id_ = timeSetEvent(kTickMilliseconds, 10, &TimerHelper::OnTimer,
                             reinterpret_cast<DWORD_PTR>(GetHwnd()),
                             TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
  }
  ~TimerHelper() override {
    if (timer_id_)
      timeKillEvent(timer_id_);  // waits for a callback under way
  }

  int mode() const { return mode_; }
  bool running() const { return timer_id_ != 0; }
  // Ends the ticks; the window stays until the helper goes.
  void Stop() {
    if (timer_id_)
      timeKillEvent(timer_id_);
    timer_id_ = 0;
  }

  bool HandleMessage(UINT message,
                     WPARAM wparam,
                     LPARAM lparam,
                     LRESULT* result) override {
    if (message != kTickMessage)
      return MessageWindow::HandleMessage(message, wparam, lparam, result);
    // The label may stop the scroll in here; StopScrolling then keeps this helper alive in
    // retired_timer_ while the message is finished.
    label_->OnTimerTick(this);
    *result = 0;
    return true;
  }

 private:
  static void CALLBACK
  OnTimer(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    HWND hwnd = reinterpret_cast<HWND>(user);
    if (IsWindow(hwnd))
      PostMessageW(hwnd, kTickMessage, 0, 0);
  }

  Label* label_;
  int mode_;
  UINT timer_id_ = 0;
};

Label::Label(EventListener* listener)
    : listener_(listener), scroll_start_(UiTickCount()) {
  if (SkinManager* manager = SkinManager::global())
    typeface_ = manager->GetDefaultTypeface();
  set_tab_stop(false);
}

Label::~Label() {
  // The helper's window may still hold a tick for this label: it goes
  // first, with its timer.
  timer_.reset();
  retired_timer_.reset();
  pending_scroll_.reset();
  click_function_ = nullptr;
}

const char* Label::GetTypeName() const {
  return "Label";
}

// The text layout depends on the size, so new bounds run it again. An OnLayoutChanged that sets
// the bounds comes back here; it must stop once the width fits, as AutoSizeLabel does, or the
// calls never end.
void Label::SetBounds(const RECT* rect) {
  Control::SetBounds(rect);
  UpdateTextLayout();
}

void Label::SetText(const std::wstring& text) {
  if (text == text_)
    return;
  text_ = text;
  UpdateTextLayout();
  Invalidate(nullptr);
}

void Label::SetHoverTextColor(uint32_t color) {
  if (hover_color_ && *hover_color_ == color)
    return;
  hover_color_ = color;
  Invalidate(nullptr);
}

LOGFONTW Label::MakeFont() const {
  LOGFONTW font = typeface_ ? typeface_->ToLogFont() : LOGFONTW{};
  const int size = text_size();
  // A negative lfHeight asks GDI for a character height. Positive sizes are passed on with the
  // sign turned, the rest are taken as points: 12 gives -12, while -9 passes 9 to the conversion.
  font.lfHeight = size > 0 ? -size : PointsToLogicalHeight(-size);
  font.lfCharSet = GB2312_CHARSET;
  return font;
}

void Label::FitWidthToText() {
  if (word_wrap_ || h_align_ != 0)
    return;
  SIZE size = MeasureText(typeface_.get(), text_size(), text_);
  RECT bounds = GetBounds();
  bounds.right = bounds.left + size.cx;
  SetBounds(&bounds);
}

int Label::GetTextHeight() const {
  CharacterMeasure measure(MakeFont());
  const int line_height = measure.Measure(L"A", 1).cy;
  if (word_wrap_ && !line_ends_.empty()) {
    const int lines = static_cast<int>(line_ends_.size());
    // There is one gap fewer than lines: three lines of 16 with a spacing of 4 make 3 * 16 + 2 * 4
    // = 56.
    return lines * line_height + (lines - 1) * line_spacing_;
  }
  return line_height;
}

// Layout and Paint both ask this, so they agree on who breaks the lines: the label itself, or the
// drawing call through DT_WORDBREAK.
bool Label::UsesWrappedLines() const {
  return word_wrap_ && scroll_mode_ == kNoScroll &&
         (line_spacing_ > 0 || keep_punctuation_);
}

void Label::UpdateTextLayout() {
  text_width_ = MeasureText(typeface_.get(), text_size(), text_).cx;
  text_rect_ = GetLocalRect();
  const int width = GetWidth();
  if (!word_wrap_) {
    text_rect_.top += (GetHeight() - text_size()) / 2;
    text_rect_.bottom = text_rect_.top + text_size();
    if (text_width_ < width) {
      if (h_align_ == 0)
        text_rect_.right = text_rect_.left + text_width_;
      else if (h_align_ == 1)
        text_rect_.left += (width - text_width_) / 2;
      else if (h_align_ == 2)
        text_rect_.left = text_rect_.right - text_width_;
    }
  } else if (!UsesWrappedLines()) {
    line_count_ =
        1 + static_cast<int>(std::count(text_.begin(), text_.end(), L'\n'));
    text_height_ = static_cast<float>(line_count_ * text_size());
  } else {
    WrapTextLines();
    return;  // the walk ends with OnLayoutChanged
  }
  OnLayoutChanged();
}

void Label::WrapTextLines() {
  line_ends_.clear();
  if (GetWidth() < 1 || text_.empty()) {
    OnLayoutChanged();
    return;
  }
  CharacterMeasure measure(MakeFont());
  WrappedLines lines =
      WrapLines(text_, GetWidth(), keep_punctuation_,
                [&measure](wchar_t c) { return measure.Measure(&c, 1).cx; });
  line_ends_ = lines.line_ends;
  const int line_height = measure.Measure(L"A", 1).cy;
  line_count_ = static_cast<int>(line_ends_.size());
  const int height =
      line_count_ * line_height + (line_count_ - 1) * line_spacing_;
  text_height_ = static_cast<float>(height);
  // Vertical alignment matters only when the lines fit: 30 pixels of text in a control of 40 start
  // at 5 when centred. Taller text keeps its top, and the rectangle runs past the control's lower
  // edge.
  if (height < GetHeight()) {
    if (v_align_ == 1) {
      text_rect_.top += (GetHeight() - height) / 2;
      text_rect_.bottom = text_rect_.top + height;
    } else if (v_align_ == 2) {
      text_rect_.top = text_rect_.bottom - height;
    }
  } else {
    text_rect_.bottom = text_rect_.top + height;
  }
  text_rect_.right = text_rect_.left + lines.widest;
  OnLayoutChanged();
}

void Label::OnLayoutChanged() {}

UINT Label::TextFormat() const {
  UINT format = 0;
  if (no_prefix_)
    format |= DT_NOPREFIX;
  format |= word_wrap_ ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER;
  if (ellipsis_)
    format |= path_ellipsis_ ? DT_PATH_ELLIPSIS : DT_END_ELLIPSIS;
  if (h_align_ == 1)
    format |= DT_CENTER;
  else if (h_align_ == 2)
    format |= DT_RIGHT;
  if (v_align_ == 1)
    format |= DT_VCENTER;
  else if (v_align_ == 2)
    format |= DT_BOTTOM;
  if (external_leading_)
    format |= DT_EXTERNALLEADING;
  return format;
}

void Label::Paint(Canvas* canvas) {
  if (!typeface_)
    return;
  DrawCentreStretched(canvas, background_, GetLocalRect());
  const UINT format = TextFormat();
  LOGFONTW font = MakeFont();
  if (underline_ && (!underline_on_hover_ || hovered_))
    font.lfUnderline = 1;
  if (bold_)
    font.lfWeight = FW_BOLD;
  const int dx = static_cast<int>(h_offset_);
  const int dy = static_cast<int>(v_offset_);
  RECT rect = {dx, dy, GetWidth() + dx, GetHeight() + dy};
  const uint32_t color =
      hovered_ && hover_color_ ? *hover_color_ : text_color();
  if (UsesWrappedLines()) {
    RenderGdiTextEx(rect, font, canvas, text_, line_ends_, line_spacing_,
                    format, color);
    return;
  }
  // Text moved up needs a rectangle of its whole height; one of the control's height would end
  // above the lines scrolling in.
  if (word_wrap_ && v_offset_ < 0)
    rect.bottom = rect.top + static_cast<int>(text_height_);
  if (fixed_text_width_)
    rect.right = rect.left + fixed_width_;
  RenderGdiText(nullptr, font, canvas, rect, text_, format, color);
  const int width = GetWidth();
  const int height = GetHeight();
  if (scroll_mode_ == kMarquee && text_width_ > width) {
    // The second copy follows the first after the gap and is drawn once its left edge, text_width_
    // + kMarqueeGap + h_offset_, lies inside the control.
    if (width - h_offset_ > text_width_ + kMarqueeGap) {
      const int left = text_width_ + dx + kMarqueeGap;
      RECT copy = {left, rect.top, left + width, rect.bottom};
      if (fixed_text_width_)
        copy.right = left + fixed_width_;
      RenderGdiText(nullptr, font, canvas, copy, text_, format, color);
    }
  } else if (word_wrap_ && v_offset_ < 0 && height > text_height_ + v_offset_) {
    // The end of the text has come into view, so a second copy starts there: a text height of 60
    // at offset -50 in a control of 20 puts it at 10.
    const int top = static_cast<int>(text_height_ + v_offset_);
    RECT copy = {rect.left, top, rect.right, top + height};
    RenderGdiText(nullptr, font, canvas, copy, text_, format, color);
  }
}

void Label::StartScrolling(int mode, int cycles) {
  // Zero keeps the count set earlier, as the start on hover does.
  if (cycles > 0)
    max_cycles_ = cycles;
  // A scroll already under way keeps its start time, so replacing the helper does not throw a
  // bounce back to its beginning.
  if (!timer_)
    scroll_start_ = UiTickCount();
  retired_timer_.reset();
  timer_ = std::make_unique<TimerHelper>(this, mode);
}

bool Label::scroll_clock_running() const {
  return (timer_ && timer_->running()) ||
         (retired_timer_ && retired_timer_->running());
}

void Label::OnTimerTick(TimerHelper* timer) {
  // A tick the window had queued before its timer was replaced.
  if (timer != timer_.get())
    return;
  in_tick_ = true;
  OnScrollTick(timer->mode());
  in_tick_ = false;
}

void Label::StopScrolling() {
  // A helper is not deleted inside its own window's message; its clock
  // stops at once all the same.
  if (in_tick_ && timer_) {
    timer_->Stop();
    retired_timer_ = std::move(timer_);
  } else {
    timer_.reset();
  }
  // The next scroll starts at the left with no cycles counted. v_offset_ and line_index_ are left
  // alone, so a line scroll rests on the line it reached.
  scroll_left_ = true;
  h_offset_ = 0;
  cycles_done_ = 0;
  marquee_position_ = 0;
}

void Label::SetPendingScroll(int mode, int cycles) {
  pending_scroll_ =
      std::make_unique<PendingScroll>(PendingScroll{mode, cycles});
}

void Label::NewSweep() {
  const DWORD now = UiTickCount();
  // The new start may lie in the future: after a sweep of 600 ms it moves 2000 ms on, elapsed
  // becomes -1400, and the bounce holds still until it turns positive. A sweep of 2000 ms or more
  // gets no rest.
  if (static_cast<int>(now - scroll_start_) < kSweepRest)
    scroll_start_ += kSweepRest;
  else
    scroll_start_ = now;
}

// One cycle is a sweep to the left and back. The offset end puts the text's right edge on the
// control's: a text of 105 in a width of 100 gives -5, which is passed at 600 ms, when the
// distance is 6.
void Label::OnBounceTick(int elapsed) {
  const int distance = ScrollDistance(elapsed);
  const float end = static_cast<float>(GetWidth() - text_width_);
  if (scroll_left_) {
    h_offset_ = static_cast<float>(-distance);
    if (h_offset_ < end) {
      h_offset_ = end;
      scroll_left_ = false;
      NewSweep();
    }
    return;
  }
  h_offset_ = end + distance;
  if (h_offset_ > 0) {
    h_offset_ = 0;
    scroll_left_ = true;
    ++cycles_done_;
    NewSweep();
  }
}

// Each line moved counts as a cycle. At size 20 the first line is passed at 2100 ms, when the
// distance is 21; line_index_ becomes 1, v_offset_ -20, and the clock starts afresh. Past the
// whole text height it returns to the first line.
void Label::OnLineScrollTick(int distance, bool* counted) {
  const int size = text_size();
  const int position = line_index_ * size + distance;
  v_offset_ = static_cast<float>(-position);
  if (position <= (line_index_ + 1) * size)
    return;
  ++cycles_done_;
  *counted = true;
  scroll_start_ = UiTickCount();
  if (position > text_height_) {
    line_index_ = 0;
    v_offset_ = 0;
  } else {
    ++line_index_;
    v_offset_ = static_cast<float>(-line_index_ * size);
  }
}

// While a positive limit is not yet reached the scroll goes on. After that a line scroll stops,
// but a bounce stops only if it runs on hover and the pointer has gone.
void Label::AfterCountedCycle(int mode) {
  if (max_cycles_ > 0 && max_cycles_ > cycles_done_)
    return;
  if (mode == kLineScroll || (scroll_on_hover_ && !hovered_))
    StopScrolling();
}

void Label::OnScrollTick(int mode) {
  // The unsigned subtraction stays right when the tick count wraps, and the cast turns a start in
  // the future into a negative value.
  const int elapsed = static_cast<int>(UiTickCount() - scroll_start_);
  const bool one_line_overflow = text_width_ > GetWidth() && !word_wrap_;
  switch (mode) {
    case kMarquee:
      if (!one_line_overflow) {
        StopScrolling();
        return;
      }
      // Each tick moves two pixels, whatever the time. After the text width plus the gap the
      // second copy stands where the first began, so going back to the start shows no jump.
      marquee_position_ = (marquee_position_ + 2) % (text_width_ + kMarqueeGap);
      h_offset_ = static_cast<float>(-marquee_position_);
      Invalidate(nullptr);
      return;
    case kBounce: {
      if (!one_line_overflow) {
        StopScrolling();
        return;
      }
      if (elapsed <= 0)
        return;
      const int cycles = cycles_done_;
      OnBounceTick(elapsed);
      Invalidate(nullptr);
      if (cycles_done_ != cycles)
        AfterCountedCycle(mode);
      return;
    }
    case kLineScroll: {
      if (!word_wrap_ || line_count_ == 0 || max_cycles_ <= 0) {
        StopScrolling();
        return;
      }
      bool counted = false;
      OnLineScrollTick(ScrollDistance(elapsed), &counted);
      Invalidate(nullptr);
      if (counted)
        AfterCountedCycle(mode);
      return;
    }
    default:
      StopScrolling();
  }
}

bool Label::HitsText(const MouseEvent& event) const {
  const int x = event.x();
  const int y = event.y();
  return x >= text_rect_.left && x < text_rect_.right && y >= text_rect_.top &&
         y < text_rect_.bottom;
}

bool Label::OnMouseDown(const MouseEvent& event) {
  return !(text_only_hit_area_ && !HitsText(event));
}

bool Label::OnMouseMove(const MouseEvent& event) {
  if (text_only_hit_area_ && !HitsText(event)) {
    OnMouseLeave();
    return true;
  }
  hovered_ = true;
  if (clickable())
    set_cursor_id(kHandCursor);
  // Checking timer_ keeps further mouse moves from starting the scroll again.
  if (scroll_mode_ != kNoScroll && scroll_on_hover_ && !timer_ &&
      GetWidth() < text_width_) {
    StartScrolling(scroll_mode_, 0);
  }
  Invalidate(nullptr);
  return true;
}

void Label::OnMouseLeave() {
  if (hovered_) {
    hovered_ = false;
    if (clickable())
      set_cursor_id(kLabelArrowCursor);
    Invalidate(nullptr);
    if (pending_scroll_) {
      // Taken out before the start, so the request is used once.
      std::unique_ptr<PendingScroll> pending = std::move(pending_scroll_);
      StartScrolling(pending->mode, pending->cycles);
    }
  }
  Control::OnMouseLeave();
}

bool Label::OnMouseUp(const MouseEvent& event) {
  if (!event.IsLeftButton() || !clickable())
    return true;
  if (text_only_hit_area_ && !HitsText(event))
    return true;
  // While a line scroll runs, the part reported is the line after line_index_, the one moving in;
  // otherwise it is line_index_ itself.
  const int part =
      timer_ && timer_->mode() == kLineScroll ? line_index_ + 1 : line_index_;
  if (listener_)
    listener_->OnLabelClicked(this, part);
  if (click_function_)
    click_function_(this, part);
  return true;
}

void Label::ApplySkin(bool layout, SkinItem* item) {
  // Done in every pass, not only in layout, so a new skin text colour reaches the label either
  // way.
  if (skin_text_color_) {
    const uint32_t color = SkinManager::GetTextColor();
    if (color != text_color()) {
      set_text_color(color);
      Invalidate(nullptr);
    }
  }
  if (layout && item)
    background_ = item->GetPicture("LabelBack");
  Control::ApplySkin(layout, item);
}

}  // namespace velk_ui
