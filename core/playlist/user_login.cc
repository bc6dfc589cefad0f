/*
 * Copies a session's user id, login tick and access token into a UserLogin that later session
 * changes leave alone.
 */
#include "core/playlist/user_login.h"

#include "core/user/user_info.h"
#include "core/user/user_session.h"

UserLogin UserLoginOf(const UserSession& session) {
  UserLogin login;
  login.user_id = static_cast<uint32_t>(session.GetUserInfo()->GetUserId());
  login.login_tick = static_cast<int32_t>(session.GetLoginTick());
  login.access_token = session.GetAccessToken();
  return login;
}
