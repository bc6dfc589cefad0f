// The buffering interfaces between the engine and a splitter: the splitter
// measures what lies read ahead and tells the engine's listener when playback
// starves and when it may go on.

#ifndef KESTREL_BUFFERING_INTERFACES_H_
#define KESTREL_BUFFERING_INTERFACES_H_

#include <stdint.h>

#include "platform/com.h"

// clang-format off
DEFINE_GUID(IID_IBufferingControl, 0x590AECD3, 0x7BE4, 0x4408, 0xAC, 0x73, 0x32, 0x98, 0xEE, 0x1F, 0x33, 0xA2);
// clang-format on

// Implemented by the engine.
struct IBufferingEventListener : public IUnknown {
  STDMETHOD(OnBufferingBegin)() PURE;
  STDMETHOD(OnBufferingEnd)() PURE;
};

struct IBufferingControl : public IUnknown {
  STDMETHOD_(int64_t, GetReadAheadTime)() PURE;
  STDMETHOD_(int64_t, GetBufferedTime)() PURE;
  STDMETHOD_(int64_t, GetDuration)() PURE;
  STDMETHOD_(int64_t, GetStartBufferSpan)() PURE;
  STDMETHOD(SetReadAheadTime)(int64_t time) PURE;
  STDMETHOD_(void, SetBufferingEventListener)
  (IBufferingEventListener* listener) PURE;
  STDMETHOD(SetStartBufferSpan)(int64_t span) PURE;
};

#endif  // KESTREL_BUFFERING_INTERFACES_H_
