// The PCM ramp source and its seeking pin.

#include <string.h>

#include <algorithm>

#include "dshow_filters/test_filters.h"

namespace dshow_test {
namespace {

// Generates a ramp of PCM frames on a worker thread and answers seeks on the same pin. When the
// worker starts playing it announces the segment, then fills one buffer after another until it
// reaches the stop position. Progress is kept in frames and the stop in 100 ns units, with two
// helpers converting between them. The worker and the seeking callers share these positions under
// position_lock_. A seek on an active stream has to flush, stop the worker, move the position, end
// the flush and restart the worker, in that order.
class PcmStream : public CSourceStream, public CMediaTimeSeeking {
 public:
  // FramesToTime reads options_.rate, so options_ must stay declared before stop_. The default 800
  // frames at 8000 a second give a stop of 1000000 units.
  PcmStream(PcmSource* source, const PcmSource::Options& options, HRESULT* phr)
      : CSourceStream(L"pcm stream", phr, source, L"Out"),
        options_(options),
        stop_(FramesToTime(options.total_frames)) {}

  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IMediaSeeking)
      return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    return CSourceStream::NonDelegatingQueryInterface(riid, ppv);
  }

  HRESULT GetMediaType(CMediaType* pMediaType) override {
    *pMediaType = PcmType(options_.rate);
    return S_OK;
  }

  HRESULT DecideBufferSize(IMemAllocator* pAlloc,
                           ALLOCATOR_PROPERTIES* pRequest) override {
    ALLOCATOR_PROPERTIES request = *pRequest, actual = {};
    request.cBuffers = std::max(request.cBuffers, options_.buffers);
    request.cbBuffer =
        std::max(request.cbBuffer, options_.frames_per_sample * 2);
    // Downstream may leave the alignment at 0, but an allocator needs at least 1.
    request.cbAlign = std::max<LONG>(request.cbAlign, 1);
    HRESULT hr = pAlloc->SetProperties(&request, &actual);
    if (FAILED(hr))
      return hr;
    // SetProperties can succeed with other values than those requested, so the size actually
    // granted decides.
    return actual.cbBuffer >= request.cbBuffer ? S_OK : E_FAIL;
  }

  // Runs on the worker before its first FillBuffer of each start, so the restart after a seek
  // announces the new segment too. Both values are copied under the lock and delivered after it is
  // released, so the call downstream does not block position queries.
  HRESULT OnThreadStartPlay() override {
    REFERENCE_TIME start, stop;
    {
      std::lock_guard<std::mutex> lock(position_lock_);
      start = FramesToTime(segment_frame_);
      stop = stop_;
    }
    return DeliverNewSegment(start, stop, 1.0);
  }

  HRESULT FillBuffer(IMediaSample* pSample) override {
    // Called before the lock is taken, so a slow callback does not hold up seeking calls. filled_
    // is never reset, so the callback runs once in the pin's life and not again after a seek.
    if (!filled_ && options_.before_first_sample)
      options_.before_first_sample();
    filled_ = true;
    std::lock_guard<std::mutex> lock(position_lock_);
    const LONGLONG end_frame =
        std::min(options_.total_frames, TimeToFrames(stop_));
    // S_FALSE makes the base class end its loop and deliver the end of the stream.
    if (next_frame_ >= end_frame)
      return S_FALSE;
    // The last sample may be short: with 80 frames a sample, next_frame_ at 760 and the end at
    // 790, it carries 30.
    LONG frames = static_cast<LONG>(std::min<LONGLONG>(
        options_.frames_per_sample, end_frame - next_frame_));
    // The buffer has the final say on the size, at two bytes a frame.
    frames = std::min<LONG>(frames, pSample->GetSize() / 2);
    BYTE* data = nullptr;
    pSample->GetPointer(&data);
    for (LONG i = 0; i < frames; ++i) {
      int16_t value = RampValue(next_frame_ + i);
      memcpy(data + 2 * i, &value, sizeof(value));
    }
    pSample->SetActualDataLength(frames * 2);
    // Stream times count from the segment start, media times from frame 0. After a seek to frame
    // 400 at 8000 a second, the first 80 frames get stream times 0 to 100000 and media times 400
    // to 480.
    REFERENCE_TIME start = FramesToTime(next_frame_ - segment_frame_);
    REFERENCE_TIME stop = FramesToTime(next_frame_ + frames - segment_frame_);
    pSample->SetTime(&start, &stop);
    LONGLONG media_start = next_frame_;
    LONGLONG media_stop = next_frame_ + frames;
    pSample->SetMediaTime(&media_start, &media_stop);
    pSample->SetSyncPoint(TRUE);
    // Marks only the first sample after creation or after a seek.
    pSample->SetDiscontinuity(discontinuity_);
    discontinuity_ = false;
    next_frame_ += frames;
    return S_OK;
  }

  // IMediaSeeking
  STDMETHODIMP GetCapabilities(DWORD* pCapabilities) override {
    if (!pCapabilities)
      return E_POINTER;
    *pCapabilities = kCapabilities;
    return S_OK;
  }
  STDMETHODIMP GetDuration(LONGLONG* pDuration) override {
    if (!pDuration)
      return E_POINTER;
    *pDuration = FramesToTime(options_.total_frames);
    return S_OK;
  }
  STDMETHODIMP GetStopPosition(LONGLONG* pStop) override {
    if (!pStop)
      return E_POINTER;
    std::lock_guard<std::mutex> lock(position_lock_);
    *pStop = stop_;
    return S_OK;
  }
  // Gives the next frame to be generated, which runs ahead of what downstream has rendered by the
  // samples still queued.
  STDMETHODIMP GetCurrentPosition(LONGLONG* pCurrent) override {
    if (!pCurrent)
      return E_POINTER;
    std::lock_guard<std::mutex> lock(position_lock_);
    *pCurrent = FramesToTime(next_frame_);
    return S_OK;
  }
  STDMETHODIMP SetPositions(LONGLONG* pCurrent,
                            DWORD dwCurrentFlags,
                            LONGLONG* pStop,
                            DWORD dwStopFlags) override;
  STDMETHODIMP GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) override {
    if (pCurrent)
      GetCurrentPosition(pCurrent);
    if (pStop)
      GetStopPosition(pStop);
    return S_OK;
  }
  STDMETHODIMP GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) override {
    if (pEarliest)
      *pEarliest = 0;
    if (pLatest)
      *pLatest = FramesToTime(options_.total_frames);
    return S_OK;
  }
  STDMETHODIMP SetRate(double dRate) override {
    return dRate == 1.0 ? S_OK : E_INVALIDARG;
  }
  STDMETHODIMP GetRate(double* pdRate) override {
    if (!pdRate)
      return E_POINTER;
    *pdRate = 1.0;
    return S_OK;
  }
  STDMETHODIMP GetPreroll(LONGLONG* pllPreroll) override {
    if (!pllPreroll)
      return E_POINTER;
    *pllPreroll = 0;
    return S_OK;
  }

 private:
  static constexpr DWORD kCapabilities =
      AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards |
      AM_SEEKING_CanSeekBackwards | AM_SEEKING_CanGetCurrentPos |
      AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration;

  REFERENCE_TIME FramesToTime(LONGLONG frames) const {
    return frames * UNITS / options_.rate;
  }
  // At 8000 a second a frame lasts 1250 units, so 1250 gives 1 frame and 1251 gives 2.
  LONGLONG TimeToFrames(REFERENCE_TIME time) const {
    // Rounded up, so that a stop inside a frame still delivers it.
    return (time * options_.rate + UNITS - 1) / UNITS;
  }
  // A relative move adds to current, so the caller must pass the matching base: the next frame's
  // time for the start, stop_ for the stop.
  static LONGLONG Apply(DWORD flags, LONGLONG value, LONGLONG current) {
    switch (flags & AM_SEEKING_PositioningBitsMask) {
      case AM_SEEKING_AbsolutePositioning:
        return value;
      case AM_SEEKING_RelativePositioning:
        return current + value;
      default:
        return current;
    }
  }

  const PcmSource::Options options_;
  std::mutex position_lock_;
  // In 100 ns units; SetPositions keeps it between 0 and the duration.
  REFERENCE_TIME stop_;
  LONGLONG segment_frame_ = 0;  // First frame of the segment.
  LONGLONG next_frame_ = 0;
  bool discontinuity_ = true;
  // The source thread's alone.
  bool filled_ = false;
};

STDMETHODIMP PcmStream::SetPositions(LONGLONG* pCurrent,
                                     DWORD dwCurrentFlags,
                                     LONGLONG* pStop,
                                     DWORD dwStopFlags) {
  const bool seek = (dwCurrentFlags & AM_SEEKING_PositioningBitsMask) != 0;
  const bool new_stop = (dwStopFlags & AM_SEEKING_PositioningBitsMask) != 0;
  if ((seek && !pCurrent) || (new_stop && !pStop))
    return E_POINTER;
  const REFERENCE_TIME duration = FramesToTime(options_.total_frames);
  if (!seek) {
    // Moving only the end needs no flush.
    std::lock_guard<std::mutex> lock(position_lock_);
    if (new_stop)
      stop_ =
          std::clamp<LONGLONG>(Apply(dwStopFlags, *pStop, stop_), 0, duration);
    return S_OK;
  }
  // Held for the whole seek, so the filter cannot change state between stopping the worker and
  // restarting it. It is taken before position_lock_.
  CAutoLock state_lock(m_pSourceFilter->pStateLock());
  const bool active = ThreadExists();
  if (active) {
    // Downstream drops what it holds, which frees the worker; then the
    // worker stops before the position moves.
    DeliverBeginFlush();
    CSourceStream::Stop();
  }
  {
    // Released before the worker restarts, since both OnThreadStartPlay and FillBuffer take this
    // lock.
    std::lock_guard<std::mutex> lock(position_lock_);
    LONGLONG start = std::clamp<LONGLONG>(
        Apply(dwCurrentFlags, *pCurrent, FramesToTime(next_frame_)), 0,
        duration);
    if (new_stop)
      stop_ =
          std::clamp<LONGLONG>(Apply(dwStopFlags, *pStop, stop_), 0, duration);
    // Rounds down to a whole frame: at 8000 a second a time of 1300 becomes frame 1, and the
    // caller asking for the time back gets 1250.
    next_frame_ = segment_frame_ = start * options_.rate / UNITS;
    discontinuity_ = true;
    if (dwCurrentFlags & AM_SEEKING_ReturnTime)
      *pCurrent = FramesToTime(next_frame_);
  }
  if (active) {
    // Downstream refuses samples while it flushes, so the flush must end before the worker
    // delivers again.
    DeliverEndFlush();
    CSourceStream::Run();
  }
  return S_OK;
}

}  // namespace

PcmSource::PcmSource(const Options& options, LPUNKNOWN outer)
    : CSource(L"pcm source", outer, GUID_NULL) {
  HRESULT hr = S_OK;
  // The base constructor adds the pin to this source, which owns and deletes it, so the pointer is
  // not kept.
  new PcmStream(this, options, &hr);
}

PcmSource* PcmSource::Create(const Options& options, LPUNKNOWN outer) {
  auto* source = new PcmSource(options, outer);
  // The object starts with a count of zero. A plain AddRef would go to the outer object when there
  // is one; this one counts on the source itself.
  source->NonDelegatingAddRef();
  return source;
}

}  // namespace dshow_test
