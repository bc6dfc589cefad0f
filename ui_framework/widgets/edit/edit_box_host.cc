// The edit box's answers to its text services (ITextHost). The services work
// in the window's client coordinates; the box converts where it keeps its
// own (the caret rectangle, invalidations). Without a window the calls that
// need one do nothing.

#include "platform/display.h"
#include "platform/gdi.h"
#include "ui_framework/core/windows/window_container.h"
#include "ui_framework/widgets/edit/edit_box.h"
#include "ui_framework/widgets/scroll/scroll_bar_control.h"

namespace velk_ui {

// Asks for the DC of the whole window, since the box has none of its own. TxReleaseDC must hand it
// back to the same window. Null without a window.
HDC EditBox::TxGetDC() {
  HWND hwnd = Hwnd();
  return hwnd ? GetDC(hwnd) : nullptr;
}

INT EditBox::TxReleaseDC(HDC hdc) {
  HWND hwnd = Hwnd();
  return hwnd ? ReleaseDC(hwnd, hdc) : 0;
}

// Only the vertical bar exists here, so requests for the horizontal one are answered TRUE and
// dropped. Even a request to hide creates the bar, because GetVScrollBar makes it on first use.
// The whole box repaints because TxGetViewInset counts a visible bar's width.
BOOL EditBox::TxShowScrollBar(INT bar, BOOL show) {
  if (bar == SB_VERT) {
    ScrollBarControl* scroll_bar = GetVScrollBar();
    scroll_bar->SetVisible(show != FALSE);
    Invalidate(nullptr);
  }
  return TRUE;
}

BOOL EditBox::TxEnableScrollBar(INT, INT) {
  return TRUE;
}

BOOL EditBox::TxSetScrollRange(INT bar, LONG minimum, INT maximum, BOOL) {
  if (bar != SB_VERT)
    return TRUE;
  ScrollBarControl* scroll_bar = GetVScrollBar();
  ScrollInfo info;
  info.mask = ScrollInfo::kRange;
  info.minimum = minimum;
  info.maximum = maximum;
  scroll_bar->SetScrollInfo(info);
  // The call carries no page size, so it is read back from the services. If they are absent or
  // fail, the bar keeps the page it had.
  LONG low = 0, high = 0, position = 0, page = 0;
  BOOL enabled = FALSE;
  if (text_services() && SUCCEEDED(text_services()->TxGetVScroll(
                             &low, &high, &position, &page, &enabled))) {
    scroll_bar->SetScrollPage(page);
  }
  return TRUE;
}

BOOL EditBox::TxSetScrollPos(INT bar, INT position, BOOL) {
  if (bar != SB_VERT)
    return TRUE;
  ScrollInfo info;
  info.mask = ScrollInfo::kPosition;
  info.position = position;
  GetVScrollBar()->SetScrollInfo(info);
  return TRUE;
}

void EditBox::TxInvalidateRect(LPCRECT rect, BOOL) {
  if (!rect) {
    Invalidate(nullptr);
    return;
  }
  // Only the corner is converted and the size is carried over: for a box at 20,20, the window
  // rectangle 30,25,50,40 becomes 10,5,30,20.
  POINT top_left = WindowToLocal(POINT{rect->left, rect->top});
  RECT local = {top_left.x, top_left.y, top_left.x + (rect->right - rect->left),
                top_left.y + (rect->bottom - rect->top)};
  Invalidate(&local);
}

void EditBox::TxViewChange(BOOL update) {
  if (update)
    Invalidate(nullptr);
}

// The size is stored even without a window, because TxSetCaretPos later moves caret_rect_ and
// keeps its width and height.
BOOL EditBox::TxCreateCaret(HBITMAP bitmap, INT width, INT height) {
  caret_rect_.right = caret_rect_.left + width;
  caret_rect_.bottom = caret_rect_.top + height;
  HWND hwnd = Hwnd();
  return hwnd ? CreateCaret(hwnd, bitmap, width, height) : FALSE;
}

BOOL EditBox::TxShowCaret(BOOL show) {
  HWND hwnd = Hwnd();
  if (!hwnd)
    return FALSE;
  // A box without selections keeps the system caret hidden even when asked to show it.
  if (show && !no_selection())
    return ShowCaret(hwnd);
  return HideCaret(hwnd);
}

BOOL EditBox::TxSetCaretPos(INT x, INT y) {
  // The box draws the caret itself: the old place and the new one repaint.
  Invalidate(&caret_rect_);
  POINT local = WindowToLocal(POINT{x, y});
  caret_rect_ =
      RECT{local.x, local.y, local.x + (caret_rect_.right - caret_rect_.left),
           local.y + (caret_rect_.bottom - caret_rect_.top)};
  Invalidate(&caret_rect_);
  // The system caret takes window client coordinates, so it gets the unconverted point, unlike
  // caret_rect_.
  return SetCaretPos(x, y);
}

// With no callback given, the timer reports through WM_TIMER messages to the window.
BOOL EditBox::TxSetTimer(UINT id, UINT timeout) {
  HWND hwnd = Hwnd();
  return hwnd && SetTimer(hwnd, id, timeout, nullptr) != 0;
}

void EditBox::TxKillTimer(UINT id) {
  if (HWND hwnd = Hwnd())
    KillTimer(hwnd, id);
}

void EditBox::TxScrollWindowEx(INT dx,
                               INT dy,
                               LPCRECT scroll,
                               LPCRECT clip,
                               HRGN update_region,
                               LPRECT update,
                               UINT flags) {
  if (HWND hwnd = Hwnd())
    ScrollWindowEx(hwnd, dx, dy, scroll, clip, update_region, update, flags);
}

// Capture is released only while this box holds it; otherwise a late release would take it from
// another control.
void EditBox::TxSetCapture(BOOL capture) {
  WindowContainer* window = Window();
  if (!window || mouse_transparent())
    return;
  if (capture)
    window->SetCaptureControl(this);
  else if (window->capture_control() == this)
    window->SetCaptureControl(nullptr);
}

void EditBox::TxSetFocus() {
  if (WindowContainer* window = Window())
    window->SetFocusedControl(this);
}

void EditBox::TxSetCursor(HCURSOR cursor, BOOL text) {
  if (text)
    SetCursor(cursor);
}

// Converts in place to the window's client coordinates, not the box's own.
BOOL EditBox::TxScreenToClient(LPPOINT point) {
  HWND hwnd = Hwnd();
  return hwnd ? ::ScreenToClient(hwnd, point) : FALSE;
}

BOOL EditBox::TxClientToScreen(LPPOINT point) {
  HWND hwnd = Hwnd();
  return hwnd ? ::ClientToScreen(hwnd, point) : FALSE;
}

HRESULT EditBox::TxActivate(LONG*) {
  return S_OK;
}

HRESULT EditBox::TxDeactivate(LONG) {
  return S_OK;
}

// The same rectangle that RenderToCanvas passes to TxDraw; the two must agree or the text is laid
// out and drawn in different places.
HRESULT EditBox::TxGetClientRect(LPRECT rect) {
  *rect = GetTextClientRect();
  return S_OK;
}

HRESULT EditBox::TxGetViewInset(LPRECT rect) {
  RECT insets = GetInsets();
  int right = insets.right;
  ScrollBarControl* bar = scroll_bar_.get();
  if (bar && bar->IsVisible())
    right += bar->GetWidth();
  int top = insets.top;
  int bottom = insets.bottom;
  // A single line is centred by its top inset alone: a 28-pixel box with a 12-pixel font gives 8.
  // A font taller than the box makes it negative.
  if (!multi_line()) {
    top = (GetHeight() - FontHeightPixels()) / 2;
    bottom = 0;
  }
  // The services expect HIMETRIC, 2540 units to the inch: at 96 dpi, 4 pixels become 106 and 8
  // become 212.
  const int dpi_x = ScreenDpi(LOGPIXELSX);
  const int dpi_y = ScreenDpi(LOGPIXELSY);
  *rect = RECT{MulDiv(2540, insets.left, dpi_x), MulDiv(2540, top, dpi_y),
               MulDiv(2540, right, dpi_x), MulDiv(2540, bottom, dpi_y)};
  return S_OK;
}

// Lends a pointer to the box's own member, so the caller must not free it. OnTxCharFormatChange
// overwrites that same member.
HRESULT EditBox::TxGetCharFormat(const CHARFORMAT2W** format) {
  *format = &char_format_;
  return S_OK;
}

HRESULT EditBox::TxGetParaFormat(const PARAFORMAT2** format) {
  *format = &para_format_;
  return S_OK;
}

COLORREF EditBox::TxGetSysColor(int index) {
  return GetSysColor(index);
}

// Transparent, so the services paint no background. RenderToCanvas drops pixels left untouched,
// and a fill would cover the state picture.
HRESULT EditBox::TxGetBackStyle(TXTBACKSTYLE* style) {
  *style = TXTBACK_TRANSPARENT;
  return S_OK;
}

// The default of -1 becomes 0xFFFFFFFF, which the services take as no limit.
HRESULT EditBox::TxGetMaxLength(DWORD* length) {
  *length = static_cast<DWORD>(max_length_);
  return S_OK;
}

// The mask only lets bits through: the default 0x3000C0 comes out unchanged, and 0x2000 is
// reported only if the owner's style holds it.
HRESULT EditBox::TxGetScrollBars(DWORD* bars) {
  // ES_DISABLENOSCROLL joins the box's style bits.
  *bars = scroll_bar_style_ & 0x3020C0;
  return S_OK;
}

HRESULT EditBox::TxGetPasswordChar(WCHAR* character) {
  *character = kPasswordChar;
  return S_OK;
}

// -1 means no character is underlined as an accelerator.
HRESULT EditBox::TxGetAcceleratorPos(LONG* position) {
  *position = -1;
  return S_OK;
}

HRESULT EditBox::TxGetExtent(SIZE*) {
  return E_NOTIMPL;
}

HRESULT EditBox::OnTxCharFormatChange(const CHARFORMAT2W* format) {
  if (format)
    char_format_ = *format;
  return S_OK;
}

HRESULT EditBox::OnTxParaFormatChange(const PARAFORMAT2* format) {
  if (format)
    para_format_ = *format;
  return S_OK;
}

// Answers only the bits the mask asks about, so a read-only box reports TXTBIT_READONLY only when
// the mask includes it.
HRESULT EditBox::TxGetPropertyBits(DWORD mask, DWORD* bits) {
  DWORD value = TXTBIT_HIDESELECTION | TXTBIT_DISABLEDRAG;
  if (read_only())
    value |= TXTBIT_READONLY;
  *bits = value & mask;
  return S_OK;
}

// Each context taken here goes back through TxImmReleaseContext with the same window.
HIMC EditBox::TxImmGetContext() {
  HWND hwnd = Hwnd();
  return hwnd ? ImmGetContext(hwnd) : nullptr;
}

void EditBox::TxImmReleaseContext(HIMC context) {
  if (HWND hwnd = Hwnd())
    ImmReleaseContext(hwnd, context);
}

// Zero leaves no strip beside the text for selecting whole lines.
HRESULT EditBox::TxGetSelectionBarWidth(LONG* width) {
  *width = 0;
  return S_OK;
}

}  // namespace velk_ui
