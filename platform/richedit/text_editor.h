// The story and its selection, apart from any view: the text (UTF-32,
// paragraphs ended by U+000D, no mark after the last one), the selection's
// anchor and active end, the options that limit editing, and the
// observers (the view, ranges) told of every replacement. UI thread only.

#ifndef PLATFORM_RICHEDIT_TEXT_EDITOR_H_
#define PLATFORM_RICHEDIT_TEXT_EDITOR_H_

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "platform/richedit/text_breaks.h"

namespace platform {
namespace richedit {

class StoryObserver {
 public:
  // |removed| characters at |at| became |inserted| others.
  virtual void OnReplaced(size_t at, size_t removed, size_t inserted) = 0;

 protected:
  virtual ~StoryObserver() = default;
};

class TextEditor {
 public:
  TextEditor();
  TextEditor(const TextEditor&) = delete;
  TextEditor& operator=(const TextEditor&) = delete;

  const std::wstring& text() const { return text_; }
  size_t length() const { return text_.size(); }
  // Counts replacements, so that a change can be told from none.
  uint64_t revision() const { return revision_; }

  size_t anchor() const { return anchor_; }
  size_t active() const { return active_; }
  size_t selection_start() const {
    return anchor_ < active_ ? anchor_ : active_;
  }
  size_t selection_end() const { return anchor_ < active_ ? active_ : anchor_; }
  bool has_selection() const { return anchor_ != active_; }
  // The caret stands at the end of a wrapped line rather than at the start
  // of the next (the same position); set by End and by clicks past a
  // line's end, cleared by every other selection change.
  bool active_at_line_end() const { return at_line_end_; }
  // Positions are clamped to the story.
  void Select(size_t anchor, size_t active, bool at_line_end = false);

  bool multi_line = false;
  bool read_only = false;
  bool password = false;
  size_t max_length = SIZE_MAX;

  // Replaces [at, at + removed) with |text| (already in story form) whatever
  // the options say; the selection's ends move with the text around them.
  void Replace(size_t at, size_t removed, const std::wstring& text);
  // Replaces [start, end) with |text| (story form) cut to the maximum
  // length (*cut set when it was). False (nothing changes) on read-only
  // services or when nothing would change.
  bool ReplaceLimited(size_t start,
                      size_t end,
                      std::wstring text,
                      bool* cut,
                      size_t* inserted);
  // What a person types or pastes over the selection: ReplaceLimited, the
  // caret after it.
  bool TypeOver(const std::wstring& text, bool* cut);
  // Deletes the selection, or from the caret to |other| without one. False
  // on read-only services or when there was nothing to delete.
  bool DeleteTo(size_t other);

  // Word stops for the keys and double clicks; a password is one word.
  size_t NextWord(size_t pos);
  size_t PreviousWord(size_t pos);
  void WordAround(size_t pos, size_t* start, size_t* end);

  void AddObserver(StoryObserver* observer);
  void RemoveObserver(StoryObserver* observer);

 private:
  std::wstring text_;
  uint64_t revision_ = 0;
  size_t anchor_ = 0;
  size_t active_ = 0;
  bool at_line_end_ = false;
  TextBreaks words_;
  std::vector<StoryObserver*> observers_;
};

// Where a position lands after |removed| characters at |at| became
// |inserted|: positions inside the replaced text go to its start
// (MapStart) or its end (MapEnd).
size_t MapStart(size_t pos, size_t at, size_t removed, size_t inserted);
size_t MapEnd(size_t pos, size_t at, size_t removed, size_t inserted);

}  // namespace richedit
}  // namespace platform

#endif  // PLATFORM_RICHEDIT_TEXT_EDITOR_H_
