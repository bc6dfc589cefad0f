// What callers and servers of IDispatch::Invoke agree on beyond the
// interface itself: the invocation kinds, the reserved member ids, the
// locales calls carry and the errors a call answers.

#ifndef PLATFORM_DISPATCH_H_
#define PLATFORM_DISPATCH_H_

#include "platform/oleauto.h"

// IDispatch::Invoke's wFlags.
#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPATCH_PROPERTYPUTREF 0x8

// Reserved member ids.
#define DISPID_UNKNOWN (-1)
#define DISPID_VALUE 0
#define DISPID_PROPERTYPUT (-3)

// The locales GetIDsOfNames and Invoke are called with.
#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LOCALE_USER_DEFAULT 0x0400

// Errors of a call (with those in platform/com.h).
#define DISP_E_EXCEPTION ((HRESULT)0x80020009L)
#define DISP_E_BADPARAMCOUNT ((HRESULT)0x8002000EL)
#define DISP_E_PARAMNOTOPTIONAL ((HRESULT)0x8002000FL)
#define RPC_E_WRONG_THREAD ((HRESULT)0x8001010EL)

#endif  // PLATFORM_DISPATCH_H_
