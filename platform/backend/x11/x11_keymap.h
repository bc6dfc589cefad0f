// What a key of the display means to the layer: X keysyms as virtual-key
// codes, and the character a keysym types when no input method gave text.
// Keysyms are passed as numbers so that this header needs no X11 header.

#ifndef PLATFORM_BACKEND_X11_X11_KEYMAP_H_
#define PLATFORM_BACKEND_X11_X11_KEYMAP_H_

#include "platform/types.h"

namespace platform {
namespace backend {

// The VK_ code of |keysym| (0 when the layer has none). Letters map to
// their upper-case key whatever the case of the keysym.
UINT VirtualKeyFromKeysym(unsigned long keysym);

// The character |keysym| stands for (0: none), from the Latin-1 range and
// the keysyms that name a Unicode code point directly.
wchar_t CharacterFromKeysym(unsigned long keysym);

}  // namespace backend
}  // namespace platform

#endif  // PLATFORM_BACKEND_X11_X11_KEYMAP_H_
