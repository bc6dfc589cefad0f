// Base of every object the library's exports create. The live objects of
// the process are counted: the first one creates the at-exit manager that
// the library's singletons register with, the last one destroys it and with
// it every singleton, so a later object starts from a fresh library state.

#ifndef KESTREL_ENGINE_MODULES_DLL_ROOT_OBJ_H_
#define KESTREL_ENGINE_MODULES_DLL_ROOT_OBJ_H_

#include "base/at_exit.h"
#include "kestrel/foundation/velk_unknown.h"

class DllRootObj : public velk::Unknown {
 public:
  DllRootObj();
  ~DllRootObj() override;

  static LONG live_object_count();
  // The manager the live objects share, null while none is alive.
  static base::AtExitManager* at_exit_manager();
};

#endif  // KESTREL_ENGINE_MODULES_DLL_ROOT_OBJ_H_
