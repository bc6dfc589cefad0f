// The ".txt" report of a crash and the start of the uploader, made by a
// fresh process (the reporter program beside the program) while the crashed
// process waits: a copy of the crashed process could block on a lock that
// one of its other threads held when it crashed. The reporter reads the
// crashed process through /proc: its mappings, its executable and the
// debug information of its modules.
//
// The reporter's arguments, all numbers in hexadecimal:
//   <pid> <code> <address> <name> <client version> <exact> <frame>...
// <name> is "<prefix>-yymmddhhmmss" (letters, digits, '-' and '_' only: it
// becomes a file name); <exact> is 1 when the first frame is the faulting
// instruction itself rather than a return address.

#ifndef APP_CRASH_REPORTER_H_
#define APP_CRASH_REPORTER_H_

#include <stdint.h>
#include <sys/types.h>

#include <string>
#include <vector>

// The reporter program's file name, looked for in the program's folder.
extern const char kCrashReporterName[];

struct CrashReportRequest {
  pid_t crashed_pid = 0;
  uint32_t code = 0;
  uint64_t address = 0;
  std::string name;
  int16_t client_version = 0;
  bool first_frame_exact = false;
  std::vector<uint64_t> frames;  // innermost first
};

// False for arguments the crash handler would never give.
bool ParseCrashReporterArgs(const std::vector<std::string>& args,
                            CrashReportRequest* request);

// Writes the report beside the crashed program and starts its uploader
// when one is installed there.
void WriteCrashReport(const CrashReportRequest& request);

#endif  // APP_CRASH_REPORTER_H_
