#include "app/crash_handler.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/crash_report.h"
#include "app/crash_reporter.h"
#include "base/utf_string_conversions.h"
#include "common/ini_file.h"
#include "common/sign_request_params.h"
#include "gtest/gtest.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

extern char** environ;

namespace {

const char kChildSource[] = "crash_child_testhelper.cc";

std::vector<std::string> FilesEndingWith(const std::string& folder,
                                         const std::string& suffix) {
  std::vector<std::string> found;
  DIR* dir = opendir(folder.c_str());
  if (!dir)
    return found;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      found.push_back(name);
  }
  closedir(dir);
  return found;
}

// The line of the child's source marked "crash line: <mode>".
int MarkedLine(std::string mode) {
  if (mode == "thread-overflow")
    mode = "overflow";
  if (mode == "two-threads")
    mode = "segv";
  std::ifstream source(std::string(QIRVO_SOURCE_DIR) + "/app/" + kChildSource);
  std::string line;
  for (int number = 1; std::getline(source, line); ++number) {
    if (line.find("// crash line: " + mode) != std::string::npos)
      return number;
  }
  return -1;
}

struct Outcome {
  int status = 0;
  std::vector<std::string> dumps;    // in the current folder
  std::vector<std::string> reports;  // beside the program
  std::string dump_bytes;
  std::string report_text;
  // The read end of the pipe the fake uploader writes its arguments to.
  int upload_args_fd = -1;
};

// A link where the folders share a file system (much faster than a copy of
// a sanitized program), else a copy.
void CopyProgram(const std::string& name, const std::string& folder) {
  const std::string from_path = std::string(QIRVO_BINARY_DIR) + "/bin/" + name;
  const std::string to_path = folder + "/" + name;
  if (link(from_path.c_str(), to_path.c_str()) == 0)
    return;
  {
    std::ifstream from(from_path, std::ios::binary);
    std::ofstream to(to_path, std::ios::binary);
    to << from.rdbuf();
  }
  chmod(to_path.c_str(), 0755);
}

struct ChildSetup {
  bool with_reporter = true;
  bool with_uploader = false;
};

// Runs a copy of the child program from its own folder, in another current
// folder, so that where each file lands shows.
Outcome RunChild(const test_support::TempFolder& temp,
                 const std::string& mode,
                 const ChildSetup& setup = ChildSetup()) {
  const std::string program_folder = temp.path() + "/" + mode + "-program";
  const std::string work_folder = temp.path() + "/" + mode + "-work";
  mkdir(program_folder.c_str(), 0755);
  mkdir(work_folder.c_str(), 0755);
  const std::string program = program_folder + "/crash_child";
  CopyProgram("crash_child", program_folder);
  if (setup.with_reporter)
    CopyProgram(kCrashReporterName, program_folder);
  if (setup.with_uploader) {
    // Writes its arguments one a line into the pipe the test reads.
    const std::string uploader = program_folder + "/crashupload.exe";
    std::ofstream(uploader) << "#!/bin/sh\n"
                               "printf '%s\\n' \"$@\" > "
                               "\"$(dirname \"$0\")/upload-args\"\n";
    chmod(uploader.c_str(), 0755);
  }

  // The sanitizers' own handlers of these signals would report and end the
  // child before its handler runs: leave the signals to the program. Its
  // handler reads the crashed stack whole (redzones included) and runs on
  // its own alternate stack, so the fake stacks and the sanitizer's
  // alternate stack stay off; the child ends without its leak check.
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    if (strncmp(*entry, "ASAN_OPTIONS=", 13) != 0)
      environment.push_back(*entry);
  }
  environment.push_back(
      "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_abort=0:"
      "handle_sigfpe=0:handle_sigill=0:use_sigaltstack=0:"
      "detect_stack_use_after_return=0:detect_leaks=0");
  std::vector<char*> envp;
  for (auto& entry : environment)
    envp.push_back(&entry[0]);
  envp.push_back(nullptr);
  std::string mode_arg = mode;
  char* argv[] = {const_cast<char*>(program.c_str()), &mode_arg[0], nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, work_folder.c_str());
  Outcome outcome;
  if (setup.with_uploader) {
    // Open before the child runs, so the uploader's write never waits for
    // a reader.
    const std::string fifo = program_folder + "/upload-args";
    mkfifo(fifo.c_str(), 0600);
    outcome.upload_args_fd =
        open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  }
  pid_t pid = 0;
  EXPECT_EQ(0, posix_spawn(&pid, program.c_str(), &actions, nullptr, argv,
                           envp.data()));
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(pid, waitpid(pid, &outcome.status, 0));

  outcome.dumps = FilesEndingWith(work_folder, ".dmp");
  outcome.reports = FilesEndingWith(program_folder, ".txt");
  if (outcome.dumps.size() == 1)
    outcome.dump_bytes =
        test_support::ReadFileString(work_folder + "/" + outcome.dumps[0]);
  if (outcome.reports.size() == 1)
    outcome.report_text =
        test_support::ReadFileString(program_folder + "/" + outcome.reports[0]);
  return outcome;
}

struct CrashCase {
  const char* mode;
  const char* code;
  const char* function;
  int signal;  // the process ends by it; 0: exit code -1
};

// Each way of crashing leaves one dump and one report of the same name,
// with the code and the crashing function and line.
void ExpectOneDumpAndOneReport(const std::vector<CrashCase>& cases) {
  test_support::TempFolder temp;
  for (const CrashCase& c : cases) {
    SCOPED_TRACE(c.mode);
    Outcome outcome = RunChild(temp, c.mode);
    if (c.signal) {
      EXPECT_TRUE(WIFSIGNALED(outcome.status));
      EXPECT_EQ(c.signal, WTERMSIG(outcome.status));
    } else {
      EXPECT_TRUE(WIFEXITED(outcome.status));
      EXPECT_EQ(255, WEXITSTATUS(outcome.status));
    }
    ASSERT_EQ(1u, outcome.dumps.size());
    ASSERT_EQ(1u, outcome.reports.size());
    // "<device id without hyphens>-yymmddhhmmss".
    std::string name = outcome.dumps[0].substr(0, outcome.dumps[0].size() - 4);
    EXPECT_EQ(name + ".txt", outcome.reports[0]);
    EXPECT_EQ(0u, name.find("0f1e2d3c4b5a69788796a5b4c3d2e1f0-"));
    EXPECT_EQ(32u + 1 + 12, name.size());
    EXPECT_EQ("MDMP", outcome.dump_bytes.substr(0, 4));

    const std::string& report = outcome.report_text;
    EXPECT_NE(std::string::npos,
              report.find(std::string("ExceptionCode=") + c.code));
    EXPECT_NE(std::string::npos, report.find("[Header]"));
    EXPECT_NE(std::string::npos, report.find("[Stack]"));
    const std::string frame = std::string(c.function) + "|" + kChildSource +
                              "|" + std::to_string(MarkedLine(c.mode)) + "\r\n";
    EXPECT_NE(std::string::npos, report.find(frame)) << frame << report;
  }
}

// Faults end the process by their signal once reported; a stack overflow
// reports on the main thread and on a thread the layer started, and two
// threads faulting at once give one report.
TEST(CrashHandlerTest, EveryFaultLeavesOneDumpAndOneReport) {
  ExpectOneDumpAndOneReport({
      {"segv", "0xc0000005", "CrashBySegv()", SIGSEGV},
      {"bus", "0xc0000006", "CrashByBus()", SIGBUS},
      {"ill", "0xc000001d", "CrashByIll()", SIGILL},
      {"fpe", "0xc0000094", "CrashByFpe()", SIGFPE},
      {"overflow", "0xc00000fd", "Recurse(int)", SIGSEGV},
      {"thread-overflow", "0xc00000fd", "Recurse(int)", SIGSEGV},
      {"two-threads", "0xc0000005", "CrashBySegv()", SIGSEGV},
  });
}

// The runtime's hooks end the process with exit code -1.
TEST(CrashHandlerTest, EveryRuntimeHookLeavesOneDumpAndOneReport) {
  ExpectOneDumpAndOneReport({
      {"abort", "0xc8000001", "CrashByAbort()", 0},
      {"exception", "0xc8000001", "CrashByException()", 0},
      {"purecall", "0xc8000008", "CallLater()", 0},
  });
}

uint32_t Read32(const std::string& bytes, size_t at) {
  if (at + 4 > bytes.size())
    return 0;
  return static_cast<uint8_t>(bytes[at]) |
         static_cast<uint8_t>(bytes[at + 1]) << 8 |
         static_cast<uint8_t>(bytes[at + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}

// The dump's streams as a reader finds them: the exception of the crashing
// thread, whose stack and registers are in the thread list.
TEST(CrashHandlerTest, DumpHoldsTheCrashingThread) {
  test_support::TempFolder temp;
  Outcome outcome = RunChild(temp, "segv");
  const std::string& dump = outcome.dump_bytes;
  ASSERT_EQ(0x504d444du, Read32(dump, 0));
  uint32_t streams = Read32(dump, 8);
  uint32_t directory = Read32(dump, 12);
  uint32_t exception_rva = 0, threads_rva = 0, modules_size = 0;
  for (uint32_t i = 0; i < streams; ++i) {
    uint32_t type = Read32(dump, directory + 12 * i);
    uint32_t size = Read32(dump, directory + 12 * i + 4);
    uint32_t rva = Read32(dump, directory + 12 * i + 8);
    ASSERT_LE(static_cast<size_t>(rva) + size, dump.size()) << type;
    if (type == 6)
      exception_rva = rva;
    if (type == 3)
      threads_rva = rva;
    if (type == 4)
      modules_size = size;
  }
  ASSERT_NE(0u, exception_rva);
  ASSERT_NE(0u, threads_rva);
  EXPECT_GT(modules_size, 4u);
  EXPECT_EQ(0xC0000005u, Read32(dump, exception_rva + 8));
  EXPECT_EQ(1u, Read32(dump, threads_rva));
  EXPECT_EQ(Read32(dump, exception_rva), Read32(dump, threads_rva + 4));
  EXPECT_GT(Read32(dump, threads_rva + 4 + 32), 0u);  // stack bytes
  // The context's instruction pointer is the reported address.
  uint32_t context_rva = Read32(dump, threads_rva + 4 + 44);
  uint64_t rip = Read32(dump, context_rva + 248) |
                 static_cast<uint64_t>(Read32(dump, context_rva + 252)) << 32;
  char address[32];
  snprintf(address, sizeof(address), "Address=0x%llx\r\n",
           static_cast<unsigned long long>(rip));
  EXPECT_NE(std::string::npos, outcome.report_text.find(address));
}

// What the fake uploader was started with; waits for it to write (it runs
// on after the crashed program).
std::string ReadUploadArgs(int fd) {
  std::string args;
  if (fd < 0)
    return args;
  for (;;) {
    pollfd entry = {fd, POLLIN, 0};
    if (poll(&entry, 1, 60000) <= 0)
      break;
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof(buffer));
    if (n > 0)
      args.append(buffer, static_cast<size_t>(n));
    else if (n == 0 || errno != EAGAIN)
      break;  // the uploader closed its end
  }
  close(fd);
  return args;
}

// An installed uploader is started with the signed report, and asked to
// restart the program unless it crashed while closing. Without the reporter
// program the crashed process's copy does the same.
TEST(CrashHandlerTest, InstalledUploaderIsStarted) {
  struct Case {
    const char* mode;
    bool with_reporter;
    bool restart;
  } cases[] = {
      {"abort", true, true},
      {"closing", true, false},
      {"segv", false, true},
  };
  test_support::TempFolder temp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ChildSetup setup;
    setup.with_reporter = c.with_reporter;
    setup.with_uploader = true;
    const std::string folder = temp.path() + "/" + c.mode + "-program";
    Outcome outcome = RunChild(temp, c.mode, setup);
    std::string args = ReadUploadArgs(outcome.upload_args_fd);
    ASSERT_EQ(1u, outcome.reports.size());
    ASSERT_EQ(1u, outcome.dumps.size());
    const std::string report = folder + "/" + outcome.reports[0];
    struct stat st = {};
    ASSERT_EQ(0, stat(report.c_str(), &st));
    EXPECT_EQ("/stack\n" + SignRequestParams(st.st_size) + "\n" + report +
                  "\nhttp://mini.qirvo.net/\n" +
                  (c.restart ? folder + "/crash_child\n" : ""),
              args);
  }
}

// A fault near the stack pointer is the stack's end: below it the guard,
// above it a frame bigger than a page that spans the end and was first
// touched at its top (once in a few hundred runs, the overflow test's
// frame of 4 KB met the end that way).
TEST(CrashReportTest, FaultsNearTheStackPointerAreOverflows) {
  const uint64_t sp = 0x7ffd12340000;
  const struct {
    const char* name;
    uint64_t fault;
    uint32_t code;
  } kCases[] = {
      {"a push past the end", sp - 8, kCrashCodeStackOverflow},
      {"a callee's frame", sp - 40000, kCrashCodeStackOverflow},
      {"a frame's top above the pointer", sp + 4108, kCrashCodeStackOverflow},
      {"a null pointer", 0, kCrashCodeAccessViolation},
      {"far below the pointer", sp - 1024 * 1024, kCrashCodeAccessViolation},
      {"far above the pointer", sp + 1024 * 1024, kCrashCodeAccessViolation},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.code, CodeOfSegmentationFault(c.fault, sp));
  }
}

TEST(CrashReportTest, NamesLinesAndUploaderText) {
  tm local = {};
  local.tm_year = 113;
  local.tm_mon = 4;
  local.tm_mday = 27;
  local.tm_hour = 20;
  local.tm_min = 45;
  local.tm_sec = 11;
  EXPECT_EQ("abc-130527204511", MakeCrashFileName("abc", local));
  EXPECT_EQ("0f1e2d3c", CrashFilePrefix(L"0f1e-2d3c"));
  EXPECT_STREQ("ACCESS_VIOLATION", GetExceptionCodeName(0xC0000005));
  EXPECT_STREQ("STACK_OVERFLOW", GetExceptionCodeName(0xC00000FD));
  EXPECT_STREQ("", GetExceptionCodeName(0xC8000001));

  const std::string maps =
      "10000000-10100000 r-xp 00000000 08:01 1 /opt/q/libcore.so\n"
      "10100000-103a2000 rw-p 00100000 08:01 1 /opt/q/libcore.so\n"
      "20000000-20001000 r-xp 00000000 08:01 2 /opt/q/libidle.so\n"
      "30000000-30001000 r-xp 00000000 08:01 3 /opt/q/qirvo\n"
      "7ff000000000-7ff000021000 rw-p 00000000 00:00 0 [stack]\n";
  std::vector<CrashFrame> frames(2);
  frames[0].address = 0x10000100;
  frames[1].address = 0x30000010;  // the program itself is not listed
  std::vector<CrashModule> modules = ListProcessModules(maps, frames, "qirvo");
  ASSERT_EQ(1u, modules.size());
  EXPECT_EQ("libcore.so", modules[0].name);

  test_support::TempFolder temp;
  CrashInfo info;
  info.exception_code = 0xC0000005;
  info.exception_address = 0x401000;
  info.os_major = 6;
  info.os_minor = 1;
  info.os_build = 7601;
  info.modules.push_back({"libcore.so", 0x10000000, 0x3A2000});
  CrashFrame frame;
  frame.address = 0x401000;
  frame.function = "Play";
  info.stack.push_back(frame);
  const std::wstring path = UTF8ToWide(temp.path() + "/r.txt");
  ASSERT_TRUE(FormatCrashReportText(info, path));
  CIniFile ini(path);
  ASSERT_TRUE(ini.Load());
  EXPECT_EQ(L"[0x10000000,16420000]libcore.so",
            ini.GetString(L"Module", L"01", L""));
  EXPECT_EQ(L"0x00401000|Play||-1", ini.GetString(L"Stack", L"01", L""));
  EXPECT_EQ(L"6_1_Build7601", ini.GetString(L"Header", L"OSVersion", L""));
  EXPECT_EQ(L"0x401000", ini.GetString(L"Header", L"Address", L""));
  EXPECT_EQ(L"ACCESS_VIOLATION",
            ini.GetString(L"Header", L"ExceptionType", L""));

  EXPECT_EQ(L"/stack 5d \"C:\\r.txt\" http://mini.qirvo.net/",
            MakeUploaderParameters("5d", L"C:\\r.txt",
                                   L"http://mini.qirvo.net/", false, L"x"));
  EXPECT_EQ(L"/stack 5d \"r\" u \"C:\\qirvo.exe\"",
            MakeUploaderParameters("5d", L"r", L"u", true, L"C:\\qirvo.exe"));
}

// The reporter takes only what the handler gives: anything else could name
// a file outside the program's folder or a process that never crashed.
TEST(CrashReportTest, ReporterArguments) {
  CrashReportRequest request;
  ASSERT_TRUE(
      ParseCrashReporterArgs({"4d2", "c0000005", "401000", "ab-130527204511",
                              "ffff", "1", "401000", "7f0000001234"},
                             &request));
  EXPECT_EQ(1234, request.crashed_pid);
  EXPECT_EQ(0xC0000005u, request.code);
  EXPECT_EQ(0x401000u, request.address);
  EXPECT_EQ("ab-130527204511", request.name);
  EXPECT_EQ(-1, request.client_version);
  EXPECT_TRUE(request.first_frame_exact);
  EXPECT_EQ((std::vector<uint64_t>{0x401000, 0x7f0000001234}), request.frames);

  struct Case {
    const char* why;
    std::vector<std::string> args;
  } rejected[] = {
      {"too few", {"4d2", "c0000005", "0", "n", "0"}},
      {"pid 0", {"0", "c0000005", "0", "n", "0", "0"}},
      {"upper case", {"4D2", "c0000005", "0", "n", "0", "0"}},
      {"code too wide", {"4d2", "1c0000005", "0", "n", "0", "0"}},
      {"17 digits", {"4d2", "1", "10000000000000000", "n", "0", "0"}},
      {"folder in name", {"4d2", "1", "0", "../n", "0", "0"}},
      {"empty name", {"4d2", "1", "0", "", "0", "0"}},
      {"version too wide", {"4d2", "1", "0", "n", "10000", "0"}},
      {"exact not 0 or 1", {"4d2", "1", "0", "n", "0", "2"}},
      {"bad frame", {"4d2", "1", "0", "n", "0", "0", "x1"}},
  };
  for (const Case& c : rejected) {
    SCOPED_TRACE(c.why);
    EXPECT_FALSE(ParseCrashReporterArgs(c.args, &request));
  }
}

}  // namespace
