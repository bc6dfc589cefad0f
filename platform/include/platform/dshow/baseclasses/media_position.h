// CMediaPositionOverSeeking: IMediaPosition (seconds, automation booleans)
// answered through the same object's IMediaSeeking (media time). IDispatch
// has no type library: GetTypeInfoCount answers 0 and the other IDispatch
// calls fail with E_NOTIMPL.

#ifndef PLATFORM_DSHOW_BASECLASSES_MEDIA_POSITION_H_
#define PLATFORM_DSHOW_BASECLASSES_MEDIA_POSITION_H_

#include "platform/dshow/interfaces.h"

class PLATFORM_EXPORT CMediaPositionOverSeeking : public IMediaPosition {
 public:
  // IDispatch
  STDMETHODIMP GetTypeInfoCount(UINT* pctinfo) override;
  STDMETHODIMP GetTypeInfo(UINT iTInfo,
                           LCID lcid,
                           ITypeInfo** ppTInfo) override;
  STDMETHODIMP GetIDsOfNames(REFIID riid,
                             LPOLESTR* rgszNames,
                             UINT cNames,
                             LCID lcid,
                             DISPID* rgDispId) override;
  STDMETHODIMP Invoke(DISPID dispIdMember,
                      REFIID riid,
                      LCID lcid,
                      WORD wFlags,
                      DISPPARAMS* pDispParams,
                      VARIANT* pVarResult,
                      EXCEPINFO* pExcepInfo,
                      UINT* puArgErr) override;

  // IMediaPosition. A getter whose IMediaSeeking call fails returns that
  // failure with 0 (or OAFALSE) stored, so the caller never reads garbage.
  STDMETHODIMP get_Duration(REFTIME* plength) override;
  STDMETHODIMP put_CurrentPosition(REFTIME llTime) override;
  STDMETHODIMP get_CurrentPosition(REFTIME* pllTime) override;
  STDMETHODIMP get_StopTime(REFTIME* pllTime) override;
  STDMETHODIMP put_StopTime(REFTIME llTime) override;
  STDMETHODIMP get_PrerollTime(REFTIME* pllTime) override;
  // E_NOTIMPL: the preroll is the filters' to say.
  STDMETHODIMP put_PrerollTime(REFTIME llTime) override;
  STDMETHODIMP put_Rate(double dRate) override;
  STDMETHODIMP get_Rate(double* pdRate) override;
  // OATRUE or OAFALSE from the capabilities; GetCapabilities' failure (no
  // upstream seeking, nothing in the graph seeks) is returned as it comes.
  STDMETHODIMP CanSeekForward(LONG* pCanSeekForward) override;
  STDMETHODIMP CanSeekBackward(LONG* pCanSeekBackward) override;

 protected:
  ~CMediaPositionOverSeeking() = default;

  // The object's own IMediaSeeking (not referenced).
  virtual IMediaSeeking* PositionSeeking() = 0;

 private:
  HRESULT CanSeek(DWORD capability, LONG* can);
};

#endif  // PLATFORM_DSHOW_BASECLASSES_MEDIA_POSITION_H_
