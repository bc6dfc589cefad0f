// The user service's requests: a signed JSON body {"args":{"method":...},
// "sign":...} posted to "/user" on the user host, the head picture upload
// as a form to the avatar path, and the head picture's plain download. Answers
// are JSON with "code" (1 is success), "msg" and "data"; every answer, failed
// ones included, goes to the receiver of its callback.

#ifndef CORE_USER_USER_REQUESTS_H_
#define CORE_USER_USER_REQUESTS_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "network/http_callback.h"
#include "network/http_request_base.h"
#include "network/http_response_base.h"

extern const char kUserServiceUrl[];
extern const char kHeadUploadUrl[];

// One operation of the user service; fields in the order sent.
class UserServiceRequest : public HttpRequestBase {
 public:
  explicit UserServiceRequest(const std::string& operation);
  void GetUrl(std::string* full_url) override;
  void GetPostData(std::shared_ptr<Qirvo_Net::HttpData>* post_data) override;

  // The body as sent.
  std::string Body() const;

  std::string operation;
  std::vector<std::pair<std::string, std::wstring>> fields;
};

// The profile fields that an alteration changes.
enum UserAlterFlag {
  kAlterUserName = 1,
  kAlterNickName = 2,
  kAlterSex = 4,
  kAlterBirthday = 8,
};

struct UserAlterInfo {
  int32_t flags = 0;
  std::wstring user_name;
  std::wstring nick_name;
  int32_t sex = 0;
  int64_t birthday = 0;
  // The account's current password, which the service asks for with a new
  // account name.
  std::wstring password;
};

std::shared_ptr<UserServiceRequest> MakeLoginRequest(
    const std::wstring& name,
    const std::wstring& password);
std::shared_ptr<UserServiceRequest> MakeRegisterRequest(
    const std::wstring& name,
    const std::wstring& password,
    const std::wstring& nick_name,
    int32_t sex);
std::shared_ptr<UserServiceRequest> MakeUserInfoRequest(
    const std::wstring& token);
std::shared_ptr<UserServiceRequest> MakeAlterPasswordRequest(
    const std::wstring& token,
    const std::wstring& old_password,
    const std::wstring& password);
std::shared_ptr<UserServiceRequest> MakeAlterInfoRequest(
    const std::wstring& token,
    const UserAlterInfo& info);

class UpdateHeadImageRequest : public HttpRequestBase {
 public:
  void GetUrl(std::string* full_url) override;
  void GetPostData(std::shared_ptr<Qirvo_Net::HttpData>* post_data) override;

  std::wstring token;
  // UTF-8 path of the picture file.
  std::string path;
};

// Every user-service answer: code and message, the user's fields when the
// answer carries them, and what the sender kept for the handler.
class UserServiceResponse : public HttpResponseWithErrorInfo {
 public:
  void Parse() override;
  void ParseBody(const std::string& utf8);

  // Parsed ("data" of login, register and user info; "url" of an upload).
  // A member of another JSON type keeps its default.
  int32_t tuid = 0;
  std::wstring user_name;
  std::wstring nick_name;
  std::wstring access_token;
  double expires_at = 0;
  double server_time = 0;
  std::string via;
  int32_t vip = 0;
  double vip_expires_at = 0;
  std::string pic;
  // -1: not told.
  int32_t sex = -1;
  std::wstring birthday;
  int32_t is_local_bind = -1;
  std::string url;

  // Set by the sender.
  int32_t kind = 0;
  std::wstring sent_user_name;
  std::wstring sent_password;
  bool remember_password = false;
  bool auto_login = false;
  int32_t history_mode = 0;
  int32_t sent_user_id = 0;
  // How many profile changes were accepted when a profile read went out.
  uint64_t sent_changes = 0;
  UserAlterInfo alter;
  std::wstring path;
  // An external login's account at Sina Weibo or QQ.
  std::wstring external_token;
  std::wstring external_user_id;
  int32_t external_expires_in = 0;
};

class UserServiceCallback : public HttpCallback {
 public:
  typedef std::function<void(std::shared_ptr<HttpResponseBase>)> Receiver;
  explicit UserServiceCallback(Receiver receiver)
      : receiver_(std::move(receiver)) {}
  void OnComplete(std::shared_ptr<HttpResponseBase> response) override;

 private:
  Receiver receiver_;
};

#endif  // CORE_USER_USER_REQUESTS_H_
