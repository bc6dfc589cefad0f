/*
 * Pins the key and the digests of zero, a negative number and the lowest 64-bit value.
 */
#include "common/sign_request_params.h"

#include <stdint.h>

#include "gtest/gtest.h"

namespace {

TEST(SignRequestParamsTest, HashesDecimalTextAndKey) {
  EXPECT_EQ("e48a1c07f2d95b36a0c7e1f48d2b9a53", UserAccountSigningKey());
  EXPECT_EQ("d386815289eae13c5967ece890492b58", SignRequestParams(0));
  EXPECT_EQ("08ee954105d1707f4cdf4dde0c8354ca", SignRequestParams(-5));
  // INT64_MIN has no positive counterpart, so its digits cannot come from simple negation.
  EXPECT_EQ("bc06088ddd7a21d1cf844f40d34bf970", SignRequestParams(INT64_MIN));
}

}  // namespace
