/*
 * Keeps the story as one string and sends edits through Replace, the one place that alters the
 * text. ReplaceLimited and DeleteTo test the options first. Replace then counts the revision and
 * moves the selection's ends before it tells the observers, so they see the finished state.
 * TypeOver and DeleteTo place the caret last, with Select.
 */
#include "platform/richedit/text_editor.h"

#include <algorithm>

namespace platform {
namespace richedit {

// When 3 characters at 5 become 1, position 6 goes to 5 here and to 6 in MapEnd, while 8 becomes 6
// in both.
size_t MapStart(size_t pos, size_t at, size_t removed, size_t inserted) {
  if (pos <= at)
    return pos;
  if (pos >= at + removed)
    return pos - removed + inserted;
  return at;
}

size_t MapEnd(size_t pos, size_t at, size_t removed, size_t inserted) {
  // Tested first, so a pure insertion at |pos| leaves it before the new text.
  if (pos <= at)
    return pos;
  if (pos >= at + removed)
    return pos - removed + inserted;
  return at + inserted;
}

TextEditor::TextEditor() : words_(TextBreaks::kWord) {}

void TextEditor::Select(size_t anchor, size_t active, bool at_line_end) {
  anchor_ = std::min(anchor, text_.size());
  active_ = std::min(active, text_.size());
  at_line_end_ = at_line_end;
}

void TextEditor::Replace(size_t at, size_t removed, const std::wstring& text) {
  at = std::min(at, text_.size());
  // Needs the clamped |at|, or the subtraction could wrap.
  removed = std::min(removed, text_.size() - at);
  text_.replace(at, removed, text);
  ++revision_;
  size_t inserted = text.size();
  anchor_ = MapEnd(anchor_, at, removed, inserted);
  active_ = MapEnd(active_, at, removed, inserted);
  // Observers may go away while told (a range released by its owner).
  std::vector<StoryObserver*> told = observers_;
  for (StoryObserver* observer : told) {
    // Looked up in the live list, so an observer removed by an earlier one is skipped without
    // touching its pointer.
    if (std::find(observers_.begin(), observers_.end(), observer) !=
        observers_.end())
      observer->OnReplaced(at, removed, inserted);
  }
}

bool TextEditor::ReplaceLimited(size_t start,
                                size_t end,
                                std::wstring text,
                                bool* cut,
                                size_t* inserted) {
  *cut = false;
  *inserted = 0;
  if (read_only)
    return false;
  end = std::min(end, text_.size());
  start = std::min(start, end);
  size_t kept = text_.size() - (end - start);
  // Replacing 2 of 9 characters under a maximum of 10 keeps 7 and leaves room for 3. A story
  // already over its maximum gets 0 instead of a wrapped difference.
  size_t room = max_length > kept ? max_length - kept : 0;
  if (text.size() > room) {
    text.resize(room);
    *cut = true;
  }
  // *cut may be true here: a full story refused the whole insertion.
  if (text.empty() && start == end)
    return false;
  Replace(start, end - start, text);
  *inserted = text.size();
  return true;
}

bool TextEditor::TypeOver(const std::wstring& text, bool* cut) {
  size_t start = selection_start();
  size_t inserted = 0;
  if (!ReplaceLimited(start, selection_end(), text, cut, &inserted))
    return false;
  // Replace leaves a replaced selection spanning the new text, and a bare caret in front of it.
  Select(start + inserted, start + inserted);
  return true;
}

bool TextEditor::DeleteTo(size_t other) {
  if (read_only)
    return false;
  size_t start = selection_start();
  size_t end = selection_end();
  if (start == end) {
    // |other| may lie on either side of the caret.
    start = std::min(active_, std::min(other, text_.size()));
    end = std::max(active_, std::min(other, text_.size()));
  }
  if (start == end)
    return false;
  Replace(start, end - start, std::wstring());
  Select(start, start);
  return true;
}

size_t TextEditor::NextWord(size_t pos) {
  if (password)
    return text_.size();
  return NextWordStart(&words_, text_.data(), text_.size(), pos);
}

size_t TextEditor::PreviousWord(size_t pos) {
  if (password)
    return 0;
  return PreviousWordStart(&words_, text_.data(), text_.size(), pos);
}

void TextEditor::WordAround(size_t pos, size_t* start, size_t* end) {
  if (password) {
    *start = 0;
    *end = text_.size();
    return;
  }
  richedit::WordAround(&words_, text_.data(), text_.size(), pos, start, end);
}

void TextEditor::AddObserver(StoryObserver* observer) {
  observers_.push_back(observer);
}

void TextEditor::RemoveObserver(StoryObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer),
                   observers_.end());
}

}  // namespace richedit
}  // namespace platform
