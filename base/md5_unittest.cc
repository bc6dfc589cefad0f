/*
 * Checks digests against known answers, and checks that bytes fed in pieces hash as they do in one
 * call, comparing the hexadecimal text each time.
 */
#include "base/md5.h"

#include <algorithm>
#include <string>

#include "gtest/gtest.h"

namespace base {
namespace {

TEST(MD5Test, KnownDigests) {
  struct {
    // A std::string rather than a C string, so that a case can contain a NUL byte.
    std::string input;
    const char* digest;
  } const kCases[] = {
      // The RFC 1321 test suite.
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"1234567890123456789012345678901234567890123456789012345678901234567890"
       "1234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      // Lengths around the padding boundary: one block, two blocks.
      {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
      {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
      {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
      // Bytes above 0x7f and an embedded NUL are hashed as they are.
      {std::string("\xff\x00\x80", 3), "60cdccd4000580a3c394b8ad6ea9b899"},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(c.digest, MD5String(c.input)) << c.input.size();
}

TEST(MD5Test, PiecewiseUpdateMatchesWhole) {
  std::string text(200, 'x');
  // Since 7 is odd, all 200 bytes differ, so a lost or misplaced byte changes the input.
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char>(i * 7);
  MD5Context context;
  MD5Init(&context);
  // Pieces of 1, 2, 3 and so on: the eleventh covers bytes 55 to 65 and so crosses the block
  // boundary at 64. Nineteen pieces make 190 bytes, and std::min cuts the last to 10.
  for (size_t pos = 0, step = 1; pos < text.size(); pos += step, ++step)
    MD5Update(&context, text.data() + pos, std::min(step, text.size() - pos));
  MD5Digest digest;
  MD5Final(&digest, &context);
  EXPECT_EQ(MD5String(text), MD5DigestToBase16(digest));
}

}  // namespace
}  // namespace base
