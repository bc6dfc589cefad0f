#include "app/debug_dialog_log_output.h"

#include <stdint.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app/log_viewer_sender.h"
#include "common/copy_data_sender.h"
#include "gtest/gtest.h"
#include "support/copy_data_window.h"

namespace {

const qirvo::LogPosition kPosition = {0, L"viewer_test.cc", 12};

const wchar_t kViewerClass[] = L"RTLog";

std::vector<std::vector<uint8_t>> Bytes(
    const std::vector<test_support::CopyDataWindow::Record>& records) {
  std::vector<std::vector<uint8_t>> bytes;
  for (const auto& record : records) {
    EXPECT_EQ(0u, record.kind);
    EXPECT_EQ(0u, record.wparam);
    bytes.push_back(record.bytes);
  }
  return bytes;
}

class ScopedOutput {
 public:
  explicit ScopedOutput(qirvo::LogOutput* output) {
    qirvo::SetLogOutput(output);
  }
  ~ScopedOutput() { qirvo::SetLogOutput(nullptr); }
};

TEST(DebugDialogLogOutputTest, RecordsReachTheViewerInOrder) {
  test_support::CopyDataWindow viewer(kViewerClass);
  DebugDialogLogOutput output;
  ScopedOutput installed(&output);
  qirvo::WriteLog(kPosition, L"%u", 7u);
  qirvo::WriteLog(kPosition, L"second");
  std::vector<std::vector<uint8_t>> records = Bytes(viewer.AwaitRecords(2));
  ASSERT_EQ(2u, records.size());
  ASSERT_EQ(qirvo::LogRecord::kSize, records[0].size());
  // "7" and zeros to the end of the text field.
  EXPECT_EQ('7', records[0][212]);
  for (size_t i = 213; i < 4312; ++i)
    ASSERT_EQ(0, records[0][i]) << i;
  EXPECT_EQ('s', records[1][212]);
  EXPECT_EQ(12, records[1][208]);
}

TEST(DebugDialogLogOutputTest, NoViewerAtTheFirstStatementMeansNoneForTheRun) {
  DebugDialogLogOutput output;
  ScopedOutput installed(&output);
  EXPECT_FALSE(output.IsEnabled());
  test_support::CopyDataWindow late_viewer(kViewerClass);
  qirvo::WriteLog(kPosition, L"lost");
  EXPECT_FALSE(output.IsEnabled());
  EXPECT_EQ(nullptr, output.sender_for_testing());
}

// A viewer that never answers holds up no thread that logs; the sender gives
// it up after a few time-outs and drops what follows.
TEST(DebugDialogLogOutputTest, HungViewerDoesNotBlockLogging) {
  test_support::CopyDataWindow hung(
      kViewerClass, test_support::CopyDataWindow::Reading::kAfterRelease);
  {
    DebugDialogLogOutput output;
    ScopedOutput installed(&output);
    std::chrono::steady_clock::duration longest{};
    for (int i = 0; i < 1000; ++i) {
      auto start = std::chrono::steady_clock::now();
      qirvo::WriteLog(kPosition, L"record %d", i);
      longest = std::max(longest, std::chrono::steady_clock::now() - start);
    }
    // A record that waited for the viewer would have waited a whole send
    // time-out. (All of them together may take longer on a loaded machine.)
    EXPECT_LT(longest,
              std::chrono::milliseconds(LogViewerSender::kSendTimeoutMs));
    LogViewerSender* sender = output.sender_for_testing();
    ASSERT_NE(nullptr, sender);
    sender->WaitUntilIdleForTesting();
    EXPECT_TRUE(sender->viewer_given_up());
    EXPECT_EQ(1000u - CopyDataSender::kMaxUnanswered, sender->dropped_count());
    // What it reads once it wakes is the records that were sent (UTF-16
    // text at 212, its digit after "record ").
    hung.Release();
    std::vector<std::vector<uint8_t>> records =
        Bytes(hung.AwaitRecords(CopyDataSender::kMaxUnanswered));
    for (size_t i = 0; i < records.size(); ++i)
      EXPECT_EQ('0' + static_cast<int>(i), records[i][212 + 2 * 7]) << i;
  }
}

// A viewer that once answered late (its thread starved for a while) still
// gets every record after it; once it lost the whole log.
TEST(DebugDialogLogOutputTest, ASlowAnswerDoesNotLoseTheViewer) {
  test_support::CopyDataWindow viewer(kViewerClass);
  viewer.AnswerLate(
      2, std::chrono::milliseconds(LogViewerSender::kSendTimeoutMs * 3 / 2));
  DebugDialogLogOutput output;
  ScopedOutput installed(&output);
  for (int i = 0; i < 10; ++i)
    qirvo::WriteLog(kPosition, L"%d", i);
  LogViewerSender* sender = output.sender_for_testing();
  ASSERT_NE(nullptr, sender);
  // Every send has been answered then, the late one first.
  sender->WaitUntilIdleForTesting();
  EXPECT_FALSE(sender->viewer_given_up());
  EXPECT_EQ(0u, sender->dropped_count());
  std::vector<std::vector<uint8_t>> records = Bytes(viewer.AwaitRecords(0));
  ASSERT_EQ(10u, records.size());
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ('0' + i, records[i][212]) << i;
}

}  // namespace
