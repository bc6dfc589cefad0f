// COM: IUnknown, IClassFactory, apartments, the in-process class table, task
// memory and GUID text forms.
//
// Interfaces are C++ structs of pure virtual methods in the platform's slot
// order (no virtual destructor), so objects of outside modules built against
// the same declarations call through the same vtables.
//
// Class table: CoCreateInstance and CoGetClassObject serve the class ids that
// the layer's own objects register with PlatformRegisterClass (usually from a
// static PlatformClassRegistrar in the object's source file). There is no
// registry of classes: anything else answers REGDB_E_CLASSNOTREG. Outside
// modules are reached through LoadLibraryW + GetProcAddress of their
// DllGetClassObject (LPFNGETCLASSOBJECT) and DllCanUnloadNow
// (LPFNCANUNLOADNOW).

#ifndef PLATFORM_COM_H_
#define PLATFORM_COM_H_

#include "platform/errors.h"
#include "platform/guid.h"
#include "platform/types.h"

// Declaration helpers the system's classes are written with.
#define STDMETHOD(method) virtual HRESULT STDMETHODCALLTYPE method
#define STDMETHOD_(type, method) virtual type STDMETHODCALLTYPE method
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE
#define STDAPI extern "C" HRESULT STDAPICALLTYPE
#define STDAPI_(type) extern "C" type STDAPICALLTYPE
#define PURE = 0
#define THIS_
#define THIS void
#define interface struct
#define DECLSPEC_UUID(x)
#define DECLSPEC_NOVTABLE
#define MIDL_INTERFACE(x) struct
#define DECLARE_INTERFACE(iface) interface iface
#define DECLARE_INTERFACE_(iface, base) interface iface : public base

typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;

// HRESULTs of COM.
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110L)
#define CLASS_E_CLASSNOTAVAILABLE ((HRESULT)0x80040111L)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154L)
#define CO_E_NOTINITIALIZED ((HRESULT)0x800401F0L)
#define CO_E_CLASSSTRING ((HRESULT)0x800401F3L)
#define CO_E_IIDSTRING ((HRESULT)0x800401F4L)
#define RPC_E_CHANGED_MODE ((HRESULT)0x80010106L)
#define DISP_E_MEMBERNOTFOUND ((HRESULT)0x80020003L)
#define DISP_E_UNKNOWNNAME ((HRESULT)0x80020006L)
#define DISP_E_BADINDEX ((HRESULT)0x8002000BL)
#define DISP_E_TYPEMISMATCH ((HRESULT)0x80020005L)
#define STG_E_INVALIDPOINTER ((HRESULT)0x80030009L)

// CoInitializeEx models.
typedef enum tagCOINIT {
  COINIT_APARTMENTTHREADED = 0x2,
  COINIT_MULTITHREADED = 0x0,
  COINIT_DISABLE_OLE1DDE = 0x4,
  COINIT_SPEED_OVER_MEMORY = 0x8
} COINIT;

typedef enum tagCLSCTX {
  CLSCTX_INPROC_SERVER = 0x1,
  CLSCTX_INPROC_HANDLER = 0x2,
  CLSCTX_LOCAL_SERVER = 0x4,
  CLSCTX_REMOTE_SERVER = 0x10
} CLSCTX;
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_ALL                                                      \
  (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | \
   CLSCTX_REMOTE_SERVER)
#define CLSCTX_SERVER \
  (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

// clang-format off
DEFINE_GUID(IID_IUnknown, 0x00000000, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IClassFactory, 0x00000001, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IPersist, 0x0000010C, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
// clang-format on

struct IUnknown {
  STDMETHOD(QueryInterface)(REFIID riid, void** ppvObject) PURE;
  STDMETHOD_(ULONG, AddRef)() PURE;
  STDMETHOD_(ULONG, Release)() PURE;
};
typedef IUnknown* LPUNKNOWN;

struct IClassFactory : public IUnknown {
  STDMETHOD(CreateInstance)(IUnknown* pUnkOuter, REFIID riid, void** ppv) PURE;
  STDMETHOD(LockServer)(BOOL fLock) PURE;
};
typedef IClassFactory* LPCLASSFACTORY;

struct IPersist : public IUnknown {
  STDMETHOD(GetClassID)(CLSID* pClassID) PURE;
};

// Exports of an outside module.
typedef HRESULT(STDAPICALLTYPE* LPFNGETCLASSOBJECT)(REFCLSID, REFIID, LPVOID*);
typedef HRESULT(STDAPICALLTYPE* LPFNCANUNLOADNOW)();

// Creates an instance of a registered class; |outer| is the controlling
// unknown when aggregated (then |iid| must be IID_IUnknown).
typedef HRESULT (*PlatformCreateInstanceFunction)(IUnknown* outer,
                                                  REFIID iid,
                                                  void** object);

extern "C" {

PLATFORM_EXPORT HRESULT WINAPI CoInitialize(LPVOID reserved);
PLATFORM_EXPORT HRESULT WINAPI CoInitializeEx(LPVOID reserved, DWORD co_init);
PLATFORM_EXPORT void WINAPI CoUninitialize(void);
PLATFORM_EXPORT HRESULT WINAPI OleInitialize(LPVOID reserved);
PLATFORM_EXPORT void WINAPI OleUninitialize(void);

PLATFORM_EXPORT HRESULT WINAPI CoCreateInstance(REFCLSID rclsid,
                                                LPUNKNOWN pUnkOuter,
                                                DWORD dwClsContext,
                                                REFIID riid,
                                                LPVOID* ppv);
PLATFORM_EXPORT HRESULT WINAPI CoGetClassObject(REFCLSID rclsid,
                                                DWORD dwClsContext,
                                                LPVOID pvReserved,
                                                REFIID riid,
                                                LPVOID* ppv);

PLATFORM_EXPORT LPVOID WINAPI CoTaskMemAlloc(SIZE_T cb);
PLATFORM_EXPORT LPVOID WINAPI CoTaskMemRealloc(LPVOID pv, SIZE_T cb);
PLATFORM_EXPORT void WINAPI CoTaskMemFree(LPVOID pv);

PLATFORM_EXPORT HRESULT WINAPI CoCreateGuid(GUID* pguid);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case; returns the characters
// written with the terminator (39), 0 when |cchMax| is too small.
PLATFORM_EXPORT int WINAPI StringFromGUID2(REFGUID rguid,
                                           LPOLESTR lpsz,
                                           int cchMax);
// The text is CoTaskMemAlloc'd.
PLATFORM_EXPORT HRESULT WINAPI StringFromCLSID(REFCLSID rclsid,
                                               LPOLESTR* lplpsz);
PLATFORM_EXPORT HRESULT WINAPI StringFromIID(REFIID rclsid, LPOLESTR* lplpsz);
// Accepts the braced form (hex digits in either case).
PLATFORM_EXPORT HRESULT WINAPI CLSIDFromString(LPCOLESTR lpsz, CLSID* pclsid);
PLATFORM_EXPORT HRESULT WINAPI IIDFromString(LPCOLESTR lpsz, IID* lpiid);

// The class table. Registering a class id again replaces its entry.
PLATFORM_EXPORT HRESULT
PlatformRegisterClass(REFCLSID clsid, PlatformCreateInstanceFunction create);
PLATFORM_EXPORT HRESULT PlatformUnregisterClass(REFCLSID clsid);

}  // extern "C"

// Registers a class of the layer while the library loads:
//   static PlatformClassRegistrar registrar(CLSID_X, &CreateX);
class PlatformClassRegistrar {
 public:
  PlatformClassRegistrar(REFCLSID clsid,
                         PlatformCreateInstanceFunction create) {
    PlatformRegisterClass(clsid, create);
  }
};

#endif  // PLATFORM_COM_H_
