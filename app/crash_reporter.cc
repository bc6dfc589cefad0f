/*
 * Turns the crash handler's arguments into a report on disk and a started uploader.
 * ParseCrashReporterArgs checks the arguments and fills the request; WriteCrashReport then reads
 * the crashed process through /proc, has Symbolize resolve the frames, picks the modules that hold
 * them and saves the text beside the program. The crashed process has to stay until its symbols
 * and mappings are read. Failures on the way tend to cost detail only: an unresolved frame gets a
 * placeholder name, and a report that could not be saved does not stop the uploader.
 */
#include "app/crash_reporter.h"

#include <cxxabi.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "app/crash_report.h"
#include "app/debug_info_library.h"
#include "base/utf_string_conversions.h"
#include "common/sign_request_params.h"
#include "network/service_list.h"
#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/shell.h"
#include "platform/sysinfo.h"

const char kCrashReporterName[] = "qirvo_crash_reporter";

namespace {

const int kUploadServiceKind = 7;
const size_t kMaxFrames = 256;
const size_t kMaxNameLength = 160;

// Accepts 1 to 16 lowercase hex digits without a "0x" prefix and leaves |value| untouched on
// failure. Sixteen digits fill 64 bits exactly, so the shift below cannot push out a digit. "1f"
// gives 1, then 1 * 16 + 15 = 31.
bool ParseHex(const std::string& text, uint64_t max, uint64_t* value) {
  if (text.empty() || text.size() > 16)
    return false;
  uint64_t result = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else
      return false;
    result = result << 4 | static_cast<uint64_t>(digit);
  }
  if (result > max)
    return false;
  *value = result;
  return true;
}

// The name is joined to the program's folder to make the report's path. With neither '/' nor '.'
// allowed, it cannot point into another folder.
bool IsFileNameSafe(const std::string& name) {
  if (name.empty() || name.size() > kMaxNameLength)
    return false;
  for (char c : name) {
    bool allowed = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                   (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
    if (!allowed)
      return false;
  }
  return true;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads in chunks until read() returns 0, because files under /proc do not tell their size
// beforehand. A file that cannot be opened gives empty text, and the report then lists no modules.
std::string ReadText(const std::string& path) {
  std::string text;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof(buffer))) > 0)
    text.append(buffer, static_cast<size_t>(n));
  close(fd);
  return text;
}

// readlink writes no terminator, so the string is built from the returned length. Failure gives an
// empty string, which WriteCrashReport takes to mean that the process is gone.
std::string ReadLink(const std::string& path) {
  char target[4096];
  ssize_t length = readlink(path.c_str(), target, sizeof(target) - 1);
  return std::string(target, length > 0 ? static_cast<size_t>(length) : 0);
}

// The source line of |address| in |module|. The quick lookup finds the unit
// by the address ranges table, which some compilers (clang by default) do
// not write: then the module's units are searched for the one holding it.
void FindSourceLine(const DebugInfoLibrary* dw,
                    Dwfl_Module* module,
                    Dwarf_Addr address,
                    CrashFrame* frame) {
  const char* file = nullptr;
  int line_number = -1;
  if (Dwfl_Line* line = dw->dwfl_module_getsrc(module, address)) {
    file = dw->dwfl_lineinfo(line, nullptr, &line_number, nullptr, nullptr,
                             nullptr);
  } else {
    Dwarf_Addr bias = 0;
    Dwarf_Die* unit = dw->dwfl_module_nextcu(module, nullptr, &bias);
    // |bias| is the difference between the addresses in the process and those in the debug
    // information, so it is subtracted before asking a unit. dwarf_haspc gives 1 for a hit, 0 for
    // a miss and -1 for an error; the last two both move on to the next unit.
    while (unit && dw->dwarf_haspc(unit, address - bias) != 1)
      unit = dw->dwfl_module_nextcu(module, unit, &bias);
    Dwarf_Line* unit_line =
        unit ? dw->dwarf_getsrc_die(unit, address - bias) : nullptr;
    if (unit_line && dw->dwarf_lineno(unit_line, &line_number) == 0)
      file = dw->dwarf_linesrc(unit_line, nullptr, nullptr);
  }
  // Without a source file the frame keeps its defaults, an empty file and line -1, which the
  // report prints as they are.
  if (!file)
    return;
  frame->file = BaseName(file);
  frame->line = line_number;
}

// Function, file and line of each frame, from the crashed process's
// modules and their debug information.
std::vector<CrashFrame> Symbolize(const CrashReportRequest& request) {
  std::vector<CrashFrame> frames;
  char* debuginfo_path = nullptr;
  const DebugInfoLibrary* dw = DebugInfoLibrary::Get();
  Dwfl* dwfl = nullptr;
  if (dw) {
    Dwfl_Callbacks callbacks = {};
    callbacks.find_elf = dw->dwfl_linux_proc_find_elf;
    callbacks.find_debuginfo = dw->dwfl_standard_find_debuginfo;
    callbacks.debuginfo_path = &debuginfo_path;
    dwfl = dw->dwfl_begin(&callbacks);
  }
  if (dwfl) {
    // Modules are reported between begin and end; only after the end call can addresses be looked
    // up. If the process cannot be read, no module is found and the frames get the placeholder
    // name.
    dw->dwfl_report_begin(dwfl);
    dw->dwfl_linux_proc_report(dwfl, request.crashed_pid);
    dw->dwfl_report_end(dwfl, nullptr, nullptr);
  }
  for (size_t i = 0; i < request.frames.size(); ++i) {
    CrashFrame frame;
    // The report shows the address as captured; only the lookup is moved back. A call can be the
    // last instruction of its function, and its return address would then already belong to the
    // next one.
    frame.address = request.frames[i];
    // Return addresses point after the call: look up the call itself.
    Dwarf_Addr lookup = i == 0 && request.first_frame_exact
                            ? request.frames[i]
                            : request.frames[i] - 1;
    Dwfl_Module* module = dwfl ? dw->dwfl_addrmodule(dwfl, lookup) : nullptr;
    const char* name =
        module ? dw->dwfl_module_addrname(module, lookup) : nullptr;
    if (name) {
      int status = 0;
      // Plain C names do not demangle and are used as they are. The demangled text is allocated
      // with malloc, so it is copied into the frame before it is freed.
      char* demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
      frame.function = status == 0 && demangled ? demangled : name;
      free(demangled);
    } else {
      frame.function = "Unknow Function(0)";
    }
    if (module)
      FindSourceLine(dw, module, lookup, &frame);
    frames.push_back(frame);
  }
  // Names and files were copied into the frames as strings, so ending the session leaves nothing
  // dangling.
  if (dwfl)
    dw->dwfl_end(dwfl);
  return frames;
}

}  // namespace

bool ParseCrashReporterArgs(const std::vector<std::string>& args,
                            CrashReportRequest* request) {
  // Six fixed arguments, then up to kMaxFrames frames; no frames at all is accepted too.
  if (args.size() < 6 || args.size() > 6 + kMaxFrames)
    return false;
  uint64_t pid, code, address, version, exact;
  // The limits make the later casts fit: the pid stays positive as a 32-bit pid_t. The version is
  // taken as 16 raw bits, so "ffff" becomes -1.
  if (!ParseHex(args[0], 0x7FFFFFFF, &pid) || pid == 0 ||
      !ParseHex(args[1], 0xFFFFFFFF, &code) ||
      !ParseHex(args[2], UINT64_MAX, &address) || !IsFileNameSafe(args[3]) ||
      !ParseHex(args[4], 0xFFFF, &version) || !ParseHex(args[5], 1, &exact))
    return false;
  std::vector<uint64_t> frames;
  for (size_t i = 6; i < args.size(); ++i) {
    uint64_t frame;
    if (!ParseHex(args[i], UINT64_MAX, &frame))
      return false;
    frames.push_back(frame);
  }
  // The request is written only once everything has parsed, so a failed call leaves it unchanged.
  request->crashed_pid = static_cast<pid_t>(pid);
  request->code = static_cast<uint32_t>(code);
  request->address = address;
  request->name = args[3];
  request->client_version = static_cast<int16_t>(version);
  request->first_frame_exact = exact == 1;
  request->frames.swap(frames);
  return true;
}

void WriteCrashReport(const CrashReportRequest& request) {
  const std::string proc = "/proc/" + std::to_string(request.crashed_pid);
  const std::string program = ReadLink(proc + "/exe");
  if (program.empty())
    return;  // the crashed process is gone: nothing to read or restart

  CrashInfo info;
  info.user_id = 0;  // no user session is known to the crash handler
  info.client_version = request.client_version;
  info.exception_address = request.address;
  info.exception_code = request.code;
  OSVERSIONINFOW version = {};
  // GetVersionExW needs the structure's size set before the call. If it fails, the version is
  // reported as 0_0_Build0.
  version.dwOSVersionInfoSize = sizeof(version);
  if (GetVersionExW(&version)) {
    info.os_major = version.dwMajorVersion;
    info.os_minor = version.dwMinorVersion;
    info.os_build = version.dwBuildNumber;
  }
  // The stack comes first because the module list is chosen by its frames.
  info.stack = Symbolize(request);
  info.modules = ListProcessModules(ReadText(proc + "/maps"), info.stack,
                                    BaseName(program));

  const std::wstring folder = UTF8ToWide(program.substr(0, program.rfind('/')));
  std::wstring report = folder + L"/" + UTF8ToWide(request.name) + L".txt";
  if (!FormatCrashReportText(info, report))
    report.clear();
  int64_t size = 0;
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!report.empty() &&
      GetFileAttributesExW(report.c_str(), GetFileExInfoStandard, &data))
    size = (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;

  // The main window sets the event when the program is closing: a crash
  // then is not worth a restart.
  HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, L"Qirvo_CrashEvent");
  // A timeout of 0 only polls. A missing event counts as not closing, so the program is restarted.
  bool restart = !event || WaitForSingleObject(event, 0) != WAIT_OBJECT_0;
  if (event)
    CloseHandle(event);
  const std::wstring uploader = folder + L"/crashupload.exe";
  // Without an uploader the report just stays in the folder, and nothing is restarted from here.
  if (GetFileAttributesW(uploader.c_str()) == INVALID_FILE_ATTRIBUTES)
    return;
  std::wstring address_text = UTF8ToWide(
      ServiceList::GetInstance()->GetServiceUrl(kUploadServiceKind, 0));
  std::wstring parameters =
      MakeUploaderParameters(SignRequestParams(size), report, address_text,
                             restart, UTF8ToWide(program));
  ShellExecuteW(nullptr, L"open", uploader.c_str(), parameters.c_str(), nullptr,
                SW_HIDE);
}
