/*
 * Keeps the session's changing values behind one lock; getters return copies made under it, so a
 * caller's token text stays intact when another thread sets a new one. The user object is created
 * with the session and stays the same one for its whole life.
 */
#include "core/user/user_session.h"

UserSession::UserSession(std::shared_ptr<DAOUserBindItem> bind_table)
    : user_(std::make_shared<UserInfo>(std::move(bind_table))) {}

std::wstring UserSession::GetAccessToken() const {
  base::AutoLock hold(lock_);
  return access_token_;
}

uint32_t UserSession::GetLoginTick() const {
  base::AutoLock hold(lock_);
  return login_tick_;
}

int32_t UserSession::GetLoginKind() const {
  base::AutoLock hold(lock_);
  return login_kind_;
}

double UserSession::GetExpiresAt() const {
  base::AutoLock hold(lock_);
  return expires_at_;
}

void UserSession::SetAccessToken(const std::wstring& token) {
  base::AutoLock hold(lock_);
  access_token_ = token;
}

void UserSession::SetLoginKind(int32_t kind) {
  base::AutoLock hold(lock_);
  login_kind_ = kind;
}

void UserSession::SetTimes(double expires_at,
                           double server_time,
                           uint32_t login_tick) {
  // One hold covers all three values, but separate getter calls may still straddle an update.
  base::AutoLock hold(lock_);
  expires_at_ = expires_at;
  server_time_ = server_time;
  login_tick_ = login_tick;
}

void UserSession::SetFlag(int32_t key) {
  base::AutoLock hold(lock_);
  flags_[key] = true;
}

bool UserSession::GetFlag(int32_t key) const {
  base::AutoLock hold(lock_);
  // Looks the key up with find, since operator[] would insert it.
  auto found = flags_.find(key);
  return found != flags_.end() && found->second;
}
