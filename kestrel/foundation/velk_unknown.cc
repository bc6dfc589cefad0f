/*
 * Keeps one reference count per object and answers IID_IUnknown with the inner unknown, whose
 * calls bypass any aggregating object; with no outer given, the faces reach that same inner
 * unknown.
 */
#include "kestrel/foundation/velk_unknown.h"

#include "platform/kernel.h"

namespace velk {

Unknown::Unknown(IUnknown* outer)
    : inner_(this), outer_(outer ? outer : &inner_) {}

Unknown::~Unknown() = default;

HRESULT Unknown::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out)
    return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown)) {
    NonDelegatingAddRef();
    *out = GetNonDelegatingUnknown();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG Unknown::NonDelegatingAddRef() {
  return static_cast<ULONG>(InterlockedIncrement(&ref_count_));
}

ULONG Unknown::NonDelegatingRelease() {
  const LONG count = InterlockedDecrement(&ref_count_);
  if (count != 0)
    return static_cast<ULONG>(count);
  // A destructor that hands out and drops a reference must not delete twice.
  ref_count_ = 1;
  delete this;
  return 0;
}

// static
HRESULT Unknown::GetInterface(IUnknown* face, void** out) {
  if (!out)
    return E_POINTER;
  *out = face;
  // Counts through the face, so an aggregated object raises its outer's count, not its own.
  face->AddRef();
  return S_OK;
}

}  // namespace velk
