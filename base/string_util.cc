/*
 * Implements text helpers for narrow and wide strings. Trimming, splitting, joining, tokenizing,
 * replacing, comparing and case mapping are written once as templates in the unnamed namespace;
 * the public overloads choose the character type and, where white space matters, the matching set.
 * Splitting builds on trimming, and the case-insensitive comparisons share the ASCII folding of
 * ToLowerASCII. Wildcard matching exists only for UTF-8 bytes, so wide text is converted before it
 * is matched. The functions keep no state between calls.
 */
#include "base/string_util.h"

#include <string.h>

#include <algorithm>

#include "base/base_variant.h"
#include "base/utf_string_conversions.h"
#include "platform/kernel.h"

BASE_VARIANT_BEGIN

const wchar_t kWhitespaceWide[] = {
    0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085,
    0x00A0, 0x1680, 0x180E, 0x2000, 0x2001, 0x2002, 0x2003,
    0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A,
    0x200C, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000, 0};

// The closing 0 is needed: TrimStringT builds a string from the array and finds its end there.
const char kWhitespaceASCII[] = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0};

namespace {

// Finds the first and last characters to keep, then copies the stretch between them. An end not
// named in |positions| keeps its own limit, 0 or |last|. With TRIM_ALL, "  a b " has first_good 2,
// last_good 4 and last 5, so substr(2, 3) gives "a b" and both flags are set. Text made only of
// trimmed characters becomes empty and answers the requested |positions|, while empty input
// answers TRIM_NONE.
template <typename StringT>
TrimPositions TrimStringT(const StringT& input,
                          const typename StringT::value_type trim_chars[],
                          TrimPositions positions,
                          StringT* output) {
  const StringT chars(trim_chars);
  // Wraps for empty input, which returns below before the value is used as a position.
  const size_t last = input.size() - 1;
  const size_t first_good =
      (positions & TRIM_LEADING) ? input.find_first_not_of(chars) : 0;
  const size_t last_good =
      (positions & TRIM_TRAILING) ? input.find_last_not_of(chars) : last;
  if (input.empty() || first_good == StringT::npos ||
      last_good == StringT::npos) {
    // |output| may be |input|, so emptiness must be read before clear() wipes it out.
    bool input_was_empty = input.empty();
    output->clear();
    return input_was_empty ? TRIM_NONE : positions;
  }
  int result = (first_good != 0 ? TRIM_LEADING : 0) |
               (last_good != last ? TRIM_TRAILING : 0);
  *output = input.substr(first_good, last_good - first_good + 1);
  return static_cast<TrimPositions>(result);
}

// Adds to |result| without clearing it. Each turn cuts from |begin| to the next delimiter, or to
// the end when there is none, and trims the piece in place. "a, ,b" cut at ',' gives "a", "" and
// "b". An empty delimiter is treated as not found, so the whole text becomes one trimmed piece.
template <typename StringT>
void SplitStringT(const StringT& str,
                  const StringT& delimiter,
                  const typename StringT::value_type whitespace[],
                  std::vector<StringT>* result) {
  size_t begin = 0;
  while (true) {
    size_t end = delimiter.empty() ? StringT::npos : str.find(delimiter, begin);
    StringT piece =
        str.substr(begin, end == StringT::npos ? StringT::npos : end - begin);
    TrimStringT(piece, whitespace, TRIM_ALL, &piece);
    result->push_back(piece);
    if (end == StringT::npos)
      break;
    // begin is at most str.size() here, so the next substr is valid; "a," therefore ends with an
    // empty piece.
    begin = end + delimiter.size();
  }
}

// The separator goes before every part but the first, so empty parts stay visible: "a", "" and "b"
// joined with ',' give "a,,b". A single empty part gives the same "" as no parts.
template <typename StringT>
StringT JoinStringT(const std::vector<StringT>& parts,
                    typename StringT::value_type separator) {
  StringT result;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i != 0)
      result.push_back(separator);
    result.append(parts[i]);
  }
  return result;
}

// Unlike SplitStringT, this clears its output, yields no empty pieces and does not trim.
// |delimiters| is a set of characters, not one text. ",a,,b" with "," finds "a" at 1, skips both
// commas and finds "b" at 4, answering 2. With no delimiters, a non-empty text is a single token.
template <typename StringT>
size_t TokenizeT(const StringT& str,
                 const StringT& delimiters,
                 std::vector<StringT>* tokens) {
  tokens->clear();
  size_t start = str.find_first_not_of(delimiters);
  while (start != StringT::npos) {
    // str[start] is known not to be a delimiter, so the search begins one further on.
    size_t end = str.find_first_of(delimiters, start + 1);
    if (end == StringT::npos) {
      tokens->push_back(str.substr(start));
      break;
    }
    tokens->push_back(str.substr(start, end - start));
    start = str.find_first_not_of(delimiters, end + 1);
  }
  return tokens->size();
}

// Edits |str| in place and resumes after the inserted text, so replacing "a" with "aa" ends. It
// also means new matches formed by a replacement are left: "aaa" with "aa" replaced by "a" becomes
// "aa", and the search from 1 finds nothing more.
template <typename StringT>
void ReplaceSubstringsT(StringT* str,
                        const StringT& find,
                        const StringT& replace,
                        size_t start_offset) {
  // An empty |find| would match again at each new position and the loop would not end.
  if (find.empty())
    return;
  for (size_t pos = str->find(find, start_offset); pos != StringT::npos;
       pos = str->find(find, pos + replace.size())) {
    str->replace(pos, find.size(), replace);
  }
}

// Walks both texts together, so no length is needed for |lower_ascii|, which must be
// null-terminated. "HTTP" equals "http"; "htt" fails inside the loop when its terminator is
// reached, and "https" fails at the final test. Only the first text is lowered, so a capital in
// |lower_ascii| cannot match. The unsigned char step keeps bytes from 0x80 up from being
// sign-extended when CharT is wide.
template <typename CharT>
bool LowerCaseEqualsASCIIT(const CharT* begin,
                           const CharT* end,
                           const char* lower_ascii) {
  for (; begin != end; ++begin, ++lower_ascii) {
    if (*lower_ascii == '\0' ||
        ToLowerASCII(*begin) !=
            static_cast<CharT>(static_cast<unsigned char>(*lower_ascii))) {
      return false;
    }
  }
  return *lower_ascii == '\0';
}

// Both arrays must hold at least |length| characters; the callers check sizes first. Folding is
// unit by unit and never changes a length.
template <typename CharT>
bool EqualsIgnoringCase(const CharT* a, const CharT* b, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (ToLowerASCII(a[i]) != ToLowerASCII(b[i]))
      return false;
  }
  return true;
}

// The size test must come first, since EqualsIgnoringCase would otherwise read past the end of
// |str|. An empty |search| is true.
template <typename StringT>
bool StartsWithT(const StringT& str,
                 const StringT& search,
                 bool case_sensitive) {
  if (search.size() > str.size())
    return false;
  if (case_sensitive)
    return str.compare(0, search.size(), search) == 0;
  return EqualsIgnoringCase(str.data(), search.data(), search.size());
}

template <typename StringT>
bool EndsWithT(const StringT& str, const StringT& search, bool case_sensitive) {
  if (search.size() > str.size())
    return false;
  // Cannot wrap because of the size test above. For "photo.JPG" and ".jpg" it is 9 - 4 = 5, where
  // the ending begins.
  size_t offset = str.size() - search.size();
  if (case_sensitive)
    return str.compare(offset, search.size(), search) == 0;
  return EqualsIgnoringCase(str.data() + offset, search.data(), search.size());
}

// Advances past one UTF-8 sequence (at least one byte).
const char* NextCharacter(const char* p, const char* end) {
  size_t index = 0;
  uint32 code_point;
  // |index| is taken as the offset of the sequence's last byte, so one more is added to step past
  // it. |p| must be before |end|.
  ReadUnicodeCharacter(p, end - p, &index, &code_point);
  return p + index + 1;
}

// Matching recurses once per '*' that is followed by more pattern, so a
// pattern with more than kMaxDepth of them "needs more nesting" and does not
// match. Within that limit the match itself runs iteratively, going back to
// the last '*' on a mismatch, so it never takes exponential time.
bool MatchPatternImpl(const char* eval,
                      const char* eval_end,
                      const char* pattern,
                      const char* pattern_end) {
  // This first pass only counts runs of '*' that have pattern after them. Neighbouring stars count
  // once, escaped ones are skipped and a closing run is free: "a**b\*c*" counts 1. Sixteen such
  // runs are accepted; the seventeenth makes the match fail whatever the text is.
  const int kMaxDepth = 16;
  int nesting = 0;
  for (const char* p = pattern; p != pattern_end;) {
    if (*p == '\\' && p + 1 != pattern_end) {
      p += 2;
      continue;
    }
    if (*p != '*') {
      ++p;
      continue;
    }
    while (p != pattern_end && *p == '*')
      ++p;
    if (p != pattern_end && ++nesting > kMaxDepth)
      return false;
  }

  const char* e = eval;
  const char* p = pattern;
  const char* star_pattern = nullptr;  // Just after the last '*' seen.
  const char* star_eval = nullptr;     // Where that '*' started matching.
  // Example: "abcbd" against "a*bd". After 'a', the star remembers "bd" and text position 1. 'b'
  // matches but 'd' meets 'c', so the star takes one more character and retries from 2, then from
  // 3, where "bd" matches to the end.
  while (e != eval_end) {
    if (p != pattern_end && *p == '*') {
      while (p != pattern_end && *p == '*')
        ++p;
      // A '*' that closes the pattern takes whatever text is left.
      if (p == pattern_end)
        return true;
      // Forgetting the earlier star is enough: it matched the shortest possible stretch, which
      // leaves the most text for the rest of the pattern.
      star_pattern = p;
      star_eval = e;
      continue;
    }
    // Steps over a whole UTF-8 sequence, while literals below are compared byte by byte.
    if (p != pattern_end && *p == '?') {
      e = NextCharacter(e, eval_end);
      ++p;
      continue;
    }
    if (p != pattern_end) {
      // A backslash makes the character after it literal, even '*' or '?'. One that ends the
      // pattern stands for itself.
      const char* literal = p;
      if (*literal == '\\' && literal + 1 != pattern_end)
        ++literal;
      if (*e == *literal) {
        ++e;
        p = literal + 1;
        continue;
      }
    }
    if (!star_pattern)
      return false;
    // Let the last '*' take one more character and try again from there.
    star_eval = NextCharacter(star_eval, eval_end);
    e = star_eval;
    p = star_pattern;
  }
  // The text is used up, so only stars, which can match nothing, may remain. This also lets "*"
  // match empty text.
  while (p != pattern_end && *p == '*')
    ++p;
  return p == pattern_end;
}

// Takes |str| by value, so the caller's text is untouched and the copy is edited and returned.
// Bytes of non-ASCII UTF-8 characters fall outside 'A' to 'Z' and pass through unchanged.
template <typename StringT>
StringT ToLowerT(StringT str) {
  for (auto& c : str)
    c = ToLowerASCII(c);
  return str;
}

template <typename StringT>
StringT ToUpperT(StringT str) {
  for (auto& c : str)
    c = ToUpperASCII(c);
  return str;
}

}  // namespace

TrimPositions TrimString(const std::wstring& input,
                         const wchar_t trim_chars[],
                         std::wstring* output) {
  return TrimStringT(input, trim_chars, TRIM_ALL, output);
}

TrimPositions TrimString(const std::string& input,
                         const char trim_chars[],
                         std::string* output) {
  return TrimStringT(input, trim_chars, TRIM_ALL, output);
}

// For callers that want just the text; where characters were removed is not reported.
std::wstring TrimString(const std::wstring& input, const wchar_t trim_chars[]) {
  std::wstring output;
  TrimStringT(input, trim_chars, TRIM_ALL, &output);
  return output;
}

std::string TrimString(const std::string& input, const char trim_chars[]) {
  std::string output;
  TrimStringT(input, trim_chars, TRIM_ALL, &output);
  return output;
}

TrimPositions TrimWhitespace(const std::wstring& input,
                             TrimPositions positions,
                             std::wstring* output) {
  return TrimStringT(input, kWhitespaceWide, positions, output);
}

TrimPositions TrimWhitespaceASCII(const std::string& input,
                                  TrimPositions positions,
                                  std::string* output) {
  return TrimStringT(input, kWhitespaceASCII, positions, output);
}

// Narrow text is trimmed of ASCII white space only, so a no-break space in UTF-8 stays.
TrimPositions TrimWhitespace(const std::string& input,
                             TrimPositions positions,
                             std::string* output) {
  return TrimWhitespaceASCII(input, positions, output);
}

void SplitString(const std::wstring& str,
                 wchar_t delimiter,
                 std::vector<std::wstring>* result) {
  SplitStringT(str, std::wstring(1, delimiter), kWhitespaceWide, result);
}

void SplitString(const std::string& str,
                 char delimiter,
                 std::vector<std::string>* result) {
  SplitStringT(str, std::string(1, delimiter), kWhitespaceASCII, result);
}

void SplitStringUsingSubstr(const std::wstring& str,
                            const std::wstring& delimiter,
                            std::vector<std::wstring>* result) {
  SplitStringT(str, delimiter, kWhitespaceWide, result);
}

// The delimiter is matched as a whole: "a::b" cut at "::" gives two pieces.
void SplitStringUsingSubstr(const std::string& str,
                            const std::string& delimiter,
                            std::vector<std::string>* result) {
  SplitStringT(str, delimiter, kWhitespaceASCII, result);
}

std::string JoinString(const std::vector<std::string>& parts, char separator) {
  return JoinStringT(parts, separator);
}

std::wstring JoinString(const std::vector<std::wstring>& parts,
                        wchar_t separator) {
  return JoinStringT(parts, separator);
}

size_t Tokenize(const std::string& str,
                const std::string& delimiters,
                std::vector<std::string>* tokens) {
  return TokenizeT(str, delimiters, tokens);
}

size_t Tokenize(const std::wstring& str,
                const std::wstring& delimiters,
                std::vector<std::wstring>* tokens) {
  return TokenizeT(str, delimiters, tokens);
}

void ReplaceSubstrings(std::wstring* str,
                       const std::wstring& find,
                       const std::wstring& replace,
                       size_t start_offset) {
  ReplaceSubstringsT(str, find, replace, start_offset);
}

void ReplaceSubstrings(std::string* str,
                       const std::string& find,
                       const std::string& replace,
                       size_t start_offset) {
  ReplaceSubstringsT(str, find, replace, start_offset);
}

void ReplaceAll(std::wstring* str,
                const std::wstring& find,
                const std::wstring& replace) {
  ReplaceSubstringsT(str, find, replace, 0);
}

void ReplaceAll(std::string* str,
                const std::string& find,
                const std::string& replace) {
  ReplaceSubstringsT(str, find, replace, 0);
}

// The range is given by pointers and needs no terminator; a null character inside it makes the
// result false.
bool LowerCaseEqualsASCII(const wchar_t* begin,
                          const wchar_t* end,
                          const char* lower_ascii) {
  return LowerCaseEqualsASCIIT(begin, end, lower_ascii);
}

bool LowerCaseEqualsASCII(const std::wstring& str, const char* lower_ascii) {
  return LowerCaseEqualsASCIIT(str.data(), str.data() + str.size(),
                               lower_ascii);
}

bool LowerCaseEqualsASCII(const std::string& str, const char* lower_ascii) {
  return LowerCaseEqualsASCIIT(str.data(), str.data() + str.size(),
                               lower_ascii);
}

bool StartsWith(const std::wstring& str,
                const std::wstring& search,
                bool case_sensitive) {
  return StartsWithT(str, search, case_sensitive);
}

bool StartsWith(const std::string& str,
                const std::string& search,
                bool case_sensitive) {
  return StartsWithT(str, search, case_sensitive);
}

bool EndsWith(const std::wstring& str,
              const std::wstring& search,
              bool case_sensitive) {
  return EndsWithT(str, search, case_sensitive);
}

bool EndsWith(const std::string& str,
              const std::string& search,
              bool case_sensitive) {
  return EndsWithT(str, search, case_sensitive);
}

// Looks for the first character outside the set; finding none, as with empty input, means true.
bool ContainsOnlyChars(const std::wstring& input,
                       const std::wstring& characters) {
  return input.find_first_not_of(characters) == std::wstring::npos;
}

bool ContainsOnlyChars(const std::string& input,
                       const std::string& characters) {
  return input.find_first_not_of(characters) == std::string::npos;
}

bool IsStringASCII(const std::wstring& str) {
  for (wchar_t c : str) {
    if (static_cast<uint32>(c) > 0x7F)
      return false;
  }
  return true;
}

// Without the cast, a signed char would make bytes from 0x80 up negative and they would pass as
// ASCII.
bool IsStringASCII(const base::StringPiece& str) {
  for (size_t i = 0; i < str.size(); ++i) {
    if (static_cast<unsigned char>(str[i]) > 0x7F)
      return false;
  }
  return true;
}

// Passes plain ranges, so neither piece has to be null-terminated.
bool MatchPattern(const base::StringPiece& eval,
                  const base::StringPiece& pattern) {
  return MatchPatternImpl(eval.begin(), eval.end(), pattern.begin(),
                          pattern.end());
}

// Converting both sides gives wide text the same rules for '?' and '*'. The converted strings last
// until the inner call returns, so the pieces made from them stay valid during the match.
bool MatchPattern(const std::wstring& eval, const std::wstring& pattern) {
  return MatchPattern(WideToUTF8(eval), WideToUTF8(pattern));
}

std::string StringToLowerASCII(const std::string& str) {
  return ToLowerT(str);
}

std::wstring StringToLowerASCII(const std::wstring& str) {
  return ToLowerT(str);
}

std::string StringToUpperASCII(const std::string& str) {
  return ToUpperT(str);
}

std::wstring StringToUpperASCII(const std::wstring& str) {
  return ToUpperT(str);
}

bool RunningOnValgrind() {
  char buffer[100];
  // GetEnvironmentVariableA answers 0 for an unset variable and also for an empty value, so both
  // give false. When the value does not fit, it answers the size needed and the buffer cannot be
  // relied on, so the length is tested before strcmp reads it. A value of 99 characters still fits
  // with its terminator.
  DWORD length =
      GetEnvironmentVariableA("RUNNING_ON_VALGRIND", buffer, sizeof(buffer));
  if (length == 0)
    return false;
  // A value too long for the buffer is still "set and not 0".
  return length >= sizeof(buffer) || strcmp(buffer, "0") != 0;
}

BASE_VARIANT_END
