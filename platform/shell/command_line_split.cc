/*
 * Scans the text once, gathering characters in current and pushing it at an unquoted blank and at
 * the end.
 */
#include "platform/shell/command_line_split.h"

namespace platform {
namespace shell {

std::vector<std::wstring> SplitCommandLine(const std::wstring& text) {
  std::vector<std::wstring> args;
  std::wstring current;
  bool quoted = false;
  // Set even by a bare pair of quotes, so "" yields an empty argument while a run of blanks yields
  // none.
  bool have = false;
  for (size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    if (c == L'\\' && i + 1 < text.size() && text[i + 1] == L'"') {
      current += L'"';
      have = true;
      ++i;
    } else if (c == L'"') {
      quoted = !quoted;
      have = true;
    } else if ((c == L' ' || c == L'\t') && !quoted) {
      if (have)
        args.push_back(current);
      current.clear();
      have = false;
    } else {
      current += c;
      have = true;
    }
  }
  if (have)
    args.push_back(current);
  return args;
}

}  // namespace shell
}  // namespace platform
