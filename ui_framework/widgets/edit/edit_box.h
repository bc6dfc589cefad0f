// The text-entry control: a windowless container that hosts the layer's text
// services (it is their ITextHost) and adds skin state pictures, a
// placeholder, options (read-only, password, multi-line, maximum length,
// character filters, no selection), a context menu and notifications to its
// owner (TxNotifyHandler). The services keep the text, caret, selection,
// keys, mouse and clipboard; the box gives them its window's DC, caret,
// capture and focus, a vertical scroll bar, formats and property bits, and
// lays their GDI drawing over the window's canvas (edit_box_paint.cc). The
// services are created at the box's first non-empty size, so owners set the
// options before that. UI thread only.

#ifndef UI_FRAMEWORK_WIDGETS_EDIT_EDIT_BOX_H_
#define UI_FRAMEWORK_WIDGETS_EDIT_EDIT_BOX_H_

#include <stdint.h>

#include <memory>
#include <string>

#include "platform/text_document.h"
#include "platform/text_services.h"
#include "ui_framework/core/controls/container.h"

namespace velk_ui {

class Bitmap;
class Canvas;
class EditMenuRunner;
class KeyEvent;
class ScrollBarControl;
class TxNotifyHandler;

class EditBox : public Container, public ITextHost {
 public:
  // U+25CF, what a password box shows for each character.
  static constexpr wchar_t kPasswordChar = 0x25CF;
  // The text colours handed to the services: enabled (the skin's
  // "TextColor", black without one) and disabled.
  static constexpr uint32_t kDisabledTextColor = 0xFFC8C8C8;
  static constexpr uint32_t kPlaceholderColor = 0xFFAAAAAA;
  // WS_VSCROLL | WS_HSCROLL | ES_AUTOVSCROLL | ES_AUTOHSCROLL.
  static constexpr uint32_t kDefaultScrollBarStyle = 0x3000C0;
  // The vertical bar's width at the box's right edge.
  static constexpr int kScrollBarWidth = 10;

  explicit EditBox(std::shared_ptr<EditMenuRunner> menu_runner);
  ~EditBox() override;

  // IID_ITextHost answers the host face; the rest as any control. The box
  // belongs to its parent, not to a reference count.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  void SetBounds(const RECT* rect) override;
  void SetEnabled(bool enabled) override;
  bool CanFocus() const override;
  const char* GetTypeName() const override;
  // Written with the filters off and the caret put at the end; kept as the
  // pending text until the services exist.
  void SetText(const wchar_t* text) override;
  bool HandleMessage(UINT message,
                     WPARAM wparam,
                     LPARAM lparam,
                     LRESULT* result) override;
  void Paint(Canvas* canvas) override;
  bool OnMouseDown(const MouseEvent& event) override;
  bool OnMouseMove(const MouseEvent& event) override;
  bool OnMouseUp(const MouseEvent& event) override;
  bool OnMouseWheel(const MouseEvent& event) override;
  void OnMouseEnter(int x, int y) override;
  void OnMouseLeave() override;
  void ApplySkin(bool layout, SkinItem* item) override;

  virtual void Paste();
  // 0 normal ("FramePic"), 1 hover, 2 focus, 3 disabled; null for others.
  virtual const Bitmap* GetStateImage(int state);
  virtual RECT GetInsets() const;
  // Creates the services at the first non-empty size, then tells them of
  // every new client rectangle.
  virtual void UpdateView(const RECT* rect);
  virtual void OnKeyDownEvent(const KeyEvent& event);
  virtual void OnKeyUpEvent(const KeyEvent& event);
  // Pushes the options into running services, then writes a pending text.
  virtual void ApplyTextProperties();

  // The text without a trailing paragraph mark; empty without services.
  std::wstring GetText();
  bool CanCut();
  bool CanCopy();
  bool CanPaste();
  bool HasText();
  // Cut, DeleteSelection and Paste do nothing on a read-only box.
  void Cut();
  void Copy();
  void DeleteSelection();
  void SelectAll();
  // Selects from character |n| to the end (a completed tail).
  void SelectFrom(int n);
  void MoveCaretToEnd();
  // The document's selection (the caller releases it), or null.
  ITextSelection* GetSelection();
  bool CreateTextServices();
  // Created and added on first use.
  ScrollBarControl* GetVScrollBar();
  // The box's rectangle in its window's client coordinates, where the
  // services work.
  RECT GetTextClientRect();

  // Options, set by the owner before the box first gets a size.
  void set_max_length(int length) { max_length_ = length; }
  int max_length() const { return max_length_; }
  void set_digits_only(bool on) { digits_only_ = on; }
  void set_letters_and_digits_only(bool on) { letters_and_digits_only_ = on; }
  void set_read_only(bool on) { read_only_ = on; }
  bool read_only() const { return read_only_; }
  void set_password(bool on) { password_ = on; }
  bool password() const { return password_; }
  void set_multi_line(bool on) { multi_line_ = on; }
  bool multi_line() const { return multi_line_; }
  void set_rich_text(bool on) { rich_text_ = on; }
  void set_upper_case(bool on) { upper_case_ = on; }
  void set_ime_allowed(bool on) { ime_allowed_ = on; }
  void set_no_selection(bool on) { no_selection_ = on; }
  bool no_selection() const { return no_selection_; }
  void set_forbidden_chars(const std::wstring& chars) {
    forbidden_chars_ = chars;
  }
  void set_placeholder(const std::wstring& text) { placeholder_ = text; }
  const std::wstring& placeholder() const { return placeholder_; }
  void set_insets(const RECT& insets) { insets_ = insets; }
  void set_notify_handler(TxNotifyHandler* handler) { handler_ = handler; }
  void set_scroll_bar_style(uint32_t style) { scroll_bar_style_ = style; }

  bool focused() const { return focused_; }
  bool hover() const { return hover_; }
  bool services_active() const { return services_active_; }
  ITextServices* text_services() const { return services_; }
  ITextDocument* text_document() const { return document_; }
  const CHARFORMAT2W& char_format() const { return char_format_; }
  bool caret_shown() const { return caret_shown_; }
  const RECT& caret_rect() const { return caret_rect_; }
  const std::wstring& pending_text() const { return pending_text_; }

  // ITextHost.
  HDC STDMETHODCALLTYPE TxGetDC() override;
  INT STDMETHODCALLTYPE TxReleaseDC(HDC hdc) override;
  BOOL STDMETHODCALLTYPE TxShowScrollBar(INT bar, BOOL show) override;
  BOOL STDMETHODCALLTYPE TxEnableScrollBar(INT flags, INT arrows) override;
  BOOL STDMETHODCALLTYPE TxSetScrollRange(INT bar,
                                          LONG minimum,
                                          INT maximum,
                                          BOOL redraw) override;
  BOOL STDMETHODCALLTYPE TxSetScrollPos(INT bar,
                                        INT position,
                                        BOOL redraw) override;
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
  HRESULT STDMETHODCALLTYPE TxGetPasswordChar(WCHAR* character) override;
  HRESULT STDMETHODCALLTYPE TxGetAcceleratorPos(LONG* position) override;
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

 protected:
  // The box's own window and its handle; null without one.
  WindowContainer* Window();
  HWND Hwnd();
  void OnCaretBlink();
  void OnScrollBarScrolled(ScrollBarControl* bar);
  // Window client coordinates to the box's own, and back.
  POINT WindowToLocal(POINT point);
  POINT LocalToWindow(POINT point);
  int FontHeightPixels() const;
  // LOGPIXELSX or LOGPIXELSY of the screen; 0 when unknown.
  static int ScreenDpi(int index);
  void InitCharFormat();
  // The services' text colour from the rich-text flag.
  void SetFormatColor();
  const Bitmap* focus_picture() const { return focus_picture_; }

 private:
  // Painting (edit_box_paint.cc).
  void RenderToCanvas(Canvas* canvas);
  // Notifications and filters (edit_box_notify.cc).
  void OnTextChangeNotified();
  void CollapseSelection();
  void ReleaseServices();
  void LayoutScrollBar();
  bool DispatchKeyMessage(UINT message,
                          WPARAM wparam,
                          LPARAM lparam,
                          LRESULT* result);
  void OnFocusMessage(UINT message);
  LRESULT SendToServices(UINT message, WPARAM wparam, LPARAM lparam);

  bool caret_shown_ = false;
  RECT caret_rect_ = {0, 0, 0, 0};
  CHARFORMAT2W char_format_ = {};
  PARAFORMAT2 para_format_ = {};
  int max_length_ = -1;
  bool digits_only_ = false;
  bool letters_and_digits_only_ = false;
  bool read_only_ = false;
  bool password_ = false;
  bool multi_line_ = false;
  bool rich_text_ = false;
  bool upper_case_ = false;
  bool ime_allowed_ = true;
  bool no_selection_ = false;
  std::wstring pending_text_;
  std::wstring forbidden_chars_;
  ITextServices* services_ = nullptr;
  ITextDocument* document_ = nullptr;
  bool services_active_ = false;
  bool focused_ = false;
  bool hover_ = false;
  TxNotifyHandler* handler_ = nullptr;
  const Bitmap* disabled_picture_ = nullptr;
  const Bitmap* focus_picture_ = nullptr;
  const Bitmap* hover_picture_ = nullptr;
  std::shared_ptr<EditMenuRunner> menu_runner_;
  std::wstring placeholder_;
  RECT insets_ = {0, 0, 0, 0};
  // Owned; a child of the box once created.
  std::unique_ptr<ScrollBarControl> scroll_bar_;
  HIMC saved_input_context_ = nullptr;
  bool in_handler_ = false;
  std::wstring last_notified_text_;
  bool filters_off_ = false;
  uint32_t scroll_bar_style_ = kDefaultScrollBarStyle;
  void* caret_timer_ = nullptr;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_WIDGETS_EDIT_EDIT_BOX_H_
