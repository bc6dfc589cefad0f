// An IEnumFORMATETC over a fixed list of formats (internal), reference
// counted, made with one reference.

#ifndef PLATFORM_OLE_FORMAT_ENUMERATOR_H_
#define PLATFORM_OLE_FORMAT_ENUMERATOR_H_

#include <atomic>
#include <vector>

#include "platform/ole.h"

namespace platform {
namespace ole {

class FormatEnumerator final : public IEnumFORMATETC {
 public:
  explicit FormatEnumerator(std::vector<FORMATETC> formats, size_t at = 0);
  FormatEnumerator(const FormatEnumerator&) = delete;
  FormatEnumerator& operator=(const FormatEnumerator&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE Next(ULONG count,
                                 FORMATETC* out,
                                 ULONG* fetched) override;
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
  HRESULT STDMETHODCALLTYPE Reset() override;
  HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC** out) override;

 private:
  ~FormatEnumerator() = default;

  std::atomic<ULONG> refs_{1};
  const std::vector<FORMATETC> formats_;  // No target devices.
  size_t at_;
};

}  // namespace ole
}  // namespace platform

#endif  // PLATFORM_OLE_FORMAT_ENUMERATOR_H_
