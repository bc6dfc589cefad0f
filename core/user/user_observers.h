// What the user manager tells, on the main loop.

#ifndef CORE_USER_USER_OBSERVERS_H_
#define CORE_USER_USER_OBSERVERS_H_

#include <stdint.h>

#include <memory>
#include <string>

class UserSession;

class LoginEventObserver {
 public:
  // The session is the new one on success, the anonymous one on failure.
  virtual void OnLoginResult(std::shared_ptr<UserSession> session,
                             int32_t code,
                             const std::wstring& text) = 0;
  virtual void OnLogout(int32_t user_id) = 0;
  virtual void OnRegisterResult(int32_t user_id,
                                int32_t code,
                                const std::wstring& text) {}

 protected:
  ~LoginEventObserver() {}
};

class UserInfoEventObserver {
 public:
  virtual void OnCheckUserName(int32_t code, const std::wstring& text) {}
  virtual void OnCheckNickName(int32_t code, const std::wstring& text) {}
  virtual void OnUserHeadChanged(int32_t user_id,
                                 int32_t ok,
                                 const std::wstring& text) {}
  virtual void OnAlterPwd(int32_t code, const std::wstring& text) {}
  // |flags|: the fields changed or fetched (15 after a user-info answer).
  virtual void OnAlterInfo(int32_t code,
                           const std::wstring& text,
                           int32_t flags) {}

 protected:
  ~UserInfoEventObserver() {}
};

class UserManagerInfoObserver {
 public:
  virtual void OnChangingUserHeadImage(int32_t user_id) {}
  virtual void OnUserHistoryDelete(int32_t tuid) {}
  // A share answer arrived; |sns_type| 0 is Sina Weibo.
  virtual void OnShareSNS(int32_t user_id,
                          int32_t sns_type,
                          int32_t code,
                          const std::wstring& text) {}

 protected:
  ~UserManagerInfoObserver() {}
};

#endif  // CORE_USER_USER_OBSERVERS_H_
