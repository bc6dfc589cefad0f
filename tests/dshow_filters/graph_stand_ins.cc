// The clock moved by hand and the event sink standing in for the graph.

#include <string.h>

#include <algorithm>
#include <chrono>

#include "dshow_filters/test_filters.h"

namespace dshow_test {

// Builds and checks the mono 16-bit PCM media type, and implements a reference clock whose time
// changes only through SetTime and a sink that keeps the events it is notified of. Advice requests
// are stored until SetTime reaches them or Unadvise removes them. In both classes one mutex guards
// the stored list, and each change to it wakes the waiting calls, so a test can block until
// another thread has asked for a wake-up or sent an event. Both count their own references and
// delete themselves at zero.
CMediaType PcmType(DWORD rate) {
  CMediaType type(&MEDIATYPE_Audio);
  type.SetSubtype(&MEDIASUBTYPE_PCM);
  type.SetFormatType(&FORMAT_WaveFormatEx);
  type.SetSampleSize(2);
  WAVEFORMATEX format = {};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = rate;
  format.wBitsPerSample = 16;
  format.nBlockAlign = 2;
  // One channel of two bytes makes a 2-byte frame, so 8000 frames a second come to 16000 bytes a
  // second.
  format.nAvgBytesPerSec = rate * 2;
  type.SetFormat(reinterpret_cast<const BYTE*>(&format), sizeof(format));
  return type;
}

// The sample rate is left unchecked; a caller that needs a certain one has to compare it itself.
bool IsMonoPcm16(const CMediaType* type) {
  if (*type->Type() != MEDIATYPE_Audio ||
      *type->Subtype() != MEDIASUBTYPE_PCM ||
      *type->FormatType() != FORMAT_WaveFormatEx ||
      type->FormatLength() < sizeof(WAVEFORMATEX))
    return false;
  WAVEFORMATEX format;
  // The length test above keeps this copy inside the format block.
  memcpy(&format, type->Format(), sizeof(format));
  return format.nChannels == 1 && format.wBitsPerSample == 16;
}

// ---------------------------------------------------------------------------
// ManualClock

STDMETHODIMP ManualClock::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv)
    return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IReferenceClock) {
    *ppv = static_cast<IReferenceClock*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) ManualClock::AddRef() {
  return static_cast<ULONG>(++ref_);
}

STDMETHODIMP_(ULONG) ManualClock::Release() {
  // The new count is kept in a local because ref_ no longer exists once the object has been
  // deleted.
  LONG left = --ref_;
  if (left == 0)
    delete this;
  return static_cast<ULONG>(left);
}

STDMETHODIMP ManualClock::GetTime(REFERENCE_TIME* pTime) {
  if (!pTime)
    return E_POINTER;
  std::lock_guard<std::mutex> lock(mutex_);
  *pTime = now_;
  return S_OK;
}

STDMETHODIMP ManualClock::AdviseTime(REFERENCE_TIME baseTime,
                                     REFERENCE_TIME streamTime,
                                     HEVENT hEvent,
                                     DWORD_PTR* pdwAdviseCookie) {
  if (!pdwAdviseCookie)
    return E_POINTER;
  HANDLE event = reinterpret_cast<HANDLE>(hEvent);
  std::lock_guard<std::mutex> lock(mutex_);
  *pdwAdviseCookie = next_cookie_++;
  // A request already due fires at once and is not stored, so it never counts as pending and a
  // later Unadvise of its cookie answers S_FALSE. With now_ at 500, base 300 plus stream 200 is
  // due.
  if (baseTime + streamTime <= now_) {
    SetEvent(event);
    return S_OK;
  }
  advices_.push_back({*pdwAdviseCookie, baseTime + streamTime, 0, event});
  changed_.notify_all();
  return S_OK;
}

STDMETHODIMP ManualClock::AdvisePeriodic(REFERENCE_TIME startTime,
                                         REFERENCE_TIME periodTime,
                                         HSEMAPHORE hSemaphore,
                                         DWORD_PTR* pdwAdviseCookie) {
  if (!pdwAdviseCookie)
    return E_POINTER;
  // SetTime moves a periodic request forward by its period until it passes the current time; a
  // period of zero or less would keep that loop from ending.
  if (periodTime <= 0)
    return E_INVALIDARG;
  std::lock_guard<std::mutex> lock(mutex_);
  *pdwAdviseCookie = next_cookie_++;
  // Stored even when startTime has already passed: the semaphore is first released by the next
  // SetTime that finds it due.
  advices_.push_back({*pdwAdviseCookie, startTime, periodTime,
                      reinterpret_cast<HANDLE>(hSemaphore)});
  changed_.notify_all();
  return S_OK;
}

STDMETHODIMP ManualClock::Unadvise(DWORD_PTR dwAdviseCookie) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = std::find_if(
      advices_.begin(), advices_.end(),
      [dwAdviseCookie](const Advice& a) { return a.cookie == dwAdviseCookie; });
  // Also the answer for a one-shot request that has fired, since firing removes it.
  if (it == advices_.end())
    return S_FALSE;
  advices_.erase(it);
  changed_.notify_all();
  return S_OK;
}

void ManualClock::SetTime(REFERENCE_TIME time) {
  std::lock_guard<std::mutex> lock(mutex_);
  now_ = time;
  // The loop header has no increment because erase already yields the next element; each branch
  // moves the iterator itself.
  for (auto it = advices_.begin(); it != advices_.end();) {
    if (it->when > now_) {
      ++it;
      continue;
    }
    if (it->period == 0) {
      SetEvent(it->handle);
      it = advices_.erase(it);
      continue;
    }
    // Releases once for every period passed, so a large jump loses none. With when at 100, a
    // period of 50 and now_ at 220, it releases for 100, 150 and 200 and leaves when at 250.
    while (it->when <= now_) {
      ReleaseSemaphore(it->handle, 1, nullptr);
      it->when += it->period;
    }
    ++it;
  }
  changed_.notify_all();
}

// Returns false when the time runs out first. One-shot requests leave the count as they fire,
// while periodic ones stay in it until Unadvise.
bool ManualClock::WaitForPendingAdvises(size_t count, DWORD timeout_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                           [&] { return advices_.size() >= count; });
}

size_t ManualClock::PendingAdvises() {
  std::lock_guard<std::mutex> lock(mutex_);
  return advices_.size();
}

ManualClock* UseManualClock(IUnknown* graph) {
  IMediaFilter* filter = nullptr;
  if (FAILED(graph->QueryInterface(IID_IMediaFilter,
                                   reinterpret_cast<void**>(&filter)))) {
    return nullptr;
  }
  // Starts with one reference, given up by the Release below. If the graph took none of its own,
  // that Release destroys the clock, and the caller gets null instead of a dangling pointer.
  ManualClock* clock = new ManualClock();
  const bool set = SUCCEEDED(filter->SetSyncSource(clock));
  filter->Release();
  clock->Release();  // The graph holds it.
  return set ? clock : nullptr;
}

// ---------------------------------------------------------------------------
// EventRecorder

STDMETHODIMP EventRecorder::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv)
    return E_POINTER;
  // Both bases derive from IUnknown, and COM wants the same pointer for every IUnknown query, so
  // it is always given through IFilterGraph.
  if (riid == IID_IUnknown || riid == IID_IFilterGraph) {
    *ppv = static_cast<IFilterGraph*>(this);
  } else if (riid == IID_IMediaEventSink) {
    *ppv = static_cast<IMediaEventSink*>(this);
  } else {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) EventRecorder::AddRef() {
  return static_cast<ULONG>(++ref_);
}

STDMETHODIMP_(ULONG) EventRecorder::Release() {
  LONG left = --ref_;
  if (left == 0)
    delete this;
  return static_cast<ULONG>(left);
}

STDMETHODIMP EventRecorder::Notify(LONG EventCode,
                                   LONG_PTR EventParam1,
                                   LONG_PTR EventParam2) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The parameters are kept as plain numbers; nothing here follows or frees what they may point
  // to.
  events_.push_back({EventCode, EventParam1, EventParam2});
  changed_.notify_all();
  return S_OK;
}

// Returns a copy made under the lock, so the caller can walk it while Notify goes on adding
// events.
std::vector<EventRecorder::Event> EventRecorder::Events() {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_;
}

int EventRecorder::Count(LONG code) {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(
      std::count_if(events_.begin(), events_.end(),
                    [code](const Event& e) { return e.code == code; }));
}

// Counts from the start of the recording, so events that came before this call satisfy it too.
bool EventRecorder::WaitForCount(LONG code, int count, DWORD timeout_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
    return std::count_if(events_.begin(), events_.end(),
                         [code](const Event& e) { return e.code == code; }) >=
           count;
  });
}

}  // namespace dshow_test
