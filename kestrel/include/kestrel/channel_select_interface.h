// The channel choice of the "Audio Channel Selector" filter.

#ifndef KESTREL_CHANNEL_SELECT_INTERFACE_H_
#define KESTREL_CHANNEL_SELECT_INTERFACE_H_

#include <stdint.h>

#include "platform/com.h"

// clang-format off
DEFINE_GUID(IID_IChannelSelect, 0x0A580556, 0xC4C1, 0x49A9, 0xA1, 0x22, 0xC7, 0x65, 0xB2, 0x9A, 0xB8, 0x5B);
// clang-format on

struct IChannelSelect : public IUnknown {
  // Always 2: the selector works on stereo.
  STDMETHOD(GetChannelCount)(uint8_t* count) PURE;
  // 0 the left channel on both sides, 1 the right one, -1 (255) both as
  // they are; only the low byte counts, and anything else is E_FAIL.
  STDMETHOD(SetChannel)(int32_t channel) PURE;
  STDMETHOD(GetChannel)(uint8_t* channel) PURE;
};

#endif  // KESTREL_CHANNEL_SELECT_INTERFACE_H_
