// Signature of the crash-report upload: the MD5 of a number followed by the
// key the web service uses for user-account requests.

#ifndef COMMON_SIGN_REQUEST_PARAMS_H_
#define COMMON_SIGN_REQUEST_PARAMS_H_

#include <stdint.h>

#include <string>

// The signing key (32 lower-case hexadecimal digits).
const std::string& UserAccountSigningKey();

// MD5 (lower-case hexadecimal) of |value| in decimal followed by the key.
std::string SignRequestParams(int64_t value);

#endif  // COMMON_SIGN_REQUEST_PARAMS_H_
