// Unicode text another program put on the clipboard, pasted into text
// services of both kinds: what enters the story is clean (no controls but
// tab and the paragraph mark, only Unicode scalars, one line when single),
// goes back to the clipboard and returns the same, and lays out into lines
// that cover it exactly.

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "platform/richedit/story_text.h"
#include "platform/richedit/wrapped_lines.h"

namespace {

bool Clean(const std::wstring& story, bool multi_line) {
  for (wchar_t c : story) {
    uint32_t u = static_cast<uint32_t>(c);
    if (u == L'\r' && !multi_line)
      return false;
    if ((u < 0x20 && u != L'\t' && u != L'\r') || (u >= 0x7F && u <= 0x9F))
      return false;
    if ((u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using platform::richedit::ClipboardTextOf;
  using platform::richedit::StoryTextOfClipboardBlock;
  for (bool multi_line : {false, true}) {
    std::wstring story = StoryTextOfClipboardBlock(data, size, multi_line);
    if (!Clean(story, multi_line))
      __builtin_trap();
    std::wstring copied = ClipboardTextOf(story);
    if (StoryTextOfClipboardBlock(copied.data(),
                                  copied.size() * sizeof(wchar_t),
                                  multi_line) != story)
      __builtin_trap();
    std::vector<int> advances(story.size(), 7);
    platform::richedit::WrappedLines lines;
    lines.Rebuild(story, advances, multi_line ? 40 : 0);
    size_t next = 0;
    for (size_t i = 0; i < lines.count(); ++i) {
      if (lines.line(i).start != next)
        __builtin_trap();
      next += lines.line(i).length;
    }
    if (next != story.size())
      __builtin_trap();
  }
  return 0;
}
