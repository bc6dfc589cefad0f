/*
 * Creates the system clock COM object and answers its time and advise calls. GetTime reads the
 * monotonic clock and passes it through last_time_, shared by all callers, so no caller is given a
 * time earlier than one already returned. Advise requests go straight to advise_thread_.
 */
#include "platform/dshow/graph/system_clock.h"

#include <new>

#include "platform/dshow/guids.h"

namespace platform {
namespace dshow {

namespace {
PlatformClassRegistrar system_clock_registrar(CLSID_SystemClock,
                                              &SystemClock::Create);
}  // namespace

HRESULT SystemClock::Create(IUnknown* outer, REFIID iid, void** object) {
  if (!object)
    return E_POINTER;
  *object = nullptr;
  // An aggregating outer object must first receive the inner IUnknown, the one that does not
  // delegate back to it.
  if (outer && iid != IID_IUnknown)
    return CLASS_E_NOAGGREGATION;
  SystemClock* clock = new (std::nothrow) SystemClock(outer);
  if (!clock)
    return E_OUTOFMEMORY;
  // Holds the clock during the query. If the query fails, the release below drops the last
  // reference; otherwise the caller's remains.
  clock->NonDelegatingAddRef();
  HRESULT hr = clock->NonDelegatingQueryInterface(iid, object);
  clock->NonDelegatingRelease();
  return hr;
}

SystemClock::SystemClock(IUnknown* outer) : CUnknown(L"System clock", outer) {}

STDMETHODIMP SystemClock::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (!ppv)
    return E_POINTER;
  if (riid == IID_IReferenceClock)
    return GetInterface(static_cast<IReferenceClock*>(this), ppv);
  return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP SystemClock::GetTime(REFERENCE_TIME* pTime) {
  if (!pTime)
    return E_POINTER;
  REFERENCE_TIME now = MonotonicReferenceTime();
  // Never backwards, whatever thread asks: the answer is the latest time
  // any caller was given, or later.
  REFERENCE_TIME last = last_time_.load();
  // A failed exchange reloads last. With now = 105 and last = 100, another thread storing 110 ends
  // the loop, and this caller gets 110 with S_FALSE.
  while (now > last && !last_time_.compare_exchange_weak(last, now)) {
  }
  if (now <= last) {
    *pTime = last;
    return S_FALSE;  // The same time as the previous answer.
  }
  *pTime = now;
  return S_OK;
}

STDMETHODIMP SystemClock::AdviseTime(REFERENCE_TIME baseTime,
                                     REFERENCE_TIME streamTime,
                                     HEVENT hEvent,
                                     DWORD_PTR* pdwAdviseCookie) {
  return advise_thread_.AdviseTime(baseTime, streamTime, hEvent,
                                   pdwAdviseCookie);
}

STDMETHODIMP SystemClock::AdvisePeriodic(REFERENCE_TIME startTime,
                                         REFERENCE_TIME periodTime,
                                         HSEMAPHORE hSemaphore,
                                         DWORD_PTR* pdwAdviseCookie) {
  return advise_thread_.AdvisePeriodic(startTime, periodTime, hSemaphore,
                                       pdwAdviseCookie);
}

STDMETHODIMP SystemClock::Unadvise(DWORD_PTR dwAdviseCookie) {
  return advise_thread_.Unadvise(dwAdviseCookie);
}

}  // namespace dshow
}  // namespace platform
