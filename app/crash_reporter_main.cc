// The reporter program the crash handler starts: writes the report of the
// crashed process named by its arguments (crash_reporter.h) and starts the
// uploader.

#include <string>
#include <vector>

#include "app/crash_reporter.h"
#include "base/at_exit.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  CrashReportRequest request;
  if (!ParseCrashReporterArgs(args, &request))
    return 2;
  base::AtExitManager exit_manager;
  WriteCrashReport(request);
  return 0;
}
