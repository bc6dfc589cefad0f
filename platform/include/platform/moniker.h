// Monikers and property bags, as far as the device enumerator hands them out:
// IEnumMoniker, IMoniker (BindToObject, BindToStorage; the rest may answer
// E_NOTIMPL) and IPropertyBag.

#ifndef PLATFORM_MONIKER_H_
#define PLATFORM_MONIKER_H_

#include "platform/com.h"
#include "platform/oleauto.h"

struct IBindCtx;
struct IStream;
struct IErrorLog;
// IEnumMoniker uses IMoniker before its definition below, so the name must be known here.
struct IMoniker;

// clang-format off
DEFINE_GUID(IID_IPersistStream, 0x00000109, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IMoniker, 0x0000000F, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IEnumMoniker, 0x00000102, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IBindCtx, 0x0000000E, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
// QueryInterface compares all 128 bits, and this value differs from IID_IErrorLog only in its
// first two fields, so a slip between the two still compiles.
DEFINE_GUID(IID_IPropertyBag, 0x55272A00, 0x42CB, 0x11CE, 0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51);
DEFINE_GUID(IID_IErrorLog, 0x3127CA40, 0x446E, 0x11CE, 0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51);
// clang-format on

struct IPersistStream : public IPersist {
  // By COM convention S_OK means changed and S_FALSE unchanged. Both pass SUCCEEDED, so compare
  // with S_OK.
  STDMETHOD(IsDirty)() PURE;
  STDMETHOD(Load)(IStream* pStm) PURE;
  STDMETHOD(Save)(IStream* pStm, BOOL fClearDirty) PURE;
  STDMETHOD(GetSizeMax)(ULARGE_INTEGER* pcbSize) PURE;
};

struct IEnumMoniker : public IUnknown {
  // Each moniker returned carries a reference the caller releases. S_FALSE means fewer than celt
  // were left: asking for 4 with 3 left gives S_FALSE and *pceltFetched = 3. By convention
  // pceltFetched may be NULL only when celt is 1.
  STDMETHOD(Next)(ULONG celt, IMoniker** rgelt, ULONG* pceltFetched) PURE;
  STDMETHOD(Skip)(ULONG celt) PURE;
  STDMETHOD(Reset)() PURE;
  STDMETHOD(Clone)(IEnumMoniker** ppenum) PURE;
};

// Callers reach methods by vtable slot, so an implementation keeps this order and defines even the
// methods that only answer E_NOTIMPL; a class with a pure method left cannot be instantiated.
struct IMoniker : public IPersistStream {
  STDMETHOD(BindToObject)
  (IBindCtx* pbc,
   IMoniker* pmkToLeft,
   REFIID riidResult,
   void** ppvResult) PURE;
  // For a device moniker this is the way to its properties: ask for IID_IPropertyBag, then call
  // Read. The caller releases what ppvObj receives.
  STDMETHOD(BindToStorage)
  (IBindCtx* pbc, IMoniker* pmkToLeft, REFIID riid, void** ppvObj) PURE;
  STDMETHOD(Reduce)
  (IBindCtx* pbc,
   DWORD dwReduceHowFar,
   IMoniker** ppmkToLeft,
   IMoniker** ppmkReduced) PURE;
  STDMETHOD(ComposeWith)
  (IMoniker* pmkRight, BOOL fOnlyIfNotGeneric, IMoniker** ppmkComposite) PURE;
  STDMETHOD(Enum)(BOOL fForward, IEnumMoniker** ppenumMoniker) PURE;
  STDMETHOD(IsEqual)(IMoniker* pmkOtherMoniker) PURE;
  STDMETHOD(Hash)(DWORD* pdwHash) PURE;
  STDMETHOD(IsRunning)
  (IBindCtx* pbc, IMoniker* pmkToLeft, IMoniker* pmkNewlyRunning) PURE;
  STDMETHOD(GetTimeOfLastChange)
  (IBindCtx* pbc, IMoniker* pmkToLeft, FILETIME* pFileTime) PURE;
  STDMETHOD(Inverse)(IMoniker** ppmk) PURE;
  STDMETHOD(CommonPrefixWith)(IMoniker* pmkOther, IMoniker** ppmkPrefix) PURE;
  STDMETHOD(RelativePathTo)(IMoniker* pmkOther, IMoniker** ppmkRelPath) PURE;
  // The string comes from the COM task allocator, and the caller frees it with CoTaskMemFree.
  STDMETHOD(GetDisplayName)
  (IBindCtx* pbc, IMoniker* pmkToLeft, LPOLESTR* ppszDisplayName) PURE;
  STDMETHOD(ParseDisplayName)
  (IBindCtx* pbc,
   IMoniker* pmkToLeft,
   LPOLESTR pszDisplayName,
   ULONG* pchEaten,
   IMoniker** ppmkOut) PURE;
  STDMETHOD(IsSystemMoniker)(DWORD* pdwMksys) PURE;
};

struct IPropertyBag : public IUnknown {
  // The caller passes VT_EMPTY or the wanted type in pVar->vt.
  STDMETHOD(Read)
  (LPCOLESTR pszPropName, VARIANT* pVar, IErrorLog* pErrorLog) PURE;
  STDMETHOD(Write)(LPCOLESTR pszPropName, VARIANT* pVar) PURE;
};

#endif  // PLATFORM_MONIKER_H_
