// What keeps the module loaded: every object it has handed out and every
// lock taken on a class object. The module may be unloaded only when both
// are zero, so no code or vtable of it is left behind in the process.

#ifndef MODULES_DECODER_MODULE_LIFETIME_H_
#define MODULES_DECODER_MODULE_LIFETIME_H_

#include "platform/com.h"

namespace codec_module {

// Counts one live object of the module for as long as it exists: derive
// from it or hold it as a member.
class ModuleObject {
 public:
  ModuleObject();
  ~ModuleObject();
  ModuleObject(const ModuleObject&) = delete;
  ModuleObject& operator=(const ModuleObject&) = delete;
};

void LockModule(bool lock);

// S_OK when nothing of the module is alive or locked, else S_FALSE.
HRESULT CanUnloadModule();

LONG LiveModuleObjects();

}  // namespace codec_module

#endif  // MODULES_DECODER_MODULE_LIFETIME_H_
