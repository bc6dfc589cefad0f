// Wide text as the database stores it and the program hands it to its
// helper processes: UTF-8, except that U+DC80..U+DCFF stand for single
// bytes that are not UTF-8. File names reach the program
// that way (the layer keeps each byte of a name that is not UTF-8 as one of
// these), so a song whose file name holds such bytes is stored, and found
// again, whole; any other text reads and writes as plain UTF-8.

#ifndef SQL_STORED_TEXT_H_
#define SQL_STORED_TEXT_H_

#include <stddef.h>

#include <string>

namespace sql {

// Other code points that no UTF-8 carries (surrogates, values past
// U+10FFFF) become U+FFFD.
std::string WideToStoredText(const std::wstring& text);
// Each byte of a sequence that is not UTF-8 becomes U+DC00 + the byte.
std::wstring StoredTextToWide(const char* text, size_t length);

}  // namespace sql

#endif  // SQL_STORED_TEXT_H_
