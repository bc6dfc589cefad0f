/*
 * Adds the cloning step to the shared enumerator: a clone gets its own copy of the list and starts
 * at the original's cursor.
 */
#include "ui_framework/core/input/format_etc_enumerator.h"

#include <utility>

namespace velk_ui {

FormatEtcEnumerator::FormatEtcEnumerator(std::vector<FORMATETC> formats,
                                         size_t at)
    : FormatListEnumerator(std::move(formats), at) {}

HRESULT FormatEtcEnumerator::Clone(IEnumFORMATETC** out) {
  if (!out)
    return E_POINTER;
  *out = new FormatEtcEnumerator(formats(), at());
  return S_OK;
}

}  // namespace velk_ui
