/*
 * Turns the text of a skin attribute into numbers on the first typed read and keeps the result.
 * Get runs Parse once; Parse picks the number readers or the comma splitter by kind and records
 * the kind only after the whole text has been read. GetString closes an attribute that has no kind
 * yet to typed reads.
 */
#include "ui_framework/core/skin/skin_attribute.h"

#include <errno.h>
#include <stdlib.h>
#include <wchar.h>
#include <wctype.h>

#include <vector>

#include "common/code_page_util.h"

namespace velk_ui {

namespace {

// An empty field is dropped because its comma sits at start. For "1,,2" the commas at 1 and 2
// yield "1" and nothing, then the end stands in for a comma and yields "2"; start becomes 5, past
// the size of 4, which ends the loop.
std::vector<std::wstring> SplitFields(const std::wstring& text) {
  std::vector<std::wstring> fields;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(L',', start);
    if (comma == std::wstring::npos)
      comma = text.size();
    if (comma > start)
      fields.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return fields;
}

// Only the text is folded, so the word must be given in lower case.
bool IsWordNoCase(const std::wstring& text, const wchar_t* word) {
  size_t i = 0;
  for (; word[i]; ++i) {
    if (i >= text.size())
      return false;
    wchar_t c = text[i];
    if (c >= L'A' && c <= L'Z')
      c = c - L'A' + L'a';
    if (c != word[i])
      return false;
  }
  return i == text.size();
}

}  // namespace

SkinAttributeError::SkinAttributeError()
    : std::runtime_error(WideToGbk(L"Xml属性定义错误")) {}

SkinAttribute::SkinAttribute(std::string name, std::wstring text)
    : name_(std::move(name)), text_(std::move(text)) {}

const wchar_t* SkinAttribute::GetString() {
  // kind_ is left alone: still kNotParsed, it makes a later Get throw, while a kind set by an
  // earlier typed read stays readable.
  parsed_ = true;
  return text_.c_str();
}

const int32_t* SkinAttribute::Get(Kind kind) {
  if (!parsed_)
    Parse(kind);
  if (kind_ != kind)
    throw SkinAttributeError();
  return value_;
}

// static
uint32_t SkinAttribute::ParseUnsigned(const wchar_t* text) {
  // As the C library's unsigned conversion on a system with 32-bit longs:
  // out of range gives the largest value, a minus sign negates.
  const wchar_t* p = text;
  while (iswspace(*p))
    ++p;
  bool negative = false;
  if (*p == L'+' || *p == L'-') {
    negative = *p == L'-';
    ++p;
  }
  // wcstoull would accept blanks and a sign of its own, so "+-5" and "- 5" are stopped here and
  // read as 0.
  if (*p == L'+' || *p == L'-' || iswspace(*p))
    return 0;
  errno = 0;
  unsigned long long value = wcstoull(p, nullptr, 0);
  // The limit is applied before the sign.
  if (errno == ERANGE || value > 0xFFFFFFFFull)
    return 0xFFFFFFFFu;
  uint32_t result = static_cast<uint32_t>(value);
  return negative ? 0u - result : result;
}

// static
int32_t SkinAttribute::ParseSigned(const wchar_t* text) {
  errno = 0;
  // Conversion stops at the first character that is no digit: "3x" gives 3, "y" gives 0.
  long long value = wcstoll(text, nullptr, 10);
  if (value > INT32_MAX)
    return INT32_MAX;
  if (value < INT32_MIN)
    return INT32_MIN;
  return static_cast<int32_t>(value);
}

// Works on a local array, so a throw leaves the attribute unparsed: "1,2" fails as a rect and can
// still be read as a size.
void SkinAttribute::Parse(Kind kind) {
  int32_t value[4] = {};
  switch (kind) {
    case kInt:
    case kColor:
      value[0] = static_cast<int32_t>(ParseUnsigned(text_.c_str()));
      break;
    case kRect:
    case kSize: {
      std::vector<std::wstring> fields = SplitFields(text_);
      size_t wanted = kind == kRect ? 4 : 2;
      // Surplus fields are ignored; too few are an error.
      if (fields.size() < wanted)
        throw SkinAttributeError();
      for (size_t i = 0; i < wanted; ++i)
        value[i] = ParseSigned(fields[i].c_str());
      break;
    }
    case kAnchors:
      for (const std::wstring& field : SplitFields(text_)) {
        if (IsWordNoCase(field, L"left"))
          value[0] |= kAnchorLeft;
        else if (IsWordNoCase(field, L"top"))
          value[0] |= kAnchorTop;
        else if (IsWordNoCase(field, L"right"))
          value[0] |= kAnchorRight;
        else if (IsWordNoCase(field, L"bottom"))
          value[0] |= kAnchorBottom;
        else
          throw SkinAttributeError();
      }
      break;
    case kNotParsed:
      throw SkinAttributeError();
  }
  for (int i = 0; i < 4; ++i)
    value_[i] = value[i];
  kind_ = kind;
  parsed_ = true;
}

}  // namespace velk_ui
