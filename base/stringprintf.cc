/*
 * Formats printf-style text for narrow and wide output with one set of templates, so both treat a
 * format alike. The public functions end in StringAppendV, which formats into a scratch string and
 * appends it only when the whole format went through. FormatV copies literal text, parses what
 * follows each '%' into a Spec and lets AppendConversion pick the helper that fetches the
 * argument. Numbers go through snprintf, while text and characters are converted and padded here.
 * The helpers advance one shared va_list, so each must fetch exactly what its conversion names, in
 * format order.
 */
#include "base/stringprintf.h"

#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include <vector>

#include "base/base_variant.h"
#include "base/basictypes.h"
#include "base/utf_string_conversions.h"

BASE_VARIANT_BEGIN

namespace base {

namespace {

// Results at or above this many units are refused, as a guard against
// runaway formats.
const size_t kMaxResultUnits = 32 * 1024 * 1024;

// Size classes rather than spellings: several spellings share a value, and the conversion's helper
// decides which type to fetch for it.
enum LengthModifier {
  LENGTH_NONE,
  LENGTH_CHAR,   // hh
  LENGTH_SHORT,  // h
  LENGTH_LONG,   // l: 32-bit, as LONG and DWORD are
  LENGTH_INT32,  // I32
  LENGTH_INT64,  // ll, I64, q, L (with integers)
  LENGTH_PTR,    // I, z, t
  LENGTH_MAX,    // j
  LENGTH_WIDE,   // w (text only)
  LENGTH_LONG_DOUBLE,
};

// One parsed conversion. A width or precision of -1 means none was given, which differs from 0:
// "%.0s" prints nothing, "%s" the whole text.
struct Spec {
  bool left = false;
  bool plus = false;
  bool space = false;
  bool alternate = false;
  bool zero = false;
  int width = -1;
  int precision = -1;
  LengthModifier length = LENGTH_NONE;
  bool narrow_text = false;  // 'h' seen
  char conversion = 0;
};

template <typename CharT>
void AppendPadding(std::basic_string<CharT>* out, size_t count, CharT pad) {
  out->append(count, pad);
}

// Appends |text| (already in the output's width) with the conversion's field
// width.
template <typename CharT>
void AppendField(std::basic_string<CharT>* out,
                 const CharT* text,
                 size_t length,
                 const Spec& spec) {
  // The width is a minimum and never cuts: "ab" in a field of 4 gets 2 units of padding, in a
  // field of 1 none.
  size_t width = spec.width > 0 ? static_cast<size_t>(spec.width) : 0;
  size_t pad = width > length ? width - length : 0;
  if (!spec.left)
    AppendPadding(out, pad, static_cast<CharT>(spec.zero ? '0' : ' '));
  out->append(text, length);
  if (spec.left)
    AppendPadding(out, pad, static_cast<CharT>(' '));
}

// Numbers are formatted by the C library from a spec we rebuild ourselves,
// with argument types already settled, then widened (they are ASCII).
std::string BuildNumberSpec(const Spec& spec, const char* length, char conv) {
  // Callers widen integers to 64 bits first, so the length in the rebuilt spec can differ from the
  // one in the format: "%05ld" becomes "%05lld".
  std::string f = "%";
  if (spec.left)
    f += '-';
  if (spec.plus)
    f += '+';
  if (spec.space)
    f += ' ';
  if (spec.alternate)
    f += '#';
  if (spec.zero)
    f += '0';
  char buffer[32];
  // A missing width must be left out, since a printed -1 would read as the '-' flag and width 1.
  if (spec.width >= 0) {
    snprintf(buffer, sizeof(buffer), "%d", spec.width);
    f += buffer;
  }
  if (spec.precision >= 0) {
    snprintf(buffer, sizeof(buffer), ".%d", spec.precision);
    f += buffer;
  }
  f += length;
  f += conv;
  return f;
}

// Formats into a stack buffer and, if that is too small, uses the length snprintf reported to size
// a heap buffer for a second run. The arguments are plain values, not a va_list, so they can be
// passed twice.
template <typename... Args>
bool FormatNumber(std::string* out, const std::string& format, Args... args) {
  char stack_buffer[128];
  int needed =
      snprintf(stack_buffer, sizeof(stack_buffer), format.c_str(), args...);
  if (needed < 0)
    return false;
  // The count leaves out the terminator: 127 characters fit the 128 bytes, 128 don't.
  if (static_cast<size_t>(needed) < sizeof(stack_buffer)) {
    out->assign(stack_buffer, needed);
    return true;
  }
  // Tested before the allocation, so an oversized number is refused without claiming memory for
  // it.
  if (static_cast<size_t>(needed) >= kMaxResultUnits)
    return false;
  std::vector<char> heap(static_cast<size_t>(needed) + 1);
  snprintf(heap.data(), heap.size(), format.c_str(), args...);
  out->assign(heap.data(), needed);
  return true;
}

template <typename CharT>
void AppendASCII(std::basic_string<CharT>* out, const std::string& text) {
  // Going through unsigned char keeps a byte above 0x7F from being sign-extended into a different
  // wide value.
  for (char c : text)
    out->push_back(static_cast<CharT>(static_cast<unsigned char>(c)));
}

// Text arguments: |narrow| tells which width the argument has.
void ConvertText(const char* text, int precision, std::string* out) {
  // With a precision, at most that many bytes are read, so the text then needs no terminator.
  size_t length = precision >= 0 ? strnlen(text, precision) : strlen(text);
  out->assign(text, length);
}

void ConvertText(const wchar_t* text, int precision, std::wstring* out) {
  // Here the precision counts wchar_t units.
  size_t length = precision >= 0 ? wcsnlen(text, precision) : wcslen(text);
  out->assign(text, length);
}

void ConvertText(const wchar_t* text, int precision, std::string* out) {
  // The whole text is converted before the cut, so it needs a terminator even when a precision is
  // given. The precision counts UTF-8 bytes of the result.
  std::string utf8 = WideToUTF8(text);
  if (precision >= 0 && utf8.size() > static_cast<size_t>(precision)) {
    // Cut at a character boundary so no partial sequence is left.
    size_t cut = static_cast<size_t>(precision);
    // Bytes of the form 10xxxxxx continue a sequence. L"a\x6B4C" is 61 E6 AD 8C; with precision 2
    // the cut falls on AD, moves back to E6 at index 1, and "a" is left.
    while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80)
      --cut;
    utf8.resize(cut);
  }
  out->swap(utf8);
}

void ConvertText(const char* text, int precision, std::wstring* out) {
  // The precision counts bytes of the argument.
  size_t length = precision >= 0 ? strnlen(text, precision) : strlen(text);
  *out = UTF8ToWide(StringPiece(text, length));
}

template <typename CharT, typename ArgCharT>
void AppendText(std::basic_string<CharT>* out,
                const ArgCharT* text,
                const Spec& spec) {
  std::basic_string<CharT> converted;
  // The substitute takes part in precision and width like other text: a null pointer under "%.3s"
  // gives "(nu".
  if (!text) {
    // Spelled out as characters because one string literal can't serve both char and wchar_t.
    static const ArgCharT kNull[] = {'(', 'n', 'u', 'l', 'l', ')', 0};
    text = kNull;
  }
  // The argument's and the output's types select the ConvertText overload. Precision is applied
  // there, so the field width counts converted units.
  ConvertText(text, spec.precision, &converted);
  AppendField(out, converted.data(), converted.size(), spec);
}

// Fetches the argument with the type its length modifier promises, cuts it to that size, then
// widens it to 64 bits for snprintf. Signed and unsigned need separate branches because they widen
// differently: 0xFFFF prints as -1 under "%hd" and as 65535 under "%hu".
template <typename CharT>
bool AppendInteger(std::basic_string<CharT>* out,
                   const Spec& spec,
                   va_list* ap) {
  bool is_signed = spec.conversion == 'd' || spec.conversion == 'i';
  std::string text;
  std::string format = BuildNumberSpec(spec, "ll", spec.conversion);
  if (is_signed) {
    long long value;
    switch (spec.length) {
      case LENGTH_CHAR:
        // A char or short passed through "..." arrives promoted to int, so an int is fetched and
        // then cut back.
        value = static_cast<signed char>(va_arg(*ap, int));
        break;
      case LENGTH_SHORT:
        value = static_cast<short>(va_arg(*ap, int));
        break;
      case LENGTH_INT64:
        value = va_arg(*ap, long long);
        break;
      case LENGTH_PTR:
        value = va_arg(*ap, intptr_t);
        break;
      case LENGTH_MAX:
        value = va_arg(*ap, intmax_t);
        break;
      default:  // none, l, I32: 32-bit
        // "%ld" reads an int even where the host's long has 64 bits. A 64-bit argument needs
        // "%lld" or "%I64d", or va_arg would fetch the wrong type.
        value = va_arg(*ap, int);
        break;
    }
    if (!FormatNumber(&text, format, value))
      return false;
  } else {
    unsigned long long value;
    switch (spec.length) {
      case LENGTH_CHAR:
        value = static_cast<unsigned char>(va_arg(*ap, unsigned int));
        break;
      case LENGTH_SHORT:
        value = static_cast<unsigned short>(va_arg(*ap, unsigned int));
        break;
      case LENGTH_INT64:
        value = va_arg(*ap, unsigned long long);
        break;
      case LENGTH_PTR:
        value = va_arg(*ap, uintptr_t);
        break;
      case LENGTH_MAX:
        value = va_arg(*ap, uintmax_t);
        break;
      default:
        value = va_arg(*ap, unsigned int);
        break;
    }
    if (!FormatNumber(&text, format, value))
      return false;
  }
  AppendASCII(out, text);
  return true;
}

// A float passed through "..." arrives as a double, so 'L' is the one modifier that changes the
// type fetched; "%lf" reads the same as "%f".
template <typename CharT>
bool AppendFloat(std::basic_string<CharT>* out, const Spec& spec, va_list* ap) {
  std::string text;
  if (spec.length == LENGTH_LONG_DOUBLE) {
    long double value = va_arg(*ap, long double);
    if (!FormatNumber(&text, BuildNumberSpec(spec, "L", spec.conversion),
                      value)) {
      return false;
    }
  } else {
    double value = va_arg(*ap, double);
    if (!FormatNumber(&text, BuildNumberSpec(spec, "", spec.conversion),
                      value)) {
      return false;
    }
  }
  AppendASCII(out, text);
  return true;
}

template <typename CharT>
void AppendPointer(std::basic_string<CharT>* out,
                   const Spec& spec,
                   va_list* ap) {
  uintptr_t value = reinterpret_cast<uintptr_t>(va_arg(*ap, void*));
  // Two hexadecimal digits for each byte and the terminator: 17 bytes for an 8-byte pointer.
  char buffer[2 * sizeof(void*) + 1];
  snprintf(buffer, sizeof(buffer), "%0*llX",
           static_cast<int>(2 * sizeof(void*)),
           static_cast<unsigned long long>(value));
  std::basic_string<CharT> text;
  AppendASCII(&text, buffer);
  Spec field = spec;
  // The address already has its full number of digits; zeros added for a wider field would look
  // like more of them.
  field.zero = false;
  AppendField(out, text.data(), text.size(), field);
}

// Whether a text or character conversion takes wide arguments.
template <typename CharT>
bool TakesWideArgument(const Spec& spec) {
  // The tests run in order of priority: 'h' forces narrow, then 'l' or 'w' forces wide, and only
  // then do the format's width and the letter's case decide. So "%ls" and "%lS" are both wide in
  // either kind of format.
  bool upper = spec.conversion == 'S' || spec.conversion == 'C';
  if (spec.narrow_text)
    return false;
  if (spec.length == LENGTH_LONG || spec.length == LENGTH_WIDE)
    return true;
  // Lower case follows the format's width, upper case takes the other one.
  bool format_is_wide = sizeof(CharT) != 1;
  return upper ? !format_is_wide : format_is_wide;
}

// Flags, width and precision of one conversion, after its '%'; false for a
// width or precision beyond any sane field.
template <typename CharT>
bool ParseFieldSpec(const CharT** cursor, va_list* ap, Spec* spec) {
  // Parses with a local pointer and stores it back on success only; on false the caller drops the
  // whole format.
  const CharT* p = *cursor;
  // Flags may repeat and come in any order. A leading '0' is taken here, so "%02d" means zero
  // padding and width 2.
  for (;; ++p) {
    if (*p == '-')
      spec->left = true;
    else if (*p == '+')
      spec->plus = true;
    else if (*p == ' ')
      spec->space = true;
    else if (*p == '#')
      spec->alternate = true;
    else if (*p == '0')
      spec->zero = true;
    else
      break;
  }
  if (*p == '*') {
    // A '*' uses up an argument ahead of the value itself, so parsing has to finish before the
    // conversion fetches anything.
    spec->width = va_arg(*ap, int);
    if (spec->width < 0) {
      spec->left = true;
      spec->width = -spec->width;
    }
    ++p;
  } else {
    while (*p >= '0' && *p <= '9') {
      // The width starts at -1, so the first digit has to count from 0: "12" goes from -1 to 1 to
      // 12.
      spec->width = (spec->width < 0 ? 0 : spec->width) * 10 + (*p - '0');
      // Tested after each digit, so at most 16777216 is ever multiplied by 10 and the int can't
      // overflow.
      if (spec->width > 0x1000000)
        return false;
      ++p;
    }
  }
  if (*p == '.') {
    ++p;
    // A '.' without digits means precision 0, as in C.
    spec->precision = 0;
    if (*p == '*') {
      spec->precision = va_arg(*ap, int);
      // A negative precision from '*' counts as none given.
      if (spec->precision < 0)
        spec->precision = -1;
      ++p;
    } else {
      while (*p >= '0' && *p <= '9') {
        spec->precision = spec->precision * 10 + (*p - '0');
        if (spec->precision > 0x1000000)
          return false;
        ++p;
      }
    }
  }
  // '-' overrides '0', as in C. This comes after the width because a negative '*' sets |left| as
  // well.
  if (spec->left)
    spec->zero = false;
  *cursor = p;
  return true;
}

// The length modifiers, longer spellings before their prefixes.
const struct {
  const char* text;
  LengthModifier length;
} kLengthModifiers[] = {
    {"hh", LENGTH_CHAR}, {"h", LENGTH_SHORT},   {"ll", LENGTH_INT64},
    {"l", LENGTH_LONG},  {"I64", LENGTH_INT64}, {"I32", LENGTH_INT32},
    {"I", LENGTH_PTR},   {"q", LENGTH_INT64},   {"L", LENGTH_LONG_DOUBLE},
    {"z", LENGTH_PTR},   {"t", LENGTH_PTR},     {"j", LENGTH_MAX},
    {"w", LENGTH_WIDE},
};

// Finding no modifier is no error: the length stays LENGTH_NONE and the cursor stays on the
// conversion letter.
template <typename CharT>
void ParseLengthModifier(const CharT** cursor, Spec* spec) {
  // The first match wins. Were "l" tried before "ll", "%lld" would leave an 'l' as its conversion
  // and be refused.
  for (const auto& modifier : kLengthModifiers) {
    size_t n = 0;
    // The format's terminator equals no modifier character, so the comparison can't run past the
    // end.
    while (modifier.text[n] &&
           (*cursor)[n] == static_cast<CharT>(modifier.text[n])) {
      ++n;
    }
    if (modifier.text[n] == 0) {
      spec->length = modifier.length;
      // %hs is narrow text whatever the format's width.
      spec->narrow_text = modifier.length == LENGTH_SHORT;
      *cursor += n;
      return;
    }
  }
}

template <typename CharT>
void AppendCharacter(std::basic_string<CharT>* out,
                     const Spec& spec,
                     va_list* ap) {
  if (TakesWideArgument<CharT>(spec)) {
    // Built as a terminated string because ConvertText takes one; the -1 below means no precision,
    // which characters ignore.
    wchar_t wide[2] = {static_cast<wchar_t>(va_arg(*ap, unsigned int)), 0};
    std::basic_string<CharT> converted;
    ConvertText(wide, -1, &converted);
    AppendField(out, converted.data(), converted.size(), spec);
    return;
  }
  char c = static_cast<char>(va_arg(*ap, int));
  // A lone narrow character widens as a Latin-1 byte.
  CharT text[1] = {sizeof(CharT) == 1
                       ? static_cast<CharT>(c)
                       : static_cast<CharT>(static_cast<unsigned char>(c))};
  AppendField(out, text, 1, spec);
}

// Appends one conversion's field; false for a conversion not supported.
template <typename CharT>
bool AppendConversion(std::basic_string<CharT>* out, Spec spec, va_list* ap) {
  switch (spec.conversion) {
    case 'd':
    case 'i':
    case 'u':
    case 'o':
    case 'x':
    case 'X':
      // For integers 'L' means 64 bits, so "%Ld" reads a long long.
      if (spec.length == LENGTH_LONG_DOUBLE)
        spec.length = LENGTH_INT64;
      return AppendInteger(out, spec, ap);
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
      return AppendFloat(out, spec, ap);
    case 'c':
    case 'C':
      AppendCharacter(out, spec, ap);
      return true;
    case 's':
    case 'S':
      // Decided before the fetch, since it sets the pointer type that va_arg is given.
      if (TakesWideArgument<CharT>(spec))
        AppendText(out, va_arg(*ap, const wchar_t*), spec);
      else
        AppendText(out, va_arg(*ap, const char*), spec);
      return true;
    case 'p':
      AppendPointer(out, spec, ap);
      return true;
    default:
      // Includes 'n', which would write through an argument.
      return false;
  }
}

template <typename CharT>
bool FormatV(std::basic_string<CharT>* out,
             const CharT* format,
             va_list ap_in) {
  va_list ap;
  // The copy leaves the caller's list where it was. It also gives the helpers a real va_list to
  // point to: where va_list is an array type, a parameter of that type is only a pointer.
  va_copy(ap, ap_in);
  bool ok = true;
  const CharT* p = format;
  while (*p && ok) {
    if (*p != '%') {
      const CharT* start = p;
      while (*p && *p != '%')
        ++p;
      out->append(start, p);
      continue;
    }
    ++p;
    // Only a '%' right after the first is a literal percent sign. "%5%" goes on to
    // AppendConversion, which refuses it.
    if (*p == '%') {
      out->push_back('%');
      ++p;
      continue;
    }
    Spec spec;
    if (!ParseFieldSpec(&p, &ap, &spec)) {
      ok = false;
      break;
    }
    ParseLengthModifier(&p, &spec);
    CharT conversion = *p;
    // Zero means the format ended inside a conversion, as in "%5", and stepping over it would
    // leave the string. Wide units above 0x7F are refused before the cast to char, which could
    // make a valid letter of them: 0x0164 would become 'd'.
    if (conversion == 0 || conversion > 0x7F) {
      ok = false;
      break;
    }
    ++p;
    spec.conversion = static_cast<char>(conversion);
    ok = AppendConversion(out, spec, &ap) && out->size() < kMaxResultUnits;
  }
  // Refusals leave the loop with break, not return, so that the copied list is always ended here.
  va_end(ap);
  return ok;
}

template <typename CharT>
void StringAppendVT(std::basic_string<CharT>* dst,
                    const CharT* format,
                    va_list ap) {
  // With a scratch string, a refused format leaves |dst| as it was, and an argument may point into
  // |dst|, which changes only after the arguments are read.
  std::basic_string<CharT> result;
  if (!FormatV(&result, format, ap))
    return;
  // Also covers literal text after the last conversion, which the loop doesn't measure. The
  // longest result accepted is 33554431 units.
  if (result.size() + 1 > kMaxResultUnits)
    return;
  dst->append(result);
}

}  // namespace

// A refused format returns an empty string, which the caller can't tell from an empty result.
std::string StringPrintf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string result;
  StringAppendV(&result, format, ap);
  va_end(ap);
  return result;
}

std::wstring StringPrintf(const wchar_t* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::wstring result;
  StringAppendV(&result, format, ap);
  va_end(ap);
  return result;
}

// Formatting works on a copy of |ap|, so the caller's list isn't advanced, and calling va_end
// stays the caller's job.
std::string StringPrintV(const char* format, va_list ap) {
  std::string result;
  StringAppendV(&result, format, ap);
  return result;
}

std::wstring StringPrintV(const wchar_t* format, va_list ap) {
  std::wstring result;
  StringAppendV(&result, format, ap);
  return result;
}

const std::string& SStringPrintf(std::string* dst, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  // Cleared before the arguments are read, so none may point into |dst|, unlike with
  // StringAppendF. After a refused format |dst| is left empty.
  dst->clear();
  StringAppendV(dst, format, ap);
  va_end(ap);
  return *dst;
}

const std::wstring& SStringPrintf(std::wstring* dst,
                                  const wchar_t* format,
                                  ...) {
  va_list ap;
  va_start(ap, format);
  dst->clear();
  StringAppendV(dst, format, ap);
  va_end(ap);
  return *dst;
}

void StringAppendF(std::string* dst, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  StringAppendV(dst, format, ap);
  va_end(ap);
}

void StringAppendF(std::wstring* dst, const wchar_t* format, ...) {
  va_list ap;
  va_start(ap, format);
  StringAppendV(dst, format, ap);
  va_end(ap);
}

// The template is local to this file, so other files reach it through this overload and the wide
// one.
void StringAppendV(std::string* dst, const char* format, va_list ap) {
  StringAppendVT(dst, format, ap);
}

void StringAppendV(std::wstring* dst, const wchar_t* format, va_list ap) {
  StringAppendVT(dst, format, ap);
}

}  // namespace base

BASE_VARIANT_END
