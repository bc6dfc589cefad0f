// What a person does to text services through the messages the host
// forwards: characters (typed or committed by an input method), editing
// and moving keys, the clipboard keys, mouse clicks, drags and double
// clicks, focus.

#ifndef PLATFORM_RICHEDIT_TEXT_INPUT_H_
#define PLATFORM_RICHEDIT_TEXT_INPUT_H_

#include <stddef.h>

#include <string>

#include "platform/user.h"

namespace platform {
namespace richedit {

class TextEngine;

class TextInput {
 public:
  // |engine| owns the input.
  explicit TextInput(TextEngine* engine);
  TextInput(const TextInput&) = delete;
  TextInput& operator=(const TextInput&) = delete;

  // False for a message the input does not take.
  bool Handle(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);

 private:
  bool OnKeyDown(UINT vk);
  bool OnChar(UINT32 c);
  void OnButtonDown(POINT point, WPARAM keys, bool double_click);
  void Type(const std::wstring& text);
  // Moves the active end (the anchor too unless |extend|).
  void MoveTo(size_t cp, bool extend, bool at_line_end = false);
  // Left/Right: by character or word, collapsing a selection first.
  void Horizontal(bool forward, bool word, bool extend);
  // Up/Down: the next display line, keeping the column the caret came from.
  void Vertical(int lines, bool extend);
  void HomeEnd(bool end, bool story, bool extend);
  void Copy();
  void Cut();
  void Paste();
  void SelectAll();

  TextEngine* const engine_;
  int goal_x_ = -1;  // pixels into the line; -1: where the caret is
  bool dragging_ = false;
  wchar_t high_surrogate_ = 0;
};

}  // namespace richedit
}  // namespace platform

#endif  // PLATFORM_RICHEDIT_TEXT_INPUT_H_
