// Interfaces of the splitter framework besides seeking and buffering.

#ifndef KESTREL_SPLITTER_INTERFACES_H_
#define KESTREL_SPLITTER_INTERFACES_H_

#include <stdint.h>

#include "platform/com.h"

// clang-format off
DEFINE_GUID(IID_IMediaTypeDetecting, 0x93F59C44, 0xAFFC, 0x430D, 0x94, 0x4D, 0x3C, 0x90, 0x0C, 0xEE, 0x3F, 0x02);
DEFINE_GUID(IID_IGetAudioInfo, 0xCC9DB70E, 0xD824, 0x4BB1, 0x89, 0x14, 0x2E, 0x21, 0xEE, 0xE3, 0xAC, 0x90);
// clang-format on

// The buffering listener a splitter gives to a source that can still be
// waiting for data: the source calls Invoke(0) when a read has to wait.
// Streams receive it as an IUnknown that is this face.
struct IAsyncCallback : public IUnknown {
  STDMETHOD(Invoke)(int32_t unused) PURE;
};

// Whether a splitter insists on a frame right after the leading tags. The
// graph builder switches it off for its second, more lenient round.
struct IMediaTypeDetecting : public IUnknown {
  STDMETHOD(SetMediaTypeDetecting)(bool on) PURE;
  STDMETHOD_(bool, IsMediaTypeDetecting)() PURE;
};

// The audio format of a splitter output pin's connection.
struct IGetAudioInfo : public IUnknown {
  STDMETHOD(GetBitrate)(int32_t* bits_per_second) PURE;
  STDMETHOD(GetChannels)(int16_t* channels) PURE;
  STDMETHOD(GetFormatTag)(int16_t* tag) PURE;
  STDMETHOD(GetSampleRate)(int32_t* rate) PURE;
  STDMETHOD(GetBitsPerSample)(int16_t* bits) PURE;
};

#endif  // KESTREL_SPLITTER_INTERFACES_H_
