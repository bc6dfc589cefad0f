/*
 * Walks its own copy of a format list with one cursor, at_, which Next and Skip advance, Reset
 * rewinds and Clone carries into a separate enumerator.
 */
#include "ui_framework/core/format_etc_enumerator.h"

#include <utility>

namespace velk_ui {

FormatEtcEnumerator::FormatEtcEnumerator(std::vector<FORMATETC> formats,
                                         size_t at)
    : formats_(std::move(formats)), at_(at) {}

HRESULT FormatEtcEnumerator::QueryInterface(REFIID iid, void** out) {
  if (!out)
    return E_POINTER;
  if (!IsEqualGUID(iid, IID_IEnumFORMATETC) &&
      !IsEqualGUID(iid, IID_IUnknown)) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  *out = static_cast<IEnumFORMATETC*>(this);
  AddRef();
  return S_OK;
}

ULONG FormatEtcEnumerator::AddRef() {
  return ++refs_;
}

ULONG FormatEtcEnumerator::Release() {
  // Kept in a local because refs_ is gone once the object is deleted.
  ULONG left = --refs_;
  if (!left)
    delete this;
  return left;
}

HRESULT FormatEtcEnumerator::Next(ULONG count, FORMATETC* out, ULONG* fetched) {
  if (!out)
    return E_POINTER;
  ULONG copied = 0;
  while (copied < count && at_ < formats_.size())
    out[copied++] = formats_[at_++];
  if (fetched)
    *fetched = copied;
  // With one format left, Next(3) copies it, reports 1 and returns S_FALSE.
  return copied < count ? S_FALSE : S_OK;
}

HRESULT FormatEtcEnumerator::Skip(ULONG count) {
  at_ += count;
  // Landing exactly on the end still succeeds: with three formats and the cursor at 1, Skip(2)
  // gives S_OK and Skip(3) gives S_FALSE.
  return at_ > formats_.size() ? S_FALSE : S_OK;
}

HRESULT FormatEtcEnumerator::Reset() {
  at_ = 0;
  return S_OK;
}

HRESULT FormatEtcEnumerator::Clone(IEnumFORMATETC** out) {
  if (!out)
    return E_POINTER;
  *out = new FormatEtcEnumerator(formats_, at_);
  return S_OK;
}

}  // namespace velk_ui
