// DirectShow: interfaces, GUIDs, media types, result and event codes.
// The filter base classes are in platform/dshow/baseclasses.h.

#ifndef PLATFORM_DSHOW_DSHOW_H_
#define PLATFORM_DSHOW_DSHOW_H_

#include "platform/dshow/errors.h"
#include "platform/dshow/guids.h"
#include "platform/dshow/interfaces.h"
#include "platform/dshow/media_types.h"

#endif  // PLATFORM_DSHOW_DSHOW_H_
