// The stand-in's Sina Weibo and QQ, written from what the program's
// requests and answer reading need (their own services are outside):
//
// - "/oauth2/access_token" (Sina Weibo, POST with the query): an
//   authorization code of a known account, with the program's app key and
//   secret, "grant_type" "authorization_code" and the redirect address,
//   gives {"access_token","expires_in","uid"}; anything else a 400 with
//   {"error","error_code","error_description"}.
// - "/oauth2.0/me" (QQ, GET): a known token gives
//   callback( {"client_id":...,"openid":...} ); in a script call.
// - "/2/statuses/update.json" (query) and "/2/statuses/upload.json" (form
//   with "pic"): a known Sina Weibo token posts the status; a repeated
//   status is refused with 20019, an unknown token with 21327.
// - The user service's "third_sso_login" accepts the tokens handed out
//   here, each account of an outside user made at its first login.
// - The authorization pages a person logs in on: "/oauth2/authorize"
//   (Sina Weibo, "redirect_uri") and "/oauth2.0/authorize" (QQ,
//   "redirect_uri", "state"), each a button over the page's top 120 pixels
//   that goes to the redirect address with the first account's code
//   ("code=" added to its query) or token (in its fragment:
//   "#access_token=T&expires_in=7776000&state=S"); the redirect address
//   itself answers a blank page ("/").
//
//   service_standin::SnsServices sns(&standin, &users);
//   sns.AddSinaAccount("code-1", "5550001", "sina-token-1");

#ifndef SERVICE_STANDIN_SNS_SERVICES_H_
#define SERVICE_STANDIN_SNS_SERVICES_H_

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "service_standin/service_standin.h"
#include "service_standin/user_services.h"

namespace service_standin {

class SnsServices {
 public:
  struct Share {
    std::string token;
    std::string status;  // UTF-8, unescaped
    std::string picture;
  };

  SnsServices(ServiceStandin* standin, UserServices* users);

  // A Sina Weibo user whose login page hands out |code|.
  void AddSinaAccount(const std::string& code,
                      const std::string& uid,
                      const std::string& token);
  // A QQ user whose login page hands out |token|.
  void AddQQAccount(const std::string& token, const std::string& openid);
  // Tokens handed out so far stop working.
  void ExpireTokens();
  std::vector<Share> Shares();

 private:
  void AnswerSinaToken(RecordedRequest* record,
                       int* status,
                       std::string* body,
                       std::string* content_type);
  void AnswerQQOpenId(RecordedRequest* record,
                      int* status,
                      std::string* body,
                      std::string* content_type);
  void AnswerAuthorizePage(bool qq,
                           RecordedRequest* record,
                           int* status,
                           std::string* body,
                           std::string* content_type);
  void AnswerShare(RecordedRequest* record,
                   int* status,
                   std::string* body,
                   std::string* content_type);
  bool TokenValid(const std::string& from,
                  const std::string& token,
                  const std::string& openid);

  std::mutex lock_;
  // Code to (uid, token).
  std::map<std::string, std::pair<std::string, std::string>> sina_codes_;
  // Token to uid (Sina Weibo) or openid (QQ).
  std::map<std::string, std::string> sina_tokens_;
  std::map<std::string, std::string> qq_tokens_;
  // What the authorization pages hand out: the accounts added first.
  std::string first_sina_code_;
  std::string first_qq_token_;
  std::vector<Share> shares_;
};

}  // namespace service_standin

#endif  // SERVICE_STANDIN_SNS_SERVICES_H_
