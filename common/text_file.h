// Whole text files read as wide text, whatever encoding they came in.

#ifndef COMMON_TEXT_FILE_H_
#define COMMON_TEXT_FILE_H_

#include <stddef.h>

#include <string>

// Reads a file of 3 bytes or more: UTF-8 or UTF-16LE after a byte-order
// mark; without one, UTF-8 when the bytes are valid UTF-8, else UTF-16LE
// when they look like it, else code page 936. The text ends at the first
// NUL. False for missing, unreadable or too short files and for an empty
// result (which is still stored).
bool ReadTextFileAsWide(const std::wstring& path, std::wstring* text);
// UTF-8 with sequences of at most three bytes; a sequence cut off by the
// end of the data counts as valid.
bool IsUtf8Text(const void* bytes, size_t length);
// A statistical guess that bytes without a byte-order mark are UTF-16LE:
// many units with a zero high byte, or high bytes far less varied than low
// ones. Ordinary single-byte and double-byte text is rejected.
bool LooksLikeUtf16Text(const void* bytes, size_t length);

#endif  // COMMON_TEXT_FILE_H_
