/*
 * Keeps one user's profile and external account bindings behind a single lock and mirrors
 * persistent bindings to the bind table. Each setter locks for itself, so two calls in a row are
 * not one atomic step. Tokens are in clear in bindings_ and pass through EncryptUserPassword on
 * the way to the table and DecryptUserPassword on the way back. The user id must be set before
 * rows are attached, because attaching compares against it.
 */
#include "core/user/user_info.h"

#include "core/user/dao_user_bind_item.h"
#include "core/user/user_password.h"

UserInfo::UserInfo(std::shared_ptr<DAOUserBindItem> bind_table)
    : bind_table_(std::move(bind_table)) {}

int32_t UserInfo::GetUserId() const {
  base::AutoLock hold(lock_);
  return user_id_;
}
void UserInfo::SetUserId(int32_t id) {
  base::AutoLock hold(lock_);
  user_id_ = id;
}
std::wstring UserInfo::GetUserName() const {
  base::AutoLock hold(lock_);
  return user_name_;
}
void UserInfo::SetUserName(const std::wstring& name) {
  base::AutoLock hold(lock_);
  user_name_ = name;
}
std::wstring UserInfo::GetPassword() const {
  base::AutoLock hold(lock_);
  return password_;
}
void UserInfo::SetPassword(const std::wstring& password) {
  base::AutoLock hold(lock_);
  password_ = password;
}
std::wstring UserInfo::GetNickName() const {
  base::AutoLock hold(lock_);
  return nick_name_;
}
void UserInfo::SetNickName(const std::wstring& name) {
  base::AutoLock hold(lock_);
  nick_name_ = name;
}
std::wstring UserInfo::GetBirthday() const {
  base::AutoLock hold(lock_);
  return birthday_;
}
void UserInfo::SetBirthday(const std::wstring& birthday) {
  base::AutoLock hold(lock_);
  birthday_ = birthday;
}
int32_t UserInfo::GetSex() const {
  base::AutoLock hold(lock_);
  return sex_;
}
void UserInfo::SetSex(int32_t sex) {
  base::AutoLock hold(lock_);
  sex_ = sex;
}
std::string UserInfo::GetHeadUrl() const {
  base::AutoLock hold(lock_);
  return head_url_;
}
void UserInfo::SetHeadUrl(const std::string& url) {
  base::AutoLock hold(lock_);
  head_url_ = url;
}
bool UserInfo::GetRememberPassword() const {
  base::AutoLock hold(lock_);
  return remember_password_;
}
void UserInfo::SetRememberPassword(bool remember) {
  base::AutoLock hold(lock_);
  remember_password_ = remember;
}
bool UserInfo::GetAutoLogin() const {
  base::AutoLock hold(lock_);
  return auto_login_;
}
void UserInfo::SetAutoLogin(bool auto_login) {
  base::AutoLock hold(lock_);
  auto_login_ = auto_login;
}
// The picture is shared rather than copied; a reader keeps the old one when SetHeadImage puts
// another in its place.
std::shared_ptr<const std::string> UserInfo::GetHeadImage() const {
  base::AutoLock hold(lock_);
  return head_image_;
}
void UserInfo::SetHeadImage(std::shared_ptr<const std::string> image) {
  base::AutoLock hold(lock_);
  head_image_ = std::move(image);
}

void UserInfo::AddBindItem(const UserBindItem& item) {
  // Incomplete items and unknown types are dropped silently, before the list or the table is
  // touched.
  if (item.UserId.empty() || item.Token.empty() ||
      item.GetThirdUserType() == kThirdUserNone) {
    return;
  }
  base::AutoLock hold(lock_);
  for (auto it = bindings_.begin(); it != bindings_.end(); ++it) {
    if ((*it)->TUID == item.TUID && (*it)->Type == item.Type) {
      // The old row goes before the new one is inserted below, so a replaced binding does not
      // leave two rows.
      if (item.Persist && bind_table_)
        bind_table_->DeleteRecord(**it);
      bindings_.erase(it);
      break;
    }
  }
  bindings_.push_back(std::make_shared<UserBindItem>(item));
  if (item.Persist && bind_table_) {
    // Only this copy is enciphered; the item in bindings_ keeps its token in clear.
    UserBindItem stored = item;
    stored.Token = EncryptUserPassword(item.Token);
    bind_table_->InsertItem(stored);
  }
}

void UserInfo::AttachBindItem(std::shared_ptr<UserBindItem> item) {
  base::AutoLock hold(lock_);
  // user_id_ is read directly: GetUserId would take lock_ a second time, and base::Lock is not
  // recursive.
  if (!item || item->TUID != user_id_)
    return;
  // Deciphers in place, so the caller's item changes too and must not be attached twice.
  item->Token = DecryptUserPassword(item->Token);
  bindings_.push_back(item);
}

void UserInfo::RemoveBindItem(int32_t user_id, ThirdUserType type) {
  base::AutoLock hold(lock_);
  for (auto it = bindings_.begin(); it != bindings_.end(); ++it) {
    if ((*it)->TUID == user_id && (*it)->GetThirdUserType() == type) {
      if ((*it)->Persist && bind_table_)
        bind_table_->DeleteRecord(**it);
      bindings_.erase(it);
      return;
    }
  }
}

std::shared_ptr<UserBindItem> UserInfo::GetBindItem(ThirdUserType type) const {
  base::AutoLock hold(lock_);
  for (const auto& binding : bindings_) {
    // The caller shares the item itself, which stays valid after RemoveBindItem drops it from the
    // list.
    if (binding->GetThirdUserType() == type)
      return binding;
  }
  return nullptr;
}
