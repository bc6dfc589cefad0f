// Escaping of text for URLs and form bodies.

#ifndef COMMON_URL_ESCAPE_H_
#define COMMON_URL_ESCAPE_H_

#include <stddef.h>

#include <string>

// Every byte but ASCII letters and digits becomes "%XX".
std::string PercentEscapeNonAlnum(const std::string& text);
// The text in UTF-8, escaped with PercentEscapeNonAlnum.
std::wstring ToUtf8UrlEscaped(const std::wstring& text);
// Form-style: space becomes '+', letters, digits and "-_.!~*'" stay, every
// other byte becomes "%XX". Reads |input| up to its first NUL; writes at
// most |capacity| bytes including the terminating NUL (3 * input length + 1
// always suffices) and returns the length written, without the NUL.
size_t UrlEscape(const char* input, char* output, size_t capacity);
std::string UrlEscapeString(const std::string& text);

#endif  // COMMON_URL_ESCAPE_H_
