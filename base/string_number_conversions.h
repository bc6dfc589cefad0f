// Numbers to decimal text and back. The parsers always store what they read
// and answer true only when the whole text was one number in range.

#ifndef BASE_STRING_NUMBER_CONVERSIONS_H_
#define BASE_STRING_NUMBER_CONVERSIONS_H_

#include <string>

#include "base/base_variant.h"
#include "base/basictypes.h"
#include "base/string16.h"

BASE_VARIANT_BEGIN

namespace base {

std::string IntToString(int value);
string16 IntToString16(int value);
std::string UintToString(unsigned int value);
string16 UintToString16(unsigned int value);
std::string Int64ToString(int64 value);
string16 Int64ToString16(int64 value);
std::string Uint64ToString(uint64 value);
string16 Uint64ToString16(uint64 value);

// Parsing rules shared by every parser below:
// - empty text: false, value 0;
// - leading white space is skipped but makes the result false;
// - one optional '-' or '+';
// - the first character outside the digits ends parsing with false, keeping
//   the value read so far (0 when there was no digit);
// - overflow ends parsing with false and the value clamped to the type's
//   limit in the direction of the sign.
bool StringToInt(const std::string& input, int* output);
bool StringToInt16(const string16& input, int* output);
bool StringToIntRange16(string16::const_iterator begin,
                        string16::const_iterator end,
                        int* output);
bool StringToInt64(const std::string& input, int64* output);
bool StringToInt64Range(std::string::const_iterator begin,
                        std::string::const_iterator end,
                        int64* output);
bool StringToInt64_16(const string16& input, int64* output);
bool StringToInt64Range16(string16::const_iterator begin,
                          string16::const_iterator end,
                          int64* output);

// Hexadecimal to a 32-bit value: "0x"/"0X" is skipped when more than two
// characters follow the sign; values up to 0xFFFFFFFF are accepted (stored
// as their 32-bit pattern, so 0xFFFFFFFF reads -1) and larger ones clamp
// there; negative values clamp at -2147483648.
bool HexStringToInt(const std::string& input, int32* output);

}  // namespace base

BASE_VARIANT_END

#endif  // BASE_STRING_NUMBER_CONVERSIONS_H_
