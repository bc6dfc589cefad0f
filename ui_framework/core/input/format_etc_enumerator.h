// The format enumerator of OSExchangeData's data object.

#ifndef UI_FRAMEWORK_CORE_INPUT_FORMAT_ETC_ENUMERATOR_H_
#define UI_FRAMEWORK_CORE_INPUT_FORMAT_ETC_ENUMERATOR_H_

#include <vector>

#include "ui_framework/core/input/format_list_enumerator.h"

namespace velk_ui {

// Takes its list, cursor and reference count from the base class.
class FormatEtcEnumerator final : public FormatListEnumerator {
 public:
  explicit FormatEtcEnumerator(std::vector<FORMATETC> formats, size_t at = 0);

  HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC** out) override;

 private:
  // Private, so an instance has to live on the heap and ends through Release, whose delete arrives
  // here by the virtual base destructor.
  ~FormatEtcEnumerator() override = default;
};

}  // namespace velk_ui

#endif  // UI_FRAMEWORK_CORE_INPUT_FORMAT_ETC_ENUMERATOR_H_
