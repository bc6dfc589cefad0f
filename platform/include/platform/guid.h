// GUID comparison and the DEFINE_GUID form used for the layer's constants.

#ifndef PLATFORM_GUID_H_
#define PLATFORM_GUID_H_

#include <string.h>

#include "platform/types.h"

// Defines a GUID constant usable in every unit that includes the header.
// Each unit gets its own copy (internal linkage): GUIDs compare by value, and
// an inline variable would be a unique symbol that keeps a loaded module
// from ever being unloaded.
#define DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
  constexpr GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}

inline bool IsEqualGUID(REFGUID a, REFGUID b) {
  return memcmp(&a, &b, sizeof(GUID)) == 0;
}
#define IsEqualIID(a, b) IsEqualGUID((a), (b))
#define IsEqualCLSID(a, b) IsEqualGUID((a), (b))

inline bool operator==(const GUID& a, const GUID& b) {
  return IsEqualGUID(a, b);
}
inline bool operator!=(const GUID& a, const GUID& b) {
  return !IsEqualGUID(a, b);
}
// An order for maps and sets (byte order of the structure).
inline bool operator<(const GUID& a, const GUID& b) {
  return memcmp(&a, &b, sizeof(GUID)) < 0;
}

DEFINE_GUID(GUID_NULL, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
#define IID_NULL GUID_NULL
#define CLSID_NULL GUID_NULL

#endif  // PLATFORM_GUID_H_
