// The channel choice of the "Audio Channel Selector" filter.

#ifndef KESTREL_CHANNEL_SELECT_INTERFACE_H_
#define KESTREL_CHANNEL_SELECT_INTERFACE_H_

#include "platform/com.h"

// clang-format off
DEFINE_GUID(IID_IChannelSelect, 0x0A580556, 0xC4C1, 0x49A9, 0xA1, 0x22, 0xC7, 0x65, 0xB2, 0x9A, 0xB8, 0x5B);
// clang-format on

struct IChannelSelect : public IUnknown {
  // -1 both channels, 0 or 1 one of them; E_FAIL for anything else.
  STDMETHOD(SetChannel)(int channel) PURE;
};

#endif  // KESTREL_CHANNEL_SELECT_INTERFACE_H_
