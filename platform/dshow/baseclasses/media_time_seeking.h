// Answers shared by the IMediaSeeking and IMediaPosition implementations
// that work in media time (100 ns units) only. Inline, so the test filters
// can use them as well.

#ifndef PLATFORM_DSHOW_BASECLASSES_MEDIA_TIME_SEEKING_H_
#define PLATFORM_DSHOW_BASECLASSES_MEDIA_TIME_SEEKING_H_

#include <math.h>

#include "platform/dshow/guids.h"
#include "platform/dshow/interfaces.h"

namespace platform {
namespace dshow {

// A null format stands for the one in use, which is media time.
inline bool IsMediaTime(const GUID* format) {
  return !format || *format == TIME_FORMAT_MEDIA_TIME;
}

// IsFormatSupported and IsUsingTimeFormat.
inline HRESULT MediaTimeFormatSupported(const GUID* format) {
  if (!format)
    return E_POINTER;
  return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
}

// QueryPreferredFormat and GetTimeFormat.
inline HRESULT GetMediaTimeFormat(GUID* format) {
  if (!format)
    return E_POINTER;
  *format = TIME_FORMAT_MEDIA_TIME;
  return S_OK;
}

// ConvertTimeFormat: media time to media time is the same number.
inline HRESULT ConvertMediaTime(LONGLONG* target,
                                const GUID* target_format,
                                LONGLONG source,
                                const GUID* source_format) {
  if (!target)
    return E_POINTER;
  if (!IsMediaTime(target_format) || !IsMediaTime(source_format))
    return E_INVALIDARG;
  *target = source;
  return S_OK;
}

// CheckCapabilities against what the object can do: |*wanted| keeps the
// capabilities it has; S_OK with all of them, S_FALSE with some, E_FAIL
// with none.
inline HRESULT CheckSeekingCapabilities(DWORD available, DWORD* wanted) {
  if (!wanted)
    return E_POINTER;
  const DWORD asked = *wanted;
  *wanted = asked & available;
  if (*wanted == asked)
    return S_OK;
  return *wanted ? S_FALSE : E_FAIL;
}

// IMediaPosition works in seconds.
inline LONGLONG SecondsToMediaTime(REFTIME seconds) {
  return static_cast<LONGLONG>(llround(seconds * UNITS));
}

inline REFTIME MediaTimeToSeconds(LONGLONG media_time) {
  return static_cast<REFTIME>(media_time) / UNITS;
}

// IMediaPosition's automation booleans.
inline LONG OaBool(bool value) {
  return value ? -1 : 0;
}

}  // namespace dshow
}  // namespace platform

#endif  // PLATFORM_DSHOW_BASECLASSES_MEDIA_TIME_SEEKING_H_
