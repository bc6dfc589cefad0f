// How a story looks in its host: the font from the host's character
// format, each character's advance (measured with GDI as text arrives),
// the lines (wrapped to the view in multi-line mode), the view rectangle
// (the client rectangle less the host's insets), the scroll offsets and
// scroll bar, the caret, and drawing with GDI text. Coordinates are the
// host window's client coordinates.

#ifndef PLATFORM_RICHEDIT_TEXT_VIEW_H_
#define PLATFORM_RICHEDIT_TEXT_VIEW_H_

#include <stddef.h>

#include <vector>

#include "platform/richedit/text_editor.h"
#include "platform/richedit/wrapped_lines.h"
#include "platform/text_services.h"

namespace platform {
namespace richedit {

class TextView final : public StoryObserver {
 public:
  // |host| and |editor| outlive the view.
  TextView(ITextHost* host, TextEditor* editor);
  ~TextView() override;
  TextView(const TextView&) = delete;
  TextView& operator=(const TextView&) = delete;

  // Re-reads from the host: the character format (font, colour, DPI), the
  // insets, the scroll bars, the background style; each lays out anew when
  // it changes what the lines are.
  void ReadCharFormat();
  void ReadInsets();
  void ReadScrollBars();
  void ReadBackStyle();
  void SetClientRect(const RECT& client);
  // Multi-line and word wrap, password character (0: none).
  void SetMode(bool multi_line, bool word_wrap, WCHAR password);

  const RECT& client() const { return client_; }
  const RECT& view() const { return view_; }
  int line_height() const { return line_height_; }
  const WrappedLines& lines() const { return lines_; }

  // Top-left of the caret before |cp| (at the end of the previous line for
  // a wrapped line's end when |at_line_end|).
  POINT PointOf(size_t cp, bool at_line_end) const;
  // The position nearest a point; *at_line_end tells a wrapped line's end.
  size_t HitTest(POINT point, bool* at_line_end) const;
  // Position at |x| pixels into display line |line|.
  size_t PositionInLine(size_t line, int x, bool* at_line_end) const;
  // The display line a caret stands on.
  size_t CaretLine(size_t cp, bool at_line_end) const;
  // Pixels from line |line|'s start to |cp|.
  int XInLine(size_t line, size_t cp) const;

  int scroll_x() const { return scroll_x_; }
  int scroll_y() const { return scroll_y_; }
  // Clamped to the content.
  void ScrollTo(int x, int y);
  // Scrolls the least that shows the caret before |cp|.
  void EnsureVisible(size_t cp, bool at_line_end);
  int ContentHeight() const;
  int ContentWidth() const;
  void GetVScroll(LONG* min, LONG* max, LONG* pos, LONG* page, BOOL* enabled);
  void GetHScroll(LONG* min, LONG* max, LONG* pos, LONG* page, BOOL* enabled);
  // Tells the host the vertical bar's visibility, range and position where
  // they changed (showing or hiding it changes the insets and the lines).
  void SyncScrollBar();

  // The host's caret: made on focus, placed at |cp|, shown without a
  // selection while it is inside the view; hidden on blur.
  void UpdateCaret(bool focused, size_t cp, bool at_line_end, bool selection);

  // Draws the lines that meet |update| (NULL: all) with the selection
  // [sel_start, sel_end) highlighted when |show_selection|.
  void Draw(HDC dc,
            const RECT* update,
            size_t sel_start,
            size_t sel_end,
            bool show_selection);

  void OnReplaced(size_t at, size_t removed, size_t inserted) override;

 private:
  void Measure(size_t at, size_t count);
  void Relayout();
  // The view from the client rectangle and insets; lays out anew when the
  // wrap width changed.
  void ApplyGeometry();
  int WrapWidth() const;
  void ClampScroll();
  // The text a line shows (password characters, spaces for tabs).
  void DisplayRun(size_t start, size_t count, std::wstring* out) const;
  void DrawLine(HDC dc,
                size_t index,
                const RECT& clip,
                size_t sel_start,
                size_t sel_end,
                bool show_selection,
                COLORREF text,
                COLORREF highlight_text,
                HBRUSH highlight);

  ITextHost* const host_;
  TextEditor* const editor_;
  WrappedLines lines_;
  std::vector<int> advances_;
  HDC measure_dc_ = nullptr;
  HFONT font_ = nullptr;
  HGDIOBJ measure_previous_ = nullptr;
  int dpi_x_ = 96;
  int dpi_y_ = 96;
  int line_height_ = 1;
  int tab_advance_ = 0;
  int password_advance_ = 0;
  COLORREF text_color_ = 0;
  bool auto_color_ = false;
  bool opaque_ = false;
  DWORD scroll_bars_ = 0;
  bool multi_line_ = false;
  bool word_wrap_ = false;
  WCHAR password_ = 0;
  RECT client_ = {};
  RECT insets_ = {};  // pixels
  RECT view_ = {};
  int scroll_x_ = 0;
  int scroll_y_ = 0;
  // What the host was last told.
  bool bar_shown_ = false;
  bool bar_enabled_ = true;
  int bar_max_ = -1;
  int bar_pos_ = -1;
  bool caret_made_ = false;
  bool caret_shown_ = false;
  int caret_height_ = 0;
  POINT caret_at_ = {INT32_MIN, INT32_MIN};
};

}  // namespace richedit
}  // namespace platform

#endif  // PLATFORM_RICHEDIT_TEXT_VIEW_H_
