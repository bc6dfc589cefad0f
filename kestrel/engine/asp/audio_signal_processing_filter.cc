/*
 * Moves integer PCM from the input pin to the output pin in small pieces that the shared manager
 * can alter before delivery. Connecting settles the format: CheckInputType refuses what the later
 * arithmetic cannot carry, and SetMediaType keeps a normalised copy for the time stamps. Receive
 * then copies, stamps, processes and delivers piece by piece, with segment_start_ and
 * samples_delivered_ as its clock; a new segment or a discontinuity restarts that clock. Several
 * calls to the manager are made only while this filter's generation is current.
 */
#include "kestrel/engine/asp/audio_signal_processing_filter.h"

#include <string.h>

#include <algorithm>

#include "kestrel/engine/asp/asp_manager.h"

namespace {

constexpr wchar_t kFilterName[] = L"AudioSignalProcessingFilter";
// Eight buffers of a fifteenth of a second hold a little over half a second of audio.
constexpr int kMinBuffers = 8;
// Each output buffer holds a fifteenth of a second.
constexpr int kBuffersPerSecond = 15;
// A PCM format block may stop before cbSize.
constexpr ULONG kMinFormatSize = offsetof(WAVEFORMATEX, cbSize);
// Beyond these no recording exists; a header claiming more is damaged, and
// sizes derived from it would overflow.
constexpr DWORD kMaxRate = 768000;
// With 32 channels of 32 bits a frame is 128 bytes, and at 768000 Hz a second is 98304000 bytes,
// so both the block size and the byte rate fit their fields.
constexpr WORD kMaxChannels = 32;
constexpr WORD kMaxBitsPerSample = 32;

// The subtype test keeps float audio out. The test for a format block matters to ReadFormat, which
// copies from it unconditionally.
bool IsPcmInput(const CMediaType* mt) {
  return mt && *mt->Type() == MEDIATYPE_Audio &&
         *mt->Subtype() == MEDIASUBTYPE_PCM &&
         *mt->FormatType() == FORMAT_WaveFormatEx && mt->Format();
}

// GUID_NULL counts as a wildcard here, so a partial type that names only audio is accepted.
bool IsPcmOutput(const CMediaType* mt) {
  return mt && *mt->Type() == MEDIATYPE_Audio &&
         (*mt->Subtype() == MEDIASUBTYPE_PCM || *mt->Subtype() == GUID_NULL) &&
         (*mt->FormatType() == FORMAT_WaveFormatEx ||
          *mt->FormatType() == GUID_NULL);
}

// The fields of a format block, which may be shorter than WAVEFORMATEX.
WAVEFORMATEX ReadFormat(const CMediaType* mt) {
  // Zeroed first, so fields past the end of a short block read as 0. A longer block is cut to the
  // fields of WAVEFORMATEX.
  WAVEFORMATEX format = {};
  memcpy(&format, mt->Format(),
         std::min<size_t>(mt->FormatLength(), sizeof(format)));
  return format;
}

}  // namespace

AudioSignalProcessingFilter::AudioSignalProcessingFilter(ASPManager* manager,
                                                         HRESULT* hr)
    : base_classes_port::TransformFilter(kFilterName,
                                         nullptr,
                                         CLSID_AudioSignalProcessingFilter),
      manager_(manager) {
  if (hr)
    *hr = S_OK;
  generation_ = manager_->TakeFilterGeneration();
}

AudioSignalProcessingFilter::~AudioSignalProcessingFilter() = default;

// Asked afresh at each use, because creating another filter on the same manager can change the
// answer.
bool AudioSignalProcessingFilter::IsCurrent() const {
  return manager_->IsCurrentGeneration(generation_);
}

HRESULT AudioSignalProcessingFilter::CheckInputType(const CMediaType* mt_in) {
  if (!IsPcmInput(mt_in) || mt_in->FormatLength() < kMinFormatSize)
    return E_FAIL;
  // Every later step divides by the sample size, the frame size and the
  // rate; a format without them (a damaged header) cannot be played.
  const WAVEFORMATEX format = ReadFormat(mt_in);
  // Whole bytes per sample leave 8, 16, 24 and 32 bits. A depth such as 12 would make the frame
  // size, channels * bits / 8, round down for mono.
  if (format.nChannels == 0 || format.nChannels > kMaxChannels ||
      format.wBitsPerSample < 8 || format.wBitsPerSample > kMaxBitsPerSample ||
      format.wBitsPerSample % 8 != 0 || format.nSamplesPerSec == 0 ||
      format.nSamplesPerSec > kMaxRate) {
    return E_FAIL;
  }
  return S_OK;
}

HRESULT AudioSignalProcessingFilter::CheckTransform(const CMediaType* mt_in,
                                                    const CMediaType* mt_out) {
  return CheckInputType(mt_in) == S_OK && IsPcmOutput(mt_out) ? S_OK : S_FALSE;
}

HRESULT AudioSignalProcessingFilter::GetMediaType(int position,
                                                  CMediaType* media_type) {
  // The output is offered one type, the input's own, so there is nothing to offer until the input
  // is connected.
  if (!m_pInput || !m_pInput->IsConnected())
    return E_UNEXPECTED;
  if (position < 0)
    return E_INVALIDARG;
  if (position > 0)
    return VFW_S_NO_MORE_ITEMS;
  if (!media_type)
    return E_POINTER;
  *media_type = m_pInput->CurrentMediaType();
  return S_OK;
}

HRESULT AudioSignalProcessingFilter::DecideBufferSize(
    IMemAllocator* allocator,
    ALLOCATOR_PROPERTIES* request) {
  const WAVEFORMATEX& in = *reinterpret_cast<const WAVEFORMATEX*>(
      m_pInput->CurrentMediaType().Format());
  // Below 15 Hz a fifteenth of a second is less than a frame; a buffer
  // holds at least one, or no audio could ever pass.
  const LONG frames = std::max<LONG>(
      static_cast<LONG>(in.nSamplesPerSec / kBuffersPerSecond), 1);
  // At 44100 Hz in 16-bit stereo this is 2940 frames of 4 bytes, or 11760 bytes.
  const LONG bytes = frames * (in.nChannels * in.wBitsPerSample / 8);
  // Taking the maximum keeps any larger request already made by the downstream pin.
  request->cBuffers = std::max<LONG>(request->cBuffers, kMinBuffers);
  request->cbBuffer = std::max(request->cbBuffer, bytes);
  request->cbAlign = std::max<LONG>(request->cbAlign, 1);
  request->cbPrefix = std::max<LONG>(request->cbPrefix, 0);
  ALLOCATOR_PROPERTIES actual = {};
  const HRESULT hr = allocator->SetProperties(request, &actual);
  return FAILED(hr) ? hr : S_OK;
}

HRESULT AudioSignalProcessingFilter::SetMediaType(PIN_DIRECTION direction,
                                                  const CMediaType* mt) {
  HRESULT hr = TransformFilter::SetMediaType(direction, mt);
  // The stored format follows the input pin alone; setting the output type leaves it as it is.
  if (FAILED(hr) || direction != PINDIR_INPUT)
    return hr;
  format_ = ReadFormat(mt);
  if (mt->FormatLength() < sizeof(WAVEFORMATEX))
    format_.cbSize = 0;
  // Derived again from channels and bits, since CheckInputType does not look at the header's own
  // values. 16-bit stereo gives 4 bytes per frame and, at 44100 Hz, 176400 per second.
  format_.nBlockAlign =
      static_cast<WORD>(format_.nChannels * format_.wBitsPerSample / 8);
  format_.nAvgBytesPerSec = format_.nBlockAlign * format_.nSamplesPerSec;
  manager_->SetAudioFormat(format_);
  return hr;
}

HRESULT AudioSignalProcessingFilter::StartStreaming() {
  // Dropped first, so a renderer without the statistics interface does not leave the previous
  // one's in place.
  renderer_stats_.reset();
  IPin* connected = m_pOutput ? m_pOutput->GetConnected() : nullptr;
  PIN_INFO info = {};
  // QueryPinInfo returns the filter with a reference added, which the Release below gives back. A
  // renderer without statistics is no error: streaming starts all the same.
  if (connected && SUCCEEDED(connected->QueryPinInfo(&info)) && info.pFilter) {
    IAMAudioRendererStats* stats = nullptr;
    if (SUCCEEDED(info.pFilter->QueryInterface(
            IID_IAMAudioRendererStats, reinterpret_cast<void**>(&stats))) &&
        stats) {
      renderer_stats_ = ComPtr<IAMAudioRendererStats>(stats, false);
      if (IsCurrent())
        manager_->AttachFilter(stats);
    }
    info.pFilter->Release();
  }
  return S_OK;
}

HRESULT AudioSignalProcessingFilter::BreakConnect(PIN_DIRECTION direction) {
  // The manager lets go of the renderer's statistics before the connection is broken, whichever
  // pin it is.
  if (IsCurrent())
    manager_->AttachFilter(nullptr);
  return TransformFilter::BreakConnect(direction);
}

HRESULT AudioSignalProcessingFilter::BeginFlush() {
  if (IsCurrent())
    manager_->Flush();
  return TransformFilter::BeginFlush();
}

HRESULT AudioSignalProcessingFilter::NewSegment(REFERENCE_TIME start,
                                                REFERENCE_TIME stop,
                                                double rate) {
  // Sample times count from the segment start, so the clock restarts at 0 and not at `start`,
  // which goes to the manager.
  segment_start_ = 0;
  samples_delivered_ = 0;
  manager_->NotifyNewSegment(start);
  return TransformFilter::NewSegment(start, stop, rate);
}

STDMETHODIMP AudioSignalProcessingFilter::Pause() {
  manager_->PostStreamingTask(true, generation_);
  return TransformFilter::Pause();
}

STDMETHODIMP AudioSignalProcessingFilter::Run(REFERENCE_TIME start) {
  if (IsCurrent() && manager_->IsWorkerThreadStarted())
    manager_->PostStreamingTask(false, generation_);
  return TransformFilter::Run(start);
}

// static
REFERENCE_TIME AudioSignalProcessingFilter::StartTimeOf(IMediaSample* sample) {
  // GetTime also succeeds for a sample with a start but no stop time, and that start is used.
  REFERENCE_TIME start = 0;
  REFERENCE_TIME stop = 0;
  return SUCCEEDED(sample->GetTime(&start, &stop)) ? start : 0;
}

// Computing from the total count keeps rounding from adding up. At 44100 Hz, 1470 frames last
// 333333 units; three such steps would sum to 999999, while frame 4410 gives 1000000. The rate
// must not be zero, which Receive checks first.
REFERENCE_TIME AudioSignalProcessingFilter::TimeOfFrame(int64_t frame) const {
  return segment_start_ + frame * UNITS / format_.nSamplesPerSec;
}

HRESULT AudioSignalProcessingFilter::Receive(IMediaSample* sample) {
  BYTE* input = nullptr;
  HRESULT hr = sample->GetPointer(&input);
  if (FAILED(hr))
    return hr;
  if (segment_start_ == kSegmentStartNotSet)
    segment_start_ = StartTimeOf(sample);
  // The count and the base have to change together, or frames from before the break would be added
  // to the new start.
  if (!discontinuity_pending_ && sample->IsDiscontinuity() == S_OK) {
    discontinuity_pending_ = true;
    samples_delivered_ = 0;
    segment_start_ = StartTimeOf(sample);
  }

  const WAVEFORMATEX* out_format = reinterpret_cast<const WAVEFORMATEX*>(
      m_pOutput->CurrentMediaType().Format());
  const LONG frame = out_format->wBitsPerSample * out_format->nChannels / 8;
  if (frame <= 0 || format_.nSamplesPerSec == 0)
    return VFW_E_INVALIDMEDIATYPE;
  LONG remaining = sample->GetActualDataLength();
  const BYTE* from = input;
  hr = S_OK;
  while (remaining > 0) {
    IMediaSample* out = nullptr;
    hr = m_pOutput->GetDeliveryBuffer(&out, nullptr, nullptr, 0);
    if (FAILED(hr))
      return hr;
    BYTE* data = nullptr;
    hr = out->GetPointer(&data);
    if (FAILED(hr)) {
      out->Release();
      return hr;
    }
    // Half the buffer, rounded up to whole frames. Rounding down would give 0 for a buffer of one
    // frame: with 4 bytes and 4-byte frames, (2 + 3) / 4 * 4 is 4.
    const LONG half = (out->GetSize() / 2 + frame - 1) / frame * frame;
    const LONG chunk = std::min({half, remaining, out->GetSize()});
    // Without this exit a buffer with no room would leave `remaining` unchanged and the loop would
    // not end.
    if (chunk <= 0) {
      out->Release();
      return VFW_E_BUFFER_OVERFLOW;
    }
    memcpy(data, from, chunk);
    from += chunk;
    remaining -= chunk;

    REFERENCE_TIME start = TimeOfFrame(samples_delivered_);
    REFERENCE_TIME stop = TimeOfFrame(samples_delivered_ + chunk / frame);
    // A piece that crosses 0 is kept whole, with its negative start. Skipped pieces leave the
    // discontinuity pending, so the first one delivered carries it.
    if (stop <= 0) {
      // Before the start position (a seek into a segment): counted only.
      samples_delivered_ += chunk / frame;
      out->Release();
      continue;
    }
    out->SetTime(&start, &stop);
    out->SetMediaTime(nullptr, nullptr);
    out->SetDiscontinuity(discontinuity_pending_);
    discontinuity_pending_ = false;
    out->SetSyncPoint(TRUE);
    out->SetActualDataLength(chunk);
    manager_->ProcessSample(generation_, out);
    // The units may have changed the length; the times follow it.
    samples_delivered_ += out->GetActualDataLength() / frame;
    // If 1470 frames came back as 1469, this sample ends at frame 1469 and the next begins there,
    // with no gap.
    stop = TimeOfFrame(samples_delivered_);
    out->SetTime(&start, &stop);
    hr = m_pOutput->Deliver(out);
    out->Release();
    // S_FALSE from downstream also ends the loop, and the rest of this input is not sent.
    if (hr != S_OK)
      return hr;
  }
  return hr;
}
