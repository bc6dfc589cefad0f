// The reference clock an audio renderer offers. While the renderer plays it
// follows the audio the device has played, so stream times match what is
// heard; stopped, paused or starved it follows the monotonic clock, so it
// never goes back, and stops only while a run waits for its first sample
// (below). Time gained while starved is given back once audio plays again
// (the clock holds until the played audio catches up), so a stream time is
// never reached before the audio stamped with it has played: end of stream
// is not signalled while audio is still queued.
// A run or a flush whose first sample comes late holds the clock until the
// sample arrives, so the position does not run on with nothing heard; the
// renderer then anchors the played audio to that sample's stream time.
// Advise requests are checked by one thread ("AudioClock") at least every 10
// ms, since the clock's pace is the device's and not the wall clock's.

#ifndef PLATFORM_DSHOW_FILTERS_AUDIO_RENDERER_CLOCK_H_
#define PLATFORM_DSHOW_FILTERS_AUDIO_RENDERER_CLOCK_H_

#include <stdint.h>

#include <mutex>

#include "platform/dshow/baseclasses/clock_advise_thread.h"
#include "platform/dshow/baseclasses/unknown.h"
#include "platform/dshow/interfaces.h"

namespace platform {
namespace dshow {

class AudioRendererClock final : public CUnknown, public IReferenceClock {
 public:
  // What the clock follows; called with the clock's lock held, so it must
  // not call back into the clock.
  class Source {
   public:
    // True while the renderer runs.
    virtual bool IsStreaming() = 0;
    // True while the device holds audio not played yet.
    virtual bool HasQueuedAudio() = 0;
    // Audio played so far in 100 ns units; never decreases.
    virtual int64_t PlayedTime() = 0;

   protected:
    ~Source() = default;
  };

  // |owner| is the renderer's outer unknown; |source| outlives the clock.
  AudioRendererClock(LPUNKNOWN owner, Source* source);
  ~AudioRendererClock() override = default;

  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

  // IReferenceClock.
  STDMETHODIMP GetTime(REFERENCE_TIME* pTime) override;
  STDMETHODIMP AdviseTime(REFERENCE_TIME baseTime,
                          REFERENCE_TIME streamTime,
                          HEVENT hEvent,
                          DWORD_PTR* pdwAdviseCookie) override;
  STDMETHODIMP AdvisePeriodic(REFERENCE_TIME startTime,
                              REFERENCE_TIME periodTime,
                              HSEMAPHORE hSemaphore,
                              DWORD_PTR* pdwAdviseCookie) override;
  STDMETHODIMP Unadvise(DWORD_PTR dwAdviseCookie) override;

  // The audio played reaches |played| (in the Source's units) when the
  // clock should read |clock_time|: the renderer's first write after it
  // starts running or is flushed, at the start time plus the sample's
  // stream time. Until then a run counts from the clock's first look after
  // it started, which comes late when the first sample does.
  void AnchorPlayed(REFERENCE_TIME clock_time, int64_t played);
  // Between a start of streaming or a flush and the first sample (or the
  // end of the stream) that follows, the running clock holds. The hold
  // ends when a sample arrives, not when it plays: a sample due later
  // waits for the clock.
  void HoldForFirstSample();
  void ReleaseHold();

 private:
  REFERENCE_TIME Now();
  REFERENCE_TIME NowLocked();

  Source* const source_;
  std::mutex mutex_;
  REFERENCE_TIME time_ = 0;
  int64_t last_monotonic_ = -1;
  bool was_streaming_ = false;
  bool holding_ = false;
  // Clock time minus played time, taken when the renderer starts running
  // and anchored by its first write.
  int64_t played_offset_ = 0;
  // Last, so its thread stops before the state it reads goes.
  ClockAdviseThread advise_thread_;
};

}  // namespace dshow
}  // namespace platform

#endif  // PLATFORM_DSHOW_FILTERS_AUDIO_RENDERER_CLOCK_H_
