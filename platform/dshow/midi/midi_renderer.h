// The system MIDI renderer (CLSID_AVIMIDIRender): plays a standard MIDI file
// through a software synthesiser and a General MIDI soundfont into the same
// outputs as the audio renderers (QIRVO_AUDIO_OUTPUT).
//
// One input pin ("In") taking a MIDI stream (MEDIATYPE_Midi, or a byte
// stream whose subtype is MIDI or unnamed) from a pin that offers
// IAsyncReader. The whole file is read when the pin connects; a file that is
// not MIDI, a soundfont that does not load or an output that does not open
// refuses the connection. Without any soundfont installed the class does not
// create (CLASS_E_CLASSNOTAVAILABLE).
//
// Synthesis runs on its own thread ("MidiSynth") at the output's rate from
// the moment the filter pauses; the filter seeks by itself (IMediaSeeking:
// duration from the file, absolute and relative positions, stop position),
// offers a reference clock driven by the audio played, IBasicAudio volume
// and balance, and sends EC_COMPLETE once the last audio has played, while
// running. A device that fails sends EC_SNDDEV_OUT_ERROR once.

#ifndef PLATFORM_DSHOW_MIDI_MIDI_RENDERER_H_
#define PLATFORM_DSHOW_MIDI_MIDI_RENDERER_H_

#include <stdint.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/audio/audio_output_factory.h"
#include "platform/audio/audio_sink.h"
#include "platform/dshow/baseclasses.h"
#include "platform/dshow/filters/audio_renderer_clock.h"
#include "platform/dshow/filters/sink_basic_audio.h"
#include "platform/dshow/midi/midi_sequencer.h"

namespace platform {
namespace dshow {

class MidiRenderer final : public CBaseFilter,
                           public SinkBasicAudio,
                           public CMediaTimeSeeking,
                           public IAMFilterMiscFlags,
                           private AudioRendererClock::Source {
 public:
  // Class table entry: plays to the output chosen by QIRVO_AUDIO_OUTPUT,
  // with the soundfont FindMidiSoundFont gives.
  static HRESULT Create(IUnknown* outer, REFIID iid, void** object);

  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override;
  STDMETHODIMP Stop() override;
  STDMETHODIMP Pause() override;
  STDMETHODIMP Run(REFERENCE_TIME tStart) override;

  // IMediaSeeking, in media time only. Positions before a file is
  // connected fail with VFW_E_NOT_CONNECTED; a rate other than 1 is not
  // provided (E_NOTIMPL).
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

  // IAMFilterMiscFlags: a renderer.
  STDMETHODIMP_(ULONG) GetMiscFlags() override;

 private:
  class InputPin;

  MidiRenderer(const std::string& soundfont,
               const audio::AudioOutputSpec& spec,
               LPUNKNOWN outer);
  ~MidiRenderer() override;

  // Connection: reads and checks the file, opens the output and loads the
  // soundfont. Called with the filter's lock held.
  HRESULT Load(IAsyncReader* reader);
  void Unload();

  // The synthesis thread, started from the current position and stopped
  // again; called with the filter's lock held.
  void StartPlaying();
  void StopPlaying();
  void Play();
  void ReportDeviceLost();
  // Position of the audio being heard.
  int64_t CurrentPositionLocked();

  // AudioRendererClock::Source.
  bool IsStreaming() override;
  bool HasQueuedAudio() override;
  int64_t PlayedTime() override;

  CCritSec lock_;  // The filter's lock, shared with the pin.
  const std::string soundfont_;
  const audio::AudioOutputSpec spec_;
  std::unique_ptr<InputPin> pin_;
  // SinkBasicAudio:
  audio::AudioSink& basic_audio_sink() override { return sink_; }

  audio::AudioSink sink_;
  std::unique_ptr<AudioRendererClock> clock_;

  // Set while connected; the synthesis thread is the only user while it
  // runs, the filter's lock guards it otherwise.
  std::unique_ptr<MidiSequencer> sequencer_;
  int64_t duration_ = 0;  // Under lock_.
  int64_t start_ = 0;     // Where synthesis (re)started; under lock_.
  std::atomic<int64_t> stop_{0};
  int64_t played_at_start_ = 0;  // Sink's played time then; under lock_.
  std::atomic<bool> streaming_{false};
  std::atomic<bool> device_error_sent_{false};

  std::thread thread_;
  std::mutex thread_mutex_;
  std::condition_variable thread_changed_;
  bool abort_ = false;    // Under thread_mutex_.
  bool running_ = false;  // Under thread_mutex_.
  bool finished_ = true;  // Under thread_mutex_.
};

}  // namespace dshow
}  // namespace platform

#endif  // PLATFORM_DSHOW_MIDI_MIDI_RENDERER_H_
