// The stand-in's user service, written from the protocol alone:
//
// - "/user": a JSON body {"args":{"method":..., fields}, "sign":...}
//   ("show" keeps its fields beside "method"), the signature checked with
//   family 0. Operations: "login", "register", "show", "alter",
//   "alter_pwd", "checkname", "loginbind" (a mail address and password
//   for the account of the token), "third_sso_login" (an outside
//   account's token, checked by the external check; the account is made at
//   its first login). Answers {"code":1,"msg":"","data":{...}} or
//   an error code (30302 wrong password, 30305 expired token, 30307 name
//   taken, 30312 unknown user, 30301 a bad signature).
// - "/qvus/user/alter_image/avatar": a form with "json_data" holding
//   {"method":"avatar","access_token":...} and the file part "image"; the
//   picture is served at the answered "url".
//
//   service_standin::UserServices users(&standin);
//   users.AddAccount("a@b.c", "secret", "Nick");

#ifndef SERVICE_STANDIN_USER_SERVICES_H_
#define SERVICE_STANDIN_USER_SERVICES_H_

#include <stdint.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "service_standin/service_standin.h"

namespace service_standin {

class UserServices {
 public:
  struct Account {
    int32_t tuid = 0;
    std::string name;  // UTF-8
    std::string password;
    std::string nick_name;
    int sex = 0;
    std::string birthday;
    std::string pic;  // a URL, or empty
    // "from:openid" of an outside user's account.
    std::string external;
  };
  // Whether |token| of outside service |from| ("qq", "sina") belongs to
  // |openid|.
  typedef std::function<bool(const std::string& from,
                             const std::string& token,
                             const std::string& openid)>
      ExternalCheck;

  explicit UserServices(ServiceStandin* standin);

  // Returns the account's tuid.
  int32_t AddAccount(const std::string& name,
                     const std::string& password,
                     const std::string& nick_name);
  // Serves |bytes| as the account's head picture.
  void SetHeadPicture(const std::string& name, const std::string& bytes);
  // Every token handed out so far stops working.
  void ExpireTokens();
  bool FindAccount(const std::string& name, Account* account);
  // The bytes of the last head picture uploaded.
  std::string LastUpload();
  void SetExternalCheck(ExternalCheck check);
  // Told of every token a login hands out, with the account's tuid (under
  // the service's lock: it must not call back into it).
  typedef std::function<void(const std::string& token, int32_t tuid)>
      TokenListener;
  void SetTokenListener(TokenListener listener);

 private:
  void AnswerUser(RecordedRequest* record,
                  int* status,
                  std::string* body,
                  std::string* content_type);
  void AnswerAvatar(RecordedRequest* record,
                    int* status,
                    std::string* body,
                    std::string* content_type);
  // The account of a live token; null when there is none.
  Account* AccountOfToken(const std::string& token);

  ServiceStandin* standin_;
  std::mutex lock_;
  std::vector<Account> accounts_;
  // Token to tuid; expired tokens map to 0.
  std::map<std::string, int32_t> tokens_;
  int32_t next_tuid_ = 1001;
  int uploads_ = 0;
  ExternalCheck external_check_;
  TokenListener token_listener_;
  std::string last_upload_;
};

}  // namespace service_standin

#endif  // SERVICE_STANDIN_USER_SERVICES_H_
