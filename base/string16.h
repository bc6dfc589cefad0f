// The program's wide text. WCHAR is wchar_t on this platform, so a wide
// string holds one code point per unit; text that arrives as UTF-16 (with
// surrogate pairs) is still accepted by the converters.

#ifndef BASE_STRING16_H_
#define BASE_STRING16_H_

#include <string>

#include "base/base_variant.h"

BASE_VARIANT_BEGIN

typedef wchar_t char16;
typedef std::wstring string16;

BASE_VARIANT_END

#endif  // BASE_STRING16_H_
