/*
 * Turns a story's text into pixel geometry and GDI output. Each character's advance is kept in one
 * array, parallel to the text; wrapping, caret placement, hit testing, scrolling and drawing read
 * that array, so they agree on where a character stands. Edits arrive through OnReplaced, which
 * patches the array and then the lines; a new font, password character or wrap width goes through
 * Measure or Relayout instead. Insets are scaled by the DPI that ReadCharFormat stores, so it has
 * to run before ReadInsets when the DPI changes. Scroll offsets are pixels into the content and
 * pass through ClampScroll, while the scroll bar and caret calls reach the host only when the
 * remembered state differs.
 */
#include "platform/richedit/text_view.h"

#include <string.h>

#include <algorithm>
#include <string>

#include "platform/display.h"

namespace platform {
namespace richedit {

namespace {

constexpr int kCaretWidth = 1;
// The default tab stop, half an inch; a tab here is as wide as one stop.
constexpr int kTabTwips = 720;

// Rectangles that don't overlap give an empty result with its right or bottom pulled back to its
// left or top, never a negative size.
RECT Meet(const RECT& a, const RECT& b) {
  RECT r = {std::max(a.left, b.left), std::max(a.top, b.top),
            std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.right < r.left)
    r.right = r.left;
  if (r.bottom < r.top)
    r.bottom = r.top;
  return r;
}

bool Empty(const RECT& r) {
  return r.right <= r.left || r.bottom <= r.top;
}

}  // namespace

// The advance array starts empty and ReadCharFormat sizes it to the story, so with text already in
// the editor that call must come before anything that lays out or measures.
TextView::TextView(ITextHost* host, TextEditor* editor)
    : host_(host), editor_(editor) {
  measure_dc_ = CreateCompatibleDC(nullptr);
  editor_->AddObserver(this);
}

TextView::~TextView() {
  editor_->RemoveObserver(this);
  // The DC gets its own font back first, because GDI won't properly delete a font that is still
  // selected into a DC.
  if (measure_previous_)
    SelectObject(measure_dc_, measure_previous_);
  if (font_)
    DeleteObject(font_);
  DeleteDC(measure_dc_);
}

// Rebuilds everything that depends on the font, in order: DPI, font, line height, tab and password
// widths, then the advance of every character, and last the lines, which wrap by those advances.
void TextView::ReadCharFormat() {
  HDC screen = host_->TxGetDC();
  if (screen) {
    dpi_x_ = GetDeviceCaps(screen, LOGPIXELSX);
    dpi_y_ = GetDeviceCaps(screen, LOGPIXELSY);
    host_->TxReleaseDC(screen);
  }
  if (dpi_x_ <= 0)
    dpi_x_ = 96;
  if (dpi_y_ <= 0)
    dpi_y_ = 96;
  const CHARFORMAT2W* format = nullptr;
  if (FAILED(host_->TxGetCharFormat(&format)))
    format = nullptr;
  LOGFONTW logfont = {};
  // A negative height asks GDI for the character height rather than the cell height. 180 twips at
  // 96 DPI is 180 * 96 / 1440 = 12 pixels.
  logfont.lfHeight = -MulDiv(180, dpi_y_, 1440);  // 9 points without one
  logfont.lfWeight = FW_NORMAL;
  logfont.lfCharSet = DEFAULT_CHARSET;
  text_color_ = 0;
  auto_color_ = true;
  if (format) {
    if (format->yHeight > 0)
      logfont.lfHeight = -MulDiv(format->yHeight, dpi_y_, 1440);
    DWORD effects = format->dwEffects;
    logfont.lfWeight = (effects & CFE_BOLD) ? FW_BOLD : FW_NORMAL;
    logfont.lfItalic = (effects & CFE_ITALIC) ? 1 : 0;
    logfont.lfUnderline = (effects & CFE_UNDERLINE) ? 1 : 0;
    logfont.lfStrikeOut = (effects & CFE_STRIKEOUT) ? 1 : 0;
    logfont.lfCharSet = format->bCharSet;
    // The structure was zeroed and one element is left out of the copy, so a name that fills the
    // rest still ends in a null.
    wcsncpy(logfont.lfFaceName, format->szFaceName, LF_FACESIZE - 1);
    // A COLORREF names no alpha: hosts that put one in the high byte mean
    // the colour below it.
    text_color_ = format->crTextColor & 0x00FFFFFF;
    auto_color_ = (effects & CFE_AUTOCOLOR) != 0;
  }
  HFONT font = CreateFontIndirectW(&logfont);
  HGDIOBJ previous = SelectObject(measure_dc_, font);
  // Only the first call sees the DC's original font; later ones get back a font made here, which
  // is deleted just below and must not be restored by the destructor.
  if (!measure_previous_)
    measure_previous_ = previous;
  if (font_)
    DeleteObject(font_);
  font_ = font;
  TEXTMETRICW metrics = {};
  GetTextMetricsW(measure_dc_, &metrics);
  // At least 1, since HitTest and Draw divide by it.
  line_height_ = std::max<int>(1, metrics.tmHeight);
  tab_advance_ = MulDiv(kTabTwips, dpi_x_, 1440);
  SIZE size = {};
  if (password_)
    GetTextExtentPoint32W(measure_dc_, &password_, 1, &size);
  password_advance_ = size.cx;
  advances_.assign(editor_->length(), 0);
  Measure(0, editor_->length());
  Relayout();
}

// The host gives insets in hundredths of a millimetre, 2540 to the inch: 254 at 96 DPI becomes 10
// pixels. A failed call counts as no insets.
void TextView::ReadInsets() {
  RECT himetric = {};
  if (FAILED(host_->TxGetViewInset(&himetric)))
    himetric = RECT{};
  insets_.left = MulDiv(himetric.left, dpi_x_, 2540);
  insets_.right = MulDiv(himetric.right, dpi_x_, 2540);
  insets_.top = MulDiv(himetric.top, dpi_y_, 2540);
  insets_.bottom = MulDiv(himetric.bottom, dpi_y_, 2540);
  ApplyGeometry();
}

void TextView::ReadScrollBars() {
  DWORD bars = 0;
  if (FAILED(host_->TxGetScrollBars(&bars)))
    bars = 0;
  scroll_bars_ = bars;
  // No real range or position is -1, so the next SyncScrollBar sends both again if the bar is
  // shown.
  bar_max_ = bar_pos_ = -1;
}

void TextView::ReadBackStyle() {
  TXTBACKSTYLE style = TXTBACK_TRANSPARENT;
  if (FAILED(host_->TxGetBackStyle(&style)))
    style = TXTBACK_TRANSPARENT;
  opaque_ = style == TXTBACK_OPAQUE;
}

void TextView::SetClientRect(const RECT& client) {
  client_ = client;
  ApplyGeometry();
}

void TextView::SetMode(bool multi_line, bool word_wrap, WCHAR password) {
  bool remeasure = password != password_;
  multi_line_ = multi_line;
  word_wrap_ = word_wrap;
  password_ = password;
  // Advances depend on the password character but not on the wrap mode, so only a changed
  // character costs a new measurement. It must precede Relayout, which wraps by the advances.
  if (remeasure) {
    SIZE size = {};
    if (password_)
      GetTextExtentPoint32W(measure_dc_, &password_, 1, &size);
    password_advance_ = size.cx;
    Measure(0, editor_->length());
  }
  Relayout();
  ClampScroll();
}

void TextView::ApplyGeometry() {
  view_ = RECT{client_.left + insets_.left, client_.top + insets_.top,
               client_.right - insets_.right, client_.bottom - insets_.bottom};
  // Insets larger than the client rectangle collapse the view to zero size instead of turning it
  // inside out.
  view_.right = std::max(view_.right, view_.left);
  view_.bottom = std::max(view_.bottom, view_.top);
  // A change of height alone keeps the lines. The count check forces the first layout, when the
  // wrap width may already match.
  if (WrapWidth() != lines_.wrap_width() || lines_.count() == 0)
    Relayout();
  ClampScroll();
}

// Zero means no wrapping, so a wrapped view too narrow for text reports 1 instead. One caret width
// is held back to keep the caret inside at a full line's end: a 200 pixel view wraps at 199.
int TextView::WrapWidth() const {
  if (!multi_line_ || !word_wrap_)
    return 0;
  return std::max(1, static_cast<int>(view_.right - view_.left) - kCaretWidth);
}

void TextView::Relayout() {
  lines_.Rebuild(editor_->text(), advances_, WrapWidth());
}

// Fills the advances of [at, at + count) from the editor's current text; the array must already
// cover that range. Paragraph marks get 0, and with a password character every other character
// gets the same width without asking GDI.
void TextView::Measure(size_t at, size_t count) {
  const std::wstring& text = editor_->text();
  if (count == 0)
    return;
  if (password_) {
    for (size_t i = at; i < at + count; ++i)
      advances_[i] = text[i] == L'\r' ? 0 : password_advance_;
    return;
  }
  std::wstring shown;
  DisplayRun(at, count, &shown);
  std::vector<INT> ends(count);
  SIZE size = {};
  // With no fit count requested, GDI ignores the width limit of 0 and measures the whole run.
  GetTextExtentExPointW(measure_dc_, shown.data(), static_cast<int>(count), 0,
                        nullptr, ends.data(), &size);
  for (size_t i = 0; i < count; ++i) {
    wchar_t c = text[at + i];
    // GDI returns running totals, so each advance is a difference: ends of 7, 15 and 18 give 7, 8
    // and 3.
    int advance = ends[i] - (i ? ends[i - 1] : 0);
    if (c == L'\r')
      advance = 0;
    else if (c == L'\t')
      advance = tab_advance_;
    advances_[at + i] = advance;
  }
}

// Writes exactly one character per story character, so an index into the output also matches the
// advances.
void TextView::DisplayRun(size_t start, size_t count, std::wstring* out) const {
  const std::wstring& text = editor_->text();
  out->resize(count);
  for (size_t i = 0; i < count; ++i) {
    wchar_t c = text[start + i];
    if (password_ && c != L'\r')
      c = password_;
    else if (c == L'\t' || c == L'\r')
      c = L' ';
    (*out)[i] = c;
  }
}

// Runs after the editor's text has changed, since Measure reads the new characters from it. The
// array is brought to the new length before the lines are updated: replacing 2 characters by 5
// erases 2 entries, inserts 5 zeros and measures only those 5. Scroll offsets are left alone here.
void TextView::OnReplaced(size_t at, size_t removed, size_t inserted) {
  advances_.erase(advances_.begin() + static_cast<ptrdiff_t>(at),
                  advances_.begin() + static_cast<ptrdiff_t>(at + removed));
  advances_.insert(advances_.begin() + static_cast<ptrdiff_t>(at), inserted, 0);
  Measure(at, inserted);
  lines_.Update(editor_->text(), advances_, at, removed, inserted);
}

size_t TextView::CaretLine(size_t cp, bool at_line_end) const {
  size_t line = lines_.LineOf(cp);
  // A position at a soft wrap is both the end of one line and the start of the next, and the flag
  // picks the earlier one. After a paragraph mark there is no such choice, so the flag is ignored.
  if (at_line_end && line > 0 && lines_.line(line).start == cp &&
      !lines_.line(line - 1).mark)
    --line;
  return line;
}

int TextView::XInLine(size_t line, size_t cp) const {
  // A position past the line's content, such as after its paragraph mark, gives the content's full
  // width.
  size_t end = std::min(cp, lines_.ContentEnd(line));
  int x = 0;
  for (size_t i = lines_.line(line).start; i < end; ++i)
    x += advances_[i];
  return x;
}

POINT TextView::PointOf(size_t cp, bool at_line_end) const {
  size_t line = CaretLine(cp, at_line_end);
  int x = XInLine(line, cp);
  // Spaces hang past a wrapped line's edge; the caret after them stays in.
  if (WrapWidth() > 0)
    x = std::min(x, WrapWidth());
  return POINT{view_.left + x - scroll_x_,
               view_.top + static_cast<int>(line) * line_height_ - scroll_y_};
}

size_t TextView::PositionInLine(size_t line, int x, bool* at_line_end) const {
  const Line& shown = lines_.line(line);
  size_t end = lines_.ContentEnd(line);
  size_t cp = shown.start;
  // Doubling avoids halves when comparing x with a character's middle. With advances of 10, x = 14
  // stops at the first character's right edge (28 < 30), while x = 15 moves on to the second's.
  int before = 0;
  // The nearer edge of the character under x.
  while (cp < end && 2 * x >= 2 * before + advances_[cp])
    before += advances_[cp++];
  *at_line_end = cp == end && !shown.mark && line + 1 < lines_.count();
  return cp;
}

size_t TextView::HitTest(POINT point, bool* at_line_end) const {
  int y = point.y - view_.top + scroll_y_;
  size_t line = 0;
  // Points above the text go to the first line and points below it to the last. There must be at
  // least one line, or the count less one would wrap around.
  if (y > 0)
    line = std::min(static_cast<size_t>(y / line_height_), lines_.count() - 1);
  return PositionInLine(line, point.x - view_.left + scroll_x_, at_line_end);
}

int TextView::ContentHeight() const {
  return static_cast<int>(lines_.count()) * line_height_;
}

int TextView::ContentWidth() const {
  return lines_.Widest() + kCaretWidth;
}

// A single line never scrolls vertically and wrapped text never scrolls sideways; otherwise an
// offset stops where the content's end meets the view's edge, or at 0 when everything fits.
void TextView::ClampScroll() {
  int view_width = view_.right - view_.left;
  int view_height = view_.bottom - view_.top;
  int max_y = multi_line_ ? std::max(0, ContentHeight() - view_height) : 0;
  scroll_y_ = std::max(0, std::min(scroll_y_, max_y));
  if (WrapWidth() > 0) {
    scroll_x_ = 0;
    return;
  }
  int max_x = std::max(0, ContentWidth() - view_width);
  scroll_x_ = std::max(0, std::min(scroll_x_, max_x));
}

void TextView::ScrollTo(int x, int y) {
  scroll_x_ = x;
  scroll_y_ = y;
  ClampScroll();
}

void TextView::EnsureVisible(size_t cp, bool at_line_end) {
  size_t line = CaretLine(cp, at_line_end);
  if (multi_line_) {
    int top = static_cast<int>(line) * line_height_;
    int view_height = view_.bottom - view_.top;
    if (top < scroll_y_ || view_height < line_height_)
      scroll_y_ = top;
    else if (top + line_height_ > scroll_y_ + view_height)
      scroll_y_ = top + line_height_ - view_height;
  }
  if (WrapWidth() == 0) {
    int x = XInLine(line, cp);
    int view_width = view_.right - view_.left;
    if (x < scroll_x_)
      scroll_x_ = x;
    else if (x + kCaretWidth > scroll_x_ + view_width)
      scroll_x_ = x + kCaretWidth - view_width;
  }
  ClampScroll();
}

void TextView::GetVScroll(LONG* min,
                          LONG* max,
                          LONG* pos,
                          LONG* page,
                          BOOL* enabled) {
  int view_height = view_.bottom - view_.top;
  if (min)
    *min = 0;
  // The maximum is the last pixel, not the last offset: 320 pixels of content give 319, and with a
  // page of 100 the furthest position is 319 - 100 + 1 = 220, the limit ClampScroll sets. Outputs
  // passed as null are skipped.
  if (max)
    *max = std::max(0, ContentHeight() - 1);
  if (pos)
    *pos = scroll_y_;
  if (page)
    *page = view_height;
  if (enabled)
    *enabled = multi_line_ && ContentHeight() > view_height;
}

void TextView::GetHScroll(LONG* min,
                          LONG* max,
                          LONG* pos,
                          LONG* page,
                          BOOL* enabled) {
  int view_width = view_.right - view_.left;
  // Wrapped text reports exactly the view's width, so the horizontal bar is disabled even where
  // trailing spaces hang past the edge.
  int width = WrapWidth() > 0 ? view_width : ContentWidth();
  if (min)
    *min = 0;
  if (max)
    *max = std::max(0, width - 1);
  if (pos)
    *pos = scroll_x_;
  if (page)
    *page = view_width;
  if (enabled)
    *enabled = width > view_width;
}

void TextView::SyncScrollBar() {
  bool keep = (scroll_bars_ & ES_DISABLENOSCROLL) != 0;
  bool allowed = multi_line_ && (scroll_bars_ & WS_VSCROLL) != 0;
  // Showing the bar may narrow the view and add lines, hiding it the
  // opposite; either way the second look settles it.
  for (int look = 0; look < 2; ++look) {
    bool needed = ContentHeight() > view_.bottom - view_.top;
    bool show = allowed && (needed || keep);
    if (show == bar_shown_)
      break;
    bar_shown_ = show;
    // Forgets the sent values, so a bar that has just appeared gets its range and position.
    bar_max_ = bar_pos_ = -1;
    host_->TxShowScrollBar(SB_VERT, show);
    // The host may reserve different room now; this recomputes the view, rewraps if the width
    // changed and clamps the scroll, so the next look sees the new height.
    ReadInsets();
  }
  if (!bar_shown_)
    return;
  bool enabled = ContentHeight() > view_.bottom - view_.top;
  int max = std::max(0, ContentHeight() - 1);
  if (max != bar_max_) {
    bar_max_ = max;
    host_->TxSetScrollRange(SB_VERT, 0, max, TRUE);
  }
  if (scroll_y_ != bar_pos_) {
    bar_pos_ = scroll_y_;
    host_->TxSetScrollPos(SB_VERT, scroll_y_, TRUE);
  }
  if (keep && enabled != bar_enabled_) {
    bar_enabled_ = enabled;
    host_->TxEnableScrollBar(SB_VERT,
                             enabled ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
  }
}

void TextView::UpdateCaret(bool focused,
                           size_t cp,
                           bool at_line_end,
                           bool selection) {
  if (!focused) {
    if (caret_shown_)
      host_->TxShowCaret(FALSE);
    caret_shown_ = false;
    // Forgetting the caret on blur makes the next focus create a new one.
    caret_made_ = false;
    return;
  }
  if (!caret_made_ || caret_height_ != line_height_) {
    host_->TxCreateCaret(nullptr, kCaretWidth, line_height_);
    caret_made_ = true;
    caret_height_ = line_height_;
    caret_shown_ = false;  // A new caret starts hidden.
    // A position no caret takes, so the new caret is placed below even if it hasn't moved.
    caret_at_ = POINT{INT32_MIN, INT32_MIN};
  }
  POINT at = PointOf(cp, at_line_end);
  if (at.x != caret_at_.x || at.y != caret_at_.y) {
    caret_at_ = at;
    host_->TxSetCaretPos(at.x, at.y);
  }
  // One visible row of pixels is enough vertically, so a caret partly cut off at the top or bottom
  // still shows.
  bool inside = at.y + line_height_ > view_.top && at.y < view_.bottom &&
                at.x >= view_.left && at.x <= view_.right;
  bool show = !selection && inside;
  if (show != caret_shown_) {
    caret_shown_ = show;
    host_->TxShowCaret(show);
  }
}

void TextView::Draw(HDC dc,
                    const RECT* update,
                    size_t sel_start,
                    size_t sel_end,
                    bool show_selection) {
  RECT clip = update ? Meet(view_, *update) : view_;
  if (Empty(clip))
    return;
  HGDIOBJ old_font = SelectObject(dc, font_);
  int old_mode = SetBkMode(dc, TRANSPARENT);
  COLORREF old_color = GetTextColor(dc);
  if (opaque_) {
    HBRUSH window = CreateSolidBrush(host_->TxGetSysColor(COLOR_WINDOW));
    FillRect(dc, &clip, window);
    DeleteObject(window);
  }
  COLORREF text =
      auto_color_ ? host_->TxGetSysColor(COLOR_WINDOWTEXT) : text_color_;
  COLORREF highlight_text =
      host_->TxGetSysColor(COLOR_HIGHLIGHTTEXT) & 0x00FFFFFF;
  show_selection = show_selection && sel_start < sel_end;
  HBRUSH highlight =
      show_selection
          ? CreateSolidBrush(host_->TxGetSysColor(COLOR_HIGHLIGHT) & 0x00FFFFFF)
          : nullptr;
  int first = (clip.top - view_.top + scroll_y_) / line_height_;
  int last = (clip.bottom - 1 - view_.top + scroll_y_) / line_height_;
  first = std::max(first, 0);
  last = std::min(last, static_cast<int>(lines_.count()) - 1);
  for (int i = first; i <= last; ++i) {
    DrawLine(dc, static_cast<size_t>(i), clip, sel_start, sel_end,
             show_selection, text & 0x00FFFFFF, highlight_text, highlight);
  }
  if (highlight)
    DeleteObject(highlight);
  // The DC belongs to the caller, so its colour, mode and font go back; this also leaves the
  // view's font free to be deleted later.
  SetTextColor(dc, old_color);
  SetBkMode(dc, old_mode);
  SelectObject(dc, old_font);
}

void TextView::DrawLine(HDC dc,
                        size_t index,
                        const RECT& clip,
                        size_t sel_start,
                        size_t sel_end,
                        bool show_selection,
                        COLORREF text,
                        COLORREF highlight_text,
                        HBRUSH highlight) {
  const Line& line = lines_.line(index);
  int top = view_.top + static_cast<int>(index) * line_height_ - scroll_y_;
  RECT cell = Meet(clip, RECT{clip.left, top, clip.right, top + line_height_});
  if (Empty(cell))
    return;
  size_t end = lines_.ContentEnd(index);
  // Only the characters that meet the clip rectangle are drawn.
  size_t from = line.start;
  // Starts at the line's scrolled left edge and skips characters that end at or before the clip.
  // The next loop then takes characters until the right edge is covered, so partly visible ones at
  // both ends are included.
  int x = view_.left - scroll_x_;
  while (from < end && x + advances_[from] <= cell.left)
    x += advances_[from++];
  size_t to = from;
  int right = x;
  while (to < end && right < cell.right)
    right += advances_[to++];
  // The selection is cut to the drawn range, which splits it into up to three runs: before, inside
  // and after. Drawing characters 3 to 10 with 5 to 20 selected gives 3-5, 5-10 and an empty run
  // that is skipped.
  size_t lo = from, hi = from;
  if (show_selection) {
    lo = std::min(std::max(sel_start, from), to);
    hi = std::min(std::max(sel_end, from), to);
  }
  int lo_x = x, hi_x = x;
  for (size_t i = from; i < lo; ++i)
    lo_x += advances_[i];
  hi_x = lo_x;
  for (size_t i = lo; i < hi; ++i)
    hi_x += advances_[i];
  if (show_selection) {
    // A selected paragraph mark shows as a space's width.
    if (line.mark && to == end && sel_start <= end && sel_end > end)
      hi_x += std::max(1, line_height_ / 4);
    RECT band = Meet(cell, RECT{lo_x, top, hi_x, top + line_height_});
    if (!Empty(band))
      FillRect(dc, &band, highlight);
  }
  std::wstring shown;
  DisplayRun(from, to - from, &shown);
  struct Run {
    size_t start, end;
    int x;
    COLORREF color;
  } runs[] = {{from, lo, x, text},
              {lo, hi, lo_x, highlight_text},
              {hi, to, hi_x, text}};
  for (const Run& run : runs) {
    if (run.start >= run.end)
      continue;
    SetTextColor(dc, run.color);
    // Passing the stored advances makes GDI place glyphs where the caret and hit testing expect
    // them, whatever spacing the target DC would choose. The text goes over the highlight band,
    // which is why the band is filled first.
    ExtTextOutW(dc, run.x, top, ETO_CLIPPED, &cell,
                shown.data() + (run.start - from),
                static_cast<UINT>(run.end - run.start), &advances_[run.start]);
  }
}

}  // namespace richedit
}  // namespace platform
