#include "platform/dshow/filters/audio_renderer_clock.h"

#include <algorithm>

namespace platform {
namespace dshow {

namespace {

// The clock moves at about real time, so its thread waits until the next
// request is due, but looks again this soon in case the device runs slower.
constexpr REFERENCE_TIME kMaxCheckInterval = 10 * 10000;  // 10 ms

}  // namespace

AudioRendererClock::AudioRendererClock(LPUNKNOWN owner, Source* source)
    : CUnknown(L"audio renderer clock", owner),
      source_(source),
      advise_thread_({[this] { return Now(); }, "AudioClock", kMaxCheckInterval,
                      // The clock may jump when playback resynchronises;
                      // periods it jumps over are not made up.
                      /*release_missed_periods=*/false}) {}

STDMETHODIMP AudioRendererClock::NonDelegatingQueryInterface(REFIID riid,
                                                             void** ppv) {
  if (!ppv)
    return E_POINTER;
  if (riid == IID_IReferenceClock)
    return GetInterface(static_cast<IReferenceClock*>(this), ppv);
  return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

REFERENCE_TIME AudioRendererClock::NowLocked() {
  const int64_t monotonic = MonotonicReferenceTime();
  const int64_t played = source_->PlayedTime();
  if (last_monotonic_ < 0) {
    time_ = monotonic;
  } else {
    const bool streaming = source_->IsStreaming();
    if (streaming && was_streaming_ && source_->HasQueuedAudio()) {
      time_ = std::max<int64_t>(time_, played + played_offset_);
    } else if (!(streaming && holding_)) {
      time_ += std::max<int64_t>(monotonic - last_monotonic_, 0);
    }
    if (streaming && !was_streaming_)
      played_offset_ = time_ - played;
    was_streaming_ = streaming;
  }
  last_monotonic_ = monotonic;
  return time_;
}

REFERENCE_TIME AudioRendererClock::Now() {
  std::lock_guard<std::mutex> lock(mutex_);
  return NowLocked();
}

STDMETHODIMP AudioRendererClock::GetTime(REFERENCE_TIME* pTime) {
  if (!pTime)
    return E_POINTER;
  std::lock_guard<std::mutex> lock(mutex_);
  const REFERENCE_TIME before = time_;
  *pTime = NowLocked();
  return *pTime == before ? S_FALSE : S_OK;
}

void AudioRendererClock::AnchorPlayed(REFERENCE_TIME clock_time,
                                      int64_t played) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Takes in the start of the run first, whose own anchor would otherwise
  // replace this one at the next look.
  NowLocked();
  played_offset_ = clock_time - played;
}

void AudioRendererClock::HoldForFirstSample() {
  std::lock_guard<std::mutex> lock(mutex_);
  NowLocked();
  holding_ = true;
}

void AudioRendererClock::ReleaseHold() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The time held is not made up.
  NowLocked();
  holding_ = false;
}

STDMETHODIMP AudioRendererClock::AdviseTime(REFERENCE_TIME baseTime,
                                            REFERENCE_TIME streamTime,
                                            HEVENT hEvent,
                                            DWORD_PTR* pdwAdviseCookie) {
  return advise_thread_.AdviseTime(baseTime, streamTime, hEvent,
                                   pdwAdviseCookie);
}

STDMETHODIMP AudioRendererClock::AdvisePeriodic(REFERENCE_TIME startTime,
                                                REFERENCE_TIME periodTime,
                                                HSEMAPHORE hSemaphore,
                                                DWORD_PTR* pdwAdviseCookie) {
  return advise_thread_.AdvisePeriodic(startTime, periodTime, hSemaphore,
                                       pdwAdviseCookie);
}

STDMETHODIMP AudioRendererClock::Unadvise(DWORD_PTR dwAdviseCookie) {
  return advise_thread_.Unadvise(dwAdviseCookie);
}

}  // namespace dshow
}  // namespace platform
