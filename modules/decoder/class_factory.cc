/*
 * Makes objects of one class through a stored creation function, handing it the stored row each
 * time. The reference count starts at zero, so whoever makes a factory must take the first
 * reference, and the Release that brings the count back to zero deletes it. Locking acts on the
 * module, not on the factory.
 */
#include "modules/decoder/class_factory.h"

namespace codec_module {

ClassFactory::ClassFactory(CreateObjectFunction create, const void* row)
    : create_(create), row_(row) {}

STDMETHODIMP ClassFactory::QueryInterface(REFIID iid, void** out) {
  if (!out)
    return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
    *out = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) ClassFactory::AddRef() {
  return ++references_;
}

STDMETHODIMP_(ULONG) ClassFactory::Release() {
  // Kept in a local, since no member may be read once the object is deleted.
  const ULONG left = --references_;
  if (left == 0)
    delete this;
  return left;
}

STDMETHODIMP ClassFactory::CreateInstance(IUnknown* outer,
                                          REFIID iid,
                                          void** out) {
  if (!out)
    return E_POINTER;
  *out = nullptr;
  // An aggregated object is reached through its inner unknown only.
  if (outer && !IsEqualIID(iid, IID_IUnknown))
    return CLASS_E_NOAGGREGATION;
  return create_(row_, outer, iid, out);
}

STDMETHODIMP ClassFactory::LockServer(BOOL lock) {
  LockModule(lock != FALSE);
  return S_OK;
}

}  // namespace codec_module
