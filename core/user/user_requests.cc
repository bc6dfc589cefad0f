/*
 * Builds the user service's requests and reads its answers. The Make functions set an operation
 * and its ordered fields, which become a signed body only when GetPostData asks for it; the
 * picture upload builds a form instead. On the way back, ParseBody copies JSON members into the
 * response by type, and the callback hands the response to its receiver. Nothing here judges the
 * answer's code.
 */
#include "core/user/user_requests.h"

#include <json/json.h>

#include "HttpClient/CURLWraper/http_data.h"
#include "common/code_page_util.h"
#include "core/songurl/json_helper.h"
#include "network/json_answer.h"
#include "network/request_params.h"
#include "network/response_text.h"

const char kUserServiceUrl[] = "http://user.qirvo.net/user";
const char kHeadUploadUrl[] =
    "http://user.qirvo.net/qvus/user/alter_image/avatar";

namespace {

std::string CompactJson(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  return Json::writeString(builder, value);
}

// Takes a number or a decimal text, so 1 and "1" both give 1. Text without leading digits gives 0,
// as do null and a fraction such as 1.5.
int32_t IntegerOf(const Json::Value& value) {
  if (value.isInt())
    return value.asInt();
  if (value.isString())
    return static_cast<int32_t>(strtol(value.asCString(), nullptr, 10));
  return 0;
}

std::wstring TextOf(const Json::Value& value) {
  return value.isString() ? Utf8ToWide(value.asString()) : std::wstring();
}

// A flag the service sends as a 32-bit number of either sign or as a
// decimal text (read as 64 bits, kept in 32); |fallback| for anything else.
int32_t FlagOf(const Json::Value& value, int32_t fallback) {
  if (value.isInt() || value.isUInt() || value.isString())
    return static_cast<int32_t>(JsonHelper::ToInt64(value));
  return fallback;
}

}  // namespace

UserServiceRequest::UserServiceRequest(const std::string& operation_name)
    : operation(operation_name) {
  method = 1;
}

void UserServiceRequest::GetUrl(std::string* full_url) {
  *full_url = kUserServiceUrl;
}

// Signs the fields as they stand at the call, so they may still be changed until the body is asked
// for.
std::string UserServiceRequest::Body() const {
  return MakeSignedJsonBody(operation, fields);
}

void UserServiceRequest::GetPostData(
    std::shared_ptr<Qirvo_Net::HttpData>* post_data) {
  std::shared_ptr<Qirvo_Net::HttpPostData> raw =
      Qirvo_Net::CreateHttpPostData();
  raw->SetBody(Body(), 0);
  *post_data = raw;
}

std::shared_ptr<UserServiceRequest> MakeLoginRequest(
    const std::wstring& name,
    const std::wstring& password) {
  auto request = std::make_shared<UserServiceRequest>("login");
  request->fields = {{"user_name", name}, {"password", password}};
  return request;
}

std::shared_ptr<UserServiceRequest> MakeRegisterRequest(
    const std::wstring& name,
    const std::wstring& password,
    const std::wstring& nick_name,
    int32_t sex) {
  auto request = std::make_shared<UserServiceRequest>("register");
  request->fields = {{"user_name", name}, {"password", password}};
  // An empty nickname is left out altogether, while sex is sent whatever its value.
  if (!nick_name.empty())
    request->fields.emplace_back("nick_name", nick_name);
  request->fields.emplace_back("sex", std::to_wstring(sex));
  return request;
}

std::shared_ptr<UserServiceRequest> MakeUserInfoRequest(
    const std::wstring& token) {
  auto request = std::make_shared<UserServiceRequest>("show");
  request->fields = {{"access_token", token}};
  return request;
}

std::shared_ptr<UserServiceRequest> MakeAlterPasswordRequest(
    const std::wstring& token,
    const std::wstring& old_password,
    const std::wstring& password) {
  auto request = std::make_shared<UserServiceRequest>("alter_pwd");
  request->fields = {{"access_token", token},
                     {"old_password", old_password},
                     {"password", password}};
  return request;
}

// Only flagged members are sent: an unflagged value in |info| has no effect, and a flagged empty
// one still goes out. Flags of 6 (2 + 4) send access_token, nick_name and sex; flags of 0 send the
// token alone.
std::shared_ptr<UserServiceRequest> MakeAlterInfoRequest(
    const std::wstring& token,
    const UserAlterInfo& info) {
  auto request = std::make_shared<UserServiceRequest>("alter");
  request->fields = {{"access_token", token}};
  if (info.flags & kAlterUserName) {
    request->fields.emplace_back("user_name", info.user_name);
    request->fields.emplace_back("password", info.password);
  }
  if (info.flags & kAlterNickName)
    request->fields.emplace_back("nick_name", info.nick_name);
  if (info.flags & kAlterSex)
    request->fields.emplace_back("sex", std::to_wstring(info.sex));
  if (info.flags & kAlterBirthday)
    request->fields.emplace_back("birthday", std::to_wstring(info.birthday));
  return request;
}

void UpdateHeadImageRequest::GetUrl(std::string* full_url) {
  *full_url = kHeadUploadUrl;
}

void UpdateHeadImageRequest::GetPostData(
    std::shared_ptr<Qirvo_Net::HttpData>* post_data) {
  Json::Value json(Json::objectValue);
  json["method"] = "avatar";
  json["access_token"] = WideToUtf8(token);
  std::shared_ptr<Qirvo_Net::HttpPostData> form =
      Qirvo_Net::CreateHttpPostData();
  // The token travels as JSON inside one form field, {"access_token":"abc","method":"avatar"} for
  // the token abc, beside the file part.
  form->AddField("json_data", CompactJson(json), 0);
  form->AddFilePart("image", path);
  *post_data = form;
}

void UserServiceResponse::Parse() {
  ParseBody(SuccessfulBodyText(*this));
}

// An empty text, one that ReadJsonObject refuses or one without a code returns early and changes
// no member, errorCode included.
void UserServiceResponse::ParseBody(const std::string& utf8) {
  if (utf8.empty())
    return;
  Json::Value root;
  if (!ReadJsonObject(utf8, &root))
    return;
  // Without a code the answer is no answer of the service.
  if (!root.isMember("code"))
    return;
  errorCode = IntegerOf(root["code"]);
  errorText = TextOf(root["msg"]);
  if (root["url"].isString())
    url = root["url"].asString();
  // Code, message and url are read before this check, so an answer without data still reports
  // them. The check has to come before the lookups below, because JsonCpp treats looking up a name
  // in a text or number as an error.
  const Json::Value& data = root["data"];
  if (!data.isObject())
    return;
  if (data["tuid"].isInt())
    tuid = data["tuid"].asInt();
  user_name = TextOf(data["user_name"]);
  nick_name = TextOf(data["nick_name"]);
  access_token = TextOf(data["access_token"]);
  // Times are seconds as any JSON number, also beyond 32 bits.
  if (data["expires_at"].isNumeric())
    expires_at = data["expires_at"].asDouble();
  if (data["server_time"].isNumeric())
    server_time = data["server_time"].asDouble();
  if (data["vip_expires_at"].isNumeric())
    vip_expires_at = data["vip_expires_at"].asDouble();
  if (data["via"].isString())
    via = data["via"].asString();
  if (data["vip"].isInt())
    vip = data["vip"].asInt();
  if (data["pic"].isString())
    pic = data["pic"].asString();
  sex = FlagOf(data["sex"], -1);
  is_local_bind = FlagOf(data["is_local_bind"], -1);
  // Kept as text whichever way it is sent: "86400" and 86400 give the same result. Only numbers
  // above the signed 64-bit range reach the unsigned case; a fraction or null leaves the member as
  // it was.
  const Json::Value& day = data["birthday"];
  if (day.isString())
    birthday = Utf8ToWide(day.asString());
  else if (day.isInt64())
    birthday = std::to_wstring(day.asInt64());
  else if (day.isUInt64())
    birthday = std::to_wstring(day.asUInt64());
}

// Passes the response on unexamined, so the receiver has to check the code itself.
void UserServiceCallback::OnComplete(
    std::shared_ptr<HttpResponseBase> response) {
  receiver_(response);
}
