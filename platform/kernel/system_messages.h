// The layer's table of system error texts (English), internal to the layer.

#ifndef PLATFORM_KERNEL_SYSTEM_MESSAGES_H_
#define PLATFORM_KERNEL_SYSTEM_MESSAGES_H_

#include "platform/types.h"

namespace platform {

// The text of a GetLastError code or an HRESULT (a FACILITY_WIN32 HRESULT by
// its code), without a line end; null when the table has none.
const wchar_t* SystemMessageText(DWORD code);

}  // namespace platform

#endif  // PLATFORM_KERNEL_SYSTEM_MESSAGES_H_
