/*
 * Orders two group names in two stages. CompareGroupNames first walks the wide names with A-Z
 * folded; where that settles nothing, it compares the ANSI forms that each GroupName worked out in
 * its constructor.
 */
#include "AppUI/ListPanelBase/ListAdapter/group_name_order.h"

#include <string.h>

#include <algorithm>

#include "common/code_page_util.h"
#include "platform/kernel.h"

namespace {

// The C runtime's tolower in the "C" locale: A-Z only.
wchar_t FoldLetter(wchar_t c) {
  return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

bool IsIdeograph(wchar_t c) {
  // Ideographs outside this range, such as those from 0x3400, are compared by code value like
  // letters.
  return c >= 0x4E00 && c <= 0x9FBF;
}

// |text| in the ANSI code page with its single-byte letters folded; the
// second byte of a double-byte character is left as it is.
std::string AnsiForm(const std::wstring& text) {
  std::string form = WideToAnsi(text);
  for (size_t i = 0; i < form.size(); ++i) {
    const BYTE byte = static_cast<BYTE>(form[i]);
    // The second byte is skipped because in code page 936 it can have the value of a letter A-Z,
    // and folding it would turn the character into another one.
    if (IsDBCSLeadByte(byte)) {
      ++i;
      continue;
    }
    if (byte >= 'A' && byte <= 'Z')
      form[i] = static_cast<char>(byte - 'A' + 'a');
  }
  return form;
}

int CompareBytes(const std::string& a, const std::string& b) {
  // memcmp takes bytes as unsigned, so double-byte characters sort after ASCII.
  const int common = memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  if (common != 0)
    return common;
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace

GroupName::GroupName(const std::wstring& name)
    : name_(name), ansi_form_(AnsiForm(name)) {}

int CompareGroupNames(const GroupName& a, const GroupName& b) {
  const std::wstring& x = a.name();
  const std::wstring& y = b.name();
  if (x.empty() || y.empty())
    return x.empty() == y.empty() ? 0 : (x.empty() ? 1 : -1);
  const size_t shorter = std::min(x.size(), y.size());
  for (size_t i = 0; i < shorter; ++i) {
    const wchar_t cx = FoldLetter(x[i]);
    const wchar_t cy = FoldLetter(y[i]);
    const bool ideograph_x = IsIdeograph(cx);
    const bool ideograph_y = IsIdeograph(cy);
    if (ideograph_x != ideograph_y)
      return ideograph_x ? 1 : -1;
    // Both names have an ideograph here, the same or not, so code values no longer count.
    if (ideograph_x)
      break;
    if (cx != cy)
      return cx < cy ? -1 : 1;
  }
  return CompareBytes(a.ansi_form(), b.ansi_form());
}
