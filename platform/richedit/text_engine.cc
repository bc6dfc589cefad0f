/*
 * Turns the host's calls into changes of the editor and the view, and reports the outcome once the
 * outermost Operation ends. Settle finds what moved by comparing the present state with the
 * settled_ fields, and Notify does the same with the notified_ fields, so calls in between can
 * change things freely without telling the host. Simple queries and drawing open no Operation and
 * therefore send no notifications. The host's property bits are copied into bits_, from which
 * ApplyBits derives the editor's options and the view's mode.
 */
#include "platform/richedit/text_engine.h"

#include <wchar.h>

#include <algorithm>
#include <string>

#include "platform/richedit/story_text.h"
#include "platform/richedit/text_clipboard.h"
#include "platform/richedit/text_range.h"

namespace platform {
namespace richedit {

// The formats hosts hand over, laid out as documented (WCHAR is 4 bytes).
static_assert(sizeof(CHARFORMAT2W) == 180, "CHARFORMAT2W layout");
static_assert(sizeof(PARAFORMAT2) == 188, "PARAFORMAT2 layout");

namespace {

// The bits that are properties; the others only say what to read again.
constexpr DWORD kStateBits =
    TXTBIT_RICHTEXT | TXTBIT_MULTILINE | TXTBIT_READONLY |
    TXTBIT_SHOWACCELERATOR | TXTBIT_USEPASSWORD | TXTBIT_HIDESELECTION |
    TXTBIT_SAVESELECTION | TXTBIT_AUTOWORDSEL | TXTBIT_VERTICAL |
    TXTBIT_WORDWRAP | TXTBIT_ALLOWBEEP | TXTBIT_DISABLEDRAG;

}  // namespace

// The reference keeps the engine alive through Settle, where a host callback may release the last
// one held outside.
TextEngine::Operation::Operation(TextEngine* engine) : engine_(engine) {
  engine_->AddRef();
  ++engine_->depth_;
}

TextEngine::Operation::~Operation() {
  // The depth reaches zero before Settle runs, so an operation started by a host callback during
  // settling counts as outermost and settles too.
  if (--engine_->depth_ == 0)
    engine_->Settle();
  // Must come last, since it may delete the engine.
  engine_->Release();
}

TextEngine::TextEngine(ITextHost* host) : host_(host) {
  // The view is handed the editor's address; editor_ is declared before view_ and so outlives it.
  view_ = std::make_unique<TextView>(host_, &editor_);
  input_ = std::make_unique<TextInput>(this);
  DWORD bits = 0;
  // A host that fails here gets every option off: a single line, editable, unwrapped and not a
  // password.
  if (FAILED(host_->TxGetPropertyBits(kStateBits, &bits)))
    bits = 0;
  bits_ = bits & kStateBits;
  ReadMaxLength();
  view_->ReadScrollBars();
  view_->ReadBackStyle();
  // Passing all the state bits as changed forces the first SetMode even when every bit is zero.
  ApplyBits(kStateBits);
  view_->ReadCharFormat();
  RECT client = {};
  if (SUCCEEDED(host_->TxGetClientRect(&client)))
    view_->SetClientRect(client);
  view_->ReadInsets();
}

TextEngine::~TextEngine() = default;

HRESULT TextEngine::QueryInterface(REFIID iid, void** out) {
  if (!out)
    return E_POINTER;
  // IUnknown is answered with the same face each time, as COM's identity rule demands; the two
  // interface bases have distinct pointers.
  if (iid == IID_IUnknown || iid == IID_ITextServices) {
    *out = static_cast<ITextServices*>(this);
  } else if (iid == IID_ITextDocument || iid == IID_IDispatch) {
    *out = static_cast<ITextDocument*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG TextEngine::AddRef() {
  return ++refs_;
}

ULONG TextEngine::Release() {
  // The count is kept in a local because refs_ is gone once the object is deleted.
  ULONG left = --refs_;
  if (left == 0)
    delete this;
  return left;
}

void TextEngine::ApplyBits(DWORD changed) {
  editor_.multi_line = (bits_ & TXTBIT_MULTILINE) != 0;
  editor_.read_only = (bits_ & TXTBIT_READONLY) != 0;
  editor_.password = (bits_ & TXTBIT_USEPASSWORD) != 0;
  // The remaining bits do not affect the view's mode, so a change of read-only alone skips
  // SetMode.
  if (!(changed & (TXTBIT_MULTILINE | TXTBIT_WORDWRAP | TXTBIT_USEPASSWORD)))
    return;
  // Zero tells the view that the text is not a password. A password whose character the host fails
  // to give, or gives as zero, is shown with asterisks.
  WCHAR password = 0;
  if (editor_.password &&
      (FAILED(host_->TxGetPasswordChar(&password)) || !password))
    password = L'*';
  view_->SetMode(editor_.multi_line, (bits_ & TXTBIT_WORDWRAP) != 0, password);
}

void TextEngine::ReadMaxLength() {
  DWORD length = 0xFFFFFFFF;
  if (FAILED(host_->TxGetMaxLength(&length)))
    length = 0xFFFFFFFF;
  // A lowered maximum does not shorten text already present; it limits later insertions.
  editor_.max_length = length;
}

size_t TextEngine::LineStart(size_t cp) {
  const WrappedLines& lines = view_->lines();
  return lines.line(lines.LineOf(cp)).start;
}

size_t TextEngine::NextLineStart(size_t cp) {
  const WrappedLines& lines = view_->lines();
  size_t line = lines.LineOf(cp);
  // The last line has no successor, so the end of the story stands in for it.
  return line + 1 < lines.count() ? lines.line(line + 1).start
                                  : editor_.length();
}

bool TextEngine::CopyToClipboard(size_t start, size_t end) {
  // An empty or reversed range is refused too, which keeps the length below from wrapping. |start|
  // must not exceed the story's length, or substr throws.
  if (editor_.password || start >= end)
    return false;
  return PutStoryOnClipboard(editor_.text().substr(start, end - start));
}

bool TextEngine::PasteFromClipboard(size_t start,
                                    size_t end,
                                    size_t* inserted) {
  *inserted = 0;
  std::wstring story;
  // Read-only is tested first, so the clipboard is not read in vain.
  if (editor_.read_only || !StoryFromClipboard(editor_.multi_line, &story))
    return false;
  bool cut = false;
  bool pasted = editor_.ReplaceLimited(start, end, story, &cut, inserted);
  // Reported even if nothing went in: a full story cuts the paste to nothing, and ReplaceLimited
  // then returns false with |cut| set.
  if (cut)
    MaxTextReached();
  return pasted;
}

// The hide bit matters only without focus; a focused engine shows its selection regardless.
bool TextEngine::ShowsSelection() const {
  return editor_.has_selection() &&
         (focused_ || !(bits_ & TXTBIT_HIDESELECTION));
}

void TextEngine::Settle() {
  // Replacing text with identical text still counts as a move, because the revision is compared
  // and not the characters.
  bool text_moved = editor_.revision() != settled_revision_;
  bool selection_moved = editor_.anchor() != settled_anchor_ ||
                         editor_.active() != settled_active_;
  if (text_moved || selection_moved)
    view_->EnsureVisible(editor_.active(), editor_.active_at_line_end());
  // Runs even when nothing moved, since a new client rectangle or property may have changed what
  // the bar should show.
  view_->SyncScrollBar();
  // A bar that came or went rewrapped the lines: the caret's line may have
  // moved.
  if (text_moved || selection_moved) {
    view_->EnsureVisible(editor_.active(), editor_.active_at_line_end());
    view_->SyncScrollBar();
  }
  view_->UpdateCaret(focused_, editor_.active(), editor_.active_at_line_end(),
                     editor_.has_selection());
  POINT scroll = {view_->scroll_x(), view_->scroll_y()};
  bool repaint = dirty_ || text_moved || selection_moved ||
                 focused_ != settled_focus_ || scroll.x != settled_scroll_.x ||
                 scroll.y != settled_scroll_.y;
  // Recorded before the host is called below. A callback may start an operation that settles at
  // once, and it must compare with this state rather than repeat the work or be overwritten
  // afterwards.
  settled_revision_ = editor_.revision();
  settled_anchor_ = editor_.anchor();
  settled_active_ = editor_.active();
  settled_focus_ = focused_;
  settled_scroll_ = scroll;
  dirty_ = false;
  if (repaint) {
    RECT client = view_->client();
    host_->TxInvalidateRect(&client, FALSE);
  }
  Notify();
}

void TextEngine::Notify() {
  // This one is sent whatever the event mask says. The flag is cleared before the call, so an
  // operation inside the handler does not send it again.
  if (max_text_) {
    max_text_ = false;
    host_->TxNotify(EN_MAXTEXT, nullptr);
  }
  if (editor_.revision() != notified_revision_) {
    // Recorded even when the mask suppresses EN_CHANGE, so turning the mask on later does not
    // report old edits.
    notified_revision_ = editor_.revision();
    if (event_mask_ & ENM_CHANGE) {
      CHANGENOTIFY change = {CN_TEXTCHANGED, nullptr};
      host_->TxNotify(EN_CHANGE, &change);
    }
  }
  // Read after EN_CHANGE: its handler may have moved the selection (and
  // notified that itself).
  CHARRANGE now = {static_cast<LONG>(editor_.selection_start()),
                   static_cast<LONG>(editor_.selection_end())};
  // Ordered ends are compared, so swapping the anchor and the active end of the same range is no
  // change to the host.
  if (now.cpMin != notified_selection_.cpMin ||
      now.cpMax != notified_selection_.cpMax) {
    notified_selection_ = now;
    if (event_mask_ & ENM_SELCHANGE) {
      SELCHANGE change = {};
      change.nmhdr.code = EN_SELCHANGE;
      change.chrg = now;
      LONG count = now.cpMax - now.cpMin;
      // One selected character gives SEL_TEXT alone; two or more add SEL_MULTICHAR.
      change.seltyp = count == 0
                          ? SEL_EMPTY
                          : (count > 1 ? SEL_TEXT | SEL_MULTICHAR : SEL_TEXT);
      host_->TxNotify(EN_SELCHANGE, &change);
    }
  }
}

HRESULT TextEngine::TxSendMessage(UINT msg,
                                  WPARAM wparam,
                                  LPARAM lparam,
                                  LRESULT* result) {
  // Stands in for a null |result|, so the code below can write through the pointer without testing
  // it.
  LRESULT ignored = 0;
  if (!result)
    result = &ignored;
  *result = 0;
  // Questions change nothing: they are answered without settling.
  switch (msg) {
    case EM_GETEVENTMASK:
      *result = static_cast<LRESULT>(event_mask_);
      return S_OK;
    case EM_EXGETSEL:
      // A null pointer is tolerated: nothing is written and the answer is still S_OK.
      if (CHARRANGE* range = reinterpret_cast<CHARRANGE*>(lparam)) {
        range->cpMin = static_cast<LONG>(editor_.selection_start());
        range->cpMax = static_cast<LONG>(editor_.selection_end());
      }
      return S_OK;
    case EM_GETSCROLLPOS:
      if (POINT* at = reinterpret_cast<POINT*>(lparam))
        *at = POINT{view_->scroll_x(), view_->scroll_y()};
      return S_OK;
  }
  // Everything from here on settles on return, after the message's own work is done.
  Operation operation(this);
  switch (msg) {
    // The answer is the previous mask, so it is read before the new one is stored.
    case EM_SETEVENTMASK:
      *result = static_cast<LRESULT>(event_mask_);
      event_mask_ = static_cast<DWORD>(lparam);
      return S_OK;
    case EM_EXSETSEL:
      if (const CHARRANGE* range = reinterpret_cast<CHARRANGE*>(lparam)) {
        size_t length = editor_.length();
        // A negative cpMin drops the selection and leaves the caret at its active end.
        if (range->cpMin < 0) {
          editor_.Select(editor_.active(), editor_.active());
        } else {
          size_t anchor = static_cast<size_t>(range->cpMin);
          // A negative cpMax means the end of the story, so {0, -1} selects everything. Select
          // clamps values past the end.
          size_t active =
              range->cpMax < 0 ? length : static_cast<size_t>(range->cpMax);
          editor_.Select(anchor, active);
        }
      }
      *result = static_cast<LRESULT>(editor_.selection_end());
      return S_OK;
    case EM_SETSCROLLPOS:
      if (const POINT* to = reinterpret_cast<POINT*>(lparam))
        view_->ScrollTo(to->x, to->y);
      return S_OK;
    default:
      // S_FALSE tells the host that the input handler did not take the message.
      return input_->Handle(msg, wparam, lparam, result) ? S_OK : S_FALSE;
  }
}

HRESULT TextEngine::TxDraw(DWORD,
                           LONG,
                           void*,
                           DVTARGETDEVICE*,
                           HDC dc,
                           HDC,
                           LPCRECT bounds,
                           LPCRECT,
                           LPRECT update,
                           BOOL(CALLBACK*)(DWORD),
                           DWORD,
                           LONG) {
  if (!dc)
    return E_INVALIDARG;
  // Drawing tells the host nothing: it may be painting right now.
  const RECT& client = view_->client();
  // Bounds that differ from the known client rectangle lay the view out anew before it is drawn.
  // dirty_ leaves the matching invalidation to the next settling, because the host is not called
  // from here.
  if (bounds &&
      (bounds->left != client.left || bounds->top != client.top ||
       bounds->right != client.right || bounds->bottom != client.bottom)) {
    view_->SetClientRect(*bounds);
    dirty_ = true;
  }
  view_->Draw(dc, update, editor_.selection_start(), editor_.selection_end(),
              ShowsSelection());
  return S_OK;
}

HRESULT TextEngine::TxGetHScroll(LONG* min,
                                 LONG* max,
                                 LONG* pos,
                                 LONG* page,
                                 BOOL* enabled) {
  view_->GetHScroll(min, max, pos, page, enabled);
  return S_OK;
}

HRESULT TextEngine::TxGetVScroll(LONG* min,
                                 LONG* max,
                                 LONG* pos,
                                 LONG* page,
                                 BOOL* enabled) {
  view_->GetVScroll(min, max, pos, page, enabled);
  return S_OK;
}

HRESULT TextEngine::OnTxSetCursor(DWORD,
                                  LONG,
                                  void*,
                                  DVTARGETDEVICE*,
                                  HDC,
                                  HDC,
                                  LPCRECT,
                                  INT x,
                                  INT y) {
  const RECT& view = view_->view();
  // The right and bottom edges are outside, as usual for a RECT. The second argument of
  // TxSetCursor is true only over the text area.
  bool text =
      x >= view.left && x < view.right && y >= view.top && y < view.bottom;
  host_->TxSetCursor(LoadCursorW(nullptr, text ? IDC_IBEAM : IDC_ARROW), text);
  return S_OK;
}

HRESULT TextEngine::TxQueryHitPoint(DWORD,
                                    LONG,
                                    void*,
                                    DVTARGETDEVICE*,
                                    HDC,
                                    HDC,
                                    LPCRECT client,
                                    INT x,
                                    INT y,
                                    DWORD* hit) {
  if (!hit)
    return E_INVALIDARG;
  // The caller's rectangle wins over the stored one. With a box from 0 to 100, x = 99 hits and x =
  // 100 does not.
  const RECT& box = client ? *client : view_->client();
  bool inside =
      x >= box.left && x < box.right && y >= box.top && y < box.bottom;
  *hit = inside ? TXTHITRESULT_HIT : TXTHITRESULT_NOHIT;
  return S_OK;
}

HRESULT TextEngine::OnTxInPlaceActivate(LPCRECT client) {
  Operation operation(this);
  active_ = true;
  RECT rect = {};
  // The rectangle is taken from the caller, else from the host, else stays as it was.
  if (client)
    rect = *client;
  else if (FAILED(host_->TxGetClientRect(&rect)))
    rect = view_->client();
  view_->SetClientRect(rect);
  // Insets are read after the client rectangle is set, the order the constructor and
  // OnTxPropertyBitsChange also follow.
  view_->ReadInsets();
  dirty_ = true;
  return S_OK;
}

HRESULT TextEngine::OnTxInPlaceDeactivate() {
  Operation operation(this);
  active_ = false;
  // Focus goes with activation, so settling updates the caret as unfocused and repaints.
  // Activating does not bring focus back by itself.
  focused_ = false;
  return S_OK;
}

HRESULT TextEngine::OnTxUIActivate() {
  return S_OK;
}

HRESULT TextEngine::OnTxUIDeactivate() {
  return S_OK;
}

HRESULT TextEngine::TxGetText(BSTR* text) {
  if (!text)
    return E_INVALIDARG;
  *text = SysAllocStringLen(editor_.text().data(),
                            static_cast<UINT>(editor_.length()));
  // An empty story still yields an allocated empty string, so null here means that memory ran out.
  // The caller owns the string.
  return *text ? S_OK : E_OUTOFMEMORY;
}

HRESULT TextEngine::TxSetText(LPCWSTR text) {
  Operation operation(this);
  // Null text empties the story. Read-only does not stop this call, and text beyond the maximum is
  // cut without EN_MAXTEXT.
  std::wstring story =
      text ? StoryText(text, wcslen(text), editor_.multi_line) : std::wstring();
  if (story.size() > editor_.max_length)
    story.resize(editor_.max_length);
  // Even the same text again is a change (and reported as one).
  editor_.Replace(0, editor_.length(), story);
  // Replace would carry a selection end from inside the old text to the end of the new. With the
  // caret at 0, settling also keeps the view at the top.
  editor_.Select(0, 0);
  view_->ScrollTo(0, 0);
  return S_OK;
}

HRESULT TextEngine::TxGetCurTargetX(LONG*) {
  return E_NOTIMPL;
}

HRESULT TextEngine::TxGetBaseLinePos(LONG*) {
  return E_NOTIMPL;
}

HRESULT TextEngine::TxGetNaturalSize(DWORD,
                                     HDC,
                                     HDC,
                                     DVTARGETDEVICE*,
                                     DWORD,
                                     const SIZE*,
                                     LONG*,
                                     LONG*) {
  return E_NOTIMPL;
}

HRESULT TextEngine::TxGetDropTarget(IUnknown** target) {
  if (target)
    *target = nullptr;
  return E_NOTIMPL;  // Text is not dragged in.
}

HRESULT TextEngine::OnTxPropertyBitsChange(DWORD mask, DWORD bits) {
  Operation operation(this);
  DWORD before = bits_;
  // Only bits named in |mask| change. If multi-line and read-only are set, a mask of read-only
  // with zero bits leaves multi-line alone, and the XOR below passes just read-only as changed.
  bits_ = (bits_ & ~(mask & kStateBits)) | (bits & mask & kStateBits);
  ApplyBits(before ^ bits_);
  // For this and the following flags the mask alone counts: it says that a value must be fetched
  // from the host again.
  if (mask & TXTBIT_CHARFORMATCHANGE)
    view_->ReadCharFormat();
  if (mask & TXTBIT_MAXLENGTHCHANGE)
    ReadMaxLength();
  if (mask & TXTBIT_SCROLLBARCHANGE)
    view_->ReadScrollBars();
  if (mask & TXTBIT_BACKSTYLECHANGE)
    view_->ReadBackStyle();
  if (mask & TXTBIT_CLIENTRECTCHANGE) {
    RECT client = {};
    if (SUCCEEDED(host_->TxGetClientRect(&client)))
      view_->SetClientRect(client);
  }
  // A new client rectangle also calls for fresh insets, read once the rectangle is in place.
  if (mask & (TXTBIT_CLIENTRECTCHANGE | TXTBIT_VIEWINSETCHANGE))
    view_->ReadInsets();
  dirty_ = true;
  return S_OK;
}

HRESULT TextEngine::TxGetCachedSize(DWORD*, DWORD*) {
  return E_NOTIMPL;
}

HRESULT TextEngine::GetSelection(ITextSelection** selection) {
  if (!selection)
    return E_INVALIDARG;
  *selection = new TextRange(this, true, 0, 0);
  return S_OK;
}

HRESULT TextEngine::Range(LONG cp1, LONG cp2, ITextRange** range) {
  if (!range)
    return E_INVALIDARG;
  LONG length = static_cast<LONG>(editor_.length());
  // Clamped while still signed, then ordered: in a story of 5, the pair 9 and -3 gives the range 0
  // to 5.
  cp1 = std::max<LONG>(0, std::min(cp1, length));
  cp2 = std::max<LONG>(0, std::min(cp2, length));
  *range = new TextRange(this, false, static_cast<size_t>(std::min(cp1, cp2)),
                         static_cast<size_t>(std::max(cp1, cp2)));
  return S_OK;
}

}  // namespace richedit
}  // namespace platform

HRESULT WINAPI CreateTextServices(IUnknown* punkOuter,
                                  ITextHost* pITextHost,
                                  IUnknown** ppUnk) {
  // The result is nulled before the other checks, so those failures leave no stale pointer behind.
  if (!ppUnk)
    return E_POINTER;
  *ppUnk = nullptr;
  if (!pITextHost)
    return E_INVALIDARG;
  // The engine cannot be part of an outer object, so aggregation is refused.
  if (punkOuter)
    return CLASS_E_NOAGGREGATION;
  *ppUnk = static_cast<ITextServices*>(
      new platform::richedit::TextEngine(pITextHost));
  // The engine starts with a count of one, and that reference now belongs to the caller.
  return S_OK;
}
