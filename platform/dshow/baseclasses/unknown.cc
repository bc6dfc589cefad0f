/*
 * Implements the reference counting and interface lookup an object does for itself, with
 * m_pUnknown set to the outer object when there is one and to the object's own non-delegating
 * interface otherwise.
 */
#include "platform/dshow/baseclasses/unknown.h"

CUnknown::CUnknown(LPCWSTR pName, LPUNKNOWN pUnk)
    : CBaseObject(pName), m_pUnknown(pUnk ? pUnk : &m_NonDelegating) {}

CUnknown::CUnknown(LPCWSTR pName, LPUNKNOWN pUnk, HRESULT*)
    : CUnknown(pName, pUnk) {}

STDMETHODIMP CUnknown::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (!ppv)
    return E_POINTER;
  // Handing out m_NonDelegating lets an outer object hold this one without counting references on
  // itself.
  if (riid == IID_IUnknown)
    return GetInterface(&m_NonDelegating, ppv);
  *ppv = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CUnknown::NonDelegatingAddRef() {
  return static_cast<ULONG>(++m_cRef);
}

STDMETHODIMP_(ULONG) CUnknown::NonDelegatingRelease() {
  LONG left = --m_cRef;
  if (left == 0) {
    // Guards against a re-entered release during destruction.
    m_cRef = 1;
    delete this;
    return 0;
  }
  return static_cast<ULONG>(left);
}

HRESULT GetInterface(LPUNKNOWN pUnk, void** ppv) {
  if (!ppv)
    return E_POINTER;
  *ppv = pUnk;
  pUnk->AddRef();
  return NOERROR;
}
