/*
 * Turns integers into decimal text and text back into integers, for narrow and wide strings alike.
 * Formatting splits a value into sign and magnitude and writes the digits from the back. Parsing
 * goes through one routine that takes the radix and the limits. It stores its best value even when
 * it returns false, so callers that need strict input must test the result, not the output.
 */
#include "base/string_number_conversions.h"
#include "base/base_variant.h"

BASE_VARIANT_BEGIN

namespace base {

namespace {

template <typename StringT, typename UnsignedT>
StringT ToDecimal(bool negative, UnsignedT magnitude) {
  // Enough for the longest case: 20 digits for the largest uint64, or 19 digits and a sign for the
  // smallest int64.
  typename StringT::value_type buffer[24];
  size_t pos = sizeof(buffer) / sizeof(buffer[0]);
  // The body runs at least once, so 0 gives "0". For 305 it writes 5, 0, 3 from the end towards
  // the front.
  do {
    buffer[--pos] = static_cast<typename StringT::value_type>(
        '0' + static_cast<int>(magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative)
    buffer[--pos] = '-';
  return StringT(buffer + pos, buffer + sizeof(buffer) / sizeof(buffer[0]));
}

template <typename StringT, typename SignedT>
StringT SignedToString(SignedT value) {
  // For the int -2147483648, 0 minus its unsigned form is 2147483648, which int itself could not
  // hold.
  typedef typename std::make_unsigned<SignedT>::type UnsignedT;
  // Negating in the unsigned type keeps the most negative value exact.
  UnsignedT magnitude = value < 0 ? UnsignedT(0) - static_cast<UnsignedT>(value)
                                  : static_cast<UnsignedT>(value);
  return ToDecimal<StringT>(value < 0, magnitude);
}

template <typename CharT>
bool IsAsciiSpace(CharT c) {
  // The range from tab to carriage return covers codes 9 to 13.
  return c == ' ' || (c >= '\t' && c <= '\r');
}

template <typename CharT>
int DigitValue(CharT c, int radix) {
  if (c >= '0' && c <= '9')
    return static_cast<int>(c - '0');
  if (radix == 16) {
    if (c >= 'a' && c <= 'f')
      return static_cast<int>(c - 'a') + 10;
    if (c >= 'A' && c <= 'F')
      return static_cast<int>(c - 'A') + 10;
  }
  // Not a digit in this radix; letters end up here when the radix is 10.
  return -1;
}

// Parses [begin, end) into a value between |min| and |max| (held in int64).
template <typename Iter>
bool ParseInteger(Iter begin,
                  Iter end,
                  int radix,
                  int64 min,
                  int64 max,
                  int64* output) {
  *output = 0;
  if (begin == end)
    return false;
  bool valid = true;
  while (begin != end && IsAsciiSpace(*begin)) {
    // Leading spaces are skipped but make the result false: " 42" stores 42 and returns false.
    valid = false;
    ++begin;
  }
  bool negative = false;
  if (begin != end && (*begin == '-' || *begin == '+')) {
    negative = *begin == '-';
    ++begin;
  }
  // The prefix needs a character after it. A bare "0x" is read as the digit 0 followed by a bad
  // character, which gives 0 and false.
  if (radix == 16 && end - begin > 2 && begin[0] == '0' &&
      (begin[1] == 'x' || begin[1] == 'X')) {
    begin += 2;
  }
  // Nothing was left after spaces, sign or prefix, as in "-"; the output stays 0.
  if (begin == end)
    return false;
  // Accumulate the magnitude and compare against the limit on the side of
  // the sign; |min| is at most one more in magnitude than |max|.
  uint64 limit =
      negative ? static_cast<uint64>(-(min + 1)) + 1 : static_cast<uint64>(max);
  // The limit above adds 1 to min before negating it, because the smallest int64 has no positive
  // counterpart. For int it comes to 2147483648 on the negative side and 2147483647 on the
  // positive.
  uint64 magnitude = 0;
  for (; begin != end; ++begin) {
    int digit = DigitValue(*begin, radix);
    // Stops at the first bad character and keeps the value so far: "12a" stores 12 and returns
    // false. Trailing spaces count as bad too.
    if (digit < 0) {
      valid = false;
      break;
    }
    // Tests before multiplying, so magnitude cannot wrap. With limit 2147483647 and magnitude
    // 214748364, a next digit 7 gives (2147483647 - 7) / 10 = 214748364 and passes; 8 gives
    // 214748363, so the output is clamped to the limit.
    if (magnitude > (limit - digit) / radix) {
      *output = negative ? min : max;
      return false;
    }
    magnitude = magnitude * radix + digit;
    *output = negative ? static_cast<int64>(0 - magnitude)
                       : static_cast<int64>(magnitude);
  }
  return valid;
}

template <typename Iter>
bool ParseInt32(Iter begin, Iter end, int* output) {
  int64 value;
  // The limits keep the value within int, so the narrowing below loses nothing, also when parsing
  // fails.
  bool valid = ParseInteger(begin, end, 10, kint32min, kint32max, &value);
  *output = static_cast<int>(value);
  return valid;
}

template <typename Iter>
bool ParseInt64(Iter begin, Iter end, int64* output) {
  return ParseInteger(begin, end, 10, kint64min, kint64max, output);
}

}  // namespace

std::string IntToString(int value) {
  return SignedToString<std::string>(value);
}

string16 IntToString16(int value) {
  return SignedToString<string16>(value);
}

std::string UintToString(unsigned int value) {
  return ToDecimal<std::string>(false, value);
}

string16 UintToString16(unsigned int value) {
  return ToDecimal<string16>(false, value);
}

std::string Int64ToString(int64 value) {
  return SignedToString<std::string>(value);
}

string16 Int64ToString16(int64 value) {
  return SignedToString<string16>(value);
}

std::string Uint64ToString(uint64 value) {
  return ToDecimal<std::string>(false, value);
}

string16 Uint64ToString16(uint64 value) {
  return ToDecimal<string16>(false, value);
}

bool StringToInt(const std::string& input, int* output) {
  return ParseInt32(input.begin(), input.end(), output);
}

bool StringToInt16(const string16& input, int* output) {
  return ParseInt32(input.begin(), input.end(), output);
}

// Parses part of a string in place, without copying it out first.
bool StringToIntRange16(string16::const_iterator begin,
                        string16::const_iterator end,
                        int* output) {
  return ParseInt32(begin, end, output);
}

bool StringToInt64(const std::string& input, int64* output) {
  return ParseInt64(input.begin(), input.end(), output);
}

bool StringToInt64Range(std::string::const_iterator begin,
                        std::string::const_iterator end,
                        int64* output) {
  return ParseInt64(begin, end, output);
}

bool StringToInt64_16(const string16& input, int64* output) {
  return ParseInt64(input.begin(), input.end(), output);
}

bool StringToInt64Range16(string16::const_iterator begin,
                          string16::const_iterator end,
                          int64* output) {
  return ParseInt64(begin, end, output);
}

bool HexStringToInt(const std::string& input, int32* output) {
  int64 value;
  // The upper limit is that of uint32, so all 32-bit patterns are accepted: "FFFFFFFF" parses as
  // 4294967295 and becomes -1. "100000000" is clamped to the same pattern, but returns false.
  bool valid = ParseInteger(input.begin(), input.end(), 16, kint32min,
                            static_cast<int64>(kuint32max), &value);
  *output = static_cast<int32>(static_cast<uint32>(value));
  return valid;
}

}  // namespace base

BASE_VARIANT_END
