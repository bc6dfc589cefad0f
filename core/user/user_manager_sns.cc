// UserManager: logins through the two outside social services, binding
// their accounts, and sharing to them.

#include "core/user/user_manager.h"

#include "common/code_page_util.h"
#include "common/file_rw.h"
#include "common/path_util.h"
#include "core/Config/config_ex.h"
#include "core/database/database_manager.h"
#include "core/user/dao_user_bind_item.h"
#include "core/user/dao_user_history_item.h"
#include "core/user/user_password.h"
#include "network/file_download_request.h"
#include "network/network_client.h"
#include "network/response_text.h"
#include "platform/kernel.h"

namespace {

// The expires-in text of the QQ login page: empty is 0.
bool ReadExpiresIn(const std::wstring& text, uint32_t* value) {
  // Wide enough for the range check after each digit to come before any overflow: 99999999999 is
  // refused at its tenth digit, where 9999999999 exceeds the 32-bit limit. On refusal the caller's
  // value is untouched.
  uint64_t read = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9')
      return false;
    read = read * 10 + static_cast<uint64_t>(c - L'0');
    if (read > UINT32_MAX)
      return false;
  }
  *value = static_cast<uint32_t>(read);
  return true;
}

}  // namespace

// Exchanges the page's code for a token. The login flag travels on the answer object, where
// OnSinaAccessToken reads it to decide whether a login follows.
void UserManager::LoginWithSina(const std::wstring& code, bool login) {
  auto request = std::make_shared<SinaUserTokenRequest>();
  request->clientId = kSinaAppKey;
  request->clientSecret = kSinaAppSecret;
  request->grantType = L"authorization_code";
  request->code = code;
  request->method = 1;
  auto answer = std::make_shared<SinaUserTokenResponse>();
  answer->login = login;
  Send(request, answer, sina_callback_);
}

// The token and the expires-in value are put on the answer before sending, so that OnQQOpenId
// finds them beside the openId.
bool UserManager::LoginWithQQ(const std::wstring& token,
                              const std::wstring& expires_in,
                              bool login) {
  auto answer = std::make_shared<QQUserOpenIdResponse>();
  if (!ReadExpiresIn(expires_in, &answer->expiresIn))
    return false;
  answer->accessToken = token;
  answer->login = login;
  auto request = std::make_shared<QQUserOpenIdRequest>();
  request->accessToken = token;
  Send(request, answer, qq_callback_);
  return true;
}

void UserManager::SetThirdUserInfoCallback(ThirdUserInfoCallback callback) {
  // Waits for a callback that is running in TellThirdUserInfo. The callback must therefore not
  // call this method, as the lock is not recursive, and the caller must not hold a lock the
  // callback needs.
  base::AutoLock hold(third_user_lock_);
  third_user_callback_ = std::move(callback);
}

void UserManager::TellThirdUserInfo(const std::wstring& user_id,
                                    const std::wstring& token,
                                    ThirdUserType type) {
  base::AutoLock hold(third_user_lock_);
  if (third_user_callback_)
    third_user_callback_(user_id, token, type);
}

void UserManager::OnSinaAccessToken(
    std::shared_ptr<SinaUserTokenResponse> answer) {
  // An error answer is not looked into: the user service refuses the
  // empty values and the login observers hear why.
  if (answer && answer->login) {
    SendThirdLogin(L"sina", answer->accessToken, answer->uid,
                   answer->expiresIn);
  }
}

// Also called directly by AutoLoginWithBinding, with an answer filled from a stored binding.
void UserManager::OnQQOpenId(std::shared_ptr<QQUserOpenIdResponse> answer) {
  if (answer && answer->login) {
    SendThirdLogin(L"qq", answer->accessToken, answer->openId,
                   static_cast<int32_t>(answer->expiresIn));
  }
}

// Both providers' logins end here, and the answer is of the same kind as a password login's.
// history_mode 1 becomes the entry's LocalLoginMode, by which AutoLogin knows to use the stored
// binding and AddUserToHistory leaves the limit of five aside. There is no password to remember.
void UserManager::SendThirdLogin(const std::wstring& from,
                                 const std::wstring& token,
                                 const std::wstring& user_id,
                                 int32_t expires_in) {
  auto request = std::make_shared<ThirdUserLoginRequest>(
      from, token, user_id, static_cast<uint32_t>(expires_in));
  Answer answer = NewAnswer(kAnswerLogin);
  answer->external_token = token;
  answer->external_user_id = user_id;
  answer->external_expires_in = expires_in;
  answer->remember_password = false;
  answer->auto_login = true;
  answer->history_mode = 1;
  Send(request, answer, answer_callback_);
}

void UserManager::BindThirdAccount(const std::wstring& token,
                                   ThirdUserType type,
                                   int32_t tuid,
                                   const std::wstring& user_id) {
  if (!IsLoggedIn())
    return;
  std::shared_ptr<UserInfo> user = GetUserSession()->GetUserInfo();
  // Binding the same account again replaces its token: after one call with old and one with
  // sina-token-1, GetBindItem gives the second.
  user->AddBindItem(UserBindItem(tuid, user_id, token,
                                 ThirdUserTypeToString(type),
                                 user->GetUserId() != 0 ? 1 : 0, 0));
}

void UserManager::SetAnonymousFlag(int32_t key) {
  std::shared_ptr<UserSession> session = GetUserSession();
  if (session == GetDefaultSession())
    session->SetFlag(key);
}

// Hands out a copy of the current session's binding; on false the caller's item is left as it was.
bool UserManager::GetBindItem(UserBindItem* item, ThirdUserType type) {
  std::shared_ptr<UserBindItem> found =
      GetUserSession()->GetUserInfo()->GetBindItem(type);
  if (!found)
    return false;
  *item = *found;
  return true;
}

void UserManager::ShareToSinaWeibo(const std::wstring& status,
                                   const std::wstring& token) {
  auto request = std::make_shared<ShareWithSinaWeiboRequest>();
  request->accessToken = token;
  request->status = status;
  request->method = 1;
  auto answer = std::make_shared<ShareWithSNSResponse>();
  answer->snsKind = 0;
  // Noted when the share is sent, so the observers hear this user even if the session has changed
  // by the time the answer arrives.
  answer->userId = GetUserSession()->GetUserInfo()->GetUserId();
  Send(request, answer, share_callback_);
}

void UserManager::OnShareSNS(std::shared_ptr<ShareWithSNSResponse> answer) {
  if (!answer || answer->snsKind != 0)
    return;
  int32_t code = answer->errorCode;
  // GetShareText may change code to -1, so it must run before the lambda copies code.
  const std::wstring text = GetShareText(&code);
  const int32_t user_id = answer->userId;
  NotifyManagerInfo([=](UserManagerInfoObserver* o) {
    o->OnShareSNS(user_id, 0, code, text);
  });
}
