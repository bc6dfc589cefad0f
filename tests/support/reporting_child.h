// A helper program a kill test runs: it reports progress on its standard
// output, one line per report, and the test kills it with SIGKILL at a
// moment of its choosing, then reads every report the child got out before
// it died.

#ifndef TESTS_SUPPORT_REPORTING_CHILD_H_
#define TESTS_SUPPORT_REPORTING_CHILD_H_

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace test_support {

class ReportingChild {
 public:
  // |on_line| gets each line the child writes, without its newline.
  explicit ReportingChild(std::function<void(const std::string&)> on_line);
  // Kills the child if it still runs.
  ~ReportingChild();
  ReportingChild(const ReportingChild&) = delete;
  ReportingChild& operator=(const ReportingChild&) = delete;

  // Starts |argv| (the program's path first) with its standard output
  // piped here.
  bool Start(const std::vector<std::string>& argv);

  // Reads reports until |enough| says so; false when the child ends or
  // says nothing for |timeout_ms|.
  bool ReadUntil(const std::function<bool()>& enough, int timeout_ms);

  // Goes on reading reports for |delay_ms|, then SIGKILL, then reads what
  // the child got out before it died.
  void KillAfterAndDrain(int delay_ms);

  // Sends |signal| and waits for the child to end: its exit code, or
  // -signal when a signal ended it.
  int EndWith(int signal);
  // Sends |signal| and returns at once: the child may still be ending.
  void Signal(int signal);

 private:
  // False at the end of the output.
  bool ReadSome();

  std::function<void(const std::string&)> on_line_;
  pid_t pid_ = -1;
  int read_fd_ = -1;
  std::string pending_;
};

}  // namespace test_support

#endif  // TESTS_SUPPORT_REPORTING_CHILD_H_
