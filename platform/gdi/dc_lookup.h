// Finding device contexts from their handles, for the GDI calls.

#ifndef PLATFORM_GDI_DC_LOOKUP_H_
#define PLATFORM_GDI_DC_LOOKUP_H_

#include <memory>

#include "platform/gdi/device_context.h"

namespace platform {
namespace gdi {

// The DC of a live handle, or null with ERROR_INVALID_HANDLE.
std::shared_ptr<DeviceContext> DcOrError(HDC hdc);

}  // namespace gdi
}  // namespace platform

#endif  // PLATFORM_GDI_DC_LOOKUP_H_
