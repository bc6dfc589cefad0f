/*
 * Completes the shared enumerator with Clone; a clone carries on from the current cursor and has
 * its own reference count.
 */
#include "ui_framework/core/input/ole_enum_format_etc.h"

#include <utility>

namespace velk_ui {

OleEnumFormatEtc::OleEnumFormatEtc(std::vector<FORMATETC> formats, size_t at)
    : FormatListEnumerator(std::move(formats), at) {}

HRESULT OleEnumFormatEtc::Clone(IEnumFORMATETC** out) {
  if (!out)
    return E_POINTER;
  *out = new OleEnumFormatEtc(formats(), at());
  return S_OK;
}

}  // namespace velk_ui
