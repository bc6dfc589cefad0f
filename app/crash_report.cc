/*
 * Builds the pieces of a crash report from plain values: the file name, the exception's name, the
 * modules that hold frames, the ini text and the uploader's command line. Text is formatted narrow
 * and widened on the way out, since the ini file and the command line take wide strings. The
 * frames must be collected before ListProcessModules runs, because it keeps a module only if one
 * of them lies in it.
 */
#include "app/crash_report.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#include <sstream>

#include "base/utf_string_conversions.h"
#include "common/code_page_util.h"
#include "common/ini_file.h"

namespace {

struct CodeName {
  uint32_t code;
  const char* name;
};

// GetExceptionCodeName searches this table from the top. The 0xC8... codes of the header have no
// entry, so their reports carry an empty ExceptionType.
const CodeName kCodeNames[] = {
    {0x80000001, "GUARD_PAGE"},
    {0x80000002, "DATATYPE_MISALIGNMENT"},
    {0x80000003, "BREAKPOINT"},
    {0x80000004, "SINGLE_STEP"},
    {0xC0000005, "ACCESS_VIOLATION"},
    {0xC0000006, "IN_PAGE_ERROR"},
    {0xC0000008, "INVALID_HANDLE"},
    {0xC000001D, "ILLEGAL_INSTRUCTION"},
    {0xC0000025, "NONCONTINUABLE_EXCEPTION"},
    {0xC0000026, "INVALID_DISPOSITION"},
    {0xC000008C, "ARRAY_BOUNDS_EXCEEDED"},
    {0xC000008D, "FLT_DENORMAL_OPERAND"},
    {0xC000008E, "FLT_DIVIDE_BY_ZERO"},
    {0xC000008F, "FLT_INEXACT_RESULT"},
    {0xC0000090, "FLT_INVALID_OPERATION"},
    {0xC0000091, "FLT_OVERFLOW"},
    {0xC0000092, "FLT_STACK_CHECK"},
    {0xC0000093, "FLT_UNDERFLOW"},
    {0xC0000094, "INT_DIVIDE_BY_ZERO"},
    {0xC0000095, "INT_OVERFLOW"},
    {0xC0000096, "PRIV_INSTRUCTION"},
    {0xC00000FD, "STACK_OVERFLOW"},
};

std::wstring Wide(const std::string& ansi) {
  return AnsiToWide(ansi);
}

// Formats into a fixed buffer and widens the result. vsnprintf stops at 2047 bytes plus the
// terminator, so a frame with a very long function name loses its tail instead of overrunning the
// buffer.
std::wstring Printf(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
std::wstring Printf(const char* format, ...) {
  char buffer[2048];
  va_list args;
  va_start(args, format);
  vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  return Wide(buffer);
}

}  // namespace

std::string MakeCrashFileName(const std::string& prefix, const tm& local) {
  char text[32];
  // tm_year counts from 1900 and tm_mon from 0: 5 March 2024, 14:07:09 has tm_year 124 and tm_mon
  // 2 and gives "-240305140709".
  snprintf(text, sizeof(text), "-%02d%02d%02d%02d%02d%02d", local.tm_year % 100,
           local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
           local.tm_sec);
  return prefix + text;
}

std::string CrashFilePrefix(const std::wstring& device_guid) {
  std::string prefix;
  for (wchar_t c : device_guid) {
    if (c != L'-')
      prefix += static_cast<char>(c < 0x80 ? c : '_');
  }
  return prefix;
}

const char* GetExceptionCodeName(uint32_t code) {
  for (const CodeName& entry : kCodeNames) {
    if (entry.code == code)
      return entry.name;
  }
  return "";
}

uint32_t CodeOfSegmentationFault(uint64_t fault, uint64_t stack_pointer) {
  // Taking the smaller from the larger keeps the unsigned difference from wrapping. A fault at
  // 0x7000 with the pointer at 0x8000 is 0x1000 away, less than 0x10000, so it is a stack
  // overflow; a distance of exactly 0x10000 is an access violation.
  const uint64_t distance =
      fault > stack_pointer ? fault - stack_pointer : stack_pointer - fault;
  return distance < kStackOverflowReach ? kCrashCodeStackOverflow
                                        : kCrashCodeAccessViolation;
}

std::vector<CrashModule> ListProcessModules(
    const std::string& maps_text,
    const std::vector<CrashFrame>& frames,
    const std::string& own_name) {
  // Each file's mappings joined into one range, in the order they appear.
  std::vector<CrashModule> files;
  std::istringstream lines(maps_text);
  std::string line;
  while (std::getline(lines, line)) {
    unsigned long long start = 0, end = 0;
    char path[4096] = {};
    // The four %*s skip permissions, offset, device and inode and are not counted, so 3 means both
    // addresses and a path were read. Anonymous mappings yield 2, and names such as [stack] fail
    // the slash test.
    if (sscanf(line.c_str(), "%llx-%llx %*s %*s %*s %*s %4095[^\n]", &start,
               &end, path) != 3 ||
        path[0] != '/')
      continue;
    std::string name = path;
    name = name.substr(name.rfind('/') + 1);
    if (name.size() > 99)
      name.resize(99);
    // Only the file added last can grow, so the text must be in address order. 0x1000-0x2000
    // followed by 0x2000-0x5000 of the same file becomes base 0x1000, size 0x4000.
    if (!files.empty() && files.back().name == name) {
      files.back().size = end - files.back().base;
      continue;
    }
    files.push_back({name, start, end - start});
  }
  std::vector<CrashModule> modules;
  for (const CrashModule& module : files) {
    if (module.name == own_name)
      continue;
    for (const CrashFrame& frame : frames) {
      if (frame.address >= module.base &&
          frame.address <= module.base + module.size) {
        modules.push_back(module);
        // One frame is enough; going on would list the module once per frame.
        break;
      }
    }
  }
  return modules;
}

bool FormatCrashReportText(const CrashInfo& info, const std::wstring& path) {
  CIniFile ini(path);
  const std::wstring header = L"Header";
  ini.SetValue(header, L"UserId", Printf("%d", info.user_id));
  ini.SetValue(header, L"ClientVersion", Printf("%d", info.client_version));
  ini.SetValue(
      header, L"OSVersion",
      Printf("%u_%u_Build%u", info.os_major, info.os_minor, info.os_build));
  ini.SetValue(header, L"Address",
               Printf("0x%llx",
                      static_cast<unsigned long long>(info.exception_address)));
  ini.SetValue(header, L"ExceptionCode", Printf("0x%x", info.exception_code));
  ini.SetValue(header, L"ExceptionType",
               Wide(GetExceptionCodeName(info.exception_code)));
  int index = 1;
  for (const CrashModule& module : info.modules) {
    ini.SetValue(
        L"Module", Printf("%02d", index++),
        Printf("[0x%llx,%llo]%s", static_cast<unsigned long long>(module.base),
               static_cast<unsigned long long>(module.size),
               module.name.c_str()));
  }
  index = 1;
  for (const CrashFrame& frame : info.stack) {
    ini.SetValue(
        L"Stack", Printf("%02d", index++),
        Printf("0x%08llx|%s|%s|%d",
               static_cast<unsigned long long>(frame.address),
               frame.function.c_str(), frame.file.c_str(), frame.line));
  }
  return ini.Save();
}

std::wstring MakeUploaderParameters(const std::string& signature,
                                    const std::wstring& report_path,
                                    const std::wstring& upload_address,
                                    bool restart,
                                    const std::wstring& program_path) {
  // The paths are quoted because they may contain spaces. An empty report path still leaves a pair
  // of quotes, so the address after it keeps its position.
  std::wstring text = L"/stack " + Wide(signature) + L" \"" + report_path +
                      L"\" " + upload_address;
  if (restart)
    text += L" \"" + program_path + L"\"";
  return text;
}
