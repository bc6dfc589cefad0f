// A window's icons as the _NET_WM_ICON property carries them.

#ifndef PLATFORM_BACKEND_X11_NET_WM_ICON_H_
#define PLATFORM_BACKEND_X11_NET_WM_ICON_H_

#include <vector>

#include "platform/backend/window_backend.h"

namespace platform {
namespace backend {

// The property's items (format 32: a long each, as Xlib takes them): per
// picture its width, its height, then its pixels as 0xAARRGGBB without
// premultiplication, top row first.
std::vector<long> NetWmIconItems(const std::vector<IconPicture>& pictures);

}  // namespace backend
}  // namespace platform

#endif  // PLATFORM_BACKEND_X11_NET_WM_ICON_H_
