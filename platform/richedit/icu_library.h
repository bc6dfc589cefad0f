// ICU's common library, loaded when the first text service wraps lines or
// finds words, or when text written right to left is first drawn, so that
// a process that never edits nor shows such text (an audio-only one above
// all) never maps ICU and its data. Its header gives
// the types and constants only; every call goes through this table.

#ifndef PLATFORM_RICHEDIT_ICU_LIBRARY_H_
#define PLATFORM_RICHEDIT_ICU_LIBRARY_H_

#include <unicode/ubidi.h>
#include <unicode/ubrk.h>
#include <unicode/uvernum.h>

#include "platform/kernel/library_binder.h"

namespace platform {
namespace richedit {

// ICU renames its functions per release (ubrk_open is ubrk_open_72 in the
// header and in the library), so a table member and the name looked up
// both take the header's expansion.
#define PLATFORM_ICU_FUNCTIONS(X) \
  X(ubrk_open)                    \
  X(ubrk_close)                   \
  X(ubrk_setText)                 \
  X(ubrk_following)               \
  X(ubrk_preceding)               \
  X(ubidi_open)                   \
  X(ubidi_close)                  \
  X(ubidi_setPara)                \
  X(ubidi_countRuns)              \
  X(ubidi_getVisualRun)

#define PLATFORM_ICU_NAME(name) #name
#define PLATFORM_ICU_BIND(name) \
  library.Bind(&table->name, PLATFORM_ICU_NAME(name));

struct IcuLibrary {
  PLATFORM_ICU_FUNCTIONS(PLATFORM_LIBRARY_FUNCTION)
};

// Loaded on the first call and kept; null when ICU cannot be had (text
// then breaks between any two characters).
const IcuLibrary* Icu();

}  // namespace richedit
}  // namespace platform

#endif  // PLATFORM_RICHEDIT_ICU_LIBRARY_H_
