/*
 * Turns the window messages a host forwards into edits and selection changes on the engine's
 * editor. Handle sorts the messages and its result says whether the input took one. Caret moves
 * from keys and the mouse mostly end in MoveTo, while typing goes through Type. Three pieces of
 * state outlast a message: the column that Up and Down aim for, the drag in progress, and the
 * first half of a surrogate pair. Edits and sideways moves reset the column, so that the next Up
 * or Down measures it afresh.
 */
#include "platform/richedit/text_input.h"

#include <algorithm>
#include <string>

#include "platform/input.h"
#include "platform/richedit/story_text.h"
#include "platform/richedit/text_engine.h"

namespace platform {
namespace richedit {

namespace {

// GetKeyState sets the top bit of its SHORT while a key is held, which makes the value negative.
// The low toggle bit doesn't affect the test.
bool Down(int vk) {
  return GetKeyState(vk) < 0;
}

// The macros sign-extend each half, so a drag that leaves the window to the left or above gives
// negative coordinates, not huge ones.
POINT PointOf(LPARAM lparam) {
  return POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
}

}  // namespace

TextInput::TextInput(TextEngine* engine) : engine_(engine) {}

bool TextInput::Handle(UINT message,
                       WPARAM wparam,
                       LPARAM lparam,
                       LRESULT* result) {
  switch (message) {
    case WM_SETFOCUS:
      engine_->set_focused(true);
      return true;
    case WM_KILLFOCUS:
      engine_->set_focused(false);
      // The flag is cleared before the capture is let go, so a WM_CAPTURECHANGED that follows
      // finds the drag already over.
      if (dragging_) {
        dragging_ = false;
        engine_->host()->TxSetCapture(FALSE);
      }
      return true;
    case WM_KEYDOWN:
      return OnKeyDown(static_cast<UINT>(wparam));
    case WM_UNICHAR:
      if (wparam == UNICODE_NOCHAR) {
        *result = TRUE;  // Yes, it takes WM_UNICHAR.
        return true;
      }
      return OnChar(static_cast<UINT32>(wparam));
    case WM_CHAR:
    case WM_IME_CHAR:
      return OnChar(static_cast<UINT32>(wparam));
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      OnButtonDown(PointOf(lparam), wparam, message == WM_LBUTTONDBLCLK);
      return true;
    case WM_MOUSEMOVE:
      // Moves count only between a press and its release. They extend from the anchor that
      // OnButtonDown set.
      if (!dragging_)
        return false;
      {
        bool at_line_end = false;
        size_t cp = engine_->view().HitTest(PointOf(lparam), &at_line_end);
        MoveTo(cp, true, at_line_end);
      }
      return true;
    case WM_LBUTTONUP:
      // The release after a double click can come here with no drag begun; it is then left to the
      // host.
      if (!dragging_)
        return false;
      dragging_ = false;
      engine_->host()->TxSetCapture(FALSE);
      return true;
    // The capture is already gone, so there is nothing to release, only the drag to forget.
    case WM_CAPTURECHANGED:
      dragging_ = false;
      return false;
    default:
      return false;
  }
}

bool TextInput::OnKeyDown(UINT vk) {
  TextEditor& editor = engine_->editor();
  bool control = Down(VK_CONTROL);
  bool shift = Down(VK_SHIFT);
  switch (vk) {
    case VK_LEFT:
    case VK_RIGHT:
      Horizontal(vk == VK_RIGHT, control, shift);
      return true;
    case VK_UP:
    case VK_DOWN:
      Vertical(vk == VK_UP ? -1 : 1, shift);
      return true;
    case VK_HOME:
    case VK_END:
      HomeEnd(vk == VK_END, control, shift);
      return true;
    case VK_DELETE:
      // Shift+Delete is the old cut key. With Control held as well it deletes up to the next word
      // instead.
      if (shift && !control) {
        Cut();
      } else {
        size_t at = editor.active();
        editor.DeleteTo(control ? editor.NextWord(at) : at + 1);
        goal_x_ = -1;
      }
      return true;
    case VK_INSERT:
      if (control)
        Copy();
      else if (shift)
        Paste();
      return true;
    case 'A':
    case 'C':
    case 'V':
    case 'X':
      // Without Control these are plain letters. They are refused here and typed when their
      // character message arrives.
      if (!control)
        return false;
      if (vk == 'A')
        SelectAll();
      else if (vk == 'C')
        Copy();
      else if (vk == 'V')
        Paste();
      else
        Cut();
      return true;
    default:
      return false;
  }
}

// Takes one UTF-16 unit or one whole code point per call. A high surrogate waits for the next
// call, and a low one with nothing waiting is swallowed.
bool TextInput::OnChar(UINT32 c) {
  TextEditor& editor = engine_->editor();
  // A character beyond the BMP may come as two UTF-16 units.
  if (c >= 0xD800 && c <= 0xDBFF) {
    high_surrogate_ = static_cast<wchar_t>(c);
    return true;
  }
  if (c >= 0xDC00 && c <= 0xDFFF) {
    if (!high_surrogate_)
      return true;
    // For example 0xD840 then 0xDC00 gives 0x10000 + (0x40 << 10) + 0 = 0x20000.
    c = 0x10000 + ((static_cast<UINT32>(high_surrogate_) - 0xD800) << 10) +
        (c - 0xDC00);
  }
  // This also drops a high surrogate that was followed by something other than its low half, so it
  // can't join a later one.
  high_surrogate_ = 0;
  switch (c) {
    case 0x08:  // Backspace
      // Positions are unsigned: at 0 the subtraction would wrap, so the target stays 0.
      editor.DeleteTo(editor.active() ? editor.active() - 1 : 0);
      goal_x_ = -1;
      return true;
    case 0x7F:  // Control+Backspace
      editor.DeleteTo(editor.PreviousWord(editor.active()));
      goal_x_ = -1;
      return true;
    case L'\r':
    case L'\t':
      // A single line leaves Return and Tab to its host.
      if (!editor.multi_line)
        return false;
      Type(std::wstring(1, static_cast<wchar_t>(c)));
      return true;
    // A line feed (0x0A) ends up here too and is refused, even in multi-line text.
    default:
      // Control characters (Control+letter, Escape) type nothing.
      if (c < 0x20 || (c >= 0x80 && c <= 0x9F))
        return false;
      Type(std::wstring(1, static_cast<wchar_t>(c)));
      return true;
  }
}

// StoryText prepares the text for a single or multi-line story before it replaces the selection.
// When the editor reports that it had to cut the text, the engine is told that the limit was
// reached.
void TextInput::Type(const std::wstring& text) {
  TextEditor& editor = engine_->editor();
  bool cut = false;
  editor.TypeOver(StoryText(text.data(), text.size(), editor.multi_line), &cut);
  if (cut)
    engine_->MaxTextReached();
  goal_x_ = -1;
}

void TextInput::OnButtonDown(POINT point, WPARAM keys, bool double_click) {
  if (!engine_->focused())
    engine_->host()->TxSetFocus();
  TextEditor& editor = engine_->editor();
  bool at_line_end = false;
  size_t cp = engine_->view().HitTest(point, &at_line_end);
  goal_x_ = -1;
  // A double click starts no drag and takes no capture, so small mouse moves before the release
  // don't disturb the selected word.
  if (double_click) {
    size_t start, end;
    editor.WordAround(cp, &start, &end);
    editor.Select(start, end);
    return;
  }
  MoveTo(cp, (keys & MK_SHIFT) != 0, at_line_end);
  dragging_ = true;
  engine_->host()->TxSetCapture(TRUE);
}

// Leaves goal_x_ alone, because Vertical needs it to survive its own moves. Other callers reset it
// themselves.
void TextInput::MoveTo(size_t cp, bool extend, bool at_line_end) {
  TextEditor& editor = engine_->editor();
  editor.Select(extend ? editor.anchor() : cp, cp, at_line_end);
}

void TextInput::Horizontal(bool forward, bool word, bool extend) {
  TextEditor& editor = engine_->editor();
  goal_x_ = -1;
  // A plain arrow only drops the selection: with 2 to 4 selected, Left goes to 2 and Right to 4.
  // With Control it steps by a word from the active end instead.
  if (!extend && !word && editor.has_selection()) {
    MoveTo(forward ? editor.selection_end() : editor.selection_start(), false);
    return;
  }
  size_t at = editor.active();
  size_t to;
  if (word)
    to = forward ? editor.NextWord(at) : editor.PreviousWord(at);
  else
    to = forward ? std::min(at + 1, editor.length()) : (at ? at - 1 : 0);
  MoveTo(to, extend);
}

void TextInput::Vertical(int lines, bool extend) {
  TextEditor& editor = engine_->editor();
  if (!editor.multi_line)
    return;
  TextView& view = engine_->view();
  size_t line = view.CaretLine(editor.active(), editor.active_at_line_end());
  // Measured only on the first of a run of vertical moves. In "ab\rcdef" with the caret at 7, Up
  // lands at 2 because the line is shorter, yet Down returns to 7 since the wider column was kept.
  if (goal_x_ < 0)
    goal_x_ = view.XInLine(line, editor.active());
  long target = static_cast<long>(line) + lines;
  if (target < 0 || target >= static_cast<long>(view.lines().count()))
    return;
  bool at_line_end = false;
  size_t cp =
      view.PositionInLine(static_cast<size_t>(target), goal_x_, &at_line_end);
  MoveTo(cp, extend, at_line_end);
}

void TextInput::HomeEnd(bool end, bool story, bool extend) {
  TextEditor& editor = engine_->editor();
  goal_x_ = -1;
  if (story) {
    MoveTo(end ? editor.length() : 0, extend);
    return;
  }
  TextView& view = engine_->view();
  const WrappedLines& lines = view.lines();
  size_t line = view.CaretLine(editor.active(), editor.active_at_line_end());
  if (!end) {
    MoveTo(lines.line(line).start, extend);
    return;
  }
  // The end of a wrapped line is also the next line's start: the caret
  // stays on this one.
  bool wrapped = !lines.line(line).mark && line + 1 < lines.count();
  // On the last line |wrapped| is false, as no following line shares the position.
  MoveTo(lines.ContentEnd(line), extend, wrapped);
}

void TextInput::Copy() {
  TextEditor& editor = engine_->editor();
  if (editor.has_selection())
    engine_->CopyToClipboard(editor.selection_start(), editor.selection_end());
}

void TextInput::Cut() {
  TextEditor& editor = engine_->editor();
  if (!editor.has_selection() || editor.read_only)
    return;
  // The text is deleted only once it has reached the clipboard, so a failed copy loses nothing.
  if (engine_->CopyToClipboard(editor.selection_start(),
                               editor.selection_end()))
    editor.DeleteTo(editor.active());
  goal_x_ = -1;
}

void TextInput::Paste() {
  TextEditor& editor = engine_->editor();
  // Read before the paste, which replaces the selection. With 3 to 5 selected and four characters
  // inserted, the caret goes to 3 + 4 = 7.
  size_t start = editor.selection_start();
  size_t inserted = 0;
  if (engine_->PasteFromClipboard(start, editor.selection_end(), &inserted))
    editor.Select(start + inserted, start + inserted);
  goal_x_ = -1;
}

void TextInput::SelectAll() {
  TextEditor& editor = engine_->editor();
  // The anchor is at 0 and the active end at the story's end, so Shift+Left then gives up the last
  // character.
  editor.Select(0, editor.length());
  goal_x_ = -1;
}

}  // namespace richedit
}  // namespace platform
