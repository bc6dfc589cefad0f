#include "platform/dshow/filters/audio_renderer.h"

#include <new>

#include "platform/audio/pcm_gain.h"
#include "platform/start_trace.h"

namespace platform {
namespace dshow {

namespace {

PlatformClassRegistrar direct_sound_registrar(
    CLSID_DSoundRender,
    &AudioRenderer::CreateDirectSound);
PlatformClassRegistrar wave_out_registrar(CLSID_AudioRender,
                                          &AudioRenderer::CreateWaveOut);

bool FormatOf(const CMediaType& type, audio::PcmFormat* format) {
  return *type.Type() == MEDIATYPE_Audio &&
         *type.FormatType() == FORMAT_WaveFormatEx &&
         audio::PcmFormatFromWaveFormat(type.Format(), type.FormatLength(),
                                        format);
}

}  // namespace

// Flushing the sink before the renderer's locks are taken frees a Receive
// blocked on a full device at once.
class AudioRenderer::InputPin final : public CRendererInputPin {
 public:
  InputPin(AudioRenderer* renderer, HRESULT* phr)
      : CRendererInputPin(renderer, phr, L"In"), renderer_(renderer) {}

  STDMETHODIMP BeginFlush() override {
    renderer_->sink_.Flush();
    return CRendererInputPin::BeginFlush();
  }

 private:
  AudioRenderer* const renderer_;
};

HRESULT AudioRenderer::CreateDirectSound(IUnknown* outer,
                                         REFIID iid,
                                         void** object) {
  return Create(Kind::kDirectSound, audio::AudioOutputSpecFromEnvironment(),
                outer, iid, object);
}

HRESULT AudioRenderer::CreateWaveOut(IUnknown* outer,
                                     REFIID iid,
                                     void** object) {
  return Create(Kind::kWaveOut, audio::AudioOutputSpecFromEnvironment(), outer,
                iid, object);
}

HRESULT AudioRenderer::Create(Kind kind,
                              const audio::AudioOutputSpec& spec,
                              IUnknown* outer,
                              REFIID iid,
                              void** object) {
  if (!object)
    return E_POINTER;
  *object = nullptr;
  if (outer && iid != IID_IUnknown)
    return CLASS_E_NOAGGREGATION;
  AudioRenderer* renderer = new (std::nothrow) AudioRenderer(kind, spec, outer);
  if (!renderer)
    return E_OUTOFMEMORY;
  renderer->NonDelegatingAddRef();
  HRESULT hr = renderer->NonDelegatingQueryInterface(iid, object);
  renderer->NonDelegatingRelease();
  return hr;
}

AudioRenderer::AudioRenderer(Kind kind,
                             const audio::AudioOutputSpec& spec,
                             LPUNKNOWN outer)
    : CBaseRenderer(
          kind == Kind::kDirectSound ? CLSID_DSoundRender : CLSID_AudioRender,
          L"Audio Renderer",
          outer,
          nullptr),
      kind_(kind),
      spec_(spec),
      end_drain_([this] { return sink_.Drain(); },
                 [this](uint64_t request, bool played_out) {
                   OnDrained(request, played_out);
                 }) {
  clock_ = std::make_unique<AudioRendererClock>(
      GetOwner(), static_cast<AudioRendererClock::Source*>(this));
  GetPin(0);
}

AudioRenderer::~AudioRenderer() {
  end_drain_.Quit();
  // The clock's thread asks the sink; it goes first.
  clock_.reset();
  // Also ends a drain in progress, so that the drain's thread can be joined.
  sink_.Close();
}

void AudioRenderer::SetOutputFactoryForTesting(OutputFactory factory) {
  CAutoLock lock(&m_InterfaceLock);
  output_factory_ = std::move(factory);
}

STDMETHODIMP AudioRenderer::NonDelegatingQueryInterface(REFIID riid,
                                                        void** ppv) {
  if (!ppv)
    return E_POINTER;
  if (riid == IID_IBasicAudio)
    return GetInterface(static_cast<IBasicAudio*>(this), ppv);
  if (riid == IID_IAMAudioRendererStats)
    return GetInterface(static_cast<IAMAudioRendererStats*>(this), ppv);
  if (riid == IID_IAMDirectSound && kind_ == Kind::kDirectSound)
    return GetInterface(static_cast<IAMDirectSound*>(this), ppv);
  if (riid == IID_IReferenceClock)
    return clock_->NonDelegatingQueryInterface(riid, ppv);
  return CBaseRenderer::NonDelegatingQueryInterface(riid, ppv);
}

CBasePin* AudioRenderer::GetPin(int n) {
  CAutoLock lock(&m_InterfaceLock);
  if (n != 0)
    return nullptr;
  if (!m_pInputPin) {
    HRESULT hr = S_OK;
    m_pInputPin = new InputPin(this, &hr);
  }
  return m_pInputPin;
}

STDMETHODIMP AudioRenderer::Stop() {
  sink_.Flush();
  HRESULT hr = CBaseRenderer::Stop();
  // Ends a Receive that took its epoch under the lock after the first
  // flush (it would wait in the output paused above), and drops what it
  // still wrote.
  sink_.Flush();
  return hr;
}

HRESULT AudioRenderer::CheckMediaType(const CMediaType* pmt) {
  audio::PcmFormat format;
  return pmt && FormatOf(*pmt, &format) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT AudioRenderer::SetMediaType(const CMediaType* pmt) {
  return FormatOf(*pmt, &format_) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT AudioRenderer::CompleteConnect(IPin*) {
  return OpenOutput(format_) ? S_OK : VFW_E_NO_AUDIO_HARDWARE;
}

HRESULT AudioRenderer::BreakConnect() {
  sink_.Close();
  return S_OK;
}

bool AudioRenderer::OpenOutput(const audio::PcmFormat& format) {
  device_error_sent_ = false;
  const bool opened = output_factory_
                          ? sink_.OpenWith(output_factory_(), format)
                          : sink_.Open(spec_, format);
  if (opened)
    PlatformMarkStartStageOnce("audio_output_opened");
  // Nothing plays until the filter runs.
  if (opened && !streaming_)
    sink_.Pause();
  return opened;
}

HRESULT AudioRenderer::DoRenderSample(IMediaSample* pMediaSample) {
  AM_MEDIA_TYPE* changed = nullptr;
  if (pMediaSample->GetMediaType(&changed) == S_OK && changed) {
    CMediaType type(*changed);
    DeleteMediaType(changed);
    audio::PcmFormat format;
    if (!FormatOf(type, &format) || !OpenOutput(format))
      return VFW_E_TYPE_NOT_ACCEPTED;
  }
  if (device_error_sent_)
    return E_FAIL;
  BYTE* data = nullptr;
  if (FAILED(pMediaSample->GetPointer(&data)))
    return E_POINTER;
  const audio::PcmFormat format = sink_.source_format();
  const LONG length = pMediaSample->GetActualDataLength();
  if (!format.IsValid() || length < 0)
    return E_UNEXPECTED;
  const size_t frames = static_cast<size_t>(length) / format.BytesPerFrame();
  if (anchor_pending_) {
    anchor_pending_ = false;
    AnchorClock(pMediaSample);
  }
  last_buffer_ms_ = static_cast<DWORD>(frames * 1000 / format.rate);
  if (pMediaSample->IsDiscontinuity() == S_OK)
    ++discontinuities_;
  // Not under the lock while the output waits for room (up to a quarter of
  // its queue or a period of the device): a running graph pauses before a
  // seek's flush, and would play that wait on in silence first.
  // The epoch is taken under the lock: a stop or flush that takes the lock
  // after this, and flushes the sink once it has, ends the render even if
  // it comes before the render begins.
  const uint64_t epoch = sink_.Epoch();
  m_RendererLock.Unlock();
  const audio::AudioSink::RenderResult result =
      sink_.Render(data, frames, epoch);
  m_RendererLock.Lock();
  switch (result) {
    case audio::AudioSink::RenderResult::kOk:
    case audio::AudioSink::RenderResult::kInterrupted:
      return S_OK;
    case audio::AudioSink::RenderResult::kDeviceLost:
      if (!device_error_sent_.exchange(true))
        NotifyEvent(EC_SNDDEV_OUT_ERROR, kSndDevErrorWrite, 0);
      return E_FAIL;
    case audio::AudioSink::RenderResult::kNotOpen:
      break;
  }
  return E_UNEXPECTED;
}

void AudioRenderer::AnchorClock(IMediaSample* sample) {
  REFERENCE_TIME start = 0, end = 0;
  // Only our own clock counts our audio; times on another are not ours.
  if (FAILED(sample->GetTime(&start, &end)) ||
      m_pClock != static_cast<IReferenceClock*>(clock_.get())) {
    return;
  }
  // Its first frame is heard once what was written before it has played.
  clock_->AnchorPlayed(m_tStart + start,
                       sink_.PlayedTime() + sink_.QueuedTime());
}

HRESULT AudioRenderer::OnStartStreaming() {
  anchor_pending_ = true;
  // A stream that already ended brings no sample to end a hold: its end is
  // signalled by the clock reaching it (a short song whose end arrived
  // while paused, a run of nothing).
  if (!m_bEOS)
    clock_->HoldForFirstSample();
  streaming_ = true;
  sink_.Resume();
  PlatformMarkStartStageOnce("audio_output_started");
  return S_OK;
}

HRESULT AudioRenderer::OnStopStreaming() {
  streaming_ = false;
  sink_.Pause();
  return S_OK;
}

HRESULT AudioRenderer::BeginFlush() {
  sink_.Flush();
  HRESULT hr = CBaseRenderer::BeginFlush();
  {
    CAutoLock renderer_lock(&m_RendererLock);
    anchor_pending_ = true;
    clock_->HoldForFirstSample();
  }
  // Ends a render that took its epoch under the lock after the first flush:
  // its sample is from before the flush.
  sink_.Flush();
  return hr;
}

HRESULT AudioRenderer::EndOfStream() {
  // Nothing more comes to end a hold: the end's own time is on the clock.
  clock_->ReleaseHold();
  return CBaseRenderer::EndOfStream();
}

HRESULT AudioRenderer::GetSampleTimes(IMediaSample* pMediaSample,
                                      REFERENCE_TIME* pStartTime,
                                      REFERENCE_TIME* pEndTime) {
  // Asked as each sample is scheduled: it has arrived.
  clock_->ReleaseHold();
  HRESULT hr =
      CBaseRenderer::GetSampleTimes(pMediaSample, pStartTime, pEndTime);
  // Written two output buffers ahead: the output's own waits for room pace
  // the writes. Its buffer is what it holds before a write blocks, and the
  // sound may wait longer than that behind it (a sound server's latency):
  // at one buffer ahead the renderer would wait on the clock, one wake-up
  // of the clock's thread and of its own per refill, with room to spare.
  if (hr == S_OK)
    *pStartTime -= sink_.BufferTime() * 2;
  return hr;
}

void AudioRenderer::NotifyEndOfStream() {
  // A lost device plays nothing more: waiting would never end.
  if (sink_.QueuedTime() > 0 && !sink_.DeviceLost()) {
    end_drain_.Request();
    return;
  }
  CBaseRenderer::NotifyEndOfStream();
}

void AudioRenderer::OnDrained(uint64_t request, bool played_out) {
  // A flush or stop cut the wait short (it may get here before the stop
  // takes the locks): there is no end to signal. A lost device ends it too,
  // and then the end is all that is left to signal.
  if (!played_out && !sink_.DeviceLost())
    return;
  CAutoLock lock(&m_InterfaceLock);
  CAutoLock renderer_lock(&m_RendererLock);
  // A flush, stop or pause since made the wait stale: after a pause the run
  // asks again.
  if (request != end_drain_.latest() || !m_bEOS || m_bEOSDelivered ||
      !m_bStreaming) {
    return;
  }
  CBaseRenderer::NotifyEndOfStream();
}

bool AudioRenderer::IsStreaming() {
  return streaming_;
}

bool AudioRenderer::HasQueuedAudio() {
  return sink_.QueuedTime() > 0;
}

int64_t AudioRenderer::PlayedTime() {
  return sink_.PlayedTime();
}

// IAMAudioRendererStats ------------------------------------------------------

STDMETHODIMP AudioRenderer::GetStatParam(DWORD dwParam,
                                         DWORD* pdwParam1,
                                         DWORD* pdwParam2) {
  if (!pdwParam1 || !pdwParam2)
    return E_POINTER;
  *pdwParam1 = 0;
  *pdwParam2 = 0;
  switch (dwParam) {
    case AM_AUDREND_STAT_PARAM_BUFFERFULLNESS:
      *pdwParam1 = static_cast<DWORD>(sink_.BufferFullnessPercent());
      return S_OK;
    case AM_AUDREND_STAT_PARAM_LAST_BUFFER_DUR:
      *pdwParam1 = last_buffer_ms_;
      return S_OK;
    case AM_AUDREND_STAT_PARAM_DISCONTINUITIES:
      *pdwParam1 = discontinuities_;
      return S_OK;
    default:
      break;
  }
  if (dwParam < AM_AUDREND_STAT_PARAM_BREAK_COUNT ||
      dwParam > AM_AUDREND_STAT_PARAM_JITTER)
    return E_INVALIDARG;
  return E_NOTIMPL;
}

// IAMDirectSound -------------------------------------------------------------

STDMETHODIMP AudioRenderer::GetDirectSoundInterface(LPDIRECTSOUND* lplpds) {
  if (lplpds)
    *lplpds = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP AudioRenderer::GetPrimaryBufferInterface(
    LPDIRECTSOUNDBUFFER* lplpdsb) {
  if (lplpdsb)
    *lplpdsb = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP AudioRenderer::GetSecondaryBufferInterface(
    LPDIRECTSOUNDBUFFER* lplpdsb) {
  if (lplpdsb)
    *lplpdsb = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP AudioRenderer::ReleaseDirectSoundInterface(LPDIRECTSOUND) {
  return E_NOTIMPL;
}

STDMETHODIMP AudioRenderer::ReleasePrimaryBufferInterface(LPDIRECTSOUNDBUFFER) {
  return E_NOTIMPL;
}

STDMETHODIMP AudioRenderer::ReleaseSecondaryBufferInterface(
    LPDIRECTSOUNDBUFFER) {
  return E_NOTIMPL;
}

STDMETHODIMP AudioRenderer::SetFocusWindow(HWND hwnd, BOOL bMixingOnOrOff) {
  std::lock_guard<std::mutex> lock(focus_mutex_);
  focus_window_ = hwnd;
  mixing_ = bMixingOnOrOff;
  return S_OK;
}

STDMETHODIMP AudioRenderer::GetFocusWindow(HWND* phwnd, BOOL* pbMixingOnOrOff) {
  if (!phwnd || !pbMixingOnOrOff)
    return E_POINTER;
  std::lock_guard<std::mutex> lock(focus_mutex_);
  *phwnd = focus_window_;
  *pbMixingOnOrOff = mixing_;
  return S_OK;
}

}  // namespace dshow
}  // namespace platform
