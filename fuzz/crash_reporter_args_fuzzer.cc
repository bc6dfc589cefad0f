// The crash reporter program's arguments, one a line.

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "app/crash_reporter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n')
      args.emplace_back();
    else
      args.back().push_back(static_cast<char>(data[i]));
  }
  CrashReportRequest request;
  if (ParseCrashReporterArgs(args, &request)) {
    // A name that passed must stay inside the program's folder.
    if (request.name.find('/') != std::string::npos ||
        request.name.find('.') != std::string::npos)
      __builtin_trap();
  }
  return 0;
}
