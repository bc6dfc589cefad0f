/*
 * Runs the logging macros and LogMessage against a file in a temporary folder, then reads the file
 * back and compares its text. The fixture points the log at that file and replaces the clock with
 * a fixed time, so whole lines can be matched exactly. Checks that are meant to fail run in a
 * child process, judged by its exit code and error output. What is expected of debug statements
 * depends on NDEBUG and is chosen at compile time.
 */
#include "base/logging.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "base/test_log_file_testhelper.h"
#include "base/utf_string_conversions.h"
#include "gtest/gtest.h"
#include "platform/kernel.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace logging {
namespace {

// Five different one-digit values: the expected prefix 0203/090507 shows both the order of the
// fields and their zero padding.
LogTime FixedTime() {
  return LogTime{2, 3, 9, 5, 7};  // 3 February, 09:05:07.
}

using test_support::ReadFileString;

class LoggingTest : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
    // folder.
    ASSERT_FALSE(dir_.empty());
    SetLogFilePathForTesting(UTF8ToWide(path_));
    SetLogTimeSourceForTesting(&FixedTime);
  }
  void TearDown() override {
    SetLogTimeSourceForTesting(nullptr);
    UseTestLogFile();
  }

  // Must stay the first member: the two strings below are initialized from it, in declaration
  // order.
  test_support::TempFolder folder_;
  const std::string dir_ = folder_.path();
  const std::string path_ = folder_.Path("debug.log");
};

TEST_F(LoggingTest, LineFormat) {
  {
    LogMessage(R"(c:\src\base\file_util_win.cc)", 670, LOG_WARNING).stream()
        << "warned " << 42;
  }
  { LogMessage("base/at_exit.cc", 12, LOG_INFO).stream() << L"\x6B4C"; }
  { LogMessage("plain.cc", 1, -2).stream() << "verbose"; }
  // The directory is cut off at a backslash as well as at a slash, severity -2 prints as VERBOSE2,
  // and the wide character U+6B4C arrives as three UTF-8 bytes.
  EXPECT_EQ(
      "[0203/090507:WARNING:file_util_win.cc(670)] warned 42\n"
      "[0203/090507:INFO:at_exit.cc(12)] \xE6\xAD\x8C\n"
      "[0203/090507:VERBOSE2:plain.cc(1)] verbose\n",
      ReadFileString(path_));
}

TEST_F(LoggingTest, StatementsAndLastError) {
  // Logging must leave the thread's last error as it was, so that callers can log before they read
  // it. Nothing else may come between these three statements.
  SetLastError(ERROR_ACCESS_DENIED);
  LOG(INFO) << "info";
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());

  // Counts how often a streamed operand is evaluated; a statement that is switched off must skip
  // its operands too.
  int evaluated = 0;
  VLOG(1) << ++evaluated;   // Below the minimum level.
  DVLOG(1) << ++evaluated;  // The same, in any build.
  LOG_IF(WARNING, false) << ++evaluated;
  EXPECT_EQ(0, evaluated);

  std::string contents = ReadFileString(path_);
  EXPECT_NE(std::string::npos, contents.find("] info\n"));
  EXPECT_EQ(1, std::count(contents.begin(), contents.end(), '\n'));
}

// Debug checks and debug-only statements run in builds without NDEBUG (the
// tests' builds) and evaluate nothing with it.
TEST_F(LoggingTest, DebugStatementsRunOnlyWithoutNDEBUG) {
#if defined(NDEBUG)
  const bool on = false;
#else
  const bool on = true;
#endif
  EXPECT_EQ(on, kDebugChecksEnabled);
  // With debug checks on, the count is 1 after the DLOG, 2 and 3 in the checks, which hold only if
  // each operand is evaluated once, and 4 in the false DLOG_IF condition.
  int evaluated = 0;
  DLOG(INFO) << "debug " << ++evaluated;
  DCHECK(++evaluated == 2) << "held";
  DCHECK_EQ(++evaluated, 3);
  DLOG_IF(INFO, ++evaluated == 0) << "not taken";
  EXPECT_EQ(on ? 4 : 0, evaluated);
  std::string contents = ReadFileString(path_);
  // The prefix "[0203/090507" is 12 characters long, so the severity starts at offset 12.
  EXPECT_EQ(on, contents.find(":INFO:logging_unittest.cc(") == 12 &&
                    contents.find(")] debug 1\n") != std::string::npos)
      << contents;
  EXPECT_EQ(on ? 1 : 0, std::count(contents.begin(), contents.end(), '\n'));
}

TEST_F(LoggingTest, SystemErrorText) {
  LOG_SYSTEM_ERROR(WARNING, ERROR_FILE_NOT_FOUND) << "open";
  // A code the system has no text for says why.
  LOG_SYSTEM_ERROR(WARNING, 0x2345) << "odd";
  // The system's text, its line break trimmed, after ": ".
  std::string contents = ReadFileString(path_);
  EXPECT_NE(std::string::npos,
            contents.find("] open: The file could not be found.\n"))
      << contents;
  // 9029 is 0x2345 in decimal.
  EXPECT_NE(std::string::npos,
            contents.find("] odd: Error 317 while retrieving error 9029\n"))
      << contents;
}

TEST_F(LoggingTest, FallsBackToCurrentDirectory) {
  SetLogFilePathForTesting(L"/nonexistent-qirvo-dir/debug.log");
  char previous[4096];
  ASSERT_TRUE(getcwd(previous, sizeof(previous)));
  // The fallback file is expected under the same name, debug.log, in the working directory, which
  // is why path_ finds it. That directory belongs to the whole process, so it is put back right
  // after logging.
  ASSERT_EQ(0, chdir(dir_.c_str()));
  LOG(INFO) << "here";
  ASSERT_EQ(0, chdir(previous));
  EXPECT_NE(std::string::npos, ReadFileString(path_).find("] here\n"));
}

TEST_F(LoggingTest, FailedChecksEndTheProcess) {
  // The default (forking) style: the child writes into this test's file.
  EXPECT_EXIT(
      CHECK(1 + 1 == 3) << "math", testing::ExitedWithCode(1),
      R"(:FATAL:logging_unittest.cc\([0-9]+\)\] Check failed: 1 \+ 1 == 3\. math)");
  // A variable makes the operand's source text, two, differ from its value, 2, and the message
  // must show both.
  int two = 2;
  EXPECT_EXIT(CHECK_EQ(two, 3), testing::ExitedWithCode(1),
              R"(Check failed: two == 3 \(2 vs\. 3\))");
  EXPECT_EXIT(CHECK_LT(std::string("b"), std::string("a")),
              testing::ExitedWithCode(1), R"(\(b vs\. a\))");
  // The failed check reached the file too.
  EXPECT_NE(std::string::npos,
            ReadFileString(path_).find("Check failed: 1 + 1 == 3. math\n"));
  // These hold, so they run in the test process itself and must simply return.
  CHECK(two == 2);
  CHECK_NE(two, 3);
}

#if !defined(NDEBUG)
// Where debug checks run, a failed one ends the process as a fatal check
// does, so a test that reaches one fails.
TEST_F(LoggingTest, FailedDebugChecksEndTheProcess) {
  EXPECT_EXIT(
      DCHECK(1 + 1 == 3) << "math", testing::ExitedWithCode(1),
      R"(:FATAL:logging_unittest.cc\([0-9]+\)\] Check failed: 1 \+ 1 == 3\. math)");
  int two = 2;
  EXPECT_EXIT(DCHECK_GE(two, 3), testing::ExitedWithCode(1),
              R"(Check failed: two >= 3 \(2 vs\. 3\))");
  EXPECT_EXIT(DCHECK_NE(two, 2), testing::ExitedWithCode(1),
              R"(Check failed: two != 2 \(2 vs\. 2\))");
  DCHECK(two == 2);
  DCHECK_LT(two, 3);
}
#endif

}  // namespace
}  // namespace logging
