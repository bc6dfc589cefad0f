// Trimming, splitting, joining, replacing, comparing and searching text.
// Case-insensitive operations fold ASCII letters only.

#ifndef BASE_STRING_UTIL_H_
#define BASE_STRING_UTIL_H_

#include <stdarg.h>

#include <string>
#include <vector>

#include "base/base_variant.h"
#include "base/basictypes.h"
#include "base/string16.h"
#include "base/string_piece.h"

BASE_VARIANT_BEGIN

// White space for wide text (Unicode's space characters) and for narrow
// text (ASCII only). Both are null-terminated.
extern const wchar_t kWhitespaceWide[];
extern const char kWhitespaceASCII[];

// Where trimming removed characters.
enum TrimPositions {
  TRIM_NONE = 0,
  TRIM_LEADING = 1 << 0,
  TRIM_TRAILING = 1 << 1,
  TRIM_ALL = TRIM_LEADING | TRIM_TRAILING,
};

// Removes characters of |trim_chars| from both ends of |input|. Answers where
// something was removed; input made only of such characters gives "" and
// TRIM_ALL. |output| may be |input|.
TrimPositions TrimString(const std::wstring& input,
                         const wchar_t trim_chars[],
                         std::wstring* output);
TrimPositions TrimString(const std::string& input,
                         const char trim_chars[],
                         std::string* output);
std::wstring TrimString(const std::wstring& input, const wchar_t trim_chars[]);
std::string TrimString(const std::string& input, const char trim_chars[]);

// Trims white space at the given ends.
TrimPositions TrimWhitespace(const std::wstring& input,
                             TrimPositions positions,
                             std::wstring* output);
TrimPositions TrimWhitespaceASCII(const std::string& input,
                                  TrimPositions positions,
                                  std::string* output);
TrimPositions TrimWhitespace(const std::string& input,
                             TrimPositions positions,
                             std::string* output);

// Cuts |str| at every |delimiter|, trims white space from each piece and
// appends the pieces (empty ones included) to |result|. An empty text gives
// one empty piece.
void SplitString(const std::wstring& str,
                 wchar_t delimiter,
                 std::vector<std::wstring>* result);
void SplitString(const std::string& str,
                 char delimiter,
                 std::vector<std::string>* result);
// The same with a delimiter text, found left to right.
void SplitStringUsingSubstr(const std::wstring& str,
                            const std::wstring& delimiter,
                            std::vector<std::wstring>* result);
void SplitStringUsingSubstr(const std::string& str,
                            const std::string& delimiter,
                            std::vector<std::string>* result);

// The pieces joined with |separator|; no pieces give "".
std::string JoinString(const std::vector<std::string>& parts, char separator);
std::wstring JoinString(const std::vector<std::wstring>& parts,
                        wchar_t separator);

// Clears |tokens| and appends every maximal run of characters not in
// |delimiters|. Answers the number of tokens.
size_t Tokenize(const std::string& str,
                const std::string& delimiters,
                std::vector<std::string>* tokens);
size_t Tokenize(const std::wstring& str,
                const std::wstring& delimiters,
                std::vector<std::wstring>* tokens);

// Replaces every occurrence of |find| from |start_offset| on, left to right
// and without overlap; the inserted text is not searched again. |find| must
// not be empty (nothing is replaced when it is).
void ReplaceSubstrings(std::wstring* str,
                       const std::wstring& find,
                       const std::wstring& replace,
                       size_t start_offset);
void ReplaceSubstrings(std::string* str,
                       const std::string& find,
                       const std::string& replace,
                       size_t start_offset);
void ReplaceAll(std::wstring* str,
                const std::wstring& find,
                const std::wstring& replace);
void ReplaceAll(std::string* str,
                const std::string& find,
                const std::string& replace);

// True when both have the same length and every unit of the first, with
// 'A'-'Z' lowered, equals the (lower-case ASCII) second.
bool LowerCaseEqualsASCII(const wchar_t* begin,
                          const wchar_t* end,
                          const char* lower_ascii);
bool LowerCaseEqualsASCII(const std::wstring& str, const char* lower_ascii);
bool LowerCaseEqualsASCII(const std::string& str, const char* lower_ascii);

bool StartsWith(const std::wstring& str,
                const std::wstring& search,
                bool case_sensitive);
bool StartsWith(const std::string& str,
                const std::string& search,
                bool case_sensitive);
bool EndsWith(const std::wstring& str,
              const std::wstring& search,
              bool case_sensitive);
bool EndsWith(const std::string& str,
              const std::string& search,
              bool case_sensitive);
inline bool StartsWithIgnoreCase(const std::wstring& str,
                                 const std::wstring& part) {
  return StartsWith(str, part, false);
}
inline bool StartsWithIgnoreCase(const std::string& str,
                                 const std::string& part) {
  return StartsWith(str, part, false);
}
inline bool EndsWithIgnoreCase(const std::wstring& str,
                               const std::wstring& part) {
  return EndsWith(str, part, false);
}
inline bool EndsWithIgnoreCase(const std::string& str,
                               const std::string& part) {
  return EndsWith(str, part, false);
}

// True when every character of |input| is among |characters| ("" is true).
bool ContainsOnlyChars(const std::wstring& input,
                       const std::wstring& characters);
bool ContainsOnlyChars(const std::string& input, const std::string& characters);

bool IsStringASCII(const std::wstring& str);
bool IsStringASCII(const base::StringPiece& str);

// Wildcard match over UTF-8 text: '?' is one character (a whole UTF-8
// sequence), '*' any run of characters, '\' makes the next character
// literal. Patterns that need more than 16 levels of nesting do not match.
bool MatchPattern(const base::StringPiece& eval,
                  const base::StringPiece& pattern);
bool MatchPattern(const std::wstring& eval, const std::wstring& pattern);

// ASCII case mapping; other characters are left alone.
template <typename CharT>
inline CharT ToLowerASCII(CharT c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<CharT>(c + ('a' - 'A')) : c;
}
template <typename CharT>
inline CharT ToUpperASCII(CharT c) {
  return (c >= 'a' && c <= 'z') ? static_cast<CharT>(c + ('A' - 'a')) : c;
}
std::string StringToLowerASCII(const std::string& str);
std::wstring StringToLowerASCII(const std::wstring& str);
std::string StringToUpperASCII(const std::string& str);
std::wstring StringToUpperASCII(const std::wstring& str);
inline std::string ConvertStringToLowerASCII(const std::string& str) {
  return StringToLowerASCII(str);
}

// True when the environment variable RUNNING_ON_VALGRIND is set to anything
// but "0".
bool RunningOnValgrind();

BASE_VARIANT_END

#endif  // BASE_STRING_UTIL_H_
