// The profile of one user and its external account bindings. Answers
// update the current user in place on the user manager's thread while other
// threads read it, so every field is read and written through a lock.

#ifndef CORE_USER_USER_INFO_H_
#define CORE_USER_USER_INFO_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "base/synchronization/lock.h"
#include "core/user/user_bind_item.h"

class DAOUserBindItem;

class UserInfo {
 public:
  // |bind_table| may be null: bindings then live in memory only.
  explicit UserInfo(std::shared_ptr<DAOUserBindItem> bind_table);

  int32_t GetUserId() const;
  std::wstring GetUserName() const;
  std::wstring GetPassword() const;
  std::wstring GetNickName() const;
  std::wstring GetBirthday() const;
  int32_t GetSex() const;
  std::string GetHeadUrl() const;
  bool GetRememberPassword() const;
  bool GetAutoLogin() const;
  // The encoded picture (JPEG or PNG); null until loaded.
  std::shared_ptr<const std::string> GetHeadImage() const;

  void SetUserId(int32_t id);
  void SetUserName(const std::wstring& name);
  void SetPassword(const std::wstring& password);
  void SetNickName(const std::wstring& name);
  void SetBirthday(const std::wstring& birthday);
  void SetSex(int32_t sex);
  void SetHeadUrl(const std::string& url);
  void SetRememberPassword(bool remember);
  void SetAutoLogin(bool auto_login);
  void SetHeadImage(std::shared_ptr<const std::string> image);

  // Adds or replaces (same TUID and type) a binding; with the persist flag
  // its row is rewritten, the token enciphered.
  void AddBindItem(const UserBindItem& item);
  // A binding read from the table: taken when it belongs to this user, its
  // token deciphered.
  void AttachBindItem(std::shared_ptr<UserBindItem> item);
  void RemoveBindItem(int32_t user_id, ThirdUserType type);
  // The first binding of that type; null when there is none.
  std::shared_ptr<UserBindItem> GetBindItem(ThirdUserType type) const;

 private:
  mutable base::Lock lock_;
  int32_t user_id_ = 0;
  std::wstring user_name_;
  std::wstring password_;
  std::wstring nick_name_;
  bool remember_password_ = false;
  bool auto_login_ = false;
  std::wstring birthday_;
  int32_t sex_ = 0;
  std::string head_url_;
  std::shared_ptr<const std::string> head_image_;
  std::shared_ptr<DAOUserBindItem> bind_table_;
  std::vector<std::shared_ptr<UserBindItem>> bindings_;
};

#endif  // CORE_USER_USER_INFO_H_
