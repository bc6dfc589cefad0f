#include "app/app_misc.h"

#include <string>
#include <vector>

#include "HttpClient/CURLWraper/connect_to.h"
#include "app/app_info.h"
#include "app/feedback_request.h"
#include "base/at_exit.h"
#include "base/utf_string_conversions.h"
#include "gtest/gtest.h"
#include "service_standin/service_standin.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace {

using service_standin::RecordedRequest;
using service_standin::ServiceStandin;

const char kFeedbackPath[] = "/feedback/post";

class FeedbackTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(standin_.Start());
    route_.reset(new test_support::ScopedEnvironment(
        Qirvo_Net::kConnectToVariable, standin_.ConnectTo()));
    AppInfo::SetFilePathForTesting(UTF8ToWide(temp_.path() + "/qirvo.ini"));
    exit_manager_.reset(new base::AtExitManager);
  }
  void TearDown() override {
    exit_manager_.reset();
    standin_.Stop();
  }

  // Sends one message and answers what the service received.
  RecordedRequest SendAndReceive(const std::wstring& contact,
                                 const std::wstring& message) {
    // Counted before the send, so a second send in the same test waits for its own request and not
    // the earlier one.
    size_t before = standin_.RequestCount(kFeedbackPath);
    AppMisc::GetInstance()->SendFeedback(contact, message);
    EXPECT_TRUE(standin_.WaitForRequests(kFeedbackPath, before + 1));
    std::vector<RecordedRequest> all = standin_.requests();
    // Searched from the back, so the latest feedback request is returned when a test sends more
    // than one.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
      if (it->path == kFeedbackPath)
        return *it;
    }
    return RecordedRequest();
  }

  static std::string Param(const RecordedRequest& request,
                           const std::string& name) {
    for (const auto& param : request.params) {
      if (param.first == name)
        return param.second;
    }
    // Differs from an empty value, so a field that was left out cannot pass for one sent empty.
    return "<missing>";
  }

  test_support::TempFolder temp_;
  ServiceStandin standin_;
  std::unique_ptr<test_support::ScopedEnvironment> route_;
  std::unique_ptr<base::AtExitManager> exit_manager_;
};

TEST_F(FeedbackTest, ReachesTheServiceSignedWithItsFields) {
  RecordedRequest request = SendAndReceive(L"me@example.org", L"It skips.");
  EXPECT_EQ("POST", request.method);
  // Only the 14 characters of the host name are compared; whatever follows them is ignored.
  EXPECT_EQ("mini.qirvo.net", request.host.substr(0, 14));
  EXPECT_EQ(5, request.signing_family);
  EXPECT_TRUE(request.signature_ok);
  EXPECT_EQ(200, request.status);

  EXPECT_EQ("It skips.", Param(request, "fContent"));
  EXPECT_EQ("me@example.org", Param(request, "fEmail"));
  EXPECT_EQ("me@example.org", Param(request, "fQq"));
  EXPECT_EQ("windows", Param(request, "fOsN"));
  EXPECT_EQ("1000", Param(request, "fTuid"));
  EXPECT_NE("<missing>", Param(request, "fOsV"));
  EXPECT_NE("<missing>", Param(request, "fSoftV"));
}

TEST_F(FeedbackTest, EmptyContactAndNonAsciiTextStillSigned) {
  RecordedRequest request =
      SendAndReceive(L"", L"\x6b4c\x8bcd\x4e0d\x540c\x6b65 lyrics lag");
  EXPECT_TRUE(request.signature_ok);
  EXPECT_EQ("", Param(request, "fEmail"));
  EXPECT_EQ("", Param(request, "fQq"));
  EXPECT_EQ(WideToUTF8(L"\x6b4c\x8bcd\x4e0d\x540c\x6b65 lyrics lag"),
            Param(request, "fContent"));
}

TEST_F(FeedbackTest, LongTextIsCutToTheFirst1024Bytes) {
  std::wstring message(2000, L'a');
  // Cycling letters show where the text was cut as well as its length: the last one kept has index
  // 1023, and 1023 % 26 = 9 gives 'j'.
  for (size_t i = 0; i < message.size(); ++i)
    message[i] = static_cast<wchar_t>(L'a' + i % 26);
  RecordedRequest request = SendAndReceive(L"c", message);
  EXPECT_TRUE(request.signature_ok);
  EXPECT_EQ(WideToUTF8(message.substr(0, 1024)), Param(request, "fContent"));

  // A two-byte character across the limit is left out whole, so the text
  // stays decodable and its signature checks.
  std::wstring straddling = std::wstring(1023, L'x') + L"\x4e2d" + L"yy";
  request = SendAndReceive(L"c", straddling);
  EXPECT_TRUE(request.signature_ok);
  // The character would end at byte 1025, so the cut stops at 1023; the "yy" behind it does not
  // fill the free byte.
  EXPECT_EQ(std::string(1023, 'x'), Param(request, "fContent"));
}

// A pair ending right on the limit stays ("a" and two bytes make 3); one ending past it goes whole
// ("ab" and two bytes make 4).
TEST(FeedbackRequestTest, CutKeepsTwoByteCharactersWhole) {
  struct Case {
    std::string text;
    size_t max;
    std::string expected;
  } cases[] = {
      {"abc", 3, "abc"},
      {"abcd", 3, "abc"},
      {"a\xd6\xd0", 3, "a\xd6\xd0"},
      {"ab\xd6\xd0", 3, "ab"},
      {"\xd6\xd0\xd6\xd0", 3, "\xd6\xd0"},
      {"", 0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, FeedbackRequest::CutAnsiText(c.text, c.max))
        << c.text;
}

}  // namespace
