#include "common/string_cipher.h"

#include <string>

#include "gtest/gtest.h"

namespace {

TEST(StringCipherTest, FixedVectorsRoundTrip) {
  struct {
    std::string plain;
    const char* cipher;
  } const kCases[] = {
      // The empty text is one padding block.
      {"", "oDKvxGau/VR2aLubj2EzMw==\n"},
      {"password123", "jXetMcrd7hMZStZVZ16EKw==\n"},
      {"\xE4\xB8\xAD\xE6\x96\x87\xE5\xAF\x86\xE7\xA0\x81",
       "f7Ax0LLCvUiZHPX+A5njYw==\n"},
      // 47 bytes: 48 cipher bytes, 64 characters, only the final line feed.
      {std::string(47, 'b'),
       "jZT/59/AOJlinEV4s0AMmXKwhqzflK3omgR3w0DvpXAvj7D8Bm8alu3SVrYht1wr\n"},
      // 48 bytes: 64 cipher bytes, 88 characters, broken after 72.
      {std::string(48, 'a'),
       "92aq8yqSvMlzMqSXcaSftlhVlLZZvV5+"
       "tQR5RHKbHI1TqnKluidv5NjCqe7CbCO46kKbY3kt"
       "\ngKUMuo48kABmrw==\n"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.cipher, EncryptStringAesBase64(c.plain.c_str())) << c.plain;
    EXPECT_EQ(c.plain, DecryptStringAesBase64(c.cipher)) << c.plain;
  }
  // Line feeds and other characters outside the alphabet are ignored.
  EXPECT_EQ("password123",
            DecryptStringAesBase64("jXetMcrd7hMZ\r\n StZVZ16EKw=="));
}

TEST(StringCipherTest, BadInputGivesEmptyText) {
  const char* const kCases[] = {
      "not base64 of whole blocks",
      "jXetMcrd7hMZStZVZ16E",      // 15 bytes: not a whole block.
      "jXetMcrd7hMZStZVZ16AKw==",  // Last block changed: bad padding.
      "",
  };
  for (const char* c : kCases)
    EXPECT_EQ("", DecryptStringAesBase64(c)) << c;
  EXPECT_EQ("", DecryptStringAesBase64(nullptr));
  EXPECT_EQ("", EncryptStringAesBase64(nullptr));
}

}  // namespace
