// Automation types: BSTR, VARIANT and IDispatch (the base of the scriptable
// DirectShow interfaces, whose dispatch methods the layer does not provide).
//
// A BSTR points at WCHARs preceded by a 32-bit byte count and followed by a
// terminator; only the functions below create or free one.

#ifndef PLATFORM_OLEAUTO_H_
#define PLATFORM_OLEAUTO_H_

#include "platform/com.h"

typedef OLECHAR* BSTR;
typedef SHORT VARIANT_BOOL;
#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)
typedef USHORT VARTYPE;
typedef DOUBLE DATE;
typedef LONG DISPID;
typedef DISPID MEMBERID;
typedef LONG SCODE;

enum VARENUM {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_BYREF = 0x4000
};

struct IDispatch;

typedef struct tagVARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONGLONG llVal;
    LONG lVal;
    BYTE bVal;
    SHORT iVal;
    FLOAT fltVal;
    DOUBLE dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    DATE date;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    CHAR cVal;
    USHORT uiVal;
    ULONG ulVal;
    ULONGLONG ullVal;
    INT intVal;
    UINT uintVal;
    PVOID byref;
  };
} VARIANT, *LPVARIANT, VARIANTARG;

typedef struct tagDISPPARAMS {
  VARIANTARG* rgvarg;
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
} DISPPARAMS;

typedef struct tagEXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  PVOID pvReserved;
  HRESULT(STDAPICALLTYPE* pfnDeferredFillIn)(struct tagEXCEPINFO*);
  SCODE scode;
} EXCEPINFO;

struct ITypeInfo;

// clang-format off
DEFINE_GUID(IID_IDispatch, 0x00020400, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
// clang-format on

struct IDispatch : public IUnknown {
  STDMETHOD(GetTypeInfoCount)(UINT* pctinfo) PURE;
  STDMETHOD(GetTypeInfo)(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) PURE;
  STDMETHOD(GetIDsOfNames)
  (REFIID riid,
   LPOLESTR* rgszNames,
   UINT cNames,
   LCID lcid,
   DISPID* rgDispId) PURE;
  STDMETHOD(Invoke)
  (DISPID dispIdMember,
   REFIID riid,
   LCID lcid,
   WORD wFlags,
   DISPPARAMS* pDispParams,
   VARIANT* pVarResult,
   EXCEPINFO* pExcepInfo,
   UINT* puArgErr) PURE;
};

extern "C" {

PLATFORM_EXPORT BSTR WINAPI SysAllocString(const OLECHAR* psz);
// |psz| may be NULL: the string is then |ui| characters of zeros.
PLATFORM_EXPORT BSTR WINAPI SysAllocStringLen(const OLECHAR* psz, UINT ui);
PLATFORM_EXPORT void WINAPI SysFreeString(BSTR bstr);
PLATFORM_EXPORT UINT WINAPI SysStringLen(BSTR bstr);
PLATFORM_EXPORT UINT WINAPI SysStringByteLen(BSTR bstr);

PLATFORM_EXPORT void WINAPI VariantInit(VARIANTARG* pvarg);
PLATFORM_EXPORT HRESULT WINAPI VariantClear(VARIANTARG* pvarg);
PLATFORM_EXPORT HRESULT WINAPI VariantCopy(VARIANTARG* pvargDest,
                                           const VARIANTARG* pvargSrc);

}  // extern "C"

#endif  // PLATFORM_OLEAUTO_H_
