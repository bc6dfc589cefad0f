/*
 * Cleans text on its way into a story and restores CR LF line ends on its way out. Clipboard
 * blocks are first copied and cut at their first NUL, then go through the same cleaning as other
 * text. A cleaned story therefore survives a trip through the clipboard form and back.
 */
#include "platform/richedit/story_text.h"

#include <string.h>

namespace platform {
namespace richedit {

namespace {

bool Kept(uint32_t c) {
  if (c == L'\t')
    return true;
  // These are the C0 controls, NUL included, then DEL and the C1 controls.
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
    return false;
  return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF);
}

}  // namespace

std::wstring StoryText(const wchar_t* text, size_t length, bool multi_line) {
  std::wstring out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    uint32_t c = static_cast<uint32_t>(text[i]);
    // CR LF, LF, CR, and the Unicode line and paragraph separators.
    if (c == L'\r' || c == L'\n' || c == 0x2028 || c == 0x2029) {
      if (!multi_line)
        break;
      // The LF of a pair is consumed here, so "a\r\nb" gives one mark and not two, while "\n\r"
      // still gives two.
      if (c == L'\r' && i + 1 < length && text[i + 1] == L'\n')
        ++i;
      out.push_back(L'\r');
      continue;
    }
    if (Kept(c))
      out.push_back(static_cast<wchar_t>(c));
  }
  return out;
}

std::wstring StoryTextOfClipboardBlock(const void* block,
                                       size_t bytes,
                                       bool multi_line) {
  if (!block)
    return std::wstring();
  // Division drops a partial last character: with a four-byte wchar_t, 27 bytes give 6.
  size_t count = bytes / sizeof(wchar_t);
  // The block's bytes need not be aligned for wchar_t: copy them out.
  std::wstring raw(count, L'\0');
  memcpy(&raw[0], block, count * sizeof(wchar_t));
  size_t end = raw.find(L'\0');
  if (end != std::wstring::npos)
    raw.resize(end);
  return StoryText(raw.data(), raw.size(), multi_line);
}

std::wstring ClipboardTextOf(const std::wstring& story) {
  std::wstring out;
  out.reserve(story.size());
  for (wchar_t c : story) {
    if (c == L'\r')
      out.append(L"\r\n");
    else
      out.push_back(c);
  }
  return out;
}

}  // namespace richedit
}  // namespace platform
