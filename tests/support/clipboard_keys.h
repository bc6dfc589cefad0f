// A person's key chords and the clipboard's Unicode text, for tests of what
// types, copies and pastes text on the headless screen.

#ifndef TESTS_SUPPORT_CLIPBOARD_KEYS_H_
#define TESTS_SUPPORT_CLIPBOARD_KEYS_H_

#include <initializer_list>
#include <string>

#include "platform/types.h"

namespace test_support {

// Presses the keys in order and releases them in reverse (headless); the
// window's thread gets the messages when it next pumps.
void PressChord(std::initializer_list<UINT> keys);

void PutOnClipboard(const std::wstring& text);
// What the clipboard's Unicode text is ("<none>" without one).
std::wstring ClipboardText();

}  // namespace test_support

#endif  // TESTS_SUPPORT_CLIPBOARD_KEYS_H_
