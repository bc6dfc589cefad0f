/*
 * Walks its own copy of a format list with one cursor, which Next and Skip advance and Reset
 * returns to the start. The reference count decides when the object deletes itself.
 */
#include "ui_framework/core/input/format_list_enumerator.h"

#include <utility>

namespace velk_ui {

// The starting cursor must not exceed the list's size, because Skip subtracts it from that size in
// unsigned arithmetic.
FormatListEnumerator::FormatListEnumerator(std::vector<FORMATETC> formats,
                                           size_t at)
    : formats_(std::move(formats)), at_(at) {}

HRESULT FormatListEnumerator::QueryInterface(REFIID iid, void** out) {
  if (!out)
    return E_POINTER;
  if (!IsEqualGUID(iid, IID_IUnknown) &&
      !IsEqualGUID(iid, IID_IEnumFORMATETC)) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  *out = static_cast<IEnumFORMATETC*>(this);
  AddRef();
  return S_OK;
}

ULONG FormatListEnumerator::AddRef() {
  return ++refs_;
}

ULONG FormatListEnumerator::Release() {
  // Kept in a local, since refs_ no longer exists after the delete.
  ULONG left = --refs_;
  if (!left)
    delete this;
  return left;
}

HRESULT FormatListEnumerator::Next(ULONG count,
                                   FORMATETC* out,
                                   ULONG* fetched) {
  if (!out)
    return E_POINTER;
  ULONG copied = 0;
  // With 3 formats, the cursor at 2 and a count of 2, one entry is copied and the result is
  // S_FALSE.
  while (copied < count && at_ < formats_.size())
    out[copied++] = formats_[at_++];
  if (fetched)
    *fetched = copied;
  return copied < count ? S_FALSE : S_OK;
}

HRESULT FormatListEnumerator::Skip(ULONG count) {
  // Stopping at the end keeps repeated skips from wrapping the cursor.
  if (formats_.size() - at_ < count) {
    at_ = formats_.size();
    return S_FALSE;
  }
  at_ += count;
  return S_OK;
}

HRESULT FormatListEnumerator::Reset() {
  at_ = 0;
  return S_OK;
}

}  // namespace velk_ui
