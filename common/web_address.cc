/*
 * Decides whether a text is a web address in three steps: a known scheme in front, no blank or
 * control character anywhere, and at least one character of host after the scheme.
 */
#include "common/web_address.h"

#include <wctype.h>

namespace {

const wchar_t* const kWebSchemes[] = {L"http://", L"https://"};

// Returns the length of the scheme that |text| starts with, or 0 for none. Only the text is
// lowered, so the entries of kWebSchemes must be in lower case.
size_t SchemeLength(const std::wstring& text) {
  for (const wchar_t* scheme : kWebSchemes) {
    const std::wstring prefix(scheme);
    if (text.size() < prefix.size())
      continue;
    bool same = true;
    for (size_t i = 0; i < prefix.size() && same; ++i)
      same = towlower(static_cast<wint_t>(text[i])) ==
             static_cast<wint_t>(prefix[i]);
    if (same)
      return prefix.size();
  }
  return 0;
}

}  // namespace

bool IsWebAddress(const std::wstring& text) {
  const size_t scheme = SchemeLength(text);
  if (scheme == 0)
    return false;
  for (wchar_t c : text) {
    if (c <= L' ' || c == 0x7F || iswspace(static_cast<wint_t>(c)))
      return false;
  }
  // A host must follow: "http:///etc" is a path in disguise.
  const size_t host_end = text.find_first_of(L"/?#", scheme);
  return (host_end == std::wstring::npos ? text.size() : host_end) > scheme;
}
