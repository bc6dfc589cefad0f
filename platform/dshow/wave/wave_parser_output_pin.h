// The WAVE parser's output pin: a worker reads the data chunk in pieces of
// about 50 ms (whole blocks) and delivers them with stream times from the
// segment start. Seeking moves to the block holding the time asked; while
// active it flushes downstream and starts a new segment.

#ifndef PLATFORM_DSHOW_WAVE_WAVE_PARSER_OUTPUT_PIN_H_
#define PLATFORM_DSHOW_WAVE_WAVE_PARSER_OUTPUT_PIN_H_

#include <stdint.h>

#include <mutex>

#include "platform/dshow/baseclasses.h"
#include "platform/dshow/wave/wave_file_layout.h"

namespace platform {
namespace dshow {

class WaveParserOutputPin final : public CSourceStream,
                                  public CMediaTimeSeeking {
 public:
  // |reader| is referenced for the pin's life.
  WaveParserOutputPin(CSource* parser,
                      IAsyncReader* reader,
                      const audio::WaveFileLayout& layout,
                      const CMediaType& type,
                      HRESULT* phr);
  ~WaveParserOutputPin() override;

  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  HRESULT GetMediaType(CMediaType* pMediaType) override;
  using CSourceStream::GetMediaType;
  HRESULT DecideBufferSize(IMemAllocator* pAlloc,
                           ALLOCATOR_PROPERTIES* pRequest) override;
  HRESULT OnThreadStartPlay() override;
  HRESULT FillBuffer(IMediaSample* pSample) override;

  // IMediaSeeking (media time only).
  STDMETHODIMP GetCapabilities(DWORD* pCapabilities) override;
  STDMETHODIMP GetDuration(LONGLONG* pDuration) override;
  STDMETHODIMP GetStopPosition(LONGLONG* pStop) override;
  STDMETHODIMP GetCurrentPosition(LONGLONG* pCurrent) override;
  STDMETHODIMP SetPositions(LONGLONG* pCurrent,
                            DWORD dwCurrentFlags,
                            LONGLONG* pStop,
                            DWORD dwStopFlags) override;
  STDMETHODIMP GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) override;
  STDMETHODIMP GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) override;
  STDMETHODIMP SetRate(double dRate) override;
  STDMETHODIMP GetRate(double* pdRate) override;
  STDMETHODIMP GetPreroll(LONGLONG* pllPreroll) override;

 private:
  // The end of the data to deliver for |stop_|: the block holding it
  // included. Under |position_lock_|.
  uint64_t EndOffsetLocked() const;

  IAsyncReader* const reader_;
  const audio::WaveFileLayout layout_;
  const CMediaType type_;
  const LONG piece_bytes_;

  std::mutex position_lock_;
  REFERENCE_TIME stop_;
  uint64_t segment_offset_ = 0;  // Relative to the data chunk.
  uint64_t next_offset_ = 0;
  bool discontinuity_ = true;
};

}  // namespace dshow
}  // namespace platform

#endif  // PLATFORM_DSHOW_WAVE_WAVE_PARSER_OUTPUT_PIN_H_
