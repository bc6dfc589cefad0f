/*
 * Hands out a list of formats in order from a position that Next and Skip advance and Reset
 * returns to the start. The list never changes after construction; the position must stay between
 * 0 and the list's size, and the constructor does not check it.
 */
#include "platform/ole/format_enumerator.h"

#include <utility>

namespace platform {
namespace ole {

FormatEnumerator::FormatEnumerator(std::vector<FORMATETC> formats, size_t at)
    : formats_(std::move(formats)), at_(at) {}

HRESULT FormatEnumerator::QueryInterface(REFIID iid, void** out) {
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

ULONG FormatEnumerator::AddRef() {
  return ++refs_;
}

ULONG FormatEnumerator::Release() {
  ULONG left = --refs_;
  if (!left)
    delete this;
  return left;
}

HRESULT FormatEnumerator::Next(ULONG count, FORMATETC* out, ULONG* fetched) {
  // |fetched| may be null only when at most one item is asked for, where the return code alone
  // tells whether it was delivered.
  if (!out || (count > 1 && !fetched))
    return E_POINTER;
  ULONG copied = 0;
  while (copied < count && at_ < formats_.size())
    out[copied++] = formats_[at_++];
  if (fetched)
    *fetched = copied;
  // With one format left, Next(2) copies it, reports 1 and returns S_FALSE.
  return copied == count ? S_OK : S_FALSE;
}

HRESULT FormatEnumerator::Skip(ULONG count) {
  // Comparing with what is left, rather than adding first, keeps a huge count from overflowing the
  // position.
  size_t left = formats_.size() - at_;
  if (count > left) {
    at_ = formats_.size();
    return S_FALSE;
  }
  at_ += count;
  return S_OK;
}

HRESULT FormatEnumerator::Reset() {
  at_ = 0;
  return S_OK;
}

// The clone copies the list and the current position, then moves independently with its own single
// reference.
HRESULT FormatEnumerator::Clone(IEnumFORMATETC** out) {
  if (!out)
    return E_POINTER;
  *out = new FormatEnumerator(formats_, at_);
  return S_OK;
}

}  // namespace ole
}  // namespace platform
