// The system reference clock (CLSID_SystemClock): the monotonic clock in
// 100 ns units, with advise requests served by one thread.

#ifndef PLATFORM_DSHOW_GRAPH_SYSTEM_CLOCK_H_
#define PLATFORM_DSHOW_GRAPH_SYSTEM_CLOCK_H_

#include <atomic>

#include "platform/dshow/baseclasses/clock_advise_thread.h"
#include "platform/dshow/baseclasses/unknown.h"
#include "platform/dshow/interfaces.h"

namespace platform {
namespace dshow {

class SystemClock final : public CUnknown, public IReferenceClock {
 public:
  // The class table's creation function; also what the graph uses for its
  // default clock (it needs no COM initialisation on the calling thread).
  static HRESULT Create(IUnknown* outer, REFIID iid, void** object);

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

 private:
  explicit SystemClock(IUnknown* outer);
  ~SystemClock() override = default;

  std::atomic<REFERENCE_TIME> last_time_{0};
  ClockAdviseThread advise_thread_;
};

}  // namespace dshow
}  // namespace platform

#endif  // PLATFORM_DSHOW_GRAPH_SYSTEM_CLOCK_H_
