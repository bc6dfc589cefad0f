/*
 * Moves story text to and from the system clipboard as CF_UNICODETEXT, leaving the conversion to
 * the story text functions. Each transfer opens the clipboard and closes it again before
 * returning.
 */
#include "platform/richedit/text_clipboard.h"

#include <string.h>

#include "platform/clipboard.h"
#include "platform/richedit/story_text.h"

namespace platform {
namespace richedit {

bool ClipboardHasText() {
  return IsClipboardFormatAvailable(CF_UNICODETEXT) != FALSE;
}

bool PutStoryOnClipboard(const std::wstring& story) {
  std::wstring text = ClipboardTextOf(story);
  // The extra element is the terminating NUL, which c_str() supplies to the copy below.
  size_t bytes = (text.size() + 1) * sizeof(WCHAR);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!block)
    return false;
  memcpy(GlobalLock(block), text.c_str(), bytes);
  GlobalUnlock(block);
  if (!OpenClipboard(nullptr)) {
    GlobalFree(block);
    return false;
  }
  // Once SetClipboardData succeeds the clipboard owns the block, so it is freed here only on
  // failure.
  bool put = EmptyClipboard() && SetClipboardData(CF_UNICODETEXT, block);
  if (!put)
    GlobalFree(block);
  CloseClipboard();
  return put;
}

bool StoryFromClipboard(bool multi_line, std::wstring* story) {
  if (!OpenClipboard(nullptr))
    return false;
  HANDLE block = GetClipboardData(CF_UNICODETEXT);
  // When no text is found, |story| is left as it was.
  bool found = block != nullptr;
  if (found) {
    *story = StoryTextOfClipboardBlock(GlobalLock(block), GlobalSize(block),
                                       multi_line);
    GlobalUnlock(block);
  }
  CloseClipboard();
  return found;
}

}  // namespace richedit
}  // namespace platform
