// Text entering or leaving a story. Whatever arrives (typed, set, pasted
// from another program's clipboard) is cleaned the same way: line breaks of
// any convention become one paragraph mark (U+000D), controls other than
// the tab and values that are no Unicode scalar (surrogates, beyond
// U+10FFFF, NUL) are dropped, and a single-line story keeps what comes
// before the first break. Text leaving for the clipboard ends its lines
// with CR LF, as the Unicode text format has it.

#ifndef PLATFORM_RICHEDIT_STORY_TEXT_H_
#define PLATFORM_RICHEDIT_STORY_TEXT_H_

#include <stddef.h>

#include <string>

#include "platform/types.h"

namespace platform {
namespace richedit {

PLATFORM_EXPORT_FOR_TESTING std::wstring StoryText(const wchar_t* text,
                                                   size_t length,
                                                   bool multi_line);

// A Unicode text clipboard block's characters: whole WCHARs of |bytes|
// bytes up to the first NUL (a block need not hold one), as story text.
PLATFORM_EXPORT_FOR_TESTING std::wstring
StoryTextOfClipboardBlock(const void* block, size_t bytes, bool multi_line);

// Story text as clipboard text (no terminator).
PLATFORM_EXPORT_FOR_TESTING std::wstring ClipboardTextOf(
    const std::wstring& story);

}  // namespace richedit
}  // namespace platform

#endif  // PLATFORM_RICHEDIT_STORY_TEXT_H_
