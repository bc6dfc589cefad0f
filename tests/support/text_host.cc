/*
 * Hosts windowless text services in a real popup window. Messages reach WindowProc, which passes
 * keys, mouse and focus on to the services and has them draw on WM_PAINT; the services call back
 * through the Tx methods, which answer from the public members or act on the window and record
 * what was asked. The constructor makes only the window, and Start must succeed before Text, Send
 * or the other calls that use services_.
 */
#include "support/text_host.h"

#include <string.h>

#include "platform/display.h"
#include "platform/input.h"
#include "platform/window_manager.h"
#include "support/pump_messages.h"

namespace test_support {

namespace {

constexpr const wchar_t* kClass = L"QirvoTestTextHost";

// The static's initializer runs once per process, so further hosts reuse the class.
void RegisterOnce() {
  static bool registered = [] {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    // Without this style the window gets no double-click messages to forward.
    wc.style = CS_DBLCLKS;
    // The class starts with the default procedure, so messages sent during creation do not reach
    // WindowProc before the constructor has stored the host.
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = kClass;
    return RegisterClassExW(&wc) != 0;
  }();
  (void)registered;
}

bool Forwarded(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
         (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
         message == WM_SETFOCUS || message == WM_KILLFOCUS ||
         message == WM_CAPTURECHANGED || message == WM_IME_CHAR;
}

// HIMETRIC has 2540 units to the inch, taken here at 96 pixels: 12 pixels are 317.5, which MulDiv
// rounds to 318.
int ToHimetric(int pixels) {
  return MulDiv(pixels, 2540, 96);
}

}  // namespace

TextHost::TextHost(const RECT& rect, DWORD property_bits)
    : bits(property_bits) {
  char_format.cbSize = sizeof(char_format);
  char_format.dwMask = 0xEC00003F;
  char_format.yHeight = 180;  // 12 pixels at 96 DPI
  char_format.crTextColor = 0xFF000000;
  char_format.bCharSet = DEFAULT_CHARSET;
  wcscpy(char_format.szFaceName, L"微软雅黑");
  char_format.crBackColor = 0xFFFFFF;
  para_format.cbSize = sizeof(para_format);
  RegisterOnce();
  // A plain popup has no border or caption, so the client area is the whole of |rect|.
  hwnd_ =
      CreateWindowExW(0, kClass, L"text host", WS_POPUP, rect.left, rect.top,
                      rect.right - rect.left, rect.bottom - rect.top, nullptr,
                      nullptr, nullptr, nullptr);
  // The pointer is stored before the procedure is swapped, because WindowProc finds its host
  // through it.
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(hwnd_, GWLP_WNDPROC,
                    reinterpret_cast<LONG_PTR>(&TextHost::WindowProc));
  // Shown without the focus: the services are told of it when a test (or
  // a click) gives it.
  ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
}

TextHost::~TextHost() {
  if (services_) {
    services_->OnTxInPlaceDeactivate();
    document_->Release();
    services_->Release();
  }
  // Destroying the window still sends it messages; with the pointer cleared, they go to the
  // default procedure and not to the released services.
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
  DestroyWindow(hwnd_);
}

bool TextHost::Start() {
  IUnknown* unknown = nullptr;
  if (FAILED(CreateTextServices(nullptr, this, &unknown)))
    return false;
  unknown->QueryInterface(IID_ITextServices,
                          reinterpret_cast<void**>(&services_));
  unknown->QueryInterface(IID_ITextDocument,
                          reinterpret_cast<void**>(&document_));
  // Each QueryInterface gave a reference of its own, so the first one can go; the destructor
  // releases the other two.
  unknown->Release();
  if (!services_ || !document_)
    return false;
  // The services send change and selection notices only when the event mask asks for them.
  Send(EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_SELCHANGE);
  RECT client;
  TxGetClientRect(&client);
  return SUCCEEDED(services_->OnTxInPlaceActivate(&client));
}

LRESULT CALLBACK TextHost::WindowProc(HWND hwnd,
                                      UINT message,
                                      WPARAM wparam,
                                      LPARAM lparam) {
  auto* host =
      reinterpret_cast<TextHost*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Until Start has made the services, every message takes the default path.
  if (host && host->services_) {
    if (message == WM_PAINT) {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(hwnd, &paint);
      HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
      // The white goes down first because the default back_style is transparent and leaves the
      // background to the host.
      FillRect(dc, &paint.rcPaint, white);
      DeleteObject(white);
      RECT client;
      GetClientRect(hwnd, &client);
      host->services_->TxDraw(DVASPECT_CONTENT, 0, nullptr, nullptr, dc,
                              nullptr, &client, nullptr, nullptr, nullptr, 0,
                              TXTVIEW_ACTIVE);
      EndPaint(hwnd, &paint);
      return 0;
    }
    if (Forwarded(message)) {
      LRESULT result = 0;
      // Any result but S_OK means the services did not finish with the message, and the default
      // procedure gets it.
      if (host->services_->TxSendMessage(message, wparam, lparam, &result) ==
          S_OK)
        return result;
    }
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

std::wstring TextHost::Text() const {
  BSTR text = nullptr;
  services_->TxGetText(&text);
  // The length comes from the BSTR itself, so text with embedded nulls is kept whole.
  std::wstring out(text, SysStringLen(text));
  SysFreeString(text);
  return out;
}

CHARRANGE TextHost::Selection() const {
  // The -1 values remain if the services do not fill the range in.
  CHARRANGE range = {-1, -1};
  services_->TxSendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range),
                           nullptr);
  return range;
}

LRESULT TextHost::Send(UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT result = 0;
  services_->TxSendMessage(message, wparam, lparam, &result);
  return result;
}

void TextHost::Chars(const std::wstring& text) {
  // The 1 is the repeat count a key message carries.
  for (wchar_t c : text)
    Send(WM_CHAR, static_cast<WPARAM>(c), 1);
}

void TextHost::SetBits(DWORD mask, DWORD new_bits) {
  // Updated before the services are told, since they may ask for the bits during the call. Only
  // bits in |mask| change: 0110 with mask 0011 and new bits 0001 becomes 0101.
  bits = (bits & ~mask) | (new_bits & mask);
  services_->OnTxPropertyBitsChange(mask, new_bits);
}

void TextHost::SetText(const std::wstring& text) {
  services_->TxSetText(text.c_str());
}

void TextHost::Focus() {
  // SetFocus sends WM_SETFOCUS to WindowProc directly; the pump then handles whatever that left in
  // the queue.
  SetFocus(hwnd_);
  Pump();
}

void TextHost::Pump() {
  PumpPendingMessages();
}

bool TextHost::PumpUntil(const std::function<bool()>& done) {
  return PumpMessagesUntil(done);
}

int TextHost::notices_of(DWORD code) const {
  int count = 0;
  for (const Notice& notice : notices)
    count += notice.code == code;
  return count;
}

// No reference is counted: AddRef and Release do nothing, and the test that made the host owns it.
HRESULT TextHost::QueryInterface(REFIID iid, void** out) {
  if (iid == IID_IUnknown || iid == IID_ITextHost) {
    *out = static_cast<ITextHost*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HDC TextHost::TxGetDC() {
  return GetDC(hwnd_);
}

INT TextHost::TxReleaseDC(HDC dc) {
  return ReleaseDC(hwnd_, dc);
}

BOOL TextHost::TxShowScrollBar(INT bar, BOOL show) {
  if (bar == SB_VERT)
    bar_shown = show != FALSE;
  return TRUE;
}

BOOL TextHost::TxEnableScrollBar(INT, INT) {
  return TRUE;
}

BOOL TextHost::TxSetScrollRange(INT bar, LONG, INT max, BOOL) {
  if (bar != SB_VERT)
    return TRUE;
  bar_max = max;
  LONG page = 0;
  // The call carries no page size, so it is asked back from the services; the null arguments skip
  // the other values.
  services_->TxGetVScroll(nullptr, nullptr, nullptr, &page, nullptr);
  bar_page = page;
  return TRUE;
}

BOOL TextHost::TxSetScrollPos(INT bar, INT pos, BOOL) {
  if (bar == SB_VERT)
    bar_pos = pos;
  return TRUE;
}

void TextHost::TxInvalidateRect(LPCRECT rect, BOOL) {
  ++invalidations;
  InvalidateRect(hwnd_, rect, FALSE);
}

void TextHost::TxViewChange(BOOL update) {
  if (update)
    InvalidateRect(hwnd_, nullptr, FALSE);
}

BOOL TextHost::TxCreateCaret(HBITMAP bitmap, INT width, INT height) {
  // Only the size changes here; the position stays until TxSetCaretPos. A new caret starts hidden,
  // hence the reset below.
  caret.right = caret.left + width;
  caret.bottom = caret.top + height;
  caret_shown = false;
  return CreateCaret(hwnd_, bitmap, width, height);
}

BOOL TextHost::TxShowCaret(BOOL show) {
  caret_shown = show != FALSE;
  return show ? ShowCaret(hwnd_) : HideCaret(hwnd_);
}

BOOL TextHost::TxSetCaretPos(INT x, INT y) {
  // Moved by the difference, which keeps the size: from left 10 to x 15 shifts both sides by 5.
  OffsetRect(&caret, x - caret.left, y - caret.top);
  return SetCaretPos(x, y);
}

BOOL TextHost::TxSetTimer(UINT id, UINT timeout) {
  return SetTimer(hwnd_, id, timeout, nullptr) != 0;
}

void TextHost::TxKillTimer(UINT id) {
  KillTimer(hwnd_, id);
}

void TextHost::TxScrollWindowEx(INT dx,
                                INT dy,
                                LPCRECT scroll,
                                LPCRECT clip,
                                HRGN update_region,
                                LPRECT update,
                                UINT flags) {
  ScrollWindowEx(hwnd_, dx, dy, scroll, clip, update_region, update, flags);
}

void TextHost::TxSetCapture(BOOL capture) {
  // Balanced requests bring the count back to 0. The system's capture is released only if this
  // window holds it, so another window's is left alone.
  captures += capture ? 1 : -1;
  if (capture)
    SetCapture(hwnd_);
  else if (GetCapture() == hwnd_)
    ReleaseCapture();
}

void TextHost::TxSetFocus() {
  SetFocus(hwnd_);
}

void TextHost::TxSetCursor(HCURSOR cursor, BOOL text) {
  cursor_text = text != FALSE;
  SetCursor(cursor);
}

BOOL TextHost::TxScreenToClient(LPPOINT point) {
  return ScreenToClient(hwnd_, point);
}

BOOL TextHost::TxClientToScreen(LPPOINT point) {
  return ClientToScreen(hwnd_, point);
}

HRESULT TextHost::TxActivate(LONG*) {
  return S_OK;
}

HRESULT TextHost::TxDeactivate(LONG) {
  return S_OK;
}

HRESULT TextHost::TxGetClientRect(LPRECT rect) {
  return GetClientRect(hwnd_, rect) ? S_OK : E_FAIL;
}

HRESULT TextHost::TxGetViewInset(LPRECT rect) {
  // While the bar shows, its width is added to the right inset: 12 pixels with no other inset give
  // 318 HIMETRIC.
  int right = inset_pixels.right + (bar_shown ? scroll_bar_width : 0);
  *rect = RECT{ToHimetric(inset_pixels.left), ToHimetric(inset_pixels.top),
               ToHimetric(right), ToHimetric(inset_pixels.bottom)};
  return S_OK;
}

// Hands out the member's own address, so it is valid only as long as the host lives.
HRESULT TextHost::TxGetCharFormat(const CHARFORMAT2W** format) {
  *format = &char_format;
  return S_OK;
}

HRESULT TextHost::TxGetParaFormat(const PARAFORMAT2** format) {
  *format = &para_format;
  return S_OK;
}

COLORREF TextHost::TxGetSysColor(int index) {
  return GetSysColor(index);
}

HRESULT TextHost::TxGetBackStyle(TXTBACKSTYLE* style) {
  *style = back_style;
  return S_OK;
}

HRESULT TextHost::TxGetMaxLength(DWORD* length) {
  *length = max_length;
  return S_OK;
}

HRESULT TextHost::TxGetScrollBars(DWORD* bars) {
  *bars = scroll_bars;
  return S_OK;
}

HRESULT TextHost::TxGetPasswordChar(WCHAR* c) {
  *c = 0x25CF;
  return S_OK;
}

HRESULT TextHost::TxGetAcceleratorPos(LONG* cp) {
  *cp = -1;
  return S_OK;
}

HRESULT TextHost::TxGetExtent(SIZE*) {
  return E_NOTIMPL;
}

// Kept so that the next TxGetCharFormat answers with the changed format.
HRESULT TextHost::OnTxCharFormatChange(const CHARFORMAT2W* format) {
  char_format = *format;
  return S_OK;
}

HRESULT TextHost::OnTxParaFormatChange(const PARAFORMAT2* format) {
  para_format = *format;
  return S_OK;
}

HRESULT TextHost::TxGetPropertyBits(DWORD mask, DWORD* out) {
  *out = bits & mask;
  return S_OK;
}

HRESULT TextHost::TxNotify(DWORD code, void* data) {
  // Recorded before the callback, so the notice shows the state the services reported even if
  // on_notify changes the text. Turning keep_notices off also saves copying the whole text each
  // time.
  if (keep_notices)
    notices.push_back(Notice{code, Text(), Selection()});
  if (on_notify)
    on_notify(code, data);
  return S_OK;
}

HIMC TextHost::TxImmGetContext() {
  return ImmGetContext(hwnd_);
}

void TextHost::TxImmReleaseContext(HIMC context) {
  ImmReleaseContext(hwnd_, context);
}

HRESULT TextHost::TxGetSelectionBarWidth(LONG* width) {
  *width = 0;
  return S_OK;
}

}  // namespace test_support
