// The format enumerator of OSExchangeData's data object: reference counted
// (made with one reference), copies of the stored formats and a cursor.
// Skip may move the cursor past the end, where Next copies nothing.

#ifndef UI_FRAMEWORK_CORE_FORMAT_ETC_ENUMERATOR_H_
#define UI_FRAMEWORK_CORE_FORMAT_ETC_ENUMERATOR_H_

#include <vector>

#include "platform/ole.h"

namespace velk_ui {

class FormatEtcEnumerator final : public IEnumFORMATETC {
 public:
  explicit FormatEtcEnumerator(std::vector<FORMATETC> formats, size_t at = 0);
  FormatEtcEnumerator(const FormatEtcEnumerator&) = delete;
  FormatEtcEnumerator& operator=(const FormatEtcEnumerator&) = delete;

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
  ~FormatEtcEnumerator() = default;

  ULONG refs_ = 1;
  std::vector<FORMATETC> formats_;
  size_t at_;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_FORMAT_ETC_ENUMERATOR_H_
