/*
 * Plays a MIDI file as a DirectShow renderer. On connection the input pin pulls the whole file,
 * and Load parses it, opens the audio sink and builds a sequencer over a synthesiser. While the
 * filter is paused or running, a thread in Play renders short pieces from the sequencer into the
 * sink; state changes and seeks start, hold or stop that thread. lock_ covers the filter's state,
 * while thread_mutex_ covers the abort_, running_ and finished_ flags shared with the thread. The
 * reported position comes from what the sink has played, not from what has been synthesised.
 */
#include "platform/dshow/midi/midi_renderer.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <new>
#include <vector>

#include "platform/audio/pcm_gain.h"
#include "platform/dshow/filters/audio_renderer.h"
#include "platform/dshow/midi/soundfont_locator.h"

namespace platform {
namespace dshow {

namespace {

PlatformClassRegistrar midi_registrar(CLSID_AVIMIDIRender,
                                      &MidiRenderer::Create);

// Bigger files are not MIDI music; refusing them bounds what a connection
// reads into memory.
constexpr LONGLONG kMaxFileBytes = 16 << 20;
constexpr int kPreferredRate = 44100;
constexpr int kPieceMs = 20;

audio::PcmFormat SynthFormat(int rate) {
  audio::PcmFormat format;
  format.sample_type = audio::SampleType::kSigned16;
  format.channels = 2;
  format.rate = rate;
  return format;
}

}  // namespace

// Takes the file from a pull-model source; nothing is ever pushed to it.
class MidiRenderer::InputPin final : public CBasePin {
 public:
  InputPin(MidiRenderer* renderer, HRESULT* phr)
      : CBasePin(L"MIDI renderer input",
                 renderer,
                 &renderer->lock_,
                 phr,
                 L"In",
                 PINDIR_INPUT),
        renderer_(renderer) {}

  // Takes the MIDI major type, or a byte stream whose subtype is MIDI or left open. The content
  // itself is judged later, in Load.
  HRESULT CheckMediaType(const CMediaType* pmt) override {
    if (*pmt->Type() == MEDIATYPE_Midi)
      return S_OK;
    if (*pmt->Type() == MEDIATYPE_Stream &&
        (*pmt->Subtype() == MEDIATYPE_Midi || *pmt->Subtype() == GUID_NULL))
      return S_OK;
    return VFW_E_TYPE_NOT_ACCEPTED;
  }

  HRESULT CheckConnect(IPin* pPin) override {
    HRESULT hr = CBasePin::CheckConnect(pPin);
    if (FAILED(hr))
      return hr;
    IAsyncReader* reader = nullptr;
    if (FAILED(pPin->QueryInterface(IID_IAsyncReader,
                                    reinterpret_cast<void**>(&reader))) ||
        !reader)
      return VFW_E_NO_TRANSPORT;
    // The reference from QueryInterface is kept for CompleteConnect and given back in
    // BreakConnect.
    reader_ = reader;
    return S_OK;
  }

  // Loading is part of connecting, so a file that cannot be read or parsed fails the connection
  // instead of playing silence.
  HRESULT CompleteConnect(IPin* pReceivePin) override {
    HRESULT hr = CBasePin::CompleteConnect(pReceivePin);
    if (SUCCEEDED(hr))
      hr = renderer_->Load(reader_);
    return hr;
  }

  HRESULT BreakConnect() override {
    renderer_->Unload();
    if (reader_) {
      reader_->Release();
      reader_ = nullptr;
    }
    return CBasePin::BreakConnect();
  }

  STDMETHODIMP BeginFlush() override { return S_OK; }
  STDMETHODIMP EndFlush() override { return S_OK; }

 private:
  MidiRenderer* const renderer_;
  IAsyncReader* reader_ = nullptr;  // Referenced while connecting/connected.
};

HRESULT MidiRenderer::Create(IUnknown* outer, REFIID iid, void** object) {
  if (!object)
    return E_POINTER;
  *object = nullptr;
  // COM rule: an aggregating outer object may ask only for IUnknown at creation.
  if (outer && iid != IID_IUnknown)
    return CLASS_E_NOAGGREGATION;
  // Without a soundfont there is nothing to synthesise with, so the class reports itself
  // unavailable before a filter is made.
  const std::string soundfont = FindMidiSoundFont();
  if (soundfont.empty())
    return CLASS_E_CLASSNOTAVAILABLE;
  MidiRenderer* renderer = new (std::nothrow)
      MidiRenderer(soundfont, audio::AudioOutputSpecFromEnvironment(), outer);
  if (!renderer)
    return E_OUTOFMEMORY;
  // Holds the new object through the query. If the query fails, the release below drops the last
  // reference; if it succeeds, the caller's reference remains.
  renderer->NonDelegatingAddRef();
  HRESULT hr = renderer->NonDelegatingQueryInterface(iid, object);
  renderer->NonDelegatingRelease();
  return hr;
}

MidiRenderer::MidiRenderer(const std::string& soundfont,
                           const audio::AudioOutputSpec& spec,
                           LPUNKNOWN outer)
    : CBaseFilter(L"MIDI Renderer", outer, &lock_, CLSID_AVIMIDIRender),
      soundfont_(soundfont),
      spec_(spec) {
  HRESULT hr = S_OK;
  pin_ = std::make_unique<InputPin>(this, &hr);
  clock_ = std::make_unique<AudioRendererClock>(
      GetOwner(), static_cast<AudioRendererClock::Source*>(this));
}

MidiRenderer::~MidiRenderer() {
  // Play uses the sequencer and the sink, so the thread must be joined before either goes away.
  StopPlaying();
  // The clock's thread asks the sink; it goes first.
  clock_.reset();
  sink_.Close();
}

STDMETHODIMP MidiRenderer::NonDelegatingQueryInterface(REFIID riid,
                                                       void** ppv) {
  if (!ppv)
    return E_POINTER;
  if (riid == IID_IBasicAudio)
    return GetInterface(static_cast<IBasicAudio*>(this), ppv);
  if (riid == IID_IMediaSeeking)
    return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
  if (riid == IID_IAMFilterMiscFlags)
    return GetInterface(static_cast<IAMFilterMiscFlags*>(this), ppv);
  // The clock is a separate object that answers for its own interface.
  if (riid == IID_IReferenceClock)
    return clock_->NonDelegatingQueryInterface(riid, ppv);
  return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

CBasePin* MidiRenderer::GetPin(int n) {
  return n == 0 ? pin_.get() : nullptr;
}

// Connection ------------------------------------------------------------------

HRESULT MidiRenderer::Load(IAsyncReader* reader) {
  LONGLONG total = 0;
  LONGLONG available = 0;
  if (!reader || FAILED(reader->Length(&total, &available)))
    return VFW_E_CANNOT_CONNECT;
  // The upper bound also keeps the size within the LONG that SyncRead takes.
  if (total <= 0 || total > kMaxFileBytes)
    return VFW_E_INVALID_FILE_FORMAT;
  std::vector<uint8_t> bytes(static_cast<size_t>(total));
  // Compared with S_OK because a short read returns S_FALSE, which SUCCEEDED would let through.
  if (reader->SyncRead(0, static_cast<LONG>(total), bytes.data()) != S_OK)
    return VFW_E_INVALID_FILE_FORMAT;
  std::shared_ptr<const MidiFile> file =
      MidiFile::Parse(bytes.data(), bytes.size());
  if (!file)
    return VFW_E_INVALID_FILE_FORMAT;

  // Synthesised at the rate the output plays, so nothing is resampled.
  device_error_sent_ = false;
  if (!sink_.Open(spec_, SynthFormat(kPreferredRate)))
    return VFW_E_NO_AUDIO_HARDWARE;
  // The device's rate is known only once the sink is open, so it is opened at 44100 first and
  // again if the device runs at another rate.
  const int device_rate = sink_.device_format().rate;
  if (device_rate != kPreferredRate && device_rate > 0)
    sink_.Open(spec_, SynthFormat(device_rate));
  sink_.Pause();  // Nothing plays until the filter runs.

  // The synthesiser takes its rate from the sink, so the two agree whichever opening took effect.
  std::unique_ptr<MidiSynth> synth =
      MidiSynth::Create(soundfont_, sink_.source_format().rate);
  if (!synth) {
    // Without this the failed connection would leave the output open.
    sink_.Close();
    return VFW_E_CANNOT_CONNECT;
  }
  sequencer_ = std::make_unique<MidiSequencer>(file, std::move(synth));
  duration_ = file->duration();
  start_ = 0;
  stop_ = duration_;
  return S_OK;
}

void MidiRenderer::Unload() {
  // Comes first because the thread still renders from the sequencer destroyed next.
  StopPlaying();
  sequencer_.reset();
  sink_.Close();
  duration_ = 0;
  start_ = 0;
  stop_ = 0;
}

// State changes ---------------------------------------------------------------

STDMETHODIMP MidiRenderer::Stop() {
  CAutoLock lock(&lock_);
  // Must precede the base class's Stop: once m_State is State_Stopped, CurrentPositionLocked just
  // returns start_. Saving the position lets the next Pause carry on from here.
  if (m_State != State_Stopped)
    start_ = CurrentPositionLocked();
  StopPlaying();
  streaming_ = false;
  sink_.Pause();
  return CBaseFilter::Stop();
}

STDMETHODIMP MidiRenderer::Pause() {
  CAutoLock lock(&lock_);
  const FILTER_STATE from = m_State;
  // The thread is left alone here: only the output is paused, and the cleared running_ keeps Play
  // from announcing the end until the filter runs again.
  if (from == State_Running) {
    {
      std::lock_guard<std::mutex> thread_lock(thread_mutex_);
      running_ = false;
    }
    streaming_ = false;
    sink_.Pause();
  }
  HRESULT hr = CBaseFilter::Pause();
  // Only a stopped filter starts the thread; pausing a running one keeps the audio already queued.
  if (SUCCEEDED(hr) && from == State_Stopped && sequencer_)
    StartPlaying();  // Cues audio while paused.
  return hr;
}

STDMETHODIMP MidiRenderer::Run(REFERENCE_TIME tStart) {
  CAutoLock lock(&lock_);
  HRESULT hr = CBaseFilter::Run(tStart);
  if (FAILED(hr))
    return hr;
  streaming_ = true;
  sink_.Resume();
  {
    std::lock_guard<std::mutex> thread_lock(thread_mutex_);
    // Set under the mutex and then notified, as Play may be waiting at the end of the tune for
    // exactly this flag.
    running_ = true;
  }
  thread_changed_.notify_all();
  return hr;
}

void MidiRenderer::StartPlaying() {
  // The old thread must be gone before the sequencer is moved, and assigning to a std::thread that
  // is still joinable would end the process.
  StopPlaying();
  sink_.Flush();
  sequencer_->Seek(start_);
  // The sink's played time at this start; CurrentPositionLocked subtracts it to get the time
  // played since. It is read before the new thread can write.
  played_at_start_ = sink_.PlayedTime();
  {
    std::lock_guard<std::mutex> thread_lock(thread_mutex_);
    // StopPlaying leaves abort_ set, which would end the new thread at once.
    abort_ = false;
    finished_ = false;
    running_ = m_State == State_Running;
  }
  thread_ = std::thread(&MidiRenderer::Play, this);
}

void MidiRenderer::StopPlaying() {
  // A thread that reached the end by itself is still joinable and goes through the steps below;
  // only a thread never started, or already joined, returns here.
  if (!thread_.joinable())
    return;
  std::unique_lock<std::mutex> thread_lock(thread_mutex_);
  abort_ = true;
  thread_changed_.notify_all();
  // A flush wakes the thread when it waits on the output; it is repeated
  // because the thread may have been about to write when the last came.
  while (!finished_) {
    // The mutex is let go during the flush because Play needs it to see abort_ and to set
    // finished_.
    thread_lock.unlock();
    sink_.Flush();
    thread_lock.lock();
    thread_changed_.wait_for(thread_lock, std::chrono::milliseconds(5),
                             [this] { return finished_; });
  }
  thread_lock.unlock();
  thread_.join();
  // Drops what was queued, so old audio is not heard after a seek or restart.
  sink_.Flush();
}

void MidiRenderer::Play() {
  pthread_setname_np(pthread_self(), "MidiSynth");
  // At 44100 Hz a piece is 44100 * 20 / 1000 = 882 frames, each with a left and a right sample in
  // the buffer.
  const size_t piece =
      static_cast<size_t>(std::max(1, sequencer_->rate() * kPieceMs / 1000));
  std::vector<int16_t> pcm(piece * 2);
  auto aborted = [this] {
    std::lock_guard<std::mutex> thread_lock(thread_mutex_);
    return abort_;
  };
  auto finish = [this] {
    std::lock_guard<std::mutex> thread_lock(thread_mutex_);
    finished_ = true;
    thread_changed_.notify_all();
  };

  while (!aborted()) {
    // Worked out again on each pass because SetPositions can move stop_ while the thread plays.
    const int64_t left =
        sequencer_->FrameAt(stop_.load()) - sequencer_->frame();
    if (left <= 0)
      break;
    // The last piece is cut to end on the stop position: with 1000 frames left, 882 are rendered
    // and then 118.
    const size_t frames = static_cast<size_t>(std::min<int64_t>(left, piece));
    sequencer_->Render(pcm.data(), frames);
    switch (sink_.Render(pcm.data(), frames)) {
      case audio::AudioSink::RenderResult::kOk:
      // An interrupted write is not an error; the loop's own test of abort_ decides whether to go
      // on.
      case audio::AudioSink::RenderResult::kInterrupted:
        break;
      case audio::AudioSink::RenderResult::kDeviceLost:
        ReportDeviceLost();
        return finish();
      case audio::AudioSink::RenderResult::kNotOpen:
        return finish();
    }
  }
  if (aborted())
    return finish();
  // What is queued must be played before the end is announced. If that fails, the thread finishes
  // without EC_COMPLETE.
  if (!sink_.Drain()) {
    if (sink_.DeviceLost())
      ReportDeviceLost();
    return finish();
  }
  {
    // The end is only reached while running; a paused graph hears it when
    // it runs.
    std::unique_lock<std::mutex> thread_lock(thread_mutex_);
    thread_changed_.wait(thread_lock, [this] { return running_ || abort_; });
    // The mutex is already held here, and finish() would lock it a second time, so its two steps
    // are written out.
    if (abort_) {
      finished_ = true;
      thread_changed_.notify_all();
      return;
    }
  }
  // Sent after the mutex is released but before finished_ is set, so StopPlaying does not return
  // while the event is still being sent.
  NotifyEvent(EC_COMPLETE, S_OK, 0);
  finish();
}

void MidiRenderer::ReportDeviceLost() {
  // The exchange lets only the first loss since the last Load send the event.
  if (!device_error_sent_.exchange(true))
    NotifyEvent(EC_SNDDEV_OUT_ERROR, kSndDevErrorWrite, 0);
}

// The caller holds lock_. With start_ at 20000000 and 10000000 units played since, the position is
// 30000000 (3 s), held to stop_. A played time below the starting mark counts as 0.
int64_t MidiRenderer::CurrentPositionLocked() {
  if (m_State == State_Stopped || !sequencer_)
    return start_;
  const int64_t played = sink_.PlayedTime() - played_at_start_;
  return std::min<int64_t>(start_ + std::max<int64_t>(0, played), stop_);
}

bool MidiRenderer::IsStreaming() {
  return streaming_;
}

bool MidiRenderer::HasQueuedAudio() {
  return sink_.QueuedTime() > 0;
}

int64_t MidiRenderer::PlayedTime() {
  return sink_.PlayedTime();
}

// IMediaSeeking ---------------------------------------------------------------

namespace {

constexpr DWORD kRendererCapabilities =
    AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards |
    AM_SEEKING_CanSeekBackwards | AM_SEEKING_CanGetCurrentPos |
    AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration;

}  // namespace

STDMETHODIMP MidiRenderer::GetCapabilities(DWORD* pCapabilities) {
  if (!pCapabilities)
    return E_POINTER;
  *pCapabilities = kRendererCapabilities;
  return S_OK;
}

STDMETHODIMP MidiRenderer::GetDuration(LONGLONG* pDuration) {
  if (!pDuration)
    return E_POINTER;
  CAutoLock lock(&lock_);
  if (!sequencer_)
    return VFW_E_NOT_CONNECTED;
  *pDuration = duration_;
  return S_OK;
}

STDMETHODIMP MidiRenderer::GetStopPosition(LONGLONG* pStop) {
  if (!pStop)
    return E_POINTER;
  CAutoLock lock(&lock_);
  if (!sequencer_)
    return VFW_E_NOT_CONNECTED;
  *pStop = stop_;
  return S_OK;
}

STDMETHODIMP MidiRenderer::GetCurrentPosition(LONGLONG* pCurrent) {
  if (!pCurrent)
    return E_POINTER;
  CAutoLock lock(&lock_);
  if (!sequencer_)
    return VFW_E_NOT_CONNECTED;
  *pCurrent = CurrentPositionLocked();
  return S_OK;
}

STDMETHODIMP MidiRenderer::SetPositions(LONGLONG* pCurrent,
                                        DWORD dwCurrentFlags,
                                        LONGLONG* pStop,
                                        DWORD dwStopFlags) {
  const DWORD current_mode = dwCurrentFlags & AM_SEEKING_PositioningBitsMask;
  const DWORD stop_mode = dwStopFlags & AM_SEEKING_PositioningBitsMask;
  // A pointer is needed only where its flags ask for a change.
  if ((current_mode && !pCurrent) || (stop_mode && !pStop))
    return E_POINTER;
  // An incremental position is relative to the current one, so it has a meaning only for the stop
  // position.
  if (current_mode == AM_SEEKING_IncrementalPositioning)
    return E_INVALIDARG;
  CAutoLock lock(&lock_);
  if (!sequencer_)
    return VFW_E_NOT_CONNECTED;
  // Needed even when the current position is not being set, since an incremental stop counts from
  // it.
  int64_t current = CurrentPositionLocked();
  if (current_mode == AM_SEEKING_AbsolutePositioning)
    current = *pCurrent;
  else if (current_mode == AM_SEEKING_RelativePositioning)
    current += *pCurrent;
  current = std::clamp<int64_t>(current, 0, duration_);
  int64_t stop = stop_;
  if (stop_mode == AM_SEEKING_AbsolutePositioning)
    stop = *pStop;
  else if (stop_mode == AM_SEEKING_RelativePositioning)
    stop += *pStop;
  else if (stop_mode == AM_SEEKING_IncrementalPositioning)
    stop = current + *pStop;
  // Stored before any restart so that the new thread sees it; a thread already playing picks it up
  // on its next pass. In a 4 s file, an incremental stop of 3 s from 2 s gives 5 s and is held to
  // 4 s.
  stop_ = std::clamp<int64_t>(stop, 0, duration_);

  if (current_mode) {
    // For a stopped filter this is all a seek does; the next Pause starts the thread from here.
    start_ = current;
    // Synthesis starts again from there; a running filter is paused and run
    // again by the graph around the seek.
    if (m_State != State_Stopped)
      StartPlaying();
    // Replaces the caller's value, which may have been an offset, with the absolute position after
    // clamping.
    if (dwCurrentFlags & AM_SEEKING_ReturnTime)
      *pCurrent = current;
  }
  if (stop_mode && (dwStopFlags & AM_SEEKING_ReturnTime))
    *pStop = stop_;
  return S_OK;
}

STDMETHODIMP MidiRenderer::GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) {
  CAutoLock lock(&lock_);
  if (!sequencer_)
    return VFW_E_NOT_CONNECTED;
  if (pCurrent)
    *pCurrent = CurrentPositionLocked();
  if (pStop)
    *pStop = stop_;
  return S_OK;
}

STDMETHODIMP MidiRenderer::GetAvailable(LONGLONG* pEarliest,
                                        LONGLONG* pLatest) {
  CAutoLock lock(&lock_);
  if (!sequencer_)
    return VFW_E_NOT_CONNECTED;
  // The whole file was read on connection, so all of it is available.
  if (pEarliest)
    *pEarliest = 0;
  if (pLatest)
    *pLatest = duration_;
  return S_OK;
}

STDMETHODIMP MidiRenderer::SetRate(double dRate) {
  if (dRate == 0.0)
    return E_INVALIDARG;
  // Only normal speed is accepted, which is why GetRate can answer 1.0 without stored state.
  return dRate == 1.0 ? S_OK : E_NOTIMPL;
}

STDMETHODIMP MidiRenderer::GetRate(double* pdRate) {
  if (!pdRate)
    return E_POINTER;
  *pdRate = 1.0;
  return S_OK;
}

STDMETHODIMP MidiRenderer::GetPreroll(LONGLONG* pllPreroll) {
  if (!pllPreroll)
    return E_POINTER;
  *pllPreroll = 0;
  return S_OK;
}

// IAMFilterMiscFlags ----------------------------------------------------------

STDMETHODIMP_(ULONG) MidiRenderer::GetMiscFlags() {
  return AM_FILTER_MISC_FLAGS_IS_RENDERER;
}

}  // namespace dshow
}  // namespace platform
