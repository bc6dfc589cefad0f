#include "platform/dshow/baseclasses/media_position.h"

#include <math.h>

namespace {

LONGLONG SecondsToMediaTime(REFTIME seconds) {
  return static_cast<LONGLONG>(llround(seconds * UNITS));
}

// Calls |get| for a media time and stores it in seconds; 0 on failure.
template <class Get>
HRESULT GetSeconds(REFTIME* seconds, Get get) {
  if (!seconds)
    return E_POINTER;
  LONGLONG media_time = 0;
  HRESULT hr = get(&media_time);
  *seconds = SUCCEEDED(hr) ? static_cast<REFTIME>(media_time) / UNITS : 0;
  return hr;
}

}  // namespace

STDMETHODIMP CMediaPositionOverSeeking::GetTypeInfoCount(UINT* pctinfo) {
  if (!pctinfo)
    return E_POINTER;
  *pctinfo = 0;
  return S_OK;
}

STDMETHODIMP CMediaPositionOverSeeking::GetTypeInfo(UINT,
                                                    LCID,
                                                    ITypeInfo** ppTInfo) {
  if (ppTInfo)
    *ppTInfo = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP CMediaPositionOverSeeking::GetIDsOfNames(REFIID,
                                                      LPOLESTR*,
                                                      UINT,
                                                      LCID,
                                                      DISPID*) {
  return E_NOTIMPL;
}

STDMETHODIMP CMediaPositionOverSeeking::Invoke(DISPID,
                                               REFIID,
                                               LCID,
                                               WORD,
                                               DISPPARAMS*,
                                               VARIANT*,
                                               EXCEPINFO*,
                                               UINT*) {
  return E_NOTIMPL;
}

STDMETHODIMP CMediaPositionOverSeeking::get_Duration(REFTIME* plength) {
  return GetSeconds(plength, [this](LONGLONG* time) {
    return PositionSeeking()->GetDuration(time);
  });
}

STDMETHODIMP CMediaPositionOverSeeking::put_CurrentPosition(REFTIME llTime) {
  LONGLONG position = SecondsToMediaTime(llTime);
  return PositionSeeking()->SetPositions(&position,
                                         AM_SEEKING_AbsolutePositioning,
                                         nullptr, AM_SEEKING_NoPositioning);
}

STDMETHODIMP CMediaPositionOverSeeking::get_CurrentPosition(REFTIME* pllTime) {
  return GetSeconds(pllTime, [this](LONGLONG* time) {
    return PositionSeeking()->GetCurrentPosition(time);
  });
}

STDMETHODIMP CMediaPositionOverSeeking::get_StopTime(REFTIME* pllTime) {
  return GetSeconds(pllTime, [this](LONGLONG* time) {
    return PositionSeeking()->GetStopPosition(time);
  });
}

STDMETHODIMP CMediaPositionOverSeeking::put_StopTime(REFTIME llTime) {
  LONGLONG stop = SecondsToMediaTime(llTime);
  return PositionSeeking()->SetPositions(nullptr, AM_SEEKING_NoPositioning,
                                         &stop, AM_SEEKING_AbsolutePositioning);
}

STDMETHODIMP CMediaPositionOverSeeking::get_PrerollTime(REFTIME* pllTime) {
  return GetSeconds(pllTime, [this](LONGLONG* time) {
    return PositionSeeking()->GetPreroll(time);
  });
}

STDMETHODIMP CMediaPositionOverSeeking::put_PrerollTime(REFTIME) {
  return E_NOTIMPL;
}

STDMETHODIMP CMediaPositionOverSeeking::put_Rate(double dRate) {
  return PositionSeeking()->SetRate(dRate);
}

STDMETHODIMP CMediaPositionOverSeeking::get_Rate(double* pdRate) {
  if (!pdRate)
    return E_POINTER;
  return PositionSeeking()->GetRate(pdRate);
}

HRESULT CMediaPositionOverSeeking::CanSeek(DWORD capability, LONG* can) {
  if (!can)
    return E_POINTER;
  DWORD capabilities = 0;
  HRESULT hr = PositionSeeking()->GetCapabilities(&capabilities);
  *can = SUCCEEDED(hr) && (capabilities & capability) ? OATRUE : OAFALSE;
  return hr;
}

STDMETHODIMP CMediaPositionOverSeeking::CanSeekForward(LONG* pCanSeekForward) {
  return CanSeek(AM_SEEKING_CanSeekForwards, pCanSeekForward);
}

STDMETHODIMP CMediaPositionOverSeeking::CanSeekBackward(
    LONG* pCanSeekBackward) {
  return CanSeek(AM_SEEKING_CanSeekBackwards, pCanSeekBackward);
}
