// The program's start order as its stage trace (QIRVO_START_TRACE) shows
// it: the skin is read, the main window made and shown, and then the file
// given to open plays in it, before the web page's module loads.

#include <sstream>
#include <string>
#include <vector>

#include "base/start_trace.h"
#include "gtest/gtest.h"
#include "support/file_bytes.h"
#include "support/poll.h"
#include "support/program_on_display.h"
#include "support/temp_folder.h"

namespace {

using test_support::ProgramOnDisplay;
using test_support::XWindowId;

// The stages of a trace, in the order they were marked.
std::vector<std::string> StartStagesOf(const std::string& trace) {
  std::vector<std::string> stages;
  std::istringstream lines(test_support::ReadFileString(trace));
  long long micros;
  std::string stage;
  while (lines >> micros >> stage)
    stages.push_back(stage);
  return stages;
}

// Where |stage| was first marked; the end when it never was.
size_t StartStageIndex(const std::vector<std::string>& stages,
                       const std::string& stage) {
  for (size_t i = 0; i < stages.size(); ++i) {
    if (stages[i] == stage)
      return i;
  }
  return stages.size();
}

TEST(ProgramStartScreenTest, AnOpenedFilePlaysOnceTheWindowIsShown) {
  ProgramOnDisplay screen;
  std::string why;
  if (!screen.StartDisplay(&why))
    GTEST_SKIP() << why;
  test_support::TempFolder folder;
  const std::string tone = folder.Path("tone.wav");
  const std::string capture = folder.Path("capture.wav");
  const std::string trace = folder.Path("start_trace");
  ASSERT_TRUE(test_support::WriteTone(tone, 20));
  screen.SetEnvironment(base::kStartTraceVariable, trace);
  screen.Start({"--open", tone}, "wav:" + capture);

  const XWindowId window = screen.AwaitMainWindow();
  ASSERT_NE(0u, window) << screen.State();
  EXPECT_TRUE(test_support::PollUntil(
      [&] { return test_support::HeardSound(capture); }));
  // The title follows the song opened.
  EXPECT_TRUE(test_support::PollUntil([&] {
    return screen.WindowName(window).find("tone") != std::string::npos;
  })) << screen.WindowName(window);

  const std::vector<std::string> stages = StartStagesOf(trace);
  std::string listed;
  for (const std::string& stage : stages)
    listed += stage + " ";
  const size_t skin = StartStageIndex(stages, "skin_loaded");
  const size_t created = StartStageIndex(stages, "main_form_created");
  const size_t shown = StartStageIndex(stages, "main_form_shown");
  ASSERT_LT(shown, stages.size()) << listed;
  EXPECT_LT(skin, created) << listed;
  EXPECT_LT(created, shown) << listed;
  for (const char* after : {"open_file", "local_file_opening",
                            "audio_output_started", "audio_first_write"}) {
    const size_t opened = StartStageIndex(stages, after);
    EXPECT_LT(shown, opened) << after << ": " << listed;
    EXPECT_LT(opened, stages.size()) << after << ": " << listed;
  }
  // The web page's module loads only once the file is heard: its load holds
  // the dynamic loader, which the player needs to build its graph. It still
  // loads (the library's home is shown at the start).
  std::vector<std::string> later;
  EXPECT_TRUE(test_support::PollUntil([&] {
    later = StartStagesOf(trace);
    return StartStageIndex(later, "class_module_loading") < later.size();
  })) << listed;
  listed.clear();
  for (const std::string& stage : later)
    listed += stage + " ";
  EXPECT_LT(StartStageIndex(later, "audio_output_started"),
            StartStageIndex(later, "class_module_loading"))
      << listed;
}

}  // namespace
