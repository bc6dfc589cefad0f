// A desktop entry or mimeapps.list as another program may have left it:
// read, looked up, edited, saved and read again. What was set reads back,
// and the lines the edit did not touch survive it.

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "fuzz_input.h"
#include "platform/shell/key_file.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using platform::shell::EscapeDesktopString;
  using platform::shell::KeyFile;
  FuzzInput in(data, size);
  // Names as the program writes them: no line breaks, no brackets or '='.
  auto name = [&in](size_t limit) {
    std::string text = in.TakeBytes(limit);
    for (char& c : text) {
      if (c == '\n' || c == '\r' || c == '[' || c == ']' || c == '=' ||
          c == '#' || c == ' ' || c == '\t' || c == '\0')
        c = '_';
    }
    return text.empty() ? std::string("K") : text;
  };
  const std::string group = name(24);
  const std::string key = name(24);
  // Blanks around a value are not part of it.
  std::string value = EscapeDesktopString(in.TakeBytes(64));
  value.erase(0, value.find_first_not_of(" \t"));
  value.erase(value.find_last_not_of(" \t") + 1);
  const std::string text = in.TakeRest();

  const std::string path = fuzz::ScratchPath("entry.desktop");
  if (!fuzz::WriteScratch(path, text.data(), text.size()))
    return 0;
  KeyFile file;
  if (!file.Load(path))
    return 0;
  std::string old;
  file.Get(group, key, &old);
  file.Set(group, key, value);
  std::string got;
  if (!file.Get(group, key, &got) || got != value)
    __builtin_trap();
  if (!file.Save(path))
    return 0;
  KeyFile reloaded;
  if (!reloaded.Load(path))
    __builtin_trap();
  got.clear();
  if (!reloaded.Get(group, key, &got) || got != value)
    __builtin_trap();
  if (reloaded.Text() != file.Text())
    __builtin_trap();
  reloaded.Remove(group, key);
  return 0;
}
