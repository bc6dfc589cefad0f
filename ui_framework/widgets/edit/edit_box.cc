/*
 * Hosts the system's windowless rich edit services inside a control. The services are created
 * late, at the first non-empty bounds; text set earlier waits in pending_text_ until
 * ApplyTextProperties delivers it. From then on HandleMessage feeds them messages, with mouse
 * positions converted to window coordinates, while the editing commands go through the document's
 * selection and range objects. Property changes are stored in members first and then announced
 * with OnTxPropertyBitsChange. Caret blinking, the scroll bar and the input method context are
 * managed here, outside the services.
 */
#include "ui_framework/widgets/edit/edit_box.h"

#include <string.h>

#include "platform/display.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/modules.h"
#include "ui_framework/core/animation/timer_service.h"
#include "ui_framework/core/base/ui_messages.h"
#include "ui_framework/core/base/ui_thread.h"
#include "ui_framework/core/controls/event_recorder.h"
#include "ui_framework/core/input/event_flags.h"
#include "ui_framework/core/input/key_event.h"
#include "ui_framework/core/input/message_params.h"
#include "ui_framework/core/input/mouse_event.h"
#include "ui_framework/core/skin/skin_item.h"
#include "ui_framework/core/skin/skin_manager.h"
#include "ui_framework/core/windows/window_container.h"
#include "ui_framework/widgets/edit/edit_menu_runner.h"
#include "ui_framework/widgets/edit/tx_notify_handler.h"
#include "ui_framework/widgets/scroll/scroll_bar_control.h"

namespace velk_ui {

namespace {

// ENM_CHANGE, ENM_UPDATE, ENM_SCROLLEVENTS, ENM_DRAGDROPDONE, ENM_KEYEVENTS,
// ENM_MOUSEEVENTS, ENM_SELCHANGE, ENM_DROPFILES, ENM_PROTECTED,
// ENM_CORRECTTEXT, ENM_IMECHANGE, ENM_OBJECTPOSITIONS, ENM_LINK.
const DWORD kEventMask = 0x06FB001B;
// CFM_SIZE, CFM_COLOR, CFM_FACE, CFM_CHARSET, CFM_BACKCOLOR and the effects
// bold, italic, underline, strikeout, protected and link.
const DWORD kCharFormatMask = 0xEC00003F;

// The identifiers the services and the host answer to: the rich edit
// module's exports when it is there, the published values otherwise.
GUID g_text_services_iid = {};
GUID g_text_host_iid = {};

bool IsZero(const GUID& id) {
  static const GUID kZero = {};
  return memcmp(&id, &kZero, sizeof(GUID)) == 0;
}

void LoadTextServiceIids() {
  // Zero marks an identifier not yet loaded, so the module is opened only until both are filled.
  if (!IsZero(g_text_services_iid) && !IsZero(g_text_host_iid))
    return;
  if (HMODULE module = LoadLibraryW(L"msftedit.dll")) {
    // The exports are data: GetProcAddress answers the address of a GUID inside the module, which
    // has to be copied before FreeLibrary can unmap it.
    if (auto* id = reinterpret_cast<const GUID*>(
            GetProcAddress(module, "IID_ITextServices")))
      g_text_services_iid = *id;
    if (auto* id = reinterpret_cast<const GUID*>(
            GetProcAddress(module, "IID_ITextHost")))
      g_text_host_iid = *id;
    FreeLibrary(module);
  }
  if (IsZero(g_text_services_iid))
    g_text_services_iid = IID_ITextServices;
  if (IsZero(g_text_host_iid))
    g_text_host_iid = IID_ITextHost;
}

// 0xAARRGGBB to the COLORREF the services read, keeping the top byte.
COLORREF ToFormatColor(uint32_t argb) {
  // 0xFF336699 becomes 0xFF996633: red and blue change places, green and the top byte stay.
  return (argb & 0xFF000000) | ((argb & 0xFF) << 16) | (argb & 0xFF00) |
         ((argb >> 16) & 0xFF);
}

int WheelScrollLines() {
  // Read once per process, so a later change of the system setting is not seen. The 3 stands if
  // the call fails.
  static const int lines = [] {
    UINT value = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &value, 0);
    return static_cast<int>(value);
  }();
  return lines;
}

}  // namespace

EditBox::EditBox(std::shared_ptr<EditMenuRunner> menu_runner)
    : menu_runner_(std::move(menu_runner)) {
  set_focus_on_click(true);
  SetMouseTransparent(false);
}

EditBox::~EditBox() {
  // The timer's callback captures this, so it must not outlive the box.
  if (caret_timer_)
    TimerService::Instance()->KillTimer(&caret_timer_);
  if (services_)
    services_->OnTxInPlaceDeactivate();
  if (scroll_bar_) {
    // Detached before deletion so that the container keeps no pointer to a dead child; scroll_bar_
    // is the owner.
    RemoveChild(scroll_bar_.get());
    scroll_bar_.reset();
  }
  menu_runner_.reset();
  ReleaseServices();
}

HRESULT EditBox::QueryInterface(REFIID iid, void** out) {
  // Answers the host interface under the identifier loaded at run time. No reference is added,
  // since AddRef and Release count nothing here.
  if (out && !IsZero(g_text_host_iid) && IsEqualGUID(iid, g_text_host_iid)) {
    *out = static_cast<ITextHost*>(this);
    return S_OK;
  }
  return Container::QueryInterface(iid, out);
}

int EditBox::ScreenDpi(int index) {
  // A memory DC answers the screen's resolution; the desktop's own DC
  // would first make a picture the size of the screen.
  HDC screen = CreateCompatibleDC(nullptr);
  // 0 when no DC could be made; InitCharFormat and FontHeightPixels both test for it.
  int dpi = screen ? GetDeviceCaps(screen, index) : 0;
  if (screen)
    DeleteDC(screen);
  return dpi;
}

// The box's lifetime belongs to its C++ owner, not to COM: a Release by the services never deletes
// it. The destructor therefore has to let go of the services while the box still exists.
ULONG EditBox::AddRef() {
  return 1;
}

ULONG EditBox::Release() {
  return 1;
}

void EditBox::SetBounds(const RECT* rect) {
  // The base goes first because the scroll bar's place and the view are worked out from the new
  // size.
  Container::SetBounds(rect);
  LayoutScrollBar();
  RECT local = GetLocalRect();
  UpdateView(&local);
}

void EditBox::SetEnabled(bool enabled) {
  if (enabled != IsEnabled(false)) {
    Container::SetEnabled(enabled);
    Invalidate(nullptr);
  }
  // Runs even when the state is unchanged. SetFormatColor reads rich_text_ to choose between
  // text_color() and kDisabledTextColor, so the flag must be set before that call.
  rich_text_ = enabled;
  SetFormatColor();
  if (services_) {
    services_->OnTxPropertyBitsChange(TXTBIT_RICHTEXT,
                                      enabled ? TXTBIT_RICHTEXT : 0);
  }
}

bool EditBox::CanFocus() const {
  return true;
}

const char* EditBox::GetTypeName() const {
  return "EditBox";
}

void EditBox::SetText(const wchar_t* text) {
  // Copied before pending_text_ is cleared, so a pointer into that string would still be read in
  // time. Null counts as empty.
  std::wstring value = text ? text : L"";
  pending_text_.clear();
  // A handler's own change is not reported back to it.
  if (in_handler_)
    last_notified_text_ = value;
  if (!services_) {
    pending_text_ = value;
    return;
  }
  // TxSetText can call back into the host before it returns, so the flag has to be up around the
  // whole call.
  filters_off_ = true;
  services_->TxSetText(value.c_str());
  Invalidate(nullptr);
  filters_off_ = false;
  MoveCaretToEnd();
}

std::wstring EditBox::GetText() {
  if (!services_)
    return std::wstring();
  BSTR text = nullptr;
  if (FAILED(services_->TxGetText(&text)) || !text)
    return std::wstring();
  std::wstring value(text, SysStringLen(text));
  SysFreeString(text);
  // Rich edit ends its text with a paragraph mark. Just one is taken off, so a return the user
  // typed before it stays.
  if (!value.empty() && value.back() == L'\r')
    value.pop_back();
  return value;
}

// The selection comes with a reference that the caller must release. Null before the services
// exist or when the document gives none.
ITextSelection* EditBox::GetSelection() {
  ITextSelection* selection = nullptr;
  if (!document_ || FAILED(document_->GetSelection(&selection)))
    return nullptr;
  return selection;
}

namespace {

// The text of a range; empty when it cannot be read.
std::wstring RangeText(ITextRange* range) {
  BSTR text = nullptr;
  if (!range || FAILED(range->GetText(&text)) || !text)
    return std::wstring();
  // Taking the BSTR's own length keeps any U+0000 inside the text.
  std::wstring value(text, SysStringLen(text));
  SysFreeString(text);
  return value;
}

}  // namespace

bool EditBox::CanCut() {
  ITextSelection* selection = GetSelection();
  if (!selection)
    return false;
  LONG editable = tomFalse;
  // CanEdit answers S_FALSE for a range that cannot be edited, which SUCCEEDED would accept, hence
  // the comparison with S_OK.
  bool can =
      selection->CanEdit(&editable) == S_OK && !RangeText(selection).empty();
  selection->Release();
  return can;
}

bool EditBox::CanCopy() {
  ITextSelection* selection = GetSelection();
  if (!selection)
    return false;
  bool can = !RangeText(selection).empty();
  selection->Release();
  return can;
}

bool EditBox::CanPaste() {
  ITextSelection* selection = GetSelection();
  if (!selection)
    return false;
  LONG value = tomFalse;
  // A null data object means the clipboard, and format 0 leaves the choice of format to the
  // services.
  bool can = selection->CanPaste(nullptr, 0, &value) == S_OK;
  selection->Release();
  return can;
}

bool EditBox::HasText() {
  return !GetText().empty();
}

void EditBox::Cut() {
  if (read_only_)
    return;
  if (ITextSelection* selection = GetSelection()) {
    selection->Cut(nullptr);
    selection->Release();
  }
}

void EditBox::Copy() {
  if (ITextSelection* selection = GetSelection()) {
    selection->Copy(nullptr);
    selection->Release();
  }
}

void EditBox::DeleteSelection() {
  if (read_only_)
    return;
  if (ITextSelection* selection = GetSelection()) {
    LONG delta = 0;
    // With an empty selection, a count of 1 takes the character after the caret, as the Delete key
    // does.
    selection->Delete(tomCharacter, 1, &delta);
    selection->Release();
  }
}

void EditBox::Paste() {
  if (read_only_)
    return;
  if (ITextSelection* selection = GetSelection()) {
    selection->Paste(nullptr, 0);
    selection->Release();
  }
}

void EditBox::SelectAll() {
  ITextSelection* selection = GetSelection();
  if (!selection)
    return;
  // The selection serves just to learn the story's length; a separate range from 0 to that length
  // then becomes the new selection.
  LONG length = 0;
  selection->GetStoryLength(&length);
  selection->Release();
  ITextRange* range = nullptr;
  if (FAILED(document_->Range(0, length, &range)) || !range)
    return;
  LONG delta = 0;
  range->Expand(tomLine, &delta);
  range->Select();
  range->Release();
}

void EditBox::SelectFrom(int n) {
  ITextRange* range = nullptr;
  if (!document_ || FAILED(document_->Range(0, 0, &range)) || !range)
    return;
  LONG delta = 0;
  // Moving the start past the end of the empty range carries the end along; only then is the end
  // extended by a line. In the single line abcdef, n = 3 selects def.
  range->MoveStart(tomCharacter, n, &delta);
  range->MoveEnd(tomLine, 1, &delta);
  range->Select();
  range->Release();
}

void EditBox::MoveCaretToEnd() {
  ITextRange* range = nullptr;
  if (!document_ || FAILED(document_->Range(0, 0, &range)) || !range)
    return;
  LONG delta = 0;
  range->Move(tomLine, 1, &delta);
  range->Select();
  range->Release();
}

void EditBox::InitCharFormat() {
  char_format_ = CHARFORMAT2W();
  char_format_.cbSize = sizeof(CHARFORMAT2W);
  char_format_.dwMask = kCharFormatMask;
  char_format_.dwEffects = 0;
  // A twip is 1/1440 inch, so 12 pixels are 12 * 1440 / dpi = 17280 / dpi: 180 at 96 dpi, 120 at
  // 144 dpi.
  int dpi = ScreenDpi(LOGPIXELSY);
  // 12 pixels in twips.
  char_format_.yHeight = dpi ? 17280 / dpi : 0;
  char_format_.crTextColor = 0;
  char_format_.bCharSet = DEFAULT_CHARSET;
  std::wstring face;
  if (SkinManager* skin = SkinManager::global())
    face = skin->default_face();
  // wcsncpy adds no terminator to a name that fills the count; the structure zeroed above supplies
  // it in the last place.
  wcsncpy(char_format_.szFaceName, face.c_str(), LF_FACESIZE - 1);
  char_format_.crBackColor = 0xFFFFFF;
}

void EditBox::SetFormatColor() {
  // The skin's text colour stands for black, so a dark skin's boxes stay
  // readable; without one it is black.
  char_format_.crTextColor =
      ToFormatColor(rich_text_ ? text_color() : kDisabledTextColor);
}

// Sets services and document as a pair or not at all: a failure releases whatever was obtained and
// leaves services_active_ false, so UpdateView tries again at the next non-empty bounds. The
// format and the identifiers come first because the services may query the host as soon as they
// are created.
bool EditBox::CreateTextServices() {
  InitCharFormat();
  LoadTextServiceIids();
  ReleaseServices();
  IUnknown* object = nullptr;
  if (FAILED(::CreateTextServices(nullptr, static_cast<ITextHost*>(this),
                                  &object)) ||
      !object) {
    return false;
  }
  ITextServices* services = nullptr;
  ITextDocument* document = nullptr;
  object->QueryInterface(g_text_services_iid,
                         reinterpret_cast<void**>(&services));
  object->QueryInterface(IID_ITextDocument,
                         reinterpret_cast<void**>(&document));
  // The two interfaces hold references of their own, so the creator's can go.
  object->Release();
  if (!services || !document) {
    if (services)
      services->Release();
    if (document)
      document->Release();
    return false;
  }
  services_ = services;
  document_ = document;
  // SendToServices drops messages while services_ is null, so the member has to be assigned before
  // this.
  SendToServices(EM_SETEVENTMASK, 0, kEventMask);
  RECT client = GetTextClientRect();
  services_->OnTxInPlaceActivate(&client);
  services_active_ = true;
  ApplyTextProperties();
  return true;
}

void EditBox::ReleaseServices() {
  if (document_)
    document_->Release();
  if (services_)
    services_->Release();
  document_ = nullptr;
  services_ = nullptr;
  // The flag is true only while services_ is set, which lets UpdateView use the pointer after
  // testing the flag alone.
  services_active_ = false;
}

void EditBox::ApplyTextProperties() {
  if (services_) {
    // In these calls the first argument names the properties concerned and the second gives their
    // new values, so 0 switches them off.
    services_->OnTxPropertyBitsChange(TXTBIT_READONLY,
                                      read_only_ ? TXTBIT_READONLY : 0);
    services_->OnTxPropertyBitsChange(TXTBIT_USEPASSWORD,
                                      password_ ? TXTBIT_USEPASSWORD : 0);
    services_->OnTxPropertyBitsChange(
        TXTBIT_MULTILINE | TXTBIT_WORDWRAP,
        multi_line_ ? TXTBIT_MULTILINE | TXTBIT_WORDWRAP : 0);
    // A single line is centred, several lines start at the top inset.
    services_->OnTxPropertyBitsChange(TXTBIT_VIEWINSETCHANGE,
                                      TXTBIT_VIEWINSETCHANGE);
    SetFormatColor();
    services_->OnTxPropertyBitsChange(TXTBIT_RICHTEXT,
                                      rich_text_ ? TXTBIT_RICHTEXT : 0);
  }
  // Delivers text set before the services existed. Without services SetText stores it in
  // pending_text_ again, so nothing is lost.
  if (!pending_text_.empty()) {
    std::wstring text = pending_text_;
    SetText(text.c_str());
  }
}

void EditBox::UpdateView(const RECT* rect) {
  // Running services are told to ask for their rectangle again; otherwise the first rectangle with
  // an area creates them.
  if (services_active_) {
    services_->OnTxPropertyBitsChange(TXTBIT_CLIENTRECTCHANGE,
                                      TXTBIT_CLIENTRECTCHANGE);
  } else if (rect && rect->right > rect->left && rect->bottom > rect->top) {
    CreateTextServices();
  }
}

RECT EditBox::GetTextClientRect() {
  // The services draw into a window the box shares, so their rectangle is in that window's
  // coordinates, not the box's.
  POINT top_left = LocalToWindow(POINT{0, 0});
  return RECT{top_left.x, top_left.y, top_left.x + GetWidth(),
              top_left.y + GetHeight()};
}

WindowContainer* EditBox::Window() {
  return GetWindowContainer();
}

HWND EditBox::Hwnd() {
  WindowContainer* window = Window();
  return window ? window->GetHwnd() : nullptr;
}

POINT EditBox::LocalToWindow(POINT point) {
  // Adds up offsets as far as the window container, whose own position is not counted. For a box
  // at (10, 5) in a panel at (100, 40), (0, 0) becomes (110, 45).
  for (Control* node = this; node && !node->AsWindowContainer();
       node = node->parent()) {
    point.x += node->GetLeft();
    point.y += node->GetTop();
  }
  return point;
}

POINT EditBox::WindowToLocal(POINT point) {
  // The reverse step: with that origin of (110, 45), (115, 50) becomes (5, 5).
  POINT origin = LocalToWindow(POINT{0, 0});
  return POINT{point.x - origin.x, point.y - origin.y};
}

int EditBox::FontHeightPixels() const {
  int dpi = ScreenDpi(LOGPIXELSY);
  // Undoes the conversion in InitCharFormat: 180 * 96 / 1440 = 12.
  return dpi ? char_format_.yHeight * dpi / 1440 : 0;
}

LRESULT EditBox::SendToServices(UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT result = 0;
  if (services_)
    services_->TxSendMessage(message, wparam, lparam, &result);
  return result;
}

void EditBox::OnFocusMessage(UINT message) {
  if (message == WM_SETFOCUS) {
    caret_timer_ = TimerService::Instance()->SetTimer(
        this, GetCaretBlinkTime(), [this](void*) { OnCaretBlink(); });
    focused_ = true;
    // The input context belongs to the whole window, so it is taken away just while the box has
    // the focus. Testing saved_input_context_ keeps a repeated WM_SETFOCUS from replacing the
    // saved context with null.
    if (!ime_allowed_ && !saved_input_context_ && Hwnd())
      saved_input_context_ = ImmAssociateContext(Hwnd(), nullptr);
  } else {
    if (caret_timer_)
      TimerService::Instance()->KillTimer(&caret_timer_);
    focused_ = false;
    if (saved_input_context_) {
      if (Hwnd())
        ImmAssociateContext(Hwnd(), saved_input_context_);
      saved_input_context_ = nullptr;
    }
  }
}

bool EditBox::DispatchKeyMessage(UINT message,
                                 WPARAM wparam,
                                 LPARAM lparam,
                                 LRESULT* result) {
  MSG msg = {Hwnd(), message, wparam, lparam, GetTickCount(), {0, 0}};
  if (message == WM_KEYDOWN) {
    // The handler hears of Return before the services process the key, so it finds the text as it
    // was.
    if (wparam == VK_RETURN && handler_)
      handler_->OnReturnKey(this);
    SendToServices(message, wparam, lparam);
    OnKeyDownEvent(KeyEvent(msg));
    return true;
  }
  if (message == WM_KEYUP) {
    // Key releases in a password box are not recorded. For Return the recorded parameter points to
    // the box's text, so that string is declared outside the inner block to last through the call.
    if (!password_) {
      std::wstring text;
      LPARAM recorded = lparam;
      if (wparam == VK_RETURN) {
        text = GetText();
        recorded = reinterpret_cast<LPARAM>(text.c_str());
      }
      RecordKeyEvent(this, WM_KEYUP, wparam, recorded);
    }
    SendToServices(message, wparam, lparam);
    OnKeyUpEvent(KeyEvent(msg));
    return true;
  }
  // WM_CHAR up to WM_UNICHAR.
  SendToServices(message, wparam, lparam);
  return true;
}

bool EditBox::HandleMessage(UINT message,
                            WPARAM wparam,
                            LPARAM lparam,
                            LRESULT* result) {
  DCHECK_ON_UI_THREAD();
  switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      OnFocusMessage(message);
      SendToServices(message, wparam, lparam);
      return Container::HandleMessage(message, wparam, lparam, result);
    case WM_SETCURSOR: {
      if (services_) {
        // The cursor's screen position is converted to the window's client coordinates, the space
        // of the rectangle passed with it. Returning true without the base leaves the cursor to
        // the services.
        POINT cursor = {0, 0};
        GetCursorPos(&cursor);
        if (Hwnd())
          ::ScreenToClient(Hwnd(), &cursor);
        RECT client = GetTextClientRect();
        services_->OnTxSetCursor(DVASPECT_CONTENT, -1, nullptr, nullptr,
                                 nullptr, nullptr, &client, cursor.x, cursor.y);
      }
      return true;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
      return DispatchKeyMessage(message, wparam, lparam, result);
    default:
      break;
  }
  // The range also takes in the dead-character and WM_SYS key messages that lie between the two;
  // the base does not see them.
  if (message >= WM_CHAR && message <= WM_UNICHAR)
    return DispatchKeyMessage(message, wparam, lparam, result);
  if (IsMouseMessage(message)) {
    // The message carries the box's own coordinates. The services get the window's, matching
    // GetTextClientRect, while the base gets the unchanged lparam. Signed halves keep positions
    // left of or above the box negative.
    POINT point = LocalToWindow(POINT{SignedLow(lparam), SignedHigh(lparam)});
    SendToServices(message, wparam, PackPoint(point.x, point.y));
    return Container::HandleMessage(message, wparam, lparam, result);
  }
  // The canvas of WM_PAINT and the framework's own notices are not theirs.
  if (message != WM_PAINT &&
      (message < UIM_MOUSEENTER || message > UIM_SKINCHANGED)) {
    SendToServices(message, wparam, lparam);
  }
  return Container::HandleMessage(message, wparam, lparam, result);
}

bool EditBox::OnMouseDown(const MouseEvent&) {
  return true;
}

bool EditBox::OnMouseMove(const MouseEvent&) {
  return true;
}

bool EditBox::OnMouseUp(const MouseEvent& event) {
  if (!menu_runner_)
    return !mouse_transparent();
  if (event.type() == kEventMouseReleased &&
      (event.flags() & kEventFlagRightButton)) {
    POINT point = event.location();
    Control::ClientToScreen(&point);
    menu_runner_->Run(this, point);
  }
  return true;
}

bool EditBox::OnMouseWheel(const MouseEvent& event) {
  if (!scroll_bar_)
    return true;
  const int delta = event.wheel_delta();
  const ScrollInfo& info = scroll_bar_->scroll_info();
  // Dividing twips by 15 gives pixels at 96 dpi, so 180 is 12. With 3 lines, a delta of 120 moves
  // 12 * 3 * -1 = -36, towards the top.
  int position = info.position + (static_cast<int>(char_format_.yHeight) / 15) *
                                     WheelScrollLines() * (delta / -120);
  if (position < info.minimum)
    position = info.minimum;
  if (position > info.maximum)
    position = info.maximum;
  // Integer division makes anything short of a full notch of 120 zero, and the bar is then left
  // alone.
  if (delta / 120 != 0)
    scroll_bar_->SetScrollPos(position);
  return true;
}

void EditBox::OnMouseEnter(int x, int y) {
  Container::OnMouseEnter(x, y);
  hover_ = true;
  Invalidate(nullptr);
}

void EditBox::OnMouseLeave() {
  Container::OnMouseLeave();
  hover_ = false;
  Invalidate(nullptr);
}

void EditBox::ApplySkin(bool layout, SkinItem* item) {
  if (layout && item) {
    disabled_picture_ = item->GetPicture("EditBoxDisabled");
    focus_picture_ = item->GetPicture("EditBoxFocus");
    hover_picture_ = item->GetPicture("EditBoxHover");
    // A skin item without this entry leaves the earlier insets in force.
    if (const int32_t* insets = item->GetRect("Insets"))
      insets_ = RECT{insets[0], insets[1], insets[2], insets[3]};
  }
  Container::ApplySkin(layout, item);
  // The skin's text colour reaches running services.
  if (layout && services_) {
    // Done after the base call, so that a text colour set there is included. SetFormatColor
    // changes just char_format_; the notice makes the services read it again.
    SetFormatColor();
    services_->OnTxPropertyBitsChange(TXTBIT_CHARFORMATCHANGE,
                                      TXTBIT_CHARFORMATCHANGE);
  }
}

// State 0 is normal, 1 hover, 2 focus and 3 disabled.
const Bitmap* EditBox::GetStateImage(int state) {
  switch (state) {
    case 0:
      return frame_picture();
    case 1:
      return hover_picture_;
    case 2:
      return focus_picture_;
    case 3:
      return disabled_picture_;
    default:
      return nullptr;
  }
}

RECT EditBox::GetInsets() const {
  return insets_;
}

void EditBox::OnKeyDownEvent(const KeyEvent&) {}

void EditBox::OnKeyUpEvent(const KeyEvent&) {}

ScrollBarControl* EditBox::GetVScrollBar() {
  // Made at the first request, so the wheel, layout and destructor code must allow for a null bar.
  if (!scroll_bar_) {
    scroll_bar_ = std::make_unique<ScrollBarControl>();
    scroll_bar_->set_element_name("_0");
    // LayoutScrollBar alone places the bar, at the right edge over the full height.
    scroll_bar_->set_position_from_skin(false);
    scroll_bar_->SetScrollHandler(
        [this](ScrollBarControl* bar) { OnScrollBarScrolled(bar); });
    AddHeldChild(scroll_bar_.get());
    // A box already in a window skins the new bar at once.
    if (Hwnd()) {
      if (SkinManager* skin = SkinManager::global())
        skin->ApplySkinToControl(scroll_bar_.get(), true);
    }
    LayoutScrollBar();
  }
  return scroll_bar_.get();
}

void EditBox::LayoutScrollBar() {
  if (!scroll_bar_)
    return;
  RECT bounds = {GetWidth() - kScrollBarWidth, 0, GetWidth(), GetHeight()};
  scroll_bar_->SetBounds(&bounds);
}

void EditBox::OnScrollBarScrolled(ScrollBarControl* bar) {
  // EM_SETSCROLLPOS sets both axes, so each call also puts the horizontal position at 0. It reads
  // the point through a pointer during the call, so a local is enough.
  POINT point = {0, bar->scroll_info().position};
  SendToServices(EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&point));
}

void EditBox::OnCaretBlink() {
  // The layer draws no system caret on any backend, so the box blinks its
  // own on every window, layered or not.
  if (!services_)
    return;
  CHARRANGE range = {0, 0};
  SendToServices(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
  // A non-empty selection hides the caret; otherwise each tick flips it. The first tick with a
  // selection repaints a visible caret away, and later ones find nothing changed.
  bool shown = range.cpMin != range.cpMax ? false : !caret_shown_;
  if (shown != caret_shown_) {
    caret_shown_ = shown;
    Invalidate(&caret_rect_);
  }
}

}  // namespace velk_ui
