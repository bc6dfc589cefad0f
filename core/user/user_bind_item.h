// One binding of an external account (QQ or Sina Weibo) to a local user;
// the token is in clear in memory and enciphered in table UserBindItem.

#ifndef CORE_USER_USER_BIND_ITEM_H_
#define CORE_USER_USER_BIND_ITEM_H_

#include <stdint.h>

#include <string>

enum ThirdUserType {
  kThirdUserNone = 0,
  kThirdUserQQ = 1,
  kThirdUserSina = 2,
};

// "qq", "sina", or empty for any other value.
std::wstring ThirdUserTypeToString(int type);

struct UserBindItem {
  UserBindItem() {}
  UserBindItem(int32_t tuid,
               const std::wstring& user_id,
               const std::wstring& token,
               const std::wstring& type,
               int32_t persist,
               int32_t expires_in)
      : TUID(tuid),
        UserId(user_id),
        Token(token),
        Type(type),
        Persist(persist),
        ExpiresIn(expires_in) {}

  // Exactly "qq" or "sina"; anything else is kThirdUserNone.
  ThirdUserType GetThirdUserType() const;

  int32_t TUID = 0;
  std::wstring UserId;
  std::wstring Token;
  std::wstring Type;
  // Non-zero: changes are written to the table (never stored itself).
  int32_t Persist = 0;
  int32_t ExpiresIn = 0;
};

#endif  // CORE_USER_USER_BIND_ITEM_H_
