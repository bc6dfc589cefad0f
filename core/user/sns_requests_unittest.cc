/*
 * Tests the outside-account requests and answers at two levels. The table tests feed bodies
 * straight to ParseBody and check URLs, parameters and escaping without any network. The last test
 * sends a token exchange and two picture shares through NetworkClient to a test server over TLS,
 * so the callbacks and the error-body path are covered as well.
 */
#include "core/user/sns_requests.h"

#include <json/json.h>

#include "HttpClient/CURLWraper/connect_to.h"
#include "base/utf_string_conversions.h"
#include "common/thread_in_self.h"
#include "core/lyric/services_test_util.h"
#include "gtest/gtest.h"
#include "network/network_client.h"
#include "service_standin/sns_services.h"
#include "service_standin/user_services.h"
#include "support/file_bytes.h"
#include "support/scoped_environment.h"
#include "support/standin_trust.h"

namespace {

TEST(SnsAnswersTest, SinaTokenAnswers) {
  // 5000 open brackets make the reader give up; the answer must then keep its start values.
  const std::string deep = "{\"a\":" + std::string(5000, '[');
  struct Case {
    const char* name;
    const char* body;
    std::wstring token;
    int32_t expires_in;
    std::wstring uid;
    int32_t error_code;
    std::wstring error;
  };
  // In the expires_in column 0 means the member was absent or the body unreadable, and -1 that it
  // was there but had no usable value. An error_code given as text is expected to be 0, because
  // SinaUserTokenResponse takes only a JSON integer for it.
  const Case cases[] = {
      {"token", R"({"access_token":"t1","expires_in":3600,"uid":"55"})", L"t1",
       3600, L"55", 0, L""},
      {"expires-in as text", R"({"access_token":"t1","expires_in":"70"})",
       L"t1", 70, L"", 0, L""},
      {"error",
       R"({"error":"invalid_grant","error_code":21325,)"
       R"("error_description":"bad code"})",
       L"", 0, L"", 21325, L"invalid_grant"},
      {"error code as text", R"({"error":"x","error_code":"21325"})", L"", 0,
       L"", 0, L"x"},
      {"members of other types",
       R"({"access_token":5,"uid":[1],)"
       R"("expires_in":true})",
       L"", -1, L"", 0, L""},
      {"not JSON", "<html>", L"", 0, L"", 0, L""},
      {"empty", "", L"", 0, L"", 0, L""},
      // Numbers past 64 bits, which the JSON library throws on when asked
      // for them as signed 64-bit values.
      {"numbers past 64 bits",
       R"({"access_token":"t1","expires_in":18446744073709551615,)"
       R"("error_code":18446744073709551615})",
       L"t1", -1, L"", 0, L""},
      {"a whole real past 64 bits", R"({"expires_in":1e19,"error_code":1e19})",
       L"", -1, L"", 0, L""},
      {"nesting past the reader's limit", deep.c_str(), L"", 0, L"", 0, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new answer for each case, so no field can carry over from the one before.
    SinaUserTokenResponse answer;
    answer.ParseBody(c.body);
    EXPECT_EQ(c.token, answer.accessToken);
    EXPECT_EQ(c.expires_in, answer.expiresIn);
    EXPECT_EQ(c.uid, answer.uid);
    EXPECT_EQ(c.error_code, answer.errorCode);
    EXPECT_EQ(c.error, answer.error);
  }
}

TEST(SnsAnswersTest, QQOpenIdAndShareAnswers) {
  // Here the nesting sits inside error_code itself, so a half-read document must not produce a
  // code.
  const std::string deep = "{\"error_code\":" + std::string(5000, '[');
  struct QQCase {
    const char* name;
    const char* body;
    std::wstring openid;
  };
  // In the nested case the cut text is {"openid":"AB12","x":{"y":1} with its last brace gone. The
  // reader refuses it whole, so openId stays empty although its member came before the cut. In the
  // case with the closing brace first, that brace is at 0 and the opening one at 2, which ends the
  // parse before any reading.
  const QQCase qq_cases[] = {
      {"script call",
       "callback( {\"client_id\":\"361582905\",\"openid\":\"AB12\"} );\n",
       L"AB12"},
      {"bare object", R"({"client_id":"361582905","openid":"AB12"})", L"AB12"},
      {"closing brace first", "} {\"openid\":\"AB12\"}", L""},
      {"nested object cut at the first brace",
       R"({"openid":"AB12","x":{"y":1}})", L""},
      {"no object", "callback( );", L""},
  };
  for (const QQCase& c : qq_cases) {
    SCOPED_TRACE(c.name);
    QQUserOpenIdResponse answer;
    answer.ParseBody(c.body);
    EXPECT_EQ(c.openid, answer.openId);
  }

  struct ShareCase {
    const char* name;
    const char* body;
    int32_t code;
  };
  // A code of 0 stands for a successful post, so unreadable bodies have to end at -1, the start
  // value. Codes outside the signed 64-bit range also give -1. Unlike the token answer, a share
  // takes its code as text too: "20016" becomes 20016.
  const ShareCase share_cases[] = {
      {"posted", R"({"id":1,"text":"hi"})", 0},
      {"refused", R"({"error":"x","error_code":20019})", 20019},
      {"code as text", R"({"error_code":"20016"})", 20016},
      {"not JSON", "oops", -1},
      {"code past 64 bits", R"({"error_code":18446744073709551615})", -1},
      {"code as a real past 64 bits", R"({"error_code":-1e300})", -1},
      {"nesting past the reader's limit", deep.c_str(), -1},
  };
  for (const ShareCase& c : share_cases) {
    SCOPED_TRACE(c.name);
    ShareWithSNSResponse answer;
    answer.ParseBody(c.body);
    EXPECT_EQ(c.code, answer.errorCode);
  }
}

TEST(SnsRequestsTest, WhatIsSent) {
  struct Case {
    const char* name;
    std::wstring status;
    const char* escaped;
  };
  const Case cases[] = {
      {"letters and digits", L"Abc123", "Abc123"},
      {"blank and accent", L"a \u00e9", "a%20%C3%A9"},
      {"marks", L"-_.~%", "%2D%5F%2E%7E%25"},
      {"Chinese", L"\u597d", "%E5%A5%BD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.escaped, ShareWithSinaWeiboRequest::EscapeStatus(c.status));
  }

  ShareWithSinaWeiboRequest text_only;
  text_only.accessToken = L"tok";
  text_only.status = L"hi there";
  std::string url;
  text_only.GetUrl(&url);
  EXPECT_EQ(kSinaUpdateUrl, url);
  Qirvo_Net::HttpParams query;
  text_only.GetUrlParams(&query);
  // The token and the status; with a picture set, the query would stay empty and both would move
  // to the form.
  EXPECT_EQ(2u, query.size());
  std::shared_ptr<Qirvo_Net::HttpData> body;
  text_only.GetPostData(&body);
  // The pointer is left untouched, so a text-only post has no body of its own.
  EXPECT_FALSE(body);

  // An unknown outside service has no URL; the known ones sign their body.
  ThirdUserLoginRequest unknown(L"msn", L"t", L"o", 5);
  // The string still holds the update URL from above, so this also proves that GetUrl clears it.
  unknown.GetUrl(&url);
  EXPECT_TRUE(url.empty());
  // The largest unsigned 32-bit lifetime; passed through a signed type it would turn into -1.
  ThirdUserLoginRequest qq(L"qq", L"t", L"o", 4294967295u);
  qq.GetUrl(&url);
  EXPECT_EQ(kUserServiceUrl, url);
  Json::Value root;
  Json::Reader().parse(qq.Body(), root);
  EXPECT_EQ("third_sso_login", root["args"]["method"].asString());
  EXPECT_EQ("4294967295", root["args"]["expires_in"].asString());
  EXPECT_EQ("3", root["args"]["client"].asString());
  EXPECT_FALSE(root["sign"].asString().empty());
}

// The requests carry fixed HTTPS addresses, so an environment variable steers the connections to
// the test server. Trust and route are set up before the first request.
TEST(SnsRequestsTest, APictureShareReachesTheStandInOverTls) {
  services_test::ServicesWorld world;
  service_standin::UserServices users(&world.standin);
  service_standin::SnsServices sns(&world.standin, &users);
  ASSERT_TRUE(world.standin.StartTls());
  test_support::ScopedStandinTrust trust(world.standin, world.folder.path());
  test_support::ScopedEnvironment route(Qirvo_Net::kConnectToVariable,
                                        world.standin.ConnectTo());
  sns.AddSinaAccount("code-1", "5550001", "sina-token-1");

  // The token first, as the login does.
  auto exchange = [](std::shared_ptr<HttpRequestBase> request,
                     std::shared_ptr<HttpResponseBase> response) {
    // Makes the asynchronous call blocking: the answer's fields are read only after the callback
    // has signalled.
    baseutils::WaitEvent done;
    auto signal = [&done](std::shared_ptr<HttpResponseBase>) {
      done.event.Signal();
    };
    std::shared_ptr<HttpCallback> callback;
    // The callback must fit the answer. A share needs ShareSNSCallback, or the body of a refusal
    // is lost, and that callback casts its response to ShareWithSNSResponse, so a token answer
    // must not be given to it.
    if (std::dynamic_pointer_cast<ShareWithSNSResponse>(response))
      callback = std::make_shared<ShareSNSCallback>(signal);
    else
      callback = std::make_shared<UserServiceCallback>(signal);
    NetworkClient::GetInstance()->CommunicateHttpServer(request, response,
                                                        callback);
    done.event.Wait();
  };
  auto token_request = std::make_shared<SinaUserTokenRequest>();
  token_request->clientId = kSinaAppKey;
  token_request->clientSecret = kSinaAppSecret;
  token_request->grantType = L"authorization_code";
  token_request->code = L"code-1";
  token_request->method = 1;
  auto token = std::make_shared<SinaUserTokenResponse>();
  exchange(token_request, token);
  // Stops here on failure, since the share below needs this token.
  ASSERT_EQ(L"sina-token-1", token->accessToken);

  // The byte FF never occurs in UTF-8, so an equal picture at the far end shows the file went out
  // raw, with no text conversion.
  const std::string picture = "\xFF\xD8 picture bytes";
  ASSERT_TRUE(
      test_support::WriteFileBytes(world.folder.Path("pic.jpg"), picture));
  auto share = std::make_shared<ShareWithSinaWeiboRequest>();
  share->accessToken = token->accessToken;
  share->status = L"Listening to caf\u00e9 #1";
  // Setting the path switches the request to the upload URL and the form body.
  share->picturePath = world.folder.WidePath("pic.jpg");
  share->method = 1;
  auto answer = std::make_shared<ShareWithSNSResponse>();
  exchange(share, answer);
  // A transfer that failed leaves the code at its start value: its outcome
  // and status tell why.
  EXPECT_EQ(0, answer->errorCode)
      << "result " << answer->result << ", status " << answer->httpStatus;
  const std::vector<service_standin::SnsServices::Share> shares = sns.Shares();
  ASSERT_EQ(1u, shares.size());
  // The accent, blanks and # were sent as %XX and must come back as the original text, escaped
  // neither too often nor too seldom.
  EXPECT_EQ("Listening to caf\xC3\xA9 #1", shares[0].status);
  EXPECT_EQ(picture, shares[0].picture);

  // Refused (status 400): the error code still comes through.
  auto again = std::make_shared<ShareWithSNSResponse>();
  // Sends the very same share a second time, which the test server refuses as a repeat. The code
  // can only arrive through errorBody, filled by ShareSNSCallback and read by Parse because the
  // successful text is empty.
  exchange(share, again);
  EXPECT_EQ(20019, again->errorCode)
      << "result " << again->result << ", status " << again->httpStatus;
}

}  // namespace
