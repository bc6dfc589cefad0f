// The interface and class served by test_com_module.so.

#ifndef PLATFORM_TEST_MODULES_TEST_COM_MODULE_H_
#define PLATFORM_TEST_MODULES_TEST_COM_MODULE_H_

#include "platform/com.h"

// clang-format off
DEFINE_GUID(CLSID_TestComObject, 0x6F1C2A10, 0x3B4D, 0x4E5F, 0x90, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xD1);
DEFINE_GUID(IID_ITestValue, 0x6F1C2A11, 0x3B4D, 0x4E5F, 0x90, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xD1);
// clang-format on

struct ITestValue : public IUnknown {
  STDMETHOD(GetValue)(LONG* value) PURE;
};

// Exported: objects of the module still alive.
typedef LONG (*TestModuleLiveObjectsFunction)();

#endif  // PLATFORM_TEST_MODULES_TEST_COM_MODULE_H_
