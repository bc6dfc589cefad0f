// Command lines as the program takes them: one text (a second instance
// hands its line over as text) or the process's UTF-8 arguments, split on
// NUL bytes here.

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/utf_string_conversions.h"

namespace {

void Query(const CommandLine& line) {
  line.GetProgram();
  line.GetArgs();
  for (const auto& entry : line.GetSwitches()) {
    line.HasSwitch(entry.first);
    line.GetSwitchValueNative(entry.first);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1)
    return 0;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] & 1) {
    std::vector<std::string> args;
    size_t start = 0;
    while (start <= bytes.size()) {
      size_t nul = bytes.find('\0', start);
      if (nul == std::string::npos)
        nul = bytes.size();
      args.push_back(bytes.substr(start, nul - start));
      start = nul + 1;
    }
    std::vector<const char*> argv;
    for (const std::string& arg : args)
      argv.push_back(arg.c_str());
    CommandLine::Init(static_cast<int>(argv.size()), argv.data());
    Query(*CommandLine::ForCurrentProcess());
    CommandLine::Reset();
    return 0;
  }
  const std::wstring text = UTF8ToWide(bytes);
  CommandLine::SplitCommandLine(text);
  CommandLine line;
  line.ParseFromString(text);
  Query(line);
  return 0;
}
