// One remembered login of the login dialog; the saved password is in clear
// in memory and enciphered in table UserHistoryItem.

#ifndef CORE_USER_USER_HISTORY_ITEM_H_
#define CORE_USER_USER_HISTORY_ITEM_H_

#include <stdint.h>

#include <string>

struct UserHistoryItem {
  std::wstring UserName;
  // Empty when not remembered.
  std::wstring SavePassword;
  bool RememberPassword = false;
  bool AutoLogin = false;
  int32_t TUID = 0;
  // 1 name and password, 2 Sina Weibo, 3 QQ, 0 other.
  int32_t LoginMode = 0;
  // 0 from a name-and-password login, 1 from an external login.
  int32_t LocalLoginMode = 0;
};

#endif  // CORE_USER_USER_HISTORY_ITEM_H_
