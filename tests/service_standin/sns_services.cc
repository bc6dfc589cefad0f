#include "service_standin/sns_services.h"
#include "service_standin/standin_json.h"

#include <ctype.h>
#include <json/json.h>

#include <functional>

namespace service_standin {

namespace {

// The Sina token exchange compares the key, secret and redirect exactly with what the client
// sends; kQQAppId is not checked, only reported in the openid answer.
const char kAppKey[] = "5816027439";
const char kAppSecret[] = "b195d6e6663006b8458224dcc7a0b5f1";
const char kRedirect[] = "http://www.qirvo.net/sina/callback";
const char kQQAppId[] = "361582905";

// Builds the body only, with the same text as error and description; the caller sets the HTTP
// status.
std::string SinaError(int code, const std::string& error) {
  Json::Value root(Json::objectValue);
  root["error"] = error;
  root["error_code"] = code;
  root["error_description"] = error;
  return WriteJson(root);
}

// Lower-case digits give -1 on purpose, which makes Unescape refuse "%e6" while "%E6" becomes 14 *
// 16 + 6 = 230.
int SnsHexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// The picture form's status: letters and digits, everything else %XX with
// upper-case digits; empty when it is written any other way.
bool Unescape(const std::string& text, std::string* out) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // The cast matters: isalnum is undefined for negative values, which bytes of UTF-8 text can be
    // where char is signed.
    if (isalnum(static_cast<unsigned char>(c))) {
      *out += c;
      continue;
    }
    // Both digits must lie inside the text, so "%4" at the end is refused before text[i + 2] is
    // read.
    if (c != '%' || i + 2 >= text.size() || SnsHexValue(text[i + 1]) < 0 ||
        SnsHexValue(text[i + 2]) < 0) {
      return false;
    }
    *out += static_cast<char>(SnsHexValue(text[i + 1]) * 16 +
                              SnsHexValue(text[i + 2]));
    i += 2;
  }
  return true;
}

}  // namespace

SnsServices::SnsServices(ServiceStandin* standin, UserServices* users) {
  using namespace std::placeholders;
  standin->AddPathHandler(
      "/oauth2/access_token",
      std::bind(&SnsServices::AnswerSinaToken, this, _1, _2, _3, _4));
  standin->AddPathHandler(
      "/oauth2.0/me",
      std::bind(&SnsServices::AnswerQQOpenId, this, _1, _2, _3, _4));
  // Both share paths lead to AnswerShare, which tells them apart by the recorded path.
  standin->AddPathHandler(
      "/2/statuses/update.json",
      std::bind(&SnsServices::AnswerShare, this, _1, _2, _3, _4));
  standin->AddPathHandler(
      "/2/statuses/upload.json",
      std::bind(&SnsServices::AnswerShare, this, _1, _2, _3, _4));
  standin->AddPathHandler("/oauth2/authorize",
                          std::bind(&SnsServices::AnswerAuthorizePage, this,
                                    false, _1, _2, _3, _4));
  standin->AddPathHandler(
      "/oauth2.0/authorize",
      std::bind(&SnsServices::AnswerAuthorizePage, this, true, _1, _2, _3, _4));
  standin->AddPathHandler("/", [](RecordedRequest*, int* status,
                                  std::string* body, std::string* type) {
    *status = 200;
    *body = "<html><body></body></html>";
    *type = "text/html";
  });
  users->SetExternalCheck(
      std::bind(&SnsServices::TokenValid, this, _1, _2, _3));
}

// Stores what the code will be exchanged for; the token is not valid until AnswerSinaToken has
// run. Adding a code again replaces its account, and the first code ever added stays the one the
// login page hands out.
void SnsServices::AddSinaAccount(const std::string& code,
                                 const std::string& uid,
                                 const std::string& token) {
  std::lock_guard<std::mutex> hold(lock_);
  sina_codes_[code] = std::make_pair(uid, token);
  if (first_sina_code_.empty())
    first_sina_code_ = code;
}

void SnsServices::AddQQAccount(const std::string& token,
                               const std::string& openid) {
  std::lock_guard<std::mutex> hold(lock_);
  qq_tokens_[token] = openid;
  if (first_qq_token_.empty())
    first_qq_token_ = token;
}

// Shows a page whose button sends the browser back to the given redirect address, always as the
// first account added. QQ gets the token itself in the fragment, Sina only a code in the query,
// joined with "&" when the address already has a "?".
void SnsServices::AnswerAuthorizePage(bool qq,
                                      RecordedRequest* record,
                                      int* status,
                                      std::string* body,
                                      std::string* content_type) {
  std::string redirect = Param(record->params, "redirect_uri");
  std::string target;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (qq) {
      target = redirect + "#access_token=" + first_qq_token_ +
               "&expires_in=7776000&state=" + Param(record->params, "state");
    } else {
      target = redirect +
               (redirect.find('?') == std::string::npos ? "?" : "&") +
               "code=" + first_sina_code_;
    }
  }
  *status = 200;
  *content_type = "text/html; charset=utf-8";
  *body =
      "<!DOCTYPE html><html><head><meta charset='utf-8'></head>"
      "<body style='margin:0'><button id='allow' style='display:block;"
      "width:100%;height:120px;border:0;background:#e05a2a;color:#fff'"
      " onclick='location.href = target'>授权登录</button><script>"
      "var target = " +
      WriteJson(Json::Value(target)) + ";</script></body></html>";
}

// Sina codes survive, so a new exchange makes the same token valid again; a QQ token has to be
// added again.
void SnsServices::ExpireTokens() {
  std::lock_guard<std::mutex> hold(lock_);
  sina_tokens_.clear();
  qq_tokens_.clear();
}

std::vector<SnsServices::Share> SnsServices::Shares() {
  std::lock_guard<std::mutex> hold(lock_);
  return shares_;
}

// Any |from| other than "qq" is looked up among the Sina tokens, where |openid| has to be the
// account's uid.
bool SnsServices::TokenValid(const std::string& from,
                             const std::string& token,
                             const std::string& openid) {
  std::lock_guard<std::mutex> hold(lock_);
  const auto& tokens = from == "qq" ? qq_tokens_ : sina_tokens_;
  auto found = tokens.find(token);
  return !token.empty() && found != tokens.end() && found->second == openid;
}

void SnsServices::AnswerSinaToken(RecordedRequest* record,
                                  int* status,
                                  std::string* body,
                                  std::string* content_type) {
  const QueryParams& params = record->params;
  if (record->method != "POST" || Param(params, "client_id") != kAppKey ||
      Param(params, "client_secret") != kAppSecret ||
      Param(params, "grant_type") != "authorization_code" ||
      Param(params, "redirect_uri") != kRedirect) {
    *status = 400;
    *body = SinaError(21323, "invalid_request");
    return;
  }
  // Held to the end, since |found| points into the map.
  std::lock_guard<std::mutex> hold(lock_);
  auto found = sina_codes_.find(Param(params, "code"));
  if (found == sina_codes_.end()) {
    *status = 400;
    *body = SinaError(21325, "invalid_grant");
    return;
  }
  // The stored pair is (uid, token), turned round here into token to uid. The code is not used up,
  // so exchanging it twice gives the same token.
  sina_tokens_[found->second.second] = found->second.first;
  Json::Value root(Json::objectValue);
  root["access_token"] = found->second.second;
  root["expires_in"] = 157679999;
  root["remind_in"] = "157679999";
  root["uid"] = found->second.first;
  *body = WriteJson(root);
}

// A refusal also leaves the HTTP status as it was: the client has to find "error" inside the
// callback( ... ) wrapper.
void SnsServices::AnswerQQOpenId(RecordedRequest* record,
                                 int* status,
                                 std::string* body,
                                 std::string* content_type) {
  *content_type = "application/javascript";
  Json::Value root(Json::objectValue);
  {
    std::lock_guard<std::mutex> hold(lock_);
    auto found = qq_tokens_.find(Param(record->params, "access_token"));
    if (record->method != "GET" || found == qq_tokens_.end()) {
      root["error"] = 100016;
      root["error_description"] = "access token check failed";
    } else {
      root["client_id"] = kQQAppId;
      root["openid"] = found->second;
    }
  }
  *body = "callback( " + WriteJson(root) + " );\n";
}

// Upload takes its fields from form parts, with the status still escaped; update takes them from
// the parameters. A badly escaped status or a missing picture is refused before the token is
// looked at, so such an upload gets 400 even with an expired token.
void SnsServices::AnswerShare(RecordedRequest* record,
                              int* status,
                              std::string* body,
                              std::string* content_type) {
  Share share;
  const bool upload = record->path == "/2/statuses/upload.json";
  if (upload) {
    std::string escaped;
    for (const FormPart& part : record->parts) {
      if (part.name == "access_token")
        share.token = part.content;
      else if (part.name == "status")
        escaped = part.content;
      else if (part.name == "pic")
        share.picture = part.content;
    }
    if (!Unescape(escaped, &share.status) || share.picture.empty()) {
      *status = 400;
      *body = SinaError(20008, "content is null");
      return;
    }
  } else {
    share.token = Param(record->params, "access_token");
    share.status = Param(record->params, "status");
  }
  // One lock spans the repeat check and the push_back, so two equal posts arriving together can't
  // both be accepted.
  std::lock_guard<std::mutex> hold(lock_);
  if (record->method != "POST" || !sina_tokens_.count(share.token)) {
    *status = 403;
    *body = SinaError(21327, "expired_token");
    return;
  }
  // Also catches an upload without a status part, since Unescape accepts empty text.
  if (share.status.empty()) {
    *status = 400;
    *body = SinaError(20008, "content is null");
    return;
  }
  // Repeats are compared by text alone, across all accounts and both share paths.
  for (const Share& earlier : shares_) {
    if (earlier.status == share.status) {
      *status = 400;
      *body = SinaError(20019, "repeated weibo text");
      return;
    }
  }
  shares_.push_back(share);
  Json::Value root(Json::objectValue);
  // Taken after the push_back, so the first share has id 1.
  root["id"] = static_cast<Json::Int64>(shares_.size());
  root["text"] = share.status;
  *body = WriteJson(root);
}

}  // namespace service_standin
