// The technical facts of a medium read straight from a byte source, without
// a filter graph: the library's own containers and the outside codec
// module's "QueryMediaInfo" are asked in turn, first with strict format
// detection and then once more with detection relaxed.

#ifndef KESTREL_ENGINE_DECODING_INSTANT_MEDIA_INFO_H_
#define KESTREL_ENGINE_DECODING_INSTANT_MEDIA_INFO_H_

#include <stdint.h>

#include <string>

#include "platform/com.h"

struct ISourceStream;

// The host's receiver of the codec name.
struct IInstantMediaInfoSink : public IUnknown {
  virtual void STDMETHODCALLTYPE Reserved() = 0;
  // |codec| is valid during the call only.
  virtual void STDMETHODCALLTYPE SetCodecName(const wchar_t* codec) = 0;
};

// Every out-pointer may be null. False when nothing recognised the medium.
// The source's position is moved; nobody else may read it meanwhile.
bool GetInstantMediaInfoFromSource(ISourceStream* source,
                                   int64_t* duration,
                                   INT* bitrate,
                                   IInstantMediaInfoSink* sink,
                                   INT* tracks,
                                   INT* sample_rate,
                                   INT* channels,
                                   INT* bits_per_sample,
                                   INT* data_offset,
                                   INT* data_length);

// The short codec name of a media subtype; empty text when it is unknown.
std::wstring CodecNameForSubtype(const GUID& subtype);

#endif  // KESTREL_ENGINE_DECODING_INSTANT_MEDIA_INFO_H_
