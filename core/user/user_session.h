// One login session: its kind, the user service's access token and the
// user. Replaced as a whole by the next login or a logout; holders of an
// earlier session keep a valid object.

#ifndef CORE_USER_USER_SESSION_H_
#define CORE_USER_USER_SESSION_H_

#include <stdint.h>

#include <map>
#include <memory>
#include <string>

#include "base/synchronization/lock.h"
#include "core/user/user_info.h"

enum LoginKind {
  kLoginNone = 0,
  kLoginLocal = 1,
  kLoginSina = 2,
  kLoginQQ = 3,
};

class UserSession {
 public:
  explicit UserSession(std::shared_ptr<DAOUserBindItem> bind_table);

  std::shared_ptr<UserInfo> GetUserInfo() const { return user_; }
  std::wstring GetAccessToken() const;
  int32_t GetLoginKind() const;
  // The tick count when the login or the last user-info answer came.
  uint32_t GetLoginTick() const;
  double GetExpiresAt() const;

  void SetAccessToken(const std::wstring& token);
  void SetLoginKind(int32_t kind);
  void SetTimes(double expires_at, double server_time, uint32_t login_tick);
  // The session's flags by key; false for a key never set.
  void SetFlag(int32_t key);
  bool GetFlag(int32_t key) const;

 private:
  mutable base::Lock lock_;
  int32_t login_kind_ = kLoginNone;
  std::wstring access_token_;
  double expires_at_ = 0;
  double server_time_ = 0;
  uint32_t login_tick_ = 0;
  std::map<int32_t, bool> flags_;
  const std::shared_ptr<UserInfo> user_;
};

#endif  // CORE_USER_USER_SESSION_H_
