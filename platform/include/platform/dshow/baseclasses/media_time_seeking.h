// CMediaTimeSeeking: the IMediaSeeking answers of an object that seeks in
// media time (100 ns units) only. The object gives its capabilities and
// positions; the time format questions, conversion and CheckCapabilities
// are answered here, the same way for every such object.

#ifndef PLATFORM_DSHOW_BASECLASSES_MEDIA_TIME_SEEKING_H_
#define PLATFORM_DSHOW_BASECLASSES_MEDIA_TIME_SEEKING_H_

#include "platform/dshow/interfaces.h"

class PLATFORM_EXPORT CMediaTimeSeeking : public IMediaSeeking {
 public:
  // S_OK with every capability asked for, S_FALSE with some (|*pCapabilities|
  // keeps those), E_FAIL with none; GetCapabilities' failure as it comes.
  STDMETHODIMP CheckCapabilities(DWORD* pCapabilities) override;
  // S_OK for TIME_FORMAT_MEDIA_TIME, else S_FALSE; E_POINTER for null.
  STDMETHODIMP IsFormatSupported(const GUID* pFormat) override;
  STDMETHODIMP QueryPreferredFormat(GUID* pFormat) override;
  STDMETHODIMP GetTimeFormat(GUID* pFormat) override;
  STDMETHODIMP IsUsingTimeFormat(const GUID* pFormat) override;
  // S_OK for media time, E_INVALIDARG for another format.
  STDMETHODIMP SetTimeFormat(const GUID* pFormat) override;
  // Media time to media time (a null format meaning media time) is the same
  // number; any other format is E_INVALIDARG.
  STDMETHODIMP ConvertTimeFormat(LONGLONG* pTarget,
                                 const GUID* pTargetFormat,
                                 LONGLONG Source,
                                 const GUID* pSourceFormat) override;

 protected:
  ~CMediaTimeSeeking() = default;
};

#endif  // PLATFORM_DSHOW_BASECLASSES_MEDIA_TIME_SEEKING_H_
