/*
 * Checks integer formatting and the decimal and hexadecimal parsers at the edges of their ranges,
 * and the conversion between Time and time_t. The parser tests are table-driven: a row gives a
 * text, the value to be stored and the result to be returned, and a loop feeds the rows to the
 * parsers. The stored value is compared for failing rows too, because the clamped or partial
 * number is part of the contract.
 */
#include "base/string_number_conversions.h"

#include <limits>

#include "base/time.h"
#include "gtest/gtest.h"

namespace base {
namespace {

// The minimum values are the hard ones: 2147483648 does not fit in an int, so the digits cannot
// come from simply negating the value.
TEST(StringNumberConversionsTest, IntegersToText) {
  EXPECT_EQ("0", IntToString(0));
  EXPECT_EQ("-2147483648", IntToString(std::numeric_limits<int>::min()));
  EXPECT_EQ(L"2147483647", IntToString16(std::numeric_limits<int>::max()));
  EXPECT_EQ("4294967295", UintToString(4294967295u));
  EXPECT_EQ("-9223372036854775808",
            Int64ToString(std::numeric_limits<int64>::min()));
  EXPECT_EQ(L"-42", Int64ToString16(-42));
  EXPECT_EQ("18446744073709551615",
            Uint64ToString(std::numeric_limits<uint64>::max()));
}

// One table serves four parsers, narrow and wide, which ties their rules together. "2147483648"
// shows why each width has its own columns: as an int it clamps to 2147483647 with false, as an
// int64 it is valid.
TEST(StringNumberConversionsTest, DecimalParsers) {
  struct Case {
    const char* input;
    int64 int_value;
    bool int_valid;
    int64 int64_value;
    bool int64_valid;
  } cases[] = {
      {"42", 42, true, 42, true},
      {" 42", 42, false, 42, false},
      {"\t\n42", 42, false, 42, false},
      {"4x2", 4, false, 4, false},
      {"42 ", 42, false, 42, false},
      {"", 0, false, 0, false},
      {"+7", 7, true, 7, true},
      {"-", 0, false, 0, false},
      {"-0", 0, true, 0, true},
      {"x", 0, false, 0, false},
      {"2147483647", 2147483647, true, 2147483647, true},
      {"-2147483648", -2147483647 - 1, true, -2147483648LL, true},
      {"2147483648", 2147483647, false, 2147483648LL, true},
      {"-2147483649", -2147483647 - 1, false, -2147483649LL, true},
      {"9223372036854775807", 2147483647, false, kint64max, true},
      {"9223372036854775808", 2147483647, false, kint64max, false},
      {"-9223372036854775808", -2147483647 - 1, false, kint64min, true},
      {"-99999999999999999999", -2147483647 - 1, false, kint64min, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    std::string narrow = c.input;
    // Widening character by character is enough because the inputs are ASCII.
    string16 wide(narrow.begin(), narrow.end());

    // No row expects -1, so a parser that leaves its output untouched fails.
    int int_value = -1;
    EXPECT_EQ(c.int_valid, StringToInt16(wide, &int_value));
    EXPECT_EQ(c.int_value, int_value);
    int_value = -1;
    EXPECT_EQ(c.int_valid, StringToInt(narrow, &int_value));
    EXPECT_EQ(c.int_value, int_value);

    int64 value = -1;
    EXPECT_EQ(c.int64_valid,
              StringToInt64Range(narrow.begin(), narrow.end(), &value));
    EXPECT_EQ(c.int64_value, value);
    value = -1;
    EXPECT_EQ(c.int64_valid,
              StringToInt64Range16(wide.begin(), wide.end(), &value));
    EXPECT_EQ(c.int64_value, value);
  }
}

// "0x" has only two characters, so its prefix is not skipped: the 0 is read and the x stops
// parsing. In "0xg" the prefix is skipped and no digit follows.
TEST(StringNumberConversionsTest, HexStringToInt) {
  struct Case {
    const char* input;
    int32 value;
    bool valid;
  } cases[] = {
      {"0x1F", 31, true},
      {"0X1f", 31, true},
      {"1f", 31, true},
      {"ffffffff", -1, true},
      {"0x7fffffff", 0x7fffffff, true},
      {"0x80000000", static_cast<int32>(0x80000000u), true},
      {"100000000", -1, false},
      {"-0x80000000", static_cast<int32>(0x80000000u), true},
      {"-0x80000001", static_cast<int32>(0x80000000u), false},
      {"0x", 0, false},
      {"0xg", 0, false},
      {" 0x10", 16, false},
      {"12g", 0x12, false},
      {"", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    int32 value = 12345;
    EXPECT_EQ(c.valid, HexStringToInt(c.input, &value));
    EXPECT_EQ(c.value, value);
  }
}

TEST(StringNumberConversionsTest, TimeFromTimeT) {
  EXPECT_TRUE(Time::FromTimeT(0).is_null());
  // The internal value is in microseconds, with time_t 0 lying 11644473600 seconds after its zero
  // point. INT64_C keeps the product in 64 bits.
  EXPECT_EQ(INT64_C(11644473600) * 1000000 + 1000000,
            Time::FromTimeT(1).ToInternalValue());
  EXPECT_EQ(1234567890, Time::FromTimeT(1234567890).ToTimeT());
}

}  // namespace
}  // namespace base
