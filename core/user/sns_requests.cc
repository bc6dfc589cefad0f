/*
 * Fills in the URLs, parameters and bodies of the outside-account requests and reads the JSON
 * answers into plain fields. Each Parse passes the text of a successful answer to ParseBody, which
 * leaves the fields at their start values when it finds no JSON object. Shares have a second path:
 * ShareSNSCallback collects the body of a non-200 answer in errorBody, and
 * ShareWithSNSResponse::Parse falls back to it when there is no successful text.
 */
#include "core/user/sns_requests.h"

#include <json/json.h>
#include <stdio.h>

#include "HttpClient/CURLWraper/http_data.h"
#include "common/code_page_util.h"
#include "core/songurl/json_helper.h"
#include "network/json_answer.h"
#include "network/request_params.h"
#include "network/response_text.h"

const char kSinaTokenUrl[] = "https://api.weibo.com/oauth2/access_token";
const char kSinaUpdateUrl[] = "https://api.weibo.com/2/statuses/update.json";
const char kSinaUploadUrl[] =
    "https://upload.api.weibo.com/2/statuses/upload.json";
const char kQQOpenIdUrl[] = "https://graph.qq.com/oauth2.0/me";
const wchar_t kSinaRedirectUri[] = L"http://www.qirvo.net/sina/callback";
const wchar_t kSinaAppKey[] = L"5816027439";
const wchar_t kSinaAppSecret[] = L"b195d6e6663006b8458224dcc7a0b5f1";

namespace {

bool ReadObject(const std::string& text, Json::Value* root) {
  return !text.empty() && ReadJsonObject(text, root);
}

// The type is checked first because asString would turn a number into text and throws on an array
// or object.
std::wstring TextOf(const Json::Value& value) {
  return value.isString() ? Utf8ToWide(value.asString()) : std::wstring();
}

}  // namespace

void SinaUserTokenRequest::GetUrl(std::string* full_url) {
  *full_url = kSinaTokenUrl;
}

void SinaUserTokenRequest::GetUrlParams(Qirvo_Net::HttpParams* query) {
  AddRequestParam(clientId, "client_id", query);
  AddRequestParam(clientSecret, "client_secret", query);
  AddRequestParam(grantType, "grant_type", query);
  // OAuth wants the same redirect address here as when the code was issued, or the exchange is
  // refused.
  AddRequestParam(kSinaRedirectUri, "redirect_uri", query);
  AddRequestParam(code, "code", query);
  EncodeRequestParams(query);
}

void QQUserOpenIdRequest::GetUrl(std::string* full_url) {
  *full_url = kQQOpenIdUrl;
}

void QQUserOpenIdRequest::GetUrlParams(Qirvo_Net::HttpParams* query) {
  AddRequestParam(accessToken, "access_token", query);
  EncodeRequestParams(query);
}

ThirdUserLoginRequest::ThirdUserLoginRequest(const std::wstring& from,
                                             const std::wstring& access_token,
                                             const std::wstring& open_id,
                                             uint32_t expires_in)
    : UserServiceRequest("third_sso_login"),
      known_from_(from == L"qq" || from == L"sina") {
  // The lifetime goes out as decimal text, so even 4294967295 keeps its value.
  fields = {{"from", from},
            {"access_token", access_token},
            {"openid", open_id},
            {"expires_in", std::to_wstring(expires_in)},
            {"client", L"3"}};
}

// An unknown service gets an empty URL, whatever the caller's string held before.
void ThirdUserLoginRequest::GetUrl(std::string* full_url) {
  if (known_from_)
    UserServiceRequest::GetUrl(full_url);
  else
    full_url->clear();
}

// picturePath alone picks the form of the post, and the next two methods test it the same way:
// without a picture the token and status go in the query, with one they go in the form.
void ShareWithSinaWeiboRequest::GetUrl(std::string* full_url) {
  *full_url = picturePath.empty() ? kSinaUpdateUrl : kSinaUploadUrl;
}

void ShareWithSinaWeiboRequest::GetUrlParams(Qirvo_Net::HttpParams* query) {
  if (!picturePath.empty())
    return;
  AddRequestParam(accessToken, "access_token", query);
  AddRequestParam(status, "status", query);
  EncodeRequestParams(query);
}

void ShareWithSinaWeiboRequest::GetPostData(
    std::shared_ptr<Qirvo_Net::HttpData>* post_data) {
  if (picturePath.empty())
    return;
  std::shared_ptr<Qirvo_Net::HttpPostData> form =
      Qirvo_Net::CreateHttpPostData();
  form->AddField("access_token", WideToAnsi(accessToken), 0);
  form->AddField("status", EscapeStatus(status), 0);
  form->AddFilePart("pic", WideToUtf8(picturePath));
  *post_data = form;
}

// static
std::string ShareWithSinaWeiboRequest::EscapeStatus(
    const std::wstring& status) {
  std::string escaped;
  // The byte is unsigned so that 0xC3 becomes %C3; a signed char would widen to FFFFFFC3 and be
  // cut off by the buffer.
  for (unsigned char byte : WideToUtf8(status)) {
    if ((byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') ||
        (byte >= 'A' && byte <= 'Z')) {
      escaped += static_cast<char>(byte);
    } else {
      // Room for the percent sign, two digits and the closing zero.
      char hex[4];
      snprintf(hex, sizeof(hex), "%%%02X", byte);
      escaped += hex;
    }
  }
  return escaped;
}

void SinaUserTokenResponse::Parse() {
  ParseBody(SuccessfulBodyText(*this));
}

void SinaUserTokenResponse::ParseBody(const std::string& utf8) {
  Json::Value root;
  if (!ReadObject(utf8, &root))
    return;
  uid = TextOf(root["uid"]);
  // Number or text will do: "70" gives 70. A missing member leaves 0, while one that can't be
  // read, such as true, gives -1.
  if (root.isMember("expires_in"))
    expiresIn = static_cast<int32_t>(JsonHelper::ToInt64(root["expires_in"]));
  accessToken = TextOf(root["access_token"]);
  error = TextOf(root["error"]);
  // asInt throws on a value outside 32 bits, so anything that isn't a fitting integer, text
  // included, becomes 0.
  errorCode = root["error_code"].isInt() ? root["error_code"].asInt() : 0;
  errorDescription = TextOf(root["error_description"]);
}

void QQUserOpenIdResponse::Parse() {
  ParseBody(SuccessfulBodyText(*this));
}

void QQUserOpenIdResponse::ParseBody(const std::string& text) {
  // The object comes wrapped in a script call.
  const size_t open = text.find('{');
  // Takes the first closing brace, so only a flat object gets through: callback( {"openid":"AB12"}
  // ); yields the part in braces, but a nested object is cut short and rejected by the reader.
  const size_t close = text.find('}');
  if (open == std::string::npos || close == std::string::npos || close < open)
    return;
  Json::Value root;
  if (!ReadObject(text.substr(open, close - open + 1), &root))
    return;
  clientId = TextOf(root["client_id"]);
  openId = TextOf(root["openid"]);
}

void ShareWithSNSResponse::Parse() {
  if (snsKind != 0)
    return;
  const std::string text = SuccessfulBodyText(*this);
  // A refusal counts only when it arrived whole.
  ParseBody(text.empty() && result == 0 ? errorBody : text);
}

void ShareWithSNSResponse::ParseBody(const std::string& utf8) {
  Json::Value root;
  if (!ReadObject(utf8, &root))
    return;
  // An object without error_code means the post went through, hence 0. Text that is no object
  // returns above and keeps the start value, so it can't pass for a success.
  errorCode =
      root.isMember("error_code")
          ? static_cast<int32_t>(JsonHelper::ToInt64(root["error_code"]))
          : 0;
}

// Use this callback only with a ShareWithSNSResponse, as the cast is unchecked. The size limit is
// tested before appending, so the last block is kept whole and may carry errorBody past 64 KB.
// Dropped blocks are still reported as taken.
int ShareSNSCallback::OnData(const char* data,
                             int size,
                             std::shared_ptr<HttpResponseBase> response) {
  auto* answer = static_cast<ShareWithSNSResponse*>(response.get());
  // Refusals are short; a long error page is nothing to read.
  if (answer->httpStatus != 200 && answer->errorBody.size() < 64 * 1024)
    answer->errorBody.append(data, static_cast<size_t>(size));
  return size;
}
