// The outside accounts: a Sina Weibo authorization code exchanged for its
// token and Weibo id, a QQ token asked for its open id, the login at our
// user service with either, and a status shared to Sina Weibo, with or
// without a picture. The Sina Weibo and QQ endpoints are HTTPS; the
// senders turn the certificate check off, as the services' own clients do.

#ifndef CORE_USER_SNS_REQUESTS_H_
#define CORE_USER_SNS_REQUESTS_H_

#include <stdint.h>

#include <memory>
#include <string>

#include "core/user/user_requests.h"
#include "network/http_request_base.h"
#include "network/http_response_base.h"

extern const char kSinaTokenUrl[];
extern const char kSinaUpdateUrl[];
extern const char kSinaUploadUrl[];
extern const char kQQOpenIdUrl[];
// Where the Sina Weibo login page sends the browser with the code.
extern const wchar_t kSinaRedirectUri[];
extern const wchar_t kSinaAppKey[];
extern const wchar_t kSinaAppSecret[];

class SinaUserTokenRequest : public HttpRequestBase {
 public:
  void GetUrl(std::string* full_url) override;
  void GetUrlParams(Qirvo_Net::HttpParams* query) override;

  std::wstring clientId;
  std::wstring clientSecret;
  std::wstring grantType;
  std::wstring code;
};

class QQUserOpenIdRequest : public HttpRequestBase {
 public:
  void GetUrl(std::string* full_url) override;
  void GetUrlParams(Qirvo_Net::HttpParams* query) override;

  std::wstring accessToken;
};

// "third_sso_login" at the user service; no URL for an unknown |from|.
class ThirdUserLoginRequest : public UserServiceRequest {
 public:
  ThirdUserLoginRequest(const std::wstring& from,
                        const std::wstring& access_token,
                        const std::wstring& open_id,
                        uint32_t expires_in);
  void GetUrl(std::string* full_url) override;

 private:
  const bool known_from_;
};

class ShareWithSinaWeiboRequest : public HttpRequestBase {
 public:
  void GetUrl(std::string* full_url) override;
  void GetUrlParams(Qirvo_Net::HttpParams* query) override;
  void GetPostData(std::shared_ptr<Qirvo_Net::HttpData>* post_data) override;

  // Letters and digits kept, every other UTF-8 byte as %XX.
  static std::string EscapeStatus(const std::wstring& status);

  std::wstring accessToken;
  std::wstring status;
  // Empty for a text-only post.
  std::wstring picturePath;
};

class SinaUserTokenResponse : public HttpResponseBase {
 public:
  void Parse() override;
  void ParseBody(const std::string& utf8);

  std::wstring error;
  int32_t errorCode = 0;
  std::wstring errorDescription;
  std::wstring accessToken;
  int32_t expiresIn = 0;
  std::wstring uid;

  // Set by the sender: the answer leads to a login.
  bool login = false;
};

class QQUserOpenIdResponse : public HttpResponseBase {
 public:
  void Parse() override;
  void ParseBody(const std::string& text);

  std::wstring clientId;
  std::wstring openId;

  // Set by the sender.
  std::wstring accessToken;
  uint32_t expiresIn = 0;
  bool login = false;
};

class ShareWithSNSResponse : public HttpResponseWithErrorInfo {
 public:
  void Parse() override;
  void ParseBody(const std::string& utf8);

  // Set by the sender: 0 Sina Weibo.
  int32_t snsKind = 0;
  int32_t userId = 0;
  // The body of an answer with an error status (kept by ShareSNSCallback).
  std::string errorBody;
};

// Sina Weibo refuses a post with a status of 400 and up and the reason in
// the body, which the network layer keeps for 200 only; this keeps it for
// the answer to read.
class ShareSNSCallback : public UserServiceCallback {
 public:
  using UserServiceCallback::UserServiceCallback;
  int OnData(const char* data,
             int size,
             std::shared_ptr<HttpResponseBase> response) override;
};

#endif  // CORE_USER_SNS_REQUESTS_H_
