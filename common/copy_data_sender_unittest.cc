/*
 * Checks how the sender treats a window that answers late, one that stays silent and one that no
 * longer exists. The first two cases hold the window back until Release, let short time-outs pass,
 * then compare what the window read with what was sent.
 */
#include "common/copy_data_sender.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "support/copy_data_window.h"

namespace {

using test_support::CopyDataWindow;

const wchar_t kClass[] = L"QirvoCopyDataTarget";

bool SendText(CopyDataSender* sender, const std::string& text) {
  return sender->Send(1, text.data(), text.size());
}

std::vector<std::string> Texts(
    const std::vector<CopyDataWindow::Record>& read) {
  std::vector<std::string> texts;
  for (const CopyDataWindow::Record& record : read)
    texts.emplace_back(record.bytes.begin(), record.bytes.end());
  return texts;
}

TEST(CopyDataSenderTest, ALateWindowReadsWhatWasSent) {
  CopyDataWindow late(kClass, CopyDataWindow::Reading::kAfterRelease);
  CopyDataSender sender(late.window(), 50);
  std::vector<std::string> sent;
  // Runs for 1, 2 and 3, one send short of the limit of 4, so the sender must not give up yet.
  for (size_t i = 1; i < CopyDataSender::kMaxUnanswered; ++i) {
    sent.push_back("record " + std::to_string(i));
    EXPECT_TRUE(SendText(&sender, sent.back()));
  }
  EXPECT_FALSE(sender.given_up());
  // The sender's own copies are what the window reads after the time-outs.
  late.Release();
  EXPECT_EQ(sent, Texts(late.AwaitRecords(sent.size())));

  // Released, the window answers; however loaded the machine, it is not
  // left waiting for a time-out that would make this the fourth unanswered.
  sender.set_timeout_ms(60000);
  sent.push_back("answered");
  EXPECT_TRUE(SendText(&sender, sent.back()));
  EXPECT_EQ(sent, Texts(late.AwaitRecords(sent.size())));
}

TEST(CopyDataSenderTest, AHungWindowIsGivenUp) {
  CopyDataWindow hung(kClass, CopyDataWindow::Reading::kAfterRelease);
  CopyDataSender sender(hung.window(), 50);
  for (size_t i = 1; i < CopyDataSender::kMaxUnanswered; ++i)
    EXPECT_TRUE(SendText(&sender, "kept"));
  // The fourth time-out reaches the limit, so this send itself reports failure although its
  // message was handed over.
  EXPECT_FALSE(SendText(&sender, "the last"));
  EXPECT_TRUE(sender.given_up());
  EXPECT_FALSE(SendText(&sender, "never sent"));
  hung.Release();
  // Four records are expected: the three kept ones and the last. The send made after giving up
  // adds none.
  EXPECT_EQ(CopyDataSender::kMaxUnanswered,
            hung.AwaitRecords(CopyDataSender::kMaxUnanswered).size());
}

TEST(CopyDataSenderTest, AWindowThatHasGoneIsGivenUpAtOnce) {
  HWND gone;
  {
    CopyDataWindow window(kClass);
    gone = window.window();
  }
  CopyDataSender sender(gone, 60000);
  // One send to a missing window is enough to give up, whereas time-outs must add up to four.
  EXPECT_FALSE(SendText(&sender, "nobody"));
  EXPECT_TRUE(sender.given_up());
}

}  // namespace
