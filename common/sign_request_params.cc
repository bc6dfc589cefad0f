/*
 * Hashes a number's decimal text joined to a fixed key.
 */
#include "common/sign_request_params.h"

#include "base/md5.h"
#include "base/string_number_conversions.h"

const std::string& UserAccountSigningKey() {
  // Never deleted, so the reference stays valid through static destruction.
  static const std::string* const key =
      new std::string("e48a1c07f2d95b36a0c7e1f48d2b9a53");
  return *key;
}

std::string SignRequestParams(int64_t value) {
  return base::MD5String(base::Int64ToString(value) + UserAccountSigningKey());
}
