/*
 * Implements the text document's ranges and its selection with one class. start(), end() and Set()
 * hide the difference: the selection goes to the editor for its ends, a range uses its own two
 * fields. Methods that move work out new positions with Step and store them through Set, which
 * keeps them ordered and inside the story. Edits go to the editor, and ranges learn of
 * replacements through OnReplaced. Calls that change text or ends open a TextEngine::Operation
 * first and hold it until they return.
 */
#include "platform/richedit/text_range.h"

#include <stdlib.h>

#include <algorithm>
#include <string>

#include "platform/richedit/story_text.h"
#include "platform/richedit/text_clipboard.h"
#include "platform/richedit/text_engine.h"

namespace platform {
namespace richedit {

namespace {

// Other units, such as tomParagraph, are refused by the callers with E_NOTIMPL. Step relies on
// this, as it treats whatever is left over as tomStory.
bool Supported(LONG unit) {
  return unit == tomCharacter || unit == tomWord || unit == tomLine ||
         unit == tomStory;
}

}  // namespace

// The count starts at one, so the creator holds the first reference and must release it. A
// selection doesn't observe the story, because it has no ends of its own to keep up to date.
TextRange::TextRange(TextEngine* engine,
                     bool selection,
                     size_t start,
                     size_t end)
    : engine_(engine),
      editor_(engine->editor()),
      selection_(selection),
      start_(start),
      end_(end) {
  engine_->AddRef();
  if (!selection_)
    editor_.AddObserver(this);
}

TextRange::~TextRange() {
  // This must come before the engine is released: that may be the last reference, and the editor
  // belongs to the engine.
  if (!selection_)
    editor_.RemoveObserver(this);
  engine_->Release();
}

HRESULT TextRange::QueryInterface(REFIID iid, void** out) {
  if (!out)
    return E_POINTER;
  // A plain range denies being an ITextSelection. One pointer serves all the accepted interfaces,
  // since they form a single line of inheritance.
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_ITextRange ||
      (selection_ && iid == IID_ITextSelection)) {
    *out = static_cast<ITextSelection*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG TextRange::AddRef() {
  return ++refs_;
}

ULONG TextRange::Release() {
  // Kept in a local because refs_ is gone once the object is deleted.
  ULONG left = --refs_;
  if (left == 0)
    delete this;
  return left;
}

size_t TextRange::start() const {
  return selection_ ? editor_.selection_start() : start_;
}

size_t TextRange::end() const {
  return selection_ ? editor_.selection_end() : end_;
}

// Accepts positions past the story's end and an end before the start. With a length of 11, Set(20,
// 5) gives 11 and 11. For the selection, the start becomes the anchor and the end the active side.
void TextRange::Set(size_t start, size_t end) {
  start = std::min(start, editor_.length());
  end = std::min(std::max(start, end), editor_.length());
  if (selection_) {
    editor_.Select(start, end);
  } else {
    start_ = start;
    end_ = end;
  }
}

// Removing 4 characters at 3 moves a range of 8 to 13 to 4 to 9. The max keeps the range from
// turning inside out when the edit overlaps it.
void TextRange::OnReplaced(size_t at, size_t removed, size_t inserted) {
  start_ = MapStart(start_, at, removed, inserted);
  end_ = std::max(start_, MapEnd(end_, at, removed, inserted));
}

// The caller owns the string and frees it with SysFreeString. An empty range gives an empty
// string, not null.
HRESULT TextRange::GetText(BSTR* text) {
  if (!text)
    return E_INVALIDARG;
  *text = SysAllocStringLen(editor_.text().data() + start(),
                            static_cast<UINT>(end() - start()));
  return *text ? S_OK : E_OUTOFMEMORY;
}

HRESULT TextRange::SetText(BSTR text) {
  if (editor_.read_only)
    return E_ACCESSDENIED;
  TextEngine::Operation operation(engine_);
  std::wstring story =
      text ? StoryText(text, SysStringLen(text), editor_.multi_line)
           : std::wstring();
  // Taken before the edit, which can shift the ends. Afterwards the range covers the new text,
  // measured as StoryText left it, not as it was passed in. A null |text| just deletes.
  size_t at = start();
  editor_.Replace(at, end() - at, story);
  Set(at, at + story.size());
  return S_OK;
}

HRESULT TextRange::GetStart(LONG* cp) {
  if (!cp)
    return E_INVALIDARG;
  *cp = static_cast<LONG>(start());
  return S_OK;
}

HRESULT TextRange::GetEnd(LONG* cp) {
  if (!cp)
    return E_INVALIDARG;
  *cp = static_cast<LONG>(end());
  return S_OK;
}

HRESULT TextRange::GetStoryLength(LONG* count) {
  if (!count)
    return E_INVALIDARG;
  *count = static_cast<LONG>(editor_.length());
  return S_OK;
}

HRESULT TextRange::Collapse(LONG start_side) {
  TextEngine::Operation operation(engine_);
  // Zero picks the end; any other value picks the start.
  size_t at = start_side ? start() : end();
  Set(at, at);
  return S_OK;
}

size_t TextRange::Step(LONG unit, size_t pos, bool forward) {
  size_t length = editor_.length();
  switch (unit) {
    case tomCharacter:
      return forward ? std::min(pos + 1, length) : (pos ? pos - 1 : 0);
    case tomWord:
      return forward ? editor_.NextWord(pos) : editor_.PreviousWord(pos);
    case tomLine: {
      if (forward)
        return engine_->NextLineStart(pos);
      // Going back from inside a line stops at that line's start, and only from there at the
      // previous one's. In "ab\rcdef", 5 goes to 3 and 3 goes to 0.
      size_t line_start = engine_->LineStart(pos);
      if (line_start < pos)
        return line_start;
      return pos ? engine_->LineStart(pos - 1) : 0;
    }
    default:  // tomStory
      return forward ? length : 0;
  }
}

bool TextRange::IsBoundary(LONG unit, size_t pos) {
  if (pos == 0 || pos >= editor_.length() || unit == tomCharacter)
    return true;
  if (unit == tomLine)
    return engine_->LineStart(pos) == pos;
  // Stepping back from one past |pos| returns to |pos| only if a word starts there. In "one two"
  // that holds for 4 but not for 5, which goes back to 4.
  if (unit == tomWord)
    return editor_.PreviousWord(pos + 1) == pos;
  return false;
}

// Grows both ends outward to whole units. |delta| gets the characters added on both sides
// together, and S_FALSE means that the range already fitted.
HRESULT TextRange::Expand(LONG unit, LONG* delta) {
  if (!Supported(unit))
    return E_NOTIMPL;
  TextEngine::Operation operation(engine_);
  size_t s = start(), e = end();
  size_t new_start = s, new_end = e;
  switch (unit) {
    case tomCharacter:
      if (s == e)
        new_end = std::min(s + 1, editor_.length());
      break;
    case tomWord: {
      size_t ignored;
      editor_.WordAround(s, &new_start, &ignored);
      // The end is exclusive, so the last character inside is looked up. Looking up |e| itself
      // would draw in the next word when the range already stops at a boundary.
      editor_.WordAround(e > s ? e - 1 : s, &ignored, &new_end);
      break;
    }
    case tomLine:
      new_start = engine_->LineStart(s);
      // A non-empty range that ends at a line start is already whole there and keeps its end. An
      // empty one takes the line it stands in.
      if (e == s || engine_->LineStart(e) != e)
        new_end = engine_->NextLineStart(e == s ? s : e - 1);
      break;
    default:
      new_start = 0;
      new_end = editor_.length();
  }
  // Whatever the lookups returned, the range never shrinks.
  new_end = std::max(new_end, e);
  new_start = std::min(new_start, s);
  Set(new_start, new_end);
  if (delta)
    *delta = static_cast<LONG>((s - new_start) + (new_end - e));
  return new_start != s || new_end != e ? S_OK : S_FALSE;
}

HRESULT TextRange::SetRange(LONG anchor, LONG active) {
  TextEngine::Operation operation(engine_);
  size_t a = static_cast<size_t>(std::max<LONG>(anchor, 0));
  size_t b = static_cast<size_t>(std::max<LONG>(active, 0));
  // The order of the two arguments is lost: SetRange(7, 3) gives 3 to 7. Negative values count as
  // 0, and Set limits the upper side.
  Set(std::min(a, b), std::max(a, b));
  return S_OK;
}

HRESULT TextRange::Select() {
  if (selection_)
    return S_OK;
  TextEngine::Operation operation(engine_);
  editor_.Select(start_, end_);
  return S_OK;
}

// Always leaves an insertion point, except for a zero |count|, which changes nothing.
HRESULT TextRange::Move(LONG unit, LONG count, LONG* delta) {
  if (delta)
    *delta = 0;
  if (!Supported(unit))
    return E_NOTIMPL;
  if (count == 0)
    return S_FALSE;
  TextEngine::Operation operation(engine_);
  bool forward = count > 0;
  LONG left = std::abs(count);
  size_t s = start(), e = end();
  size_t at = forward ? e : s;
  LONG moved = 0;
  // Collapsing a range counts as one unit, once at a unit boundary.
  if (s != e) {
    // In "hello world", moving 2 to 4 forward by one word goes on from 4 to 6. Moving 0 to 6 stays
    // at 6, a boundary already, and that still counts as the one unit.
    if (!IsBoundary(unit, at))
      at = Step(unit, at, forward);
    moved = 1;
    --left;
  }
  for (; left > 0; --left) {
    size_t next = Step(unit, at, forward);
    // Step stands still at the story's ends, so |delta| can be smaller than what was asked for.
    if (next == at)
      break;
    at = next;
    ++moved;
  }
  Set(at, at);
  if (delta)
    *delta = forward ? moved : -moved;
  return moved ? S_OK : S_FALSE;
}

HRESULT TextRange::MoveEdge(bool start_edge,
                            LONG unit,
                            LONG count,
                            LONG* delta) {
  if (delta)
    *delta = 0;
  if (!Supported(unit))
    return E_NOTIMPL;
  TextEngine::Operation operation(engine_);
  size_t s = start(), e = end();
  size_t at = start_edge ? s : e;
  LONG moved = 0;
  for (LONG left = std::abs(count); left > 0; --left) {
    size_t next = Step(unit, at, count > 0);
    if (next == at)
      break;
    at = next;
    ++moved;
  }
  // An edge that passes the other takes it along: moving the start of 2 to 5 forward by six
  // characters gives 8 to 8.
  if (start_edge)
    Set(at, std::max(at, e));
  else
    Set(std::min(s, at), at);
  if (delta)
    *delta = count > 0 ? moved : -moved;
  return moved ? S_OK : S_FALSE;
}

HRESULT TextRange::MoveStart(LONG unit, LONG count, LONG* delta) {
  return MoveEdge(true, unit, count, delta);
}

HRESULT TextRange::MoveEnd(LONG unit, LONG count, LONG* delta) {
  return MoveEdge(false, unit, count, delta);
}

HRESULT TextRange::Delete(LONG unit, LONG count, LONG* delta) {
  if (delta)
    *delta = 0;
  if (unit == 0)
    unit = tomCharacter;
  if (!Supported(unit))
    return E_NOTIMPL;
  if (editor_.read_only)
    return E_ACCESSDENIED;
  TextEngine::Operation operation(engine_);
  size_t s = start(), e = end();
  // A non-empty range is deleted whole, whatever |unit| and |count| say.
  if (s == e) {
    // From an insertion point: |count| units forward (or back).
    for (LONG left = std::abs(count); left > 0; --left) {
      // One side grows while the other stays at the insertion point. At the story's edge nothing
      // grows, and the call ends below with S_FALSE and no edit.
      if (count > 0)
        e = Step(unit, e, true);
      else
        s = Step(unit, s, false);
    }
  }
  if (s == e)
    return S_FALSE;
  editor_.Replace(s, e - s, std::wstring());
  Set(s, s);
  if (delta)
    *delta = count < 0 ? -1 : 1;
  return S_OK;
}

HRESULT TextRange::Cut(VARIANT* data) {
  if (data)
    return E_NOTIMPL;  // Only the clipboard, not a data object.
  // Password text must not leave through the clipboard, so Copy refuses it too. Copy does allow
  // read-only text, since it edits nothing.
  if (editor_.read_only || editor_.password)
    return E_ACCESSDENIED;
  TextEngine::Operation operation(engine_);
  size_t s = start(), e = end();
  // Copying comes first, so if it fails the text stays.
  if (!engine_->CopyToClipboard(s, e))
    return S_FALSE;
  editor_.Replace(s, e - s, std::wstring());
  Set(s, s);
  return S_OK;
}

HRESULT TextRange::Copy(VARIANT* data) {
  if (data)
    return E_NOTIMPL;
  if (editor_.password)
    return E_ACCESSDENIED;
  return engine_->CopyToClipboard(start(), end()) ? S_OK : S_FALSE;
}

HRESULT TextRange::Paste(VARIANT* data, LONG) {
  if (data)
    return E_NOTIMPL;
  if (editor_.read_only)
    return E_ACCESSDENIED;
  TextEngine::Operation operation(engine_);
  // Read before the paste, because the insertion point is placed relative to the old start.
  size_t s = start();
  size_t inserted = 0;
  if (!engine_->PasteFromClipboard(s, end(), &inserted))
    return S_FALSE;
  Set(s + inserted, s + inserted);
  return S_OK;
}

// The answer comes both as the HRESULT and in |value|, which may be null. tomTrue is -1, so
// callers shouldn't compare with 1.
HRESULT TextRange::CanPaste(VARIANT* data, LONG, LONG* value) {
  bool can = !data && !editor_.read_only && ClipboardHasText();
  if (value)
    *value = can ? tomTrue : tomFalse;
  return can ? S_OK : S_FALSE;
}

HRESULT TextRange::CanEdit(LONG* value) {
  bool can = !editor_.read_only;
  if (value)
    *value = can ? tomTrue : tomFalse;
  return can ? S_OK : S_FALSE;
}

// Only emptiness is looked at, so a plain range gets a selection type as well.
HRESULT TextRange::GetType(LONG* type) {
  if (!type)
    return E_INVALIDARG;
  *type = start() == end() ? tomSelectionIP : tomSelectionNormal;
  return S_OK;
}

}  // namespace richedit
}  // namespace platform
