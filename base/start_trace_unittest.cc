/*
 * Marks stages from several threads at once and reads the trace file back, to show that lines do
 * not mix and that a once-mark is written a single time. The reader turns a line it cannot parse
 * into an entry with a negative time, which the test then reports.
 */
#include "base/start_trace.h"

#include <stdio.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace {

struct StartTraceLine {
  long long micros;
  std::string stage;
};

std::vector<StartTraceLine> ReadStartTrace(const std::string& path) {
  std::vector<StartTraceLine> lines;
  FILE* file = fopen(path.c_str(), "r");
  if (!file)
    return lines;
  char buffer[256];
  while (fgets(buffer, sizeof(buffer), file)) {
    long long micros = 0;
    char stage[200];
    // Both fields must parse. The width 199 leaves room for the terminator in stage.
    if (sscanf(buffer, "%lld %199s", &micros, stage) == 2)
      lines.push_back({micros, stage});
    else
      lines.push_back({-1, buffer});
  }
  fclose(file);
  return lines;
}

// The file is taken from the environment once per process: this is the only
// test here that marks stages.
TEST(StartTraceTest, MarksFromManyThreadsAreWholeLinesAndOnceMarksComeOnce) {
  test_support::TempFolder folder;
  const std::string path = folder.Path("trace");
  // Must be set before the first mark, which is when the file name may be taken from the
  // environment.
  test_support::ScopedEnvironment trace(base::kStartTraceVariable, path);

  base::MarkStartStage("first");
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([] {
      for (int j = 0; j < 50; ++j) {
        base::MarkStartStage("every_time");
        base::MarkStartStageOnce("only_once");
      }
    });
  }
  // All threads have finished before "last" is marked, and "first" came before they started, so
  // the checks on the ends of the file hold under any scheduling.
  for (std::thread& thread : threads)
    thread.join();
  base::MarkStartStage("last");

  const std::vector<StartTraceLine> lines = ReadStartTrace(path);
  std::map<std::string, int> counts;
  for (const StartTraceLine& line : lines) {
    ASSERT_GT(line.micros, 0) << "a broken line: " << line.stage;
    ++counts[line.stage];
  }
  EXPECT_EQ(1, counts["first"]);
  // 8 threads times 50 rounds.
  EXPECT_EQ(400, counts["every_time"]);
  EXPECT_EQ(1, counts["only_once"]);
  // 1 first + 400 repeated + 1 once + 1 last = 403 lines.
  ASSERT_EQ(402u + 1u, lines.size());
  EXPECT_EQ("first", lines.front().stage);
  EXPECT_EQ("last", lines.back().stage);
  // Equality is allowed, since two marks can fall in the same microsecond.
  EXPECT_LE(lines.front().micros, lines.back().micros);
}

}  // namespace
