// The format enumerator of OleDataObject.

#ifndef UI_FRAMEWORK_CORE_INPUT_OLE_ENUM_FORMAT_ETC_H_
#define UI_FRAMEWORK_CORE_INPUT_OLE_ENUM_FORMAT_ETC_H_

#include <vector>

#include "ui_framework/core/input/format_list_enumerator.h"

namespace velk_ui {

// Differs from its base only in the type that Clone makes.
class OleEnumFormatEtc final : public FormatListEnumerator {
 public:
  // The list is taken by value, so the enumerator owns it; at lets Clone carry the cursor over.
  explicit OleEnumFormatEtc(std::vector<FORMATETC> formats, size_t at = 0);

  HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC** out) override;

 private:
  ~OleEnumFormatEtc() override = default;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_INPUT_OLE_ENUM_FORMAT_ETC_H_
