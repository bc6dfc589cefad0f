// MD5 digests (RFC 1321). Used for request signatures and identifiers, not
// for security.

#ifndef BASE_MD5_H_
#define BASE_MD5_H_

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "base/base_variant.h"

BASE_VARIANT_BEGIN

namespace base {

struct MD5Digest {
  uint8_t a[16];
};

// Running state: four state words, the bit count (low word first) and the
// partly filled block.
struct MD5Context {
  uint32_t state[4];
  uint32_t bits[2];
  uint8_t buffer[64];
};

void MD5Init(MD5Context* context);
void MD5Update(MD5Context* context, const void* data, size_t length);
// Writes the digest and clears the context.
void MD5Final(MD5Digest* digest, MD5Context* context);

// 32 lower-case hexadecimal digits, high nibble first.
std::string MD5DigestToBase16(const MD5Digest& digest);

void MD5Sum(const void* data, size_t length, MD5Digest* digest);
std::string MD5String(const std::string& text);

}  // namespace base

BASE_VARIANT_END

#endif  // BASE_MD5_H_
