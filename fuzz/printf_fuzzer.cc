// The printf formatter with conversions built from the input, each given an
// argument of the type it reads (a mismatch would be the caller's fault, not
// the formatter's), in narrow and wide formats, with literal text around.

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "base/stringprintf.h"
#include "base/utf_string_conversions.h"
#include "fuzz/fuzz_input.h"

namespace {

// The kind of variadic argument a conversion reads. ArgFor chooses it from the length prefix and
// conversion letter, and Format switches on it to pass a value of that C++ type. A new kind needs
// a case in both, since a variadic call does not check types against the format.
enum class Arg {
  kInt,
  kInt64,
  kIntPtr,
  kIntMax,
  kDouble,
  kLongDouble,
  kNarrowText,
  kWideText,
  kPointer,
  kNone
};

// The low four bits of the choice byte index this table modulo 14, so 14 and 15 wrap to the first
// two entries. That literal 14 must follow any change in the table's length.
const char* const kLengths[] = {"",  "hh", "h", "l", "ll", "I64", "I32",
                                "I", "q",  "L", "z", "t",  "j",   "w"};
const char kConversions[] = "diuoxXfFeEgGaAcCsSp%nyk";

// Small field sizes unless the input asks for a giant one (one around the
// formatter's own limit of 0x1000000 takes seconds to fill under the
// sanitizers, so it must not be what most inputs do).
uint32_t Bounded(uint32_t value, bool giant) {
  // The giant range ends at 0x10000FF, just past the limit, so both sides of it can be hit;
  // otherwise sizes stay within 0 to 4095.
  return giant ? value % 0x1000100 : value % 4096;
}

Arg ArgFor(const std::string& length, char conversion, bool wide_format) {
  switch (conversion) {
    case 'd':
    case 'i':
    case 'u':
    case 'o':
    case 'x':
    case 'X':
      if (length == "ll" || length == "I64" || length == "q" || length == "L")
        return Arg::kInt64;
      if (length == "I" || length == "z" || length == "t")
        return Arg::kIntPtr;
      if (length == "j")
        return Arg::kIntMax;
      // The remaining prefixes, "l" among them, read a plain int: long counts as 32 bits here, as
      // on Windows.
      return Arg::kInt;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
      return length == "L" ? Arg::kLongDouble : Arg::kDouble;
    case 'c':
    case 'C':
      return Arg::kInt;
    case 's':
    case 'S': {
      if (length == "h")
        return Arg::kNarrowText;
      if (length == "l" || length == "w")
        return Arg::kWideText;
      // Without a deciding prefix, 's' follows the width of the format string and 'S' takes the
      // opposite one, the Microsoft convention.
      bool upper = conversion == 'S';
      return (upper ? !wide_format : wide_format) ? Arg::kWideText
                                                  : Arg::kNarrowText;
    }
    case 'p':
      return Arg::kPointer;
    default:
      return Arg::kNone;
  }
}

// Formats |format| (narrow) with the optional star values and |arg|.
template <typename CharT>
void Format(const std::basic_string<CharT>& format,
            int stars,
            int width,
            int precision,
            Arg arg,
            FuzzInput* in,
            const std::string& text) {
  const CharT* f = format.c_str();
  const std::wstring wide_text = UTF8ToWide(text);
  // Star values go ahead of the converted argument, width before precision, because printf
  // consumes them in that order. The pack holds zero, one or two ints.
  auto call = [&](auto... star_values) {
    switch (arg) {
      case Arg::kInt:
        base::StringPrintf(f, star_values..., in->Take<int>());
        break;
      case Arg::kInt64:
        base::StringPrintf(f, star_values..., in->Take<long long>());
        break;
      case Arg::kIntPtr:
        base::StringPrintf(f, star_values..., in->Take<intptr_t>());
        break;
      case Arg::kIntMax:
        base::StringPrintf(f, star_values..., in->Take<intmax_t>());
        break;
      case Arg::kDouble:
        base::StringPrintf(f, star_values..., in->Take<double>());
        break;
      case Arg::kLongDouble:
        // Drawn as a double and widened, so the long double is built from a value and not from raw
        // input bytes.
        base::StringPrintf(f, star_values...,
                           static_cast<long double>(in->Take<double>()));
        break;
      case Arg::kNarrowText:
        base::StringPrintf(f, star_values..., text.c_str());
        break;
      case Arg::kWideText:
        base::StringPrintf(f, star_values..., wide_text.c_str());
        break;
      case Arg::kPointer:
        base::StringPrintf(f, star_values...,
                           reinterpret_cast<void*>(in->Take<uintptr_t>()));
        break;
      case Arg::kNone:
        base::StringPrintf(f, star_values...);
        break;
    }
  };
  if (stars == 0)
    call();
  else if (stars == 1)
    call(width != INT32_MIN ? width : precision);
  else
    call(width, precision);
}

}  // namespace

// Three control bytes come first, then the literal, the text, any sizes and finally the argument,
// which Format draws. Changing the order of these calls changes what a saved input means.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const uint8_t flags = in.Take<uint8_t>();
  const uint8_t width_kind = in.Take<uint8_t>();
  const uint8_t choice = in.Take<uint8_t>();
  std::string literal = in.TakeBytes(64);
  const std::string text = in.TakeBytes(256);

  std::string spec = "%";
  static const char kFlags[] = "-+ #0";
  for (int i = 0; i < 5; ++i) {
    if (flags & (1 << i))
      spec += kFlags[i];
  }
  // Four spare bits all set: sizes up to the formatter's limit.
  const bool giant = (flags & 0x60) == 0x60 && (width_kind & 0xC0) == 0xC0;
  int stars = 0;
  // INT32_MIN marks a star value as absent. Bounded stays far below that magnitude even when
  // negated, so no real size collides with it.
  int width = INT32_MIN;
  int precision = INT32_MIN;
  switch (width_kind & 3) {
    case 1:
      spec += std::to_string(Bounded(in.Take<uint32_t>(), giant));
      break;
    case 2:
      spec += '*';
      // A negative star width means left alignment with its absolute value: 4106 is reduced to 10,
      // and bit 0x10 makes it -10.
      width = static_cast<int32_t>(Bounded(in.Take<uint32_t>(), giant)) *
              ((width_kind & 0x10) ? -1 : 1);
      ++stars;
      break;
  }
  switch ((width_kind >> 2) & 3) {
    case 1:
      spec += "." + std::to_string(Bounded(in.Take<uint32_t>(), giant));
      break;
    case 2:
      spec += ".*";
      // A negative star precision counts as if none were given, a case that digits in the format
      // cannot express.
      precision = static_cast<int32_t>(Bounded(in.Take<uint32_t>(), giant)) *
                  ((width_kind & 0x20) ? -1 : 1);
      ++stars;
      break;
  }
  // For example, flags 0x01, width_kind 0x06 and choice 0x04, with sizes 10 and 3, give
  // "%-*.3lld": one star, width 10 and a 64-bit argument.
  const std::string length = kLengths[(choice & 0x0F) % 14];
  const char conversion =
      kConversions[(choice >> 4) % (sizeof(kConversions) - 1)];
  spec += length;
  spec += conversion;
  // Literal text must hold no conversion of its own.
  std::string escaped;
  for (char c : literal) {
    // A NUL would end the format early and hide the conversion after it, so it is dropped.
    if (c == '\0')
      continue;
    escaped += c;
    if (c == '%')
      escaped += '%';
  }
  const std::string format = escaped + spec + escaped;
  const bool wide = flags & 0x80;
  const Arg arg = ArgFor(length, conversion, wide);
  const std::string safe_text = text.substr(0, text.find('\0'));
  if (stars == 1 && width == INT32_MIN)
    width = precision;
  if (wide) {
    Format(UTF8ToWide(format), stars, width, precision, arg, &in, safe_text);
  } else {
    Format(format, stars, width, precision, arg, &in, safe_text);
  }
  return 0;
}
