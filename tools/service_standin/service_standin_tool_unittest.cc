// The stand-in program over its example catalogue, as a person runs it
// beside the program: a process of its own that prints where it listens and
// which certificate to trust. Each service family is asked once through the
// program's own requests and network client, plain and over TLS, and the
// tool ends cleanly on SIGTERM.

#include <signal.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HttpClient/CURLWraper/connect_to.h"
#include "HttpClient/CURLWraper/trusted_ca.h"
#include "base/at_exit.h"
#include "base/time.h"
#include "base/utf_string_conversions.h"
#include "common/thread_in_self.h"
#include "core/statistics/stat_info_request.h"
#include "core/statistics/stat_manager.h"
#include "core/user/sns_requests.h"
#include "core/user/user_requests.h"
#include "gtest/gtest.h"
#include "network/network_client.h"
#include "network/response_text.h"
#include "support/no_hang.h"
#include "support/reporting_child.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace {

std::string ToolPath() {
  return std::string(QIRVO_BINARY_DIR) + "/bin/service_standin";
}

std::string ExampleCatalogue() {
  return std::string(QIRVO_SOURCE_DIR) + "/tools/service_standin/example";
}

// The value of the tool's line "NAME=value", empty before it printed one.
std::string Printed(const std::vector<std::string>& lines,
                    const std::string& name) {
  for (const std::string& line : lines) {
    if (line.compare(0, name.size() + 1, name + "=") == 0)
      return line.substr(name.size() + 1);
  }
  return std::string();
}

std::string Text(int64_t number) {
  return std::to_string(number);
}

std::string Text(const std::wstring& wide) {
  return WideToUTF8(wide);
}

TEST(ServiceStandinToolTest, EveryServiceFamilyAnswersFromTheExampleCatalogue) {
  ASSERT_EQ(0, access(ToolPath().c_str(), X_OK)) << ToolPath();
  // The tool writes its certificate under TMPDIR.
  test_support::TempFolder folder;
  test_support::ScopedEnvironment tmpdir("TMPDIR", folder.path());
  std::vector<std::string> lines;
  test_support::ReportingChild tool(
      [&lines](const std::string& line) { lines.push_back(line); });
  ASSERT_TRUE(tool.Start({ToolPath(), ExampleCatalogue()}));
  ASSERT_TRUE(tool.ReadUntil(
      [&lines] { return !Printed(lines, "QIRVO_CA_FILE").empty(); },
      test_support::kProgramNoHangMs));
  const std::string connect_to = Printed(lines, "QIRVO_CONNECT_TO");
  const std::string ca_file = Printed(lines, "QIRVO_CA_FILE");
  ASSERT_FALSE(connect_to.empty());
  ASSERT_EQ(0, access(ca_file.c_str(), R_OK)) << ca_file;

  {
    test_support::ScopedEnvironment route(Qirvo_Net::kConnectToVariable,
                                          connect_to);
    test_support::ScopedEnvironment trust(Qirvo_Net::kCaFileVariable, ca_file);
    test_support::ScopedEnvironment trust_only(Qirvo_Net::kCaOnlyVariable, "1");
    // Ends the network client while the tool still answers.
    base::AtExitManager exit_manager;

    // What the answer says, with the transfer's outcome first so that a
    // failed transfer shows as one.
    struct Exchange {
      const char* family;
      std::shared_ptr<HttpRequestBase> request;
      std::shared_ptr<HttpResponseBase> response;
      std::function<std::string()> said;
      std::string success;
    };
    auto outcome = [](const HttpResponseBase& response) {
      return "result " + Text(response.result) + ", status " +
             Text(response.httpStatus);
    };

    auto login = std::make_shared<UserServiceResponse>();
    auto stat_request = std::make_shared<StatInfoRequest>();
    stat_request->action = kStatActionUsage;
    stat_request->counts = {{1, 2}, {7, 40}};
    stat_request->facts.device_guid = L"standin-tool-test";
    stat_request->time_ms = 1800000000000;
    auto stat = std::make_shared<HttpResponseBase>();
    auto sina_request = std::make_shared<SinaUserTokenRequest>();
    sina_request->clientId = kSinaAppKey;
    sina_request->clientSecret = kSinaAppSecret;
    sina_request->grantType = L"authorization_code";
    sina_request->code = L"example-code";
    sina_request->method = 1;
    auto sina = std::make_shared<SinaUserTokenResponse>();
    auto qq_request = std::make_shared<QQUserOpenIdRequest>();
    qq_request->accessToken = L"example-qq-token";
    auto qq = std::make_shared<QQUserOpenIdResponse>();
    auto outside_login = std::make_shared<UserServiceResponse>();
    // A request is sent once: the client adds its query to it.
    auto share_request = [] {
      auto request = std::make_shared<ShareWithSinaWeiboRequest>();
      request->accessToken = L"example-sina-token";
      request->status = L"Listening to \u793a\u4f8b";
      request->method = 1;
      return request;
    };
    auto share = std::make_shared<ShareWithSNSResponse>();
    auto share_again = std::make_shared<ShareWithSNSResponse>();

    const Exchange exchanges[] = {
        {"accounts: the example account's login",
         MakeLoginRequest(L"listener@example.net", L"listen"), login,
         [&] {
           return outcome(*login) + ", code " + Text(login->errorCode) +
                  ", nick " + Text(login->nick_name) +
                  (login->access_token.empty() ? ", no token" : ", a token");
         },
         "result 0, status 200, code 1, nick Listener, a token"},
        {"statistics: a usage report", stat_request, stat,
         [&] { return outcome(*stat) + ", " + SuccessfulBodyText(*stat); },
         "result 0, status 200, {\"code\":200}"},
        {"outside logins: a Sina Weibo code for its token", sina_request, sina,
         [&] {
           return outcome(*sina) + ", token " + Text(sina->accessToken) +
                  ", uid " + Text(sina->uid);
         },
         "result 0, status 200, token example-sina-token, uid 5550001"},
        {"outside logins: a QQ token's open id", qq_request, qq,
         [&] { return outcome(*qq) + ", open id " + Text(qq->openId); },
         "result 0, status 200, open id EXAMPLEOPENID1"},
        {"outside logins: the login at the user service",
         std::make_shared<ThirdUserLoginRequest>(L"sina", L"example-sina-token",
                                                 L"5550001", 7776000u),
         outside_login,
         [&] {
           return outcome(*outside_login) + ", code " +
                  Text(outside_login->errorCode) +
                  (outside_login->access_token.empty() ? ", no token"
                                                       : ", a token");
         },
         "result 0, status 200, code 1, a token"},
        {"shares: a status posted to Sina Weibo", share_request(), share,
         [&] { return outcome(*share) + ", code " + Text(share->errorCode); },
         "result 0, status 200, code 0"},
        // Refused as a repeat: the first was kept.
        {"shares: the same status again", share_request(), share_again,
         [&] {
           return outcome(*share_again) + ", code " +
                  Text(share_again->errorCode);
         },
         "result 0, status 400, code 20019"},
    };
    for (const Exchange& e : exchanges) {
      SCOPED_TRACE(e.family);
      baseutils::WaitEvent done;
      // The share's callback keeps the body of a refusal for its code.
      auto signal = [&done](std::shared_ptr<HttpResponseBase>) {
        done.event.Signal();
      };
      std::shared_ptr<HttpCallback> callback;
      if (std::dynamic_pointer_cast<ShareWithSNSResponse>(e.response))
        callback = std::make_shared<ShareSNSCallback>(signal);
      else
        callback = std::make_shared<UserServiceCallback>(signal);
      ASSERT_TRUE(NetworkClient::GetInstance()->CommunicateHttpServer(
          e.request, e.response, callback));
      // Every transfer completes, failed ones too, within the client's own
      // limits.
      ASSERT_TRUE(done.event.TimedWait(
          base::TimeDelta::FromMilliseconds(test_support::kProgramNoHangMs)));
      EXPECT_EQ(e.success, e.said());
    }
  }

  // Asked to end, it ends at once and takes its certificate with it.
  EXPECT_EQ(0, tool.EndWith(SIGTERM));
  EXPECT_NE(0, access(ca_file.c_str(), F_OK));
}

}  // namespace
