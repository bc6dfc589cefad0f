/*
 * Answers the time-format questions of IMediaSeeking for objects that work in media time only, so
 * no format is ever stored or converted. Queries compare the GUID they are given with
 * TIME_FORMAT_MEDIA_TIME, and setting the format merely accepts that one value. CheckCapabilities
 * builds its answer on whatever GetCapabilities reports.
 */
#include "platform/dshow/baseclasses/media_time_seeking.h"

#include "platform/dshow/guids.h"

namespace {

// A null format stands for the one in use, which is media time.
bool IsMediaTime(const GUID* format) {
  return !format || *format == TIME_FORMAT_MEDIA_TIME;
}

}  // namespace

STDMETHODIMP CMediaTimeSeeking::CheckCapabilities(DWORD* pCapabilities) {
  if (!pCapabilities)
    return E_POINTER;
  DWORD available = 0;
  HRESULT hr = GetCapabilities(&available);
  if (FAILED(hr))
    return hr;
  // The caller's request is cut down to what is available: asking 7 with 5 available leaves 5 and
  // gives S_FALSE, asking 2 leaves 0 and gives E_FAIL. Asking 0 gives S_OK.
  const DWORD asked = *pCapabilities;
  *pCapabilities = asked & available;
  if (*pCapabilities == asked)
    return S_OK;
  return *pCapabilities ? S_FALSE : E_FAIL;
}

STDMETHODIMP CMediaTimeSeeking::IsFormatSupported(const GUID* pFormat) {
  if (!pFormat)
    return E_POINTER;
  return *pFormat == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
}

STDMETHODIMP CMediaTimeSeeking::QueryPreferredFormat(GUID* pFormat) {
  if (!pFormat)
    return E_POINTER;
  *pFormat = TIME_FORMAT_MEDIA_TIME;
  return S_OK;
}

STDMETHODIMP CMediaTimeSeeking::GetTimeFormat(GUID* pFormat) {
  // The class-qualified call bypasses virtual dispatch, so overriding QueryPreferredFormat doesn't
  // change this answer.
  return CMediaTimeSeeking::QueryPreferredFormat(pFormat);
}

STDMETHODIMP CMediaTimeSeeking::IsUsingTimeFormat(const GUID* pFormat) {
  return CMediaTimeSeeking::IsFormatSupported(pFormat);
}

STDMETHODIMP CMediaTimeSeeking::SetTimeFormat(const GUID* pFormat) {
  if (!pFormat)
    return E_POINTER;
  return *pFormat == TIME_FORMAT_MEDIA_TIME ? S_OK : E_INVALIDARG;
}

STDMETHODIMP CMediaTimeSeeking::ConvertTimeFormat(LONGLONG* pTarget,
                                                  const GUID* pTargetFormat,
                                                  LONGLONG Source,
                                                  const GUID* pSourceFormat) {
  if (!pTarget)
    return E_POINTER;
  if (!IsMediaTime(pTargetFormat) || !IsMediaTime(pSourceFormat))
    return E_INVALIDARG;
  *pTarget = Source;
  return S_OK;
}
