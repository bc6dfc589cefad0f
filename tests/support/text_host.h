// A text host for tests of the layer's text services: a window of its own
// (a popup on the current backend) that forwards a person's keys, mouse and
// focus to the services and paints them on white; the host's answers are
// members a test sets, and what the services ask of it (notifications, the
// caret, the scroll bar, capture, repaints) is recorded.

#ifndef TESTS_SUPPORT_TEXT_HOST_H_
#define TESTS_SUPPORT_TEXT_HOST_H_

#include <functional>
#include <string>
#include <vector>

#include "platform/text_document.h"
#include "platform/text_services.h"

namespace test_support {

class TextHost : public ITextHost {
 public:
  // A window at |rect| (screen coordinates) whose client area is the
  // services' client rectangle; |bits| are the property bits.
  TextHost(const RECT& rect, DWORD bits);
  virtual ~TextHost();
  TextHost(const TextHost&) = delete;
  TextHost& operator=(const TextHost&) = delete;

  // Makes and activates the services (false when that failed).
  bool Start();
  ITextServices* services() const { return services_; }
  ITextDocument* document() const { return document_; }
  HWND hwnd() const { return hwnd_; }

  // The services' text, and their selection (EM_EXGETSEL).
  std::wstring Text() const;
  CHARRANGE Selection() const;
  // Sends a message straight to the services.
  LRESULT Send(UINT message, WPARAM wparam = 0, LPARAM lparam = 0);
  // Types |text| as committed characters (WM_CHAR each).
  void Chars(const std::wstring& text);
  void SetBits(DWORD mask, DWORD bits);
  void SetText(const std::wstring& text);
  // Gives the window's focus (the services get WM_SETFOCUS through it).
  void Focus();
  // Dispatches what the thread's queue holds now.
  static void Pump();
  // Dispatches messages until |done| holds (PumpMessagesUntil: input from a
  // display arrives through the backend's thread); false only on a hang.
  static bool PumpUntil(const std::function<bool()>& done);

  // Answers (set before Start, or followed by the matching property bit
  // change).
  CHARFORMAT2W char_format = {};
  PARAFORMAT2 para_format = {};
  DWORD bits;
  DWORD max_length = 0xFFFFFFFF;
  DWORD scroll_bars = WS_VSCROLL | ES_AUTOVSCROLL;
  RECT inset_pixels = {0, 0, 0, 0};
  int scroll_bar_width = 12;  // taken from the right while the bar shows
  TXTBACKSTYLE back_style = TXTBACK_TRANSPARENT;

  // Records.
  struct Notice {
    DWORD code;
    std::wstring text;  // the services' text when told
    CHARRANGE selection;
  };
  std::vector<Notice> notices;
  bool keep_notices = true;  // off: nothing recorded (benchmarks)
  // Runs inside TxNotify, after the notice is recorded.
  std::function<void(DWORD code, void* data)> on_notify;
  int notices_of(DWORD code) const;
  bool bar_shown = false;
  int bar_max = -1;
  int bar_pos = -1;
  int bar_page = -1;
  RECT caret = {};  // position and size, client coordinates
  bool caret_shown = false;
  int invalidations = 0;
  int captures = 0;  // capture requests minus releases
  bool cursor_text = false;

  // ITextHost.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HDC STDMETHODCALLTYPE TxGetDC() override;
  INT STDMETHODCALLTYPE TxReleaseDC(HDC dc) override;
  BOOL STDMETHODCALLTYPE TxShowScrollBar(INT bar, BOOL show) override;
  BOOL STDMETHODCALLTYPE TxEnableScrollBar(INT flags, INT arrows) override;
  BOOL STDMETHODCALLTYPE TxSetScrollRange(INT bar,
                                          LONG min,
                                          INT max,
                                          BOOL redraw) override;
  BOOL STDMETHODCALLTYPE TxSetScrollPos(INT bar, INT pos, BOOL redraw) override;
  void STDMETHODCALLTYPE TxInvalidateRect(LPCRECT rect, BOOL mode) override;
  void STDMETHODCALLTYPE TxViewChange(BOOL update) override;
  BOOL STDMETHODCALLTYPE TxCreateCaret(HBITMAP bitmap,
                                       INT width,
                                       INT height) override;
  BOOL STDMETHODCALLTYPE TxShowCaret(BOOL show) override;
  BOOL STDMETHODCALLTYPE TxSetCaretPos(INT x, INT y) override;
  BOOL STDMETHODCALLTYPE TxSetTimer(UINT id, UINT timeout) override;
  void STDMETHODCALLTYPE TxKillTimer(UINT id) override;
  void STDMETHODCALLTYPE TxScrollWindowEx(INT dx,
                                          INT dy,
                                          LPCRECT scroll,
                                          LPCRECT clip,
                                          HRGN update_region,
                                          LPRECT update,
                                          UINT flags) override;
  void STDMETHODCALLTYPE TxSetCapture(BOOL capture) override;
  void STDMETHODCALLTYPE TxSetFocus() override;
  void STDMETHODCALLTYPE TxSetCursor(HCURSOR cursor, BOOL text) override;
  BOOL STDMETHODCALLTYPE TxScreenToClient(LPPOINT point) override;
  BOOL STDMETHODCALLTYPE TxClientToScreen(LPPOINT point) override;
  HRESULT STDMETHODCALLTYPE TxActivate(LONG* old_state) override;
  HRESULT STDMETHODCALLTYPE TxDeactivate(LONG new_state) override;
  HRESULT STDMETHODCALLTYPE TxGetClientRect(LPRECT rect) override;
  HRESULT STDMETHODCALLTYPE TxGetViewInset(LPRECT rect) override;
  HRESULT STDMETHODCALLTYPE
  TxGetCharFormat(const CHARFORMAT2W** format) override;
  HRESULT STDMETHODCALLTYPE
  TxGetParaFormat(const PARAFORMAT2** format) override;
  COLORREF STDMETHODCALLTYPE TxGetSysColor(int index) override;
  HRESULT STDMETHODCALLTYPE TxGetBackStyle(TXTBACKSTYLE* style) override;
  HRESULT STDMETHODCALLTYPE TxGetMaxLength(DWORD* length) override;
  HRESULT STDMETHODCALLTYPE TxGetScrollBars(DWORD* bars) override;
  HRESULT STDMETHODCALLTYPE TxGetPasswordChar(WCHAR* c) override;
  HRESULT STDMETHODCALLTYPE TxGetAcceleratorPos(LONG* cp) override;
  HRESULT STDMETHODCALLTYPE TxGetExtent(SIZE* extent) override;
  HRESULT STDMETHODCALLTYPE
  OnTxCharFormatChange(const CHARFORMAT2W* format) override;
  HRESULT STDMETHODCALLTYPE
  OnTxParaFormatChange(const PARAFORMAT2* format) override;
  HRESULT STDMETHODCALLTYPE TxGetPropertyBits(DWORD mask, DWORD* bits) override;
  HRESULT STDMETHODCALLTYPE TxNotify(DWORD code, void* data) override;
  HIMC STDMETHODCALLTYPE TxImmGetContext() override;
  void STDMETHODCALLTYPE TxImmReleaseContext(HIMC context) override;
  HRESULT STDMETHODCALLTYPE TxGetSelectionBarWidth(LONG* width) override;

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd,
                                     UINT message,
                                     WPARAM wparam,
                                     LPARAM lparam);

  HWND hwnd_ = nullptr;
  ITextServices* services_ = nullptr;
  ITextDocument* document_ = nullptr;
};

}  // namespace test_support

#endif  // TESTS_SUPPORT_TEXT_HOST_H_
