/*
 * Tests the signature in two ways: against MD5 values of texts written out in full, and against
 * the check of the test service for each key family. The remaining tests cover which client fields
 * are left out and whether the JSON body can be verified from its parsed content alone. The client
 * source is global, so the test that installs one also removes it.
 */
#include "network/request_params.h"

#include <json/json.h>

#include <string>
#include <vector>

#include "base/md5.h"
#include "common/code_page_util.h"
#include "gtest/gtest.h"
#include "network/request_client_info.h"
#include "service_standin/standin_signing.h"

namespace {

// The parameters as they leave the program (UTF-8), for the services'
// own check.
service_standin::QueryParams Sent(Qirvo_Net::HttpParams params) {
  // The list is taken by value, so the caller's copy stays in the narrow code page and can still
  // be signed.
  EncodeRequestParams(&params);
  return service_standin::QueryParams(params.begin(), params.end());
}

TEST(RequestSignTest, SortsByNameAndAppendsTheKey) {
  Qirvo_Net::HttpParams params;
  // Added as b, then a, so the expected text "a=1&b=2" shows the sorting.
  AddInt64RequestParam("b", &params, 2);
  AddInt64RequestParam("a", &params, 1);
  EXPECT_EQ(base::MD5String("a=1&b=2"
                            "3f9d07b2e6a18c45d1f07e93b2c6a8d4"),
            MakeRequestSign(params, kSignKeyLyric));
  // Escaped families: blanks become "+", "=" and "&" their escapes.
  params = {{"a", "x y"}, {"b", "1"}};
  // The key is escaped along with the rest, but its letters and digits come out unchanged.
  EXPECT_EQ(base::MD5String("a%3Dx+y%26b%3D1"
                            "a6c03e81d7f25b94e0c8a17d36f2b05e"),
            MakeRequestSign(params, kSignKeyRadio));
  // An empty map signs the key alone.
  EXPECT_EQ(base::MD5String("e48a1c07f2d95b36a0c7e1f48d2b9a53"),
            SignSortedParams(SigningMap(), kSignKeyUserAccount));
  // kSignKeyCount is 7, one past the last key, and so an unknown family.
  EXPECT_EQ("", MakeRequestSign(params, kSignKeyCount));
}

TEST(RequestSignTest, TheServicesAcceptEveryFamilysSignature) {
  Qirvo_Net::HttpParams params;
  AddRequestParam(L"\u4e2d\u6587 \u6b4c", "title", &params);
  // The value holds the characters that separate names and values in the signed text.
  AddRequestParam(L"a=b&c d", "artist", &params);
  AddRequestParam(L"", "empty", &params);
  AddInt64RequestParam("song_id", &params, -1);
  AddInt64RequestParam("singer_id", &params, -7);
  AddInt64RequestParam("time", &params, 12345);
  // Repeated: both are sent, the first is signed.
  AddRequestParam(L"first", "dup", &params);
  AddRequestParam(L"second", "dup", &params);
  // Eight values were added; the empty text and the -1 are left out. That puts "singer_id" at
  // index 2, after "title" and "artist".
  ASSERT_EQ(6u, params.size());
  EXPECT_EQ("-7", params[2].second);
  for (int family = 0; family < kSignKeyCount; ++family) {
    Qirvo_Net::HttpParams signed_params = params;
    // The signature is made from params, not from the copy that receives it, so "sign" is not part
    // of its own text.
    signed_params.emplace_back("sign", MakeRequestSign(params, family));
    service_standin::QueryParams sent = Sent(signed_params);
    EXPECT_EQ("\xe4\xb8\xad\xe6\x96\x87 \xe6\xad\x8c", sent[0].second);
    EXPECT_TRUE(service_standin::VerifySignature(sent, family))
        << "family " << family;
    // The next family's key must not fit; the modulo takes family 6 back to 0.
    EXPECT_FALSE(service_standin::VerifySignature(sent, (family + 1) % 7));
  }
}

TEST(RequestParamsTest, ClientFieldsLeaveOutWhatIsUnknown) {
  RequestClientInfo info;
  info.deviceId = L"0123abcd";
  info.osName = L"linux";
  info.osVersion = L"6.1.0";
  info.screenWidth = 1920;
  // The lambda holds its own copy of info, so later changes to the local record would not be seen.
  SetRequestClientInfoSource([info] { return info; });
  Qirvo_Net::HttpParams params;
  AddCommonRequestParams(&params, 0);
  // "dN" is missing because the name is empty and "sH" because the height is still -1. A uid of 0
  // is an ordinary value and is sent.
  const Qirvo_Net::HttpParams expected = {
      {"dId", "0123abcd"}, {"osN", "linux"}, {"osV", "6.1.0"}, {"sW", "1920"},
      {"appV", "1"},       {"net", "0"},     {"uid", "0"}};
  EXPECT_EQ(expected, params);

  params.clear();
  AddCommonRequestParams(&params, -5);
  // -5 as an unsigned 32-bit number is 4294967296 - 5.
  EXPECT_EQ("4294967291", params.back().second);
  // Without a source the record is empty, which leaves the three fixed fields "appV", "net" and
  // "uid".
  SetRequestClientInfoSource(nullptr);
  params.clear();
  AddCommonRequestParams(&params, 9);
  EXPECT_EQ(3u, params.size());
}

TEST(RequestParamsTest, JsonBodySignsItsArgsWithTheUserKey) {
  const std::string text = MakeSignedJsonBody(
      "login", {{"user_name", L"\u5f20\u4e09"}, {"password", L"p w"}});
  ASSERT_FALSE(text.empty());
  EXPECT_EQ('\n', text.back());
  // Members are written in name order, so "method" comes before "password" and "user_name".
  EXPECT_EQ(0u, text.find("{\"args\":{\"method\":\"login\","));
  EXPECT_LT(text.find("\"args\""), text.find("\"sign\""));
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::string errors;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  ASSERT_TRUE(
      reader->parse(text.data(), text.data() + text.size(), &root, &errors));
  // The expected signature is rebuilt from the parsed arguments, as a receiver of the body would
  // have to do.
  service_standin::QueryParams args;
  for (const std::string& name : root["args"].getMemberNames())
    args.emplace_back(name, root["args"][name].asString());
  EXPECT_EQ("\xe5\xbc\xa0\xe4\xb8\x89", root["args"]["user_name"].asString());
  EXPECT_EQ(service_standin::ExpectedSignature(args, 0),
            root["sign"].asString());
}

}  // namespace
