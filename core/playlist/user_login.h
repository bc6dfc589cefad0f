// Which login the playlist service speaks for. A login is told apart from
// an earlier one of the same user by its tick, which every login answer
// and every user-info answer renews; results carry the identity they were
// asked for, so one that comes back after the login changed is dropped.

#ifndef CORE_PLAYLIST_USER_LOGIN_H_
#define CORE_PLAYLIST_USER_LOGIN_H_

#include <stdint.h>

#include <string>

class UserSession;

struct UserSessionDef {
  long user_id = 0;
  long login_tick = 0;
};

inline bool operator==(const UserSessionDef& a, const UserSessionDef& b) {
  return a.user_id == b.user_id && a.login_tick == b.login_tick;
}

struct UserLogin {
  // 0 for the anonymous login, which has no account on the service.
  uint32_t user_id = 0;
  int32_t login_tick = 0;
  std::wstring access_token;

  UserSessionDef Def() const {
    UserSessionDef def;
    def.user_id = static_cast<long>(user_id);
    def.login_tick = login_tick;
    return def;
  }
};

// The login a session of the user manager stands for.
UserLogin UserLoginOf(const UserSession& session);

#endif  // CORE_PLAYLIST_USER_LOGIN_H_
