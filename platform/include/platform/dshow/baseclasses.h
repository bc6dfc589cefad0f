// The filter base classes, all at once.

#ifndef PLATFORM_DSHOW_BASECLASSES_H_
#define PLATFORM_DSHOW_BASECLASSES_H_

#include "platform/dshow/baseclasses/allocator.h"
#include "platform/dshow/baseclasses/filter.h"
#include "platform/dshow/baseclasses/input_pin.h"
#include "platform/dshow/baseclasses/locks.h"
#include "platform/dshow/baseclasses/media_position.h"
#include "platform/dshow/baseclasses/media_time_seeking.h"
#include "platform/dshow/baseclasses/media_type.h"
#include "platform/dshow/baseclasses/output_pin.h"
#include "platform/dshow/baseclasses/pin.h"
#include "platform/dshow/baseclasses/pos_pass_thru.h"
#include "platform/dshow/baseclasses/renderer.h"
#include "platform/dshow/baseclasses/source.h"
#include "platform/dshow/baseclasses/thread.h"
#include "platform/dshow/baseclasses/trans_in_place.h"
#include "platform/dshow/baseclasses/transform.h"
#include "platform/dshow/baseclasses/unknown.h"
#include "platform/dshow/dshow.h"

#endif  // PLATFORM_DSHOW_BASECLASSES_H_
