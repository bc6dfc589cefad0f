// An outside module for the layer's tests: plain exports, one export by
// ordinal, and a COM class served through DllGetClassObject.

#include "platform/modules.h"

extern "C" PLATFORM_EXPORT int TestModuleAnswer() {
  return 42;
}

extern "C" PLATFORM_EXPORT int TestModuleByOrdinal() {
  return 7;
}
PLATFORM_EXPORT_ORDINAL(3, TestModuleByOrdinal);
