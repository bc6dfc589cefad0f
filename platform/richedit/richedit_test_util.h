// What the text services tests share: a started host, a person's keys on
// the headless screen, the clipboard's text, and measures of the font the
// test host asks for.

#ifndef PLATFORM_RICHEDIT_RICHEDIT_TEST_UTIL_H_
#define PLATFORM_RICHEDIT_RICHEDIT_TEST_UTIL_H_

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/text_services.h"
#include "support/clipboard_keys.h"
#include "support/text_host.h"

namespace platform {
namespace richedit {

// 200 x 24 pixels, top-left at (100, 100) on the screen.
constexpr RECT kBox = {100, 100, 300, 124};

// A host with |bits| whose services were started; |prepare| sets its
// answers first.
std::unique_ptr<test_support::TextHost> StartHost(
    DWORD bits,
    const RECT& rect = kBox,
    void (*prepare)(test_support::TextHost*) = nullptr);

// Presses the keys in order and releases them in reverse, then lets the
// window's thread handle them.
void Press(std::initializer_list<UINT> keys);
// Types |text| key by key (the US layout's characters).
void Type(const wchar_t* text);

using test_support::ClipboardText;
using test_support::PutOnClipboard;

// The width of |text| and the line height in the test host's font.
int TextWidth(const std::wstring& text);
int LineHeight();

// Where a range's line starts are: the starts of tomLine moves from 0.
std::vector<LONG> LineStarts(ITextDocument* document);

}  // namespace richedit
}  // namespace platform

#endif  // PLATFORM_RICHEDIT_RICHEDIT_TEST_UTIL_H_
