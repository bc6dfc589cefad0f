// The format enumerator of OleDataObject: its own reference count (made
// with one reference, deleted at none), a list of formats and a cursor.
// Skip past the end stops at the end.

#ifndef UI_FRAMEWORK_CORE_OLE_ENUM_FORMAT_ETC_H_
#define UI_FRAMEWORK_CORE_OLE_ENUM_FORMAT_ETC_H_

#include <vector>

#include "platform/ole.h"

namespace velk_ui {

class OleEnumFormatEtc final : public IEnumFORMATETC {
 public:
  explicit OleEnumFormatEtc(std::vector<FORMATETC> formats, size_t at = 0);
  OleEnumFormatEtc(const OleEnumFormatEtc&) = delete;
  OleEnumFormatEtc& operator=(const OleEnumFormatEtc&) = delete;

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
  ~OleEnumFormatEtc() = default;

  ULONG refs_ = 1;
  std::vector<FORMATETC> formats_;
  size_t at_;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_OLE_ENUM_FORMAT_ETC_H_
