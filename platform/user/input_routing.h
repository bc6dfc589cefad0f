// A person's mouse and keyboard, as backends hand them to the window code
// (internal to platform/user). Called without UserLock().

#ifndef PLATFORM_USER_INPUT_ROUTING_H_
#define PLATFORM_USER_INPUT_ROUTING_H_

#include <string>

#include "platform/types.h"

namespace platform {
namespace user {

bool RouteMouseMove(int x, int y);
bool RouteMouseButton(int vk, bool down);
bool RouteMouseWheel(int delta, bool horizontal);
bool RouteKey(UINT vk, bool down);
// Text an input method committed (or a key the layer's layout does not
// know typed): WM_CHAR per character to the focus window.
bool RouteChars(const std::wstring& text);
// Presses the keys that type |text| on the current layout.
bool TypeText(const std::wstring& text);
bool SetKeyboardLayout(const std::string& name);

// The key state as the events arrive (GetAsyncKeyState).
bool AsyncKeyDown(int vk);
void SetAsyncKey(int vk, bool down);
// MK_ flags of the buttons and keys down now.
WPARAM MouseKeyFlags();

}  // namespace user
}  // namespace platform

#endif  // PLATFORM_USER_INPUT_ROUTING_H_
