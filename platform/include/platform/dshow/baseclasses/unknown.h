// CUnknown: reference counting and QueryInterface for the filter classes,
// with aggregation. The object's own IUnknown is INonDelegatingUnknown; the
// interfaces it exposes forward their IUnknown methods to the owner (the
// outer unknown when aggregated, else the object itself).

#ifndef PLATFORM_DSHOW_BASECLASSES_UNKNOWN_H_
#define PLATFORM_DSHOW_BASECLASSES_UNKNOWN_H_

#include <atomic>

#include "platform/com.h"

#ifndef NOERROR
#define NOERROR S_OK
#endif

struct INonDelegatingUnknown {
  STDMETHOD(NonDelegatingQueryInterface)(REFIID riid, void** ppv) PURE;
  STDMETHOD_(ULONG, NonDelegatingAddRef)() PURE;
  STDMETHOD_(ULONG, NonDelegatingRelease)() PURE;
};
typedef INonDelegatingUnknown* PNDUNKNOWN;

class PLATFORM_EXPORT CBaseObject {
 public:
  explicit CBaseObject(LPCWSTR pName) : m_pName(pName) {}
  virtual ~CBaseObject() = default;
  CBaseObject(const CBaseObject&) = delete;
  CBaseObject& operator=(const CBaseObject&) = delete;

 protected:
  LPCWSTR m_pName;  // Debug name, not owned.
};

class PLATFORM_EXPORT CUnknown : public INonDelegatingUnknown,
                                 public CBaseObject {
 public:
  CUnknown(LPCWSTR pName, LPUNKNOWN pUnk);
  CUnknown(LPCWSTR pName, LPUNKNOWN pUnk, HRESULT* phr);
  ~CUnknown() override = default;

  LPUNKNOWN GetOwner() const { return m_pUnknown; }
  // The object's own unknown as an IUnknown (what an aggregating outer
  // holds): its methods are the non-delegating ones.
  LPUNKNOWN GetNonDelegatingUnknown() { return &m_NonDelegating; }

  STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) NonDelegatingAddRef() override;
  STDMETHODIMP_(ULONG) NonDelegatingRelease() override;

 protected:
  std::atomic<LONG> m_cRef{0};

 private:
  class NonDelegatingFace final : public IUnknown {
   public:
    explicit NonDelegatingFace(CUnknown* owner) : m_pOwner(owner) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
      return m_pOwner->NonDelegatingQueryInterface(riid, ppv);
    }
    STDMETHODIMP_(ULONG) AddRef() override {
      return m_pOwner->NonDelegatingAddRef();
    }
    STDMETHODIMP_(ULONG) Release() override {
      return m_pOwner->NonDelegatingRelease();
    }

   private:
    CUnknown* m_pOwner;
  };

  NonDelegatingFace m_NonDelegating{this};
  const LPUNKNOWN m_pUnknown;
};

// Hands out |pUnk| (already cast to the wanted interface) with a reference.
PLATFORM_EXPORT HRESULT GetInterface(LPUNKNOWN pUnk, void** ppv);

// The delegating IUnknown of a class derived from CUnknown.
#define DECLARE_IUNKNOWN                                          \
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { \
    return GetOwner()->QueryInterface(riid, ppv);                 \
  }                                                               \
  STDMETHODIMP_(ULONG) AddRef() override {                        \
    return GetOwner()->AddRef();                                  \
  }                                                               \
  STDMETHODIMP_(ULONG) Release() override {                       \
    return GetOwner()->Release();                                 \
  }

// Creation function of a class factory template entry.
typedef CUnknown*(CALLBACK* LPFNNewCOMObject)(LPUNKNOWN pUnkOuter,
                                              HRESULT* phr);

#endif  // PLATFORM_DSHOW_BASECLASSES_UNKNOWN_H_
