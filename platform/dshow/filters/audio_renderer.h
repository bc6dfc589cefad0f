// The system audio renderer filters: the DirectSound renderer
// (CLSID_DSoundRender) and the wave-out renderer (CLSID_AudioRender), both
// playing through an audio::AudioSink to the output their device names.
//
// One input pin ("In") for PCM in WAVEFORMATEX / WAVEFORMATEXTENSIBLE
// blocks (integer or float, 1-8 channels, any rate; the sink converts what
// the device refuses). The output is opened when the pin connects, so a
// device that cannot be opened refuses the connection
// (VFW_E_NO_AUDIO_HARDWARE). The filter offers its own reference clock,
// driven by the audio played; samples are written to the device up to one
// device buffer ahead of their stream times. Faces: IBasicAudio,
// IAMAudioRendererStats, IReferenceClock, IMediaSeeking / IMediaPosition
// (pass-through), and IAMDirectSound for the DirectSound renderer only.
// A device that fails while playing sends EC_SNDDEV_OUT_ERROR
// (SNDDEV_ERROR_Write, 0) once and refuses further samples. EC_COMPLETE
// comes once the device has played the last sample out, not merely when its
// stream time has passed.

#ifndef PLATFORM_DSHOW_FILTERS_AUDIO_RENDERER_H_
#define PLATFORM_DSHOW_FILTERS_AUDIO_RENDERER_H_

#include <stdint.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/audio/audio_output.h"
#include "platform/audio/audio_output_factory.h"
#include "platform/audio/audio_sink.h"
#include "platform/dshow/baseclasses.h"
#include "platform/dshow/filters/audio_renderer_clock.h"
#include "platform/dshow/filters/end_of_stream_drain.h"
#include "platform/dshow/filters/sink_basic_audio.h"
#include "platform/types.h"

namespace platform {
namespace dshow {

// How the device was used when it failed (first parameter of
// EC_SNDDEV_OUT_ERROR).
constexpr LONG_PTR kSndDevErrorWrite = 9;

class PLATFORM_EXPORT_FOR_TESTING AudioRenderer final
    : public CBaseRenderer,
      public SinkBasicAudio,
      public IAMAudioRendererStats,
      public IAMDirectSound,
      private AudioRendererClock::Source {
 public:
  enum class Kind { kDirectSound, kWaveOut };

  // Class table entries: renderers playing to the output chosen by
  // QIRVO_AUDIO_OUTPUT, else the ALSA default device (or the null output
  // when there is no sound card).
  static HRESULT CreateDirectSound(IUnknown* outer, REFIID iid, void** object);
  static HRESULT CreateWaveOut(IUnknown* outer, REFIID iid, void** object);
  // A renderer playing to |spec|.
  static HRESULT Create(Kind kind,
                        const audio::AudioOutputSpec& spec,
                        IUnknown* outer,
                        REFIID iid,
                        void** object);

  // Tests: outputs come from |factory| instead of the configured output. Call
  // before connecting.
  using OutputFactory = std::function<std::unique_ptr<audio::AudioOutput>()>;
  void SetOutputFactoryForTesting(OutputFactory factory);
  audio::AudioSink* sink() { return &sink_; }

  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  CBasePin* GetPin(int n) override;
  STDMETHODIMP Stop() override;

  // CBaseRenderer.
  HRESULT CheckMediaType(const CMediaType* pmt) override;
  HRESULT SetMediaType(const CMediaType* pmt) override;
  HRESULT CompleteConnect(IPin* pReceivePin) override;
  HRESULT BreakConnect() override;
  HRESULT DoRenderSample(IMediaSample* pMediaSample) override;
  HRESULT OnStartStreaming() override;
  HRESULT OnStopStreaming() override;
  HRESULT BeginFlush() override;
  HRESULT EndOfStream() override;
  HRESULT GetSampleTimes(IMediaSample* pMediaSample,
                         REFERENCE_TIME* pStartTime,
                         REFERENCE_TIME* pEndTime) override;

  // IAMAudioRendererStats: buffer fullness (percent of one second), the
  // last buffer's duration (ms) and the discontinuities seen; the rest are
  // not tracked (E_NOTIMPL).
  STDMETHODIMP GetStatParam(DWORD dwParam,
                            DWORD* pdwParam1,
                            DWORD* pdwParam2) override;

  // IAMDirectSound: only the focus window is kept; there are no sound
  // buffer objects to hand out (E_NOTIMPL).
  STDMETHODIMP GetDirectSoundInterface(LPDIRECTSOUND* lplpds) override;
  STDMETHODIMP GetPrimaryBufferInterface(LPDIRECTSOUNDBUFFER* lplpdsb) override;
  STDMETHODIMP GetSecondaryBufferInterface(
      LPDIRECTSOUNDBUFFER* lplpdsb) override;
  STDMETHODIMP ReleaseDirectSoundInterface(LPDIRECTSOUND lpds) override;
  STDMETHODIMP ReleasePrimaryBufferInterface(
      LPDIRECTSOUNDBUFFER lpdsb) override;
  STDMETHODIMP ReleaseSecondaryBufferInterface(
      LPDIRECTSOUNDBUFFER lpdsb) override;
  STDMETHODIMP SetFocusWindow(HWND hwnd, BOOL bMixingOnOrOff) override;
  STDMETHODIMP GetFocusWindow(HWND* phwnd, BOOL* pbMixingOnOrOff) override;

 private:
  class InputPin;

  AudioRenderer(Kind kind, const audio::AudioOutputSpec& spec, LPUNKNOWN outer);
  ~AudioRenderer() override;

  bool OpenOutput(const audio::PcmFormat& format);
  // Ties the clock to |sample|'s stream time, about to be written. Under
  // m_RendererLock; the clock's lock comes after it, as for stream times.
  void AnchorClock(IMediaSample* sample);

  // CBaseRenderer: waits for the device to play out first.
  void NotifyEndOfStream() override;
  // On the drain's thread once the wait numbered |request| ended.
  void OnDrained(uint64_t request, bool played_out);

  // AudioRendererClock::Source.
  bool IsStreaming() override;
  bool HasQueuedAudio() override;
  int64_t PlayedTime() override;

  const Kind kind_;
  const audio::AudioOutputSpec spec_;
  OutputFactory output_factory_;
  // SinkBasicAudio:
  audio::AudioSink& basic_audio_sink() override { return sink_; }

  audio::AudioSink sink_;
  audio::PcmFormat format_;  // Of the connection; under m_InterfaceLock.
  std::atomic<bool> streaming_{false};
  // Set by a start of streaming or a flush: the next sample rendered
  // anchors the clock. Under m_RendererLock.
  bool anchor_pending_ = false;
  std::atomic<bool> device_error_sent_{false};
  std::atomic<DWORD> last_buffer_ms_{0};
  std::atomic<DWORD> discontinuities_{0};
  std::mutex focus_mutex_;
  HWND focus_window_ = nullptr;
  BOOL mixing_ = FALSE;
  std::unique_ptr<AudioRendererClock> clock_;
  // Last: its thread calls into the members above.
  EndOfStreamDrain end_drain_;
};

}  // namespace dshow
}  // namespace platform

#endif  // PLATFORM_DSHOW_FILTERS_AUDIO_RENDERER_H_
