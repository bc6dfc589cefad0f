// The clipboard as Unicode text (CF_UNICODETEXT), through the layer's
// clipboard: in-process on the headless backend, the CLIPBOARD selection
// shared with other programs on a display.

#ifndef PLATFORM_RICHEDIT_TEXT_CLIPBOARD_H_
#define PLATFORM_RICHEDIT_TEXT_CLIPBOARD_H_

#include <string>

namespace platform {
namespace richedit {

bool ClipboardHasText();
// Replaces what the clipboard holds with |story| (story form); false when
// the clipboard could not be opened.
bool PutStoryOnClipboard(const std::wstring& story);
// The clipboard's text in story form; false when it holds none.
bool StoryFromClipboard(bool multi_line, std::wstring* story);

}  // namespace richedit
}  // namespace platform

#endif  // PLATFORM_RICHEDIT_TEXT_CLIPBOARD_H_
