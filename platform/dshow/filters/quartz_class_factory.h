// The class object "quartz.dll" hands out for one of the layer's system
// filters: CreateInstance calls the filter's creation function.

#ifndef PLATFORM_DSHOW_FILTERS_QUARTZ_CLASS_FACTORY_H_
#define PLATFORM_DSHOW_FILTERS_QUARTZ_CLASS_FACTORY_H_

#include <atomic>

#include "platform/com.h"

namespace platform {
namespace dshow {

class QuartzClassFactory final : public IClassFactory {
 public:
  // With one reference.
  explicit QuartzClassFactory(PlatformCreateInstanceFunction create);

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP CreateInstance(IUnknown* outer,
                              REFIID riid,
                              void** object) override;
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }

 private:
  ~QuartzClassFactory() = default;

  const PlatformCreateInstanceFunction create_;
  std::atomic<ULONG> references_{1};
};

}  // namespace dshow
}  // namespace platform

#endif  // PLATFORM_DSHOW_FILTERS_QUARTZ_CLASS_FACTORY_H_
