// The crash report's pieces that need no crash: the file name, the names of
// exception codes, the ".txt" report and the uploader's parameters.

#ifndef APP_CRASH_REPORT_H_
#define APP_CRASH_REPORT_H_

#include <stdint.h>
#include <time.h>

#include <string>
#include <vector>

// Codes the handler reports for conditions the system has no code for.
constexpr uint32_t kCrashCodeAbort = 0xC8000001;
constexpr uint32_t kCrashCodeTerminate = 0xC8000006;
constexpr uint32_t kCrashCodeInvalidParameter = 0xC8000007;
constexpr uint32_t kCrashCodePureCall = 0xC8000008;
constexpr uint32_t kCrashCodeOutOfMemory = 0xC8000009;
// System codes for the faults.
constexpr uint32_t kCrashCodeAccessViolation = 0xC0000005;
constexpr uint32_t kCrashCodeInPageError = 0xC0000006;
constexpr uint32_t kCrashCodeIllegalInstruction = 0xC000001D;
constexpr uint32_t kCrashCodeFltDivideByZero = 0xC000008E;
constexpr uint32_t kCrashCodeFltInvalidOperation = 0xC0000090;
constexpr uint32_t kCrashCodeIntDivideByZero = 0xC0000094;
constexpr uint32_t kCrashCodeIntOverflow = 0xC0000095;
constexpr uint32_t kCrashCodeStackOverflow = 0xC00000FD;

struct CrashFrame {
  // 64-bit: this build's addresses.
  uint64_t address = 0;
  std::string function;
  std::string file;  // the name only, without folders
  int line = -1;
};

struct CrashModule {
  std::string name;  // base name, at most 99 characters
  uint64_t base = 0;
  uint64_t size = 0;
};

struct CrashInfo {
  int32_t user_id = 0;
  int16_t client_version = 0;
  uint64_t exception_address = 0;
  uint32_t exception_code = 0;
  uint32_t os_major = 0;
  uint32_t os_minor = 0;
  uint32_t os_build = 0;
  std::vector<CrashFrame> stack;  // innermost first
  std::vector<CrashModule> modules;
};

// "<prefix>-yymmddhhmmss" of |local| time.
std::string MakeCrashFileName(const std::string& prefix, const tm& local);
// The device GUID without its hyphens.
std::string CrashFilePrefix(const std::wstring& device_guid);

// The name of a code ("ACCESS_VIOLATION", ...); empty for codes without.
const char* GetExceptionCodeName(uint32_t code);

// The code of a segmentation fault at |fault| while the stack pointer was
// |stack_pointer|: a stack overflow when the fault lies within
// kStackOverflowReach of the pointer on either side (below it the guard
// past the stack's end; above it a frame that spans that end and was first
// touched above the pointer), else an access violation.
constexpr uint64_t kStackOverflowReach = 64 * 1024;
uint32_t CodeOfSegmentationFault(uint64_t fault, uint64_t stack_pointer);

// The modules (from the process's mappings) that hold a frame, in mapping
// order, the program's own executable (|own_name|) left out.
std::vector<CrashModule> ListProcessModules(
    const std::string& maps_text,
    const std::vector<CrashFrame>& frames,
    const std::string& own_name);

// Writes the ini report to |path| (sections Header, Module, Stack). False
// when it could not be saved.
bool FormatCrashReportText(const CrashInfo& info, const std::wstring& path);

// The uploader's parameter text.
std::wstring MakeUploaderParameters(const std::string& signature,
                                    const std::wstring& report_path,
                                    const std::wstring& upload_address,
                                    bool restart,
                                    const std::wstring& program_path);

#endif  // APP_CRASH_REPORT_H_
