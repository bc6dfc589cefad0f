/*
 * Computes MD5 digests, either in one call or piece by piece. A context goes through MD5Init, then
 * MD5Update as often as needed, then MD5Final, which pads the data through MD5Update itself and
 * wipes the context, so reuse needs a new MD5Init. MD5Update hashes each 64-byte block as soon as
 * it is complete and buffers only the rest. How full the buffer is follows from the bit count, so
 * the two must always change together.
 */
#include "base/md5.h"

#include <cstring>

#include "base/base_variant.h"

BASE_VARIANT_BEGIN

namespace base {

namespace {

constexpr uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a,
    0xa8304613, 0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be,
    0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340,
    0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8,
    0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c,
    0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
    0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92,
    0xffeff47d, 0x85845dd1, 0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1,
    0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// One row per round of 16 steps, its four amounts used in turn: step 21 takes row 1, column 1,
// which is 9.
constexpr int kShifts[4][4] = {{7, 12, 17, 22},
                               {5, 9, 14, 20},
                               {4, 11, 16, 23},
                               {6, 10, 15, 21}};

// |n| must be from 1 to 31, since shifting a 32-bit value by 32 is undefined; the amounts in
// kShifts run from 4 to 23.
uint32_t RotateLeft(uint32_t x, int n) {
  return (x << n) | (x >> (32 - n));
}

// Hashes one 64-byte block into |state|; words are little-endian.
void Transform(uint32_t state[4], const uint8_t block[64]) {
  uint32_t words[16];
  for (int i = 0; i < 16; ++i) {
    // Built from single bytes, so neither the host's byte order nor the block's alignment matters.
    // The casts come before the shifts to keep the top byte out of a signed int.
    words[i] = static_cast<uint32_t>(block[i * 4]) |
               static_cast<uint32_t>(block[i * 4 + 1]) << 8 |
               static_cast<uint32_t>(block[i * 4 + 2]) << 16 |
               static_cast<uint32_t>(block[i * 4 + 3]) << 24;
  }
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int i = 0; i < 64; ++i) {
    int round = i / 16;
    uint32_t f;
    int g;
    switch (round) {
      case 0:
        f = (b & c) | (~b & d);
        g = i;
        break;
      case 1:
        f = (d & b) | (~d & c);
        // The multipliers 5, 3 and 7 are odd, so each round still reads all 16 words once, in
        // another order: steps 16, 17 and 18 read words 1, 6 and 11.
        g = (5 * i + 1) % 16;
        break;
      case 2:
        f = b ^ c ^ d;
        g = (3 * i + 5) % 16;
        break;
      default:
        f = c ^ (b | ~d);
        g = (7 * i) % 16;
        break;
    }
    // Needs the old values of all four variables, so it is computed before they move along. The
    // sums wrap modulo 2^32, as the algorithm requires.
    uint32_t next =
        b + RotateLeft(a + f + kSines[i] + words[g], kShifts[round][i % 4]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  // The rounds worked on copies because the incoming state is still needed for these sums.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace

void MD5Init(MD5Context* context) {
  context->state[0] = 0x67452301;
  context->state[1] = 0xefcdab89;
  context->state[2] = 0x98badcfe;
  context->state[3] = 0x10325476;
  context->bits[0] = 0;
  context->bits[1] = 0;
  std::memset(context->buffer, 0, sizeof(context->buffer));
}

void MD5Update(MD5Context* context, const void* data, size_t length) {
  const uint8_t* input = static_cast<const uint8_t*>(data);
  uint64_t bit_count =
      (static_cast<uint64_t>(context->bits[1]) << 32 | context->bits[0]);
  // Read before the new length is added: after 70 bytes the count is 560 bits, and 70 & 0x3f
  // leaves 6 bytes in the buffer.
  size_t used = static_cast<size_t>((bit_count >> 3) & 0x3f);
  bit_count += static_cast<uint64_t>(length) << 3;
  context->bits[0] = static_cast<uint32_t>(bit_count);
  context->bits[1] = static_cast<uint32_t>(bit_count >> 32);

  if (used) {
    size_t space = 64 - used;
    // Strictly less: input that exactly fills the block must be hashed now, because the count will
    // then say the buffer is empty.
    if (length < space) {
      std::memcpy(context->buffer + used, input, length);
      return;
    }
    std::memcpy(context->buffer + used, input, space);
    Transform(context->state, context->buffer);
    input += space;
    length -= space;
  }
  while (length >= 64) {
    Transform(context->state, input);
    input += 64;
    length -= 64;
  }
  // Fewer than 64 bytes remain and the buffer holds nothing pending, so they go to its start.
  std::memcpy(context->buffer, input, length);
}

void MD5Final(MD5Digest* digest, MD5Context* context) {
  // Saved before padding, because the MD5Update calls below add the padding to the count as well.
  uint8_t length_bytes[8];
  for (int i = 0; i < 4; ++i) {
    length_bytes[i] = static_cast<uint8_t>(context->bits[0] >> (8 * i));
    length_bytes[4 + i] = static_cast<uint8_t>(context->bits[1] >> (8 * i));
  }
  size_t used = (context->bits[0] >> 3) & 0x3f;
  // 0x80, then zeros up to 56 bytes in the last block (a further block when
  // fewer than 8 bytes remain), then the bit count.
  static const uint8_t kPadding[64] = {0x80};
  // With 55 bytes used the padding is 1 byte; with 56 it is 64, the most it can be and the size of
  // kPadding. The 8 length bytes then complete a block, so nothing stays buffered.
  size_t pad = used < 56 ? 56 - used : 120 - used;
  MD5Update(context, kPadding, pad);
  MD5Update(context, length_bytes, 8);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j)
      digest->a[i * 4 + j] = static_cast<uint8_t>(context->state[i] >> (8 * j));
  }
  std::memset(context, 0, sizeof(*context));
}

std::string MD5DigestToBase16(const MD5Digest& digest) {
  static const char kHex[] = "0123456789abcdef";
  std::string text(32, '0');
  for (int i = 0; i < 16; ++i) {
    // A byte 0xd4 becomes the characters d and 4.
    text[i * 2] = kHex[digest.a[i] >> 4];
    text[i * 2 + 1] = kHex[digest.a[i] & 0x0f];
  }
  return text;
}

void MD5Sum(const void* data, size_t length, MD5Digest* digest) {
  MD5Context context;
  MD5Init(&context);
  MD5Update(&context, data, length);
  MD5Final(digest, &context);
}

// The length comes from size(), so embedded NUL bytes are hashed too.
std::string MD5String(const std::string& text) {
  MD5Digest digest;
  MD5Sum(text.data(), text.size(), &digest);
  return MD5DigestToBase16(digest);
}

}  // namespace base

BASE_VARIANT_END
