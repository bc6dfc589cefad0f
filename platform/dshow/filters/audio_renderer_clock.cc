#include "audio_renderer_clock.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>

#include "platform/kernel.h"

namespace platform {
namespace dshow {

namespace {

constexpr REFERENCE_TIME kMaxCheckInterval = 10 * 10000;  // 10 ms

int64_t MonotonicUnits() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
             .count() /
         100;
}

}  // namespace

AudioRendererClock::AudioRendererClock(LPUNKNOWN owner, Source* source)
    : CUnknown(L"audio renderer clock", owner), source_(source) {}

AudioRendererClock::~AudioRendererClock() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable())
    thread_.join();
}

STDMETHODIMP AudioRendererClock::NonDelegatingQueryInterface(REFIID riid,
                                                             void** ppv) {
  if (!ppv)
    return E_POINTER;
  if (riid == IID_IReferenceClock)
    return GetInterface(static_cast<IReferenceClock*>(this), ppv);
  return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

REFERENCE_TIME AudioRendererClock::NowLocked() {
  const int64_t monotonic = MonotonicUnits();
  const int64_t played = source_->PlayedTime();
  if (last_monotonic_ < 0) {
    time_ = monotonic;
  } else {
    const bool streaming = source_->IsStreaming();
    if (streaming && was_streaming_ && source_->HasQueuedAudio()) {
      time_ = std::max<int64_t>(time_, played + played_offset_);
    } else {
      time_ += std::max<int64_t>(monotonic - last_monotonic_, 0);
    }
    if (streaming && !was_streaming_)
      played_offset_ = time_ - played;
    was_streaming_ = streaming;
  }
  last_monotonic_ = monotonic;
  return time_;
}

STDMETHODIMP AudioRendererClock::GetTime(REFERENCE_TIME* pTime) {
  if (!pTime)
    return E_POINTER;
  std::lock_guard<std::mutex> lock(mutex_);
  const REFERENCE_TIME before = time_;
  *pTime = NowLocked();
  return *pTime == before ? S_FALSE : S_OK;
}

DWORD_PTR AudioRendererClock::AddLocked(const Request& request) {
  const DWORD_PTR cookie = next_cookie_++;
  requests_[cookie] = request;
  if (!thread_.joinable())
    thread_ = std::thread(&AudioRendererClock::Run, this);
  wake_.notify_all();
  return cookie;
}

STDMETHODIMP AudioRendererClock::AdviseTime(REFERENCE_TIME baseTime,
                                            REFERENCE_TIME streamTime,
                                            HEVENT hEvent,
                                            DWORD_PTR* pdwAdviseCookie) {
  if (!pdwAdviseCookie)
    return E_POINTER;
  *pdwAdviseCookie = 0;
  if (!hEvent || baseTime < 0 || streamTime < 0 ||
      baseTime > MAX_TIME - streamTime)
    return E_INVALIDARG;
  const REFERENCE_TIME when = baseTime + streamTime;
  if (when <= 0 || when == MAX_TIME)
    return E_INVALIDARG;
  std::lock_guard<std::mutex> lock(mutex_);
  *pdwAdviseCookie =
      AddLocked(Request{when, 0, reinterpret_cast<HANDLE>(hEvent)});
  return S_OK;
}

STDMETHODIMP AudioRendererClock::AdvisePeriodic(REFERENCE_TIME startTime,
                                                REFERENCE_TIME periodTime,
                                                HSEMAPHORE hSemaphore,
                                                DWORD_PTR* pdwAdviseCookie) {
  if (!pdwAdviseCookie)
    return E_POINTER;
  *pdwAdviseCookie = 0;
  if (!hSemaphore || startTime < 0 || periodTime <= 0 || startTime == MAX_TIME)
    return E_INVALIDARG;
  std::lock_guard<std::mutex> lock(mutex_);
  *pdwAdviseCookie = AddLocked(
      Request{startTime, periodTime, reinterpret_cast<HANDLE>(hSemaphore)});
  return S_OK;
}

STDMETHODIMP AudioRendererClock::Unadvise(DWORD_PTR dwAdviseCookie) {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_.erase(dwAdviseCookie) ? S_OK : S_FALSE;
}

void AudioRendererClock::Run() {
  pthread_setname_np(pthread_self(), "AudioClock");
  std::unique_lock<std::mutex> lock(mutex_);
  while (!quit_) {
    if (requests_.empty()) {
      wake_.wait(lock);
      continue;
    }
    const REFERENCE_TIME now = NowLocked();
    REFERENCE_TIME earliest = MAX_TIME;
    for (auto it = requests_.begin(); it != requests_.end();) {
      Request& request = it->second;
      if (request.next <= now) {
        if (request.period == 0) {
          SetEvent(request.handle);
          it = requests_.erase(it);
          continue;
        }
        ReleaseSemaphore(request.handle, 1, nullptr);
        // Periods missed while the clock jumped are not made up.
        request.next += request.period;
        if (request.next <= now)
          request.next = now + request.period;
      }
      earliest = std::min(earliest, request.next);
      ++it;
    }
    if (earliest == MAX_TIME)
      continue;
    // The clock moves at about real time; wait that long, but look again
    // soon in case the device runs slower.
    const REFERENCE_TIME wait = std::min(earliest - now, kMaxCheckInterval);
    wake_.wait_for(lock, std::chrono::microseconds(wait / 10 + 1));
  }
}

}  // namespace dshow
}  // namespace platform
