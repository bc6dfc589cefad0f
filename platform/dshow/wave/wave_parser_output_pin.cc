/*
 * Streams a byte range of a file as timed samples and lets a client move within it. The base
 * class's worker thread announces a segment in OnThreadStartPlay, then calls FillBuffer until that
 * returns S_FALSE. The worker and the seeking calls share the stop time and two byte offsets, the
 * segment's start and the next read, guarded by position_lock_. The layout turns offsets into
 * times and back. A seek stops the worker, moves both offsets and runs it again, taking the
 * filter's state lock before position_lock_.
 */
#include "platform/dshow/wave/wave_parser_output_pin.h"

#include <algorithm>

namespace platform {
namespace dshow {

namespace {

constexpr DWORD kPinCapabilities =
    AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards |
    AM_SEEKING_CanSeekBackwards | AM_SEEKING_CanGetCurrentPos |
    AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration;
constexpr LONG kPiecesPerSecond = 20;
// PieceBytes rounds this cap down to whole blocks; a single block larger than the cap is still
// used whole.
constexpr LONG kMaxPieceBytes = 1 << 20;
constexpr LONG kBuffers = 4;

// Without positioning bits the position stays as it is. The result may lie outside the stream, so
// SetPositions clamps it: 5 s moved by -8 s gives -3 s, which becomes 0.
LONGLONG Apply(DWORD flags, LONGLONG value, LONGLONG current) {
  switch (flags & AM_SEEKING_PositioningBitsMask) {
    case AM_SEEKING_AbsolutePositioning:
      return value;
    case AM_SEEKING_RelativePositioning:
      return current + value;
    case AM_SEEKING_IncrementalPositioning:
      return current + value;
    default:
      return current;
  }
}

// About 1/20 s of whole blocks, at least one block.
LONG PieceBytes(const audio::WaveFileLayout& layout) {
  const int64_t align = std::max(1, layout.block_align());
  // The time of many blocks is measured, not of one, so rounding to 100 ns units hardly matters.
  // At 8000 four-byte blocks a second the probe takes 12500000 units, which gives 8000 blocks a
  // second, 400 a piece and 1600 bytes.
  constexpr int64_t kProbeBlocks = 10000;
  const int64_t probe_time = layout.TimeForBlockOffset(kProbeBlocks * align);
  int64_t blocks =
      probe_time > 0 ? kProbeBlocks * UNITS / probe_time / kPiecesPerSecond : 1;
  // The inner max keeps the upper bound at 1 or more when a block exceeds the cap; std::clamp is
  // undefined for a lower bound above the upper one.
  blocks = std::clamp<int64_t>(blocks, 1,
                               std::max<int64_t>(1, kMaxPieceBytes / align));
  return static_cast<LONG>(blocks * align);
}

}  // namespace

// The stop position starts at the full duration, so without a seek the data is delivered to its
// end.
WaveParserOutputPin::WaveParserOutputPin(CSource* parser,
                                         IAsyncReader* reader,
                                         const audio::WaveFileLayout& layout,
                                         const CMediaType& type,
                                         HRESULT* phr)
    : CSourceStream(L"wave parser output", phr, parser, L"output"),
      reader_(reader),
      layout_(layout),
      type_(type),
      piece_bytes_(PieceBytes(layout)),
      stop_(layout.Duration()) {
  reader_->AddRef();
}

WaveParserOutputPin::~WaveParserOutputPin() {
  // The worker reads through the reader: it ends first.
  if (ThreadExists()) {
    // Exit tells the worker to leave its loop, and Close waits until the thread has ended.
    Exit();
    Close();
  }
  reader_->Release();
}

STDMETHODIMP WaveParserOutputPin::NonDelegatingQueryInterface(REFIID riid,
                                                              void** ppv) {
  if (riid == IID_IMediaSeeking)
    return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
  return CSourceStream::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT WaveParserOutputPin::GetMediaType(CMediaType* pMediaType) {
  *pMediaType = type_;
  return S_OK;
}

// The peer's wishes are only raised, never lowered, so a larger buffer asked for downstream is
// kept.
HRESULT WaveParserOutputPin::DecideBufferSize(IMemAllocator* pAlloc,
                                              ALLOCATOR_PROPERTIES* pRequest) {
  ALLOCATOR_PROPERTIES request = *pRequest;
  ALLOCATOR_PROPERTIES actual = {};
  request.cBuffers = std::max(request.cBuffers, kBuffers);
  request.cbBuffer = std::max(request.cbBuffer, piece_bytes_);
  request.cbAlign = std::max<LONG>(request.cbAlign, 1);
  HRESULT hr = pAlloc->SetProperties(&request, &actual);
  if (FAILED(hr))
    return hr;
  // An allocator may succeed and still grant less than requested; a buffer too small for one piece
  // fails the connection here.
  return actual.cbBuffer >= piece_bytes_ ? S_OK : E_FAIL;
}

// With blocks of 1024 bytes and 0.1 s, a stop at 0.25 s finds offset 2048, which starts at 0.2 s,
// so one block is added and the end is 3072. A stop at exactly 0.2 s ends at 2048. The final min
// keeps the added block within the data.
uint64_t WaveParserOutputPin::EndOffsetLocked() const {
  uint64_t end = layout_.BlockOffsetForTime(stop_);
  if (layout_.TimeForBlockOffset(end) < stop_)
    end += static_cast<uint64_t>(layout_.block_align());
  return std::min(end, layout_.data_length());
}

HRESULT WaveParserOutputPin::OnThreadStartPlay() {
  REFERENCE_TIME start;
  REFERENCE_TIME stop;
  {
    // The values are copied under the lock and delivered after it is released: std::mutex is not
    // recursive, so a downstream call back into the position getters would otherwise deadlock.
    std::lock_guard<std::mutex> lock(position_lock_);
    start = layout_.TimeForBlockOffset(segment_offset_);
    stop = stop_;
  }
  return DeliverNewSegment(start, stop, 1.0);
}

HRESULT WaveParserOutputPin::FillBuffer(IMediaSample* pSample) {
  std::lock_guard<std::mutex> lock(position_lock_);
  const uint64_t end = EndOffsetLocked();
  // S_FALSE makes the base class's loop send end of stream. The end is worked out anew for each
  // piece, so a stop position moved meanwhile takes effect here.
  if (next_offset_ >= end)
    return S_FALSE;
  const uint64_t align = static_cast<uint64_t>(layout_.block_align());
  uint64_t room =
      static_cast<uint64_t>(std::min<LONG>(piece_bytes_, pSample->GetSize()));
  // Trims to whole blocks: room for 5000 bytes with 2048-byte blocks becomes 4096.
  if (room >= align)
    room -= room % align;
  const uint64_t bytes = std::min(room, end - next_offset_);
  BYTE* data = nullptr;
  HRESULT hr = pSample->GetPointer(&data);
  if (FAILED(hr))
    return hr;
  hr = reader_->SyncRead(
      static_cast<LONGLONG>(layout_.data_offset() + next_offset_),
      static_cast<LONG>(bytes), data);
  // SyncRead returns S_FALSE when it got fewer bytes than asked. That becomes an error, so a
  // partly filled buffer is not delivered, and next_offset_ stays where it was.
  if (hr != S_OK)
    return FAILED(hr) ? hr : E_FAIL;
  pSample->SetActualDataLength(static_cast<LONG>(bytes));
  const REFERENCE_TIME base = layout_.TimeForBlockOffset(segment_offset_);
  // Times count from the segment start: after a seek to 2 s, the piece at 2.05 s is stamped 0.05
  // s.
  REFERENCE_TIME start = layout_.TimeForBlockOffset(next_offset_) - base;
  REFERENCE_TIME stop = layout_.TimeForBlockOffset(next_offset_ + bytes) - base;
  pSample->SetTime(&start, &stop);
  pSample->SetSyncPoint(TRUE);
  pSample->SetDiscontinuity(discontinuity_);
  discontinuity_ = false;
  next_offset_ += bytes;
  return S_OK;
}

// IMediaSeeking ---------------------------------------------------------------

STDMETHODIMP WaveParserOutputPin::GetCapabilities(DWORD* pCapabilities) {
  if (!pCapabilities)
    return E_POINTER;
  *pCapabilities = kPinCapabilities;
  return S_OK;
}

STDMETHODIMP WaveParserOutputPin::GetDuration(LONGLONG* pDuration) {
  if (!pDuration)
    return E_POINTER;
  *pDuration = layout_.Duration();
  return S_OK;
}

STDMETHODIMP WaveParserOutputPin::GetStopPosition(LONGLONG* pStop) {
  if (!pStop)
    return E_POINTER;
  std::lock_guard<std::mutex> lock(position_lock_);
  *pStop = stop_;
  return S_OK;
}

STDMETHODIMP WaveParserOutputPin::GetCurrentPosition(LONGLONG* pCurrent) {
  if (!pCurrent)
    return E_POINTER;
  // This is the next byte to be read, which runs ahead of what is being heard by the samples still
  // in flight.
  std::lock_guard<std::mutex> lock(position_lock_);
  *pCurrent = layout_.TimeForBlockOffset(next_offset_);
  return S_OK;
}

STDMETHODIMP WaveParserOutputPin::SetPositions(LONGLONG* pCurrent,
                                               DWORD dwCurrentFlags,
                                               LONGLONG* pStop,
                                               DWORD dwStopFlags) {
  const bool seek = (dwCurrentFlags & AM_SEEKING_PositioningBitsMask) != 0;
  const bool new_stop = (dwStopFlags & AM_SEEKING_PositioningBitsMask) != 0;
  if ((seek && !pCurrent) || (new_stop && !pStop))
    return E_POINTER;
  const REFERENCE_TIME duration = layout_.Duration();
  if (!seek) {
    // Moving only the end needs no flush.
    std::lock_guard<std::mutex> lock(position_lock_);
    if (new_stop) {
      stop_ =
          std::clamp<LONGLONG>(Apply(dwStopFlags, *pStop, stop_), 0, duration);
      if (dwStopFlags & AM_SEEKING_ReturnTime)
        *pStop = stop_;
    }
    return S_OK;
  }
  // Held to the end, so the filter can't be started or stopped between the ThreadExists check and
  // the final Run.
  CAutoLock state_lock(m_pSourceFilter->pStateLock());
  const bool active = ThreadExists();
  if (active) {
    // Downstream lets go of what it holds, which frees the worker; then
    // the worker stops before the position moves.
    DeliverBeginFlush();
    // Stop waits for the worker, which may itself be waiting for position_lock_ in FillBuffer, so
    // that lock must not be held yet.
    CSourceStream::Stop();
  }
  {
    std::lock_guard<std::mutex> lock(position_lock_);
    const LONGLONG current = layout_.TimeForBlockOffset(next_offset_);
    const LONGLONG start = std::clamp<LONGLONG>(
        Apply(dwCurrentFlags, *pCurrent, current), 0, duration);
    if (new_stop) {
      stop_ =
          std::clamp<LONGLONG>(Apply(dwStopFlags, *pStop, stop_), 0, duration);
      if (dwStopFlags & AM_SEEKING_ReturnTime)
        *pStop = stop_;
    }
    // Both offsets move together, so the new segment's times start at 0. The start is rounded to a
    // block, and the time returned below is that block's: with 0.1 s blocks, a seek to 2.37 s
    // reports 2.3 s.
    next_offset_ = segment_offset_ = layout_.BlockOffsetForTime(start);
    discontinuity_ = true;
    if (dwCurrentFlags & AM_SEEKING_ReturnTime)
      *pCurrent = layout_.TimeForBlockOffset(next_offset_);
  }
  if (active) {
    // The flush must end before the worker runs, or downstream would still refuse its samples. Run
    // leads to OnThreadStartPlay, which announces the new segment.
    DeliverEndFlush();
    CSourceStream::Run();
  }
  return S_OK;
}

STDMETHODIMP WaveParserOutputPin::GetPositions(LONGLONG* pCurrent,
                                               LONGLONG* pStop) {
  if (pCurrent)
    GetCurrentPosition(pCurrent);
  if (pStop)
    GetStopPosition(pStop);
  return S_OK;
}

STDMETHODIMP WaveParserOutputPin::GetAvailable(LONGLONG* pEarliest,
                                               LONGLONG* pLatest) {
  if (pEarliest)
    *pEarliest = 0;
  if (pLatest)
    *pLatest = layout_.Duration();
  return S_OK;
}

// Only normal speed is taken, matching the 1.0 that OnThreadStartPlay delivers with each segment.
STDMETHODIMP WaveParserOutputPin::SetRate(double dRate) {
  return dRate == 1.0 ? S_OK : E_INVALIDARG;
}

STDMETHODIMP WaveParserOutputPin::GetRate(double* pdRate) {
  if (!pdRate)
    return E_POINTER;
  *pdRate = 1.0;
  return S_OK;
}

STDMETHODIMP WaveParserOutputPin::GetPreroll(LONGLONG* pllPreroll) {
  if (!pllPreroll)
    return E_POINTER;
  *pllPreroll = 0;
  return S_OK;
}

}  // namespace dshow
}  // namespace platform
