/*
 * Converts between external account types and their lower-case names, matched exactly; unknown
 * input yields an empty string or kThirdUserNone.
 */
#include "core/user/user_bind_item.h"

std::wstring ThirdUserTypeToString(int type) {
  if (type == kThirdUserQQ)
    return L"qq";
  if (type == kThirdUserSina)
    return L"sina";
  return std::wstring();
}

ThirdUserType UserBindItem::GetThirdUserType() const {
  if (Type == L"qq")
    return kThirdUserQQ;
  if (Type == L"sina")
    return kThirdUserSina;
  return kThirdUserNone;
}
