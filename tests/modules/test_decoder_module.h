// What the engine's tests and the stand-in codec module share.

#ifndef TESTS_MODULES_TEST_DECODER_MODULE_H_
#define TESTS_MODULES_TEST_DECODER_MODULE_H_

#include "platform/com.h"

// The one class the module serves: the first outside splitter row.
// clang-format off
DEFINE_GUID(CLSID_TestModuleFilter, 0xC35E5024, 0x16AF, 0x48C0, 0xA6, 0xB1, 0xA4, 0xAC, 0x0A, 0x12, 0x8B, 0xA9);
// clang-format on

// Calls the module makes into the test that loaded it.
struct TestModuleHooks {
  void (*config_received)(void* config);
  void (*can_unload_asked)(DWORD thread_id);
};

// Exported as "TestModuleSetHooks"; null clears.
typedef void (*TestModuleSetHooksFunction)(const TestModuleHooks* hooks);
// Exported as "TestModuleLiveObjects".
typedef LONG (*TestModuleLiveObjectsFunction)();

#endif  // TESTS_MODULES_TEST_DECODER_MODULE_H_
