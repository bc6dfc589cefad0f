// Position pass-through: a filter's IMediaSeeking and IMediaPosition answered
// by the filter upstream of one of its input pins. A renderer's version
// answers the current position itself, from what it is rendering.

#ifndef PLATFORM_DSHOW_BASECLASSES_POS_PASS_THRU_H_
#define PLATFORM_DSHOW_BASECLASSES_POS_PASS_THRU_H_

#include <mutex>

#include "platform/dshow/baseclasses/media_position.h"
#include "platform/dshow/baseclasses/unknown.h"
#include "platform/dshow/interfaces.h"

// IMediaPosition is answered over the IMediaSeeking calls below.
class PLATFORM_EXPORT CPosPassThru : public CUnknown,
                                     public IMediaSeeking,
                                     public CMediaPositionOverSeeking {
 public:
  // |pPin| is an input pin of the owning filter (not referenced: the owner
  // keeps both alive).
  CPosPassThru(LPCWSTR pName, LPUNKNOWN pUnk, HRESULT* phr, IPin* pPin);

  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  // IMediaSeeking: VFW_E_NOT_CONNECTED when the pin is not connected,
  // E_NOTIMPL when the upstream pin does not seek.
  STDMETHODIMP GetCapabilities(DWORD* pCapabilities) override;
  STDMETHODIMP CheckCapabilities(DWORD* pCapabilities) override;
  STDMETHODIMP IsFormatSupported(const GUID* pFormat) override;
  STDMETHODIMP QueryPreferredFormat(GUID* pFormat) override;
  STDMETHODIMP GetTimeFormat(GUID* pFormat) override;
  STDMETHODIMP IsUsingTimeFormat(const GUID* pFormat) override;
  STDMETHODIMP SetTimeFormat(const GUID* pFormat) override;
  STDMETHODIMP GetDuration(LONGLONG* pDuration) override;
  STDMETHODIMP GetStopPosition(LONGLONG* pStop) override;
  STDMETHODIMP GetCurrentPosition(LONGLONG* pCurrent) override;
  STDMETHODIMP ConvertTimeFormat(LONGLONG* pTarget,
                                 const GUID* pTargetFormat,
                                 LONGLONG Source,
                                 const GUID* pSourceFormat) override;
  STDMETHODIMP SetPositions(LONGLONG* pCurrent,
                            DWORD dwCurrentFlags,
                            LONGLONG* pStop,
                            DWORD dwStopFlags) override;
  STDMETHODIMP GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) override;
  STDMETHODIMP GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) override;
  STDMETHODIMP SetRate(double dRate) override;
  STDMETHODIMP GetRate(double* pdRate) override;
  STDMETHODIMP GetPreroll(LONGLONG* pllPreroll) override;

 protected:
  IMediaSeeking* PositionSeeking() override { return this; }
  // The upstream pin's IMediaSeeking, referenced.
  HRESULT GetPeerSeeking(IMediaSeeking** ppSeeking);

 private:
  IPin* const m_pPin;
};

// What a renderer tells its position pass-through: the media position being
// rendered now (segment start plus the stream time, held while paused).
// S_FALSE or a failure when it has none (stopped), and the question goes
// upstream.
class CRendererPosition {
 public:
  virtual HRESULT GetRenderPosition(REFERENCE_TIME* pPosition) = 0;

 protected:
  ~CRendererPosition() = default;
};

class PLATFORM_EXPORT CRendererPosPassThru : public CPosPassThru {
 public:
  // |pRenderer| (optional, not referenced) answers the current position.
  CRendererPosPassThru(LPCWSTR pName,
                       LPUNKNOWN pUnk,
                       HRESULT* phr,
                       IPin* pPin,
                       CRendererPosition* pRenderer = nullptr);

  // The media times of the sample being rendered, the answer when the
  // renderer gives none.
  HRESULT RegisterMediaTime(IMediaSample* pMediaSample);
  HRESULT RegisterMediaTime(LONGLONG StartTime, LONGLONG EndTime);
  HRESULT ResetMediaTime();
  // At the end of the stream the position is the stop position.
  HRESULT EOS();
  HRESULT GetMediaTime(LONGLONG* pStartTime, LONGLONG* pEndTime);

  STDMETHODIMP GetCurrentPosition(LONGLONG* pCurrent) override;
  STDMETHODIMP GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) override;

 private:
  CRendererPosition* const m_pRenderer;
  std::mutex m_PositionLock;
  bool m_bReset = true;
  LONGLONG m_StartMedia = 0;
  LONGLONG m_EndMedia = 0;
};

#endif  // PLATFORM_DSHOW_BASECLASSES_POS_PASS_THRU_H_
