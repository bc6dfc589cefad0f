// Keeps the library active (at-exit manager alive) for one test, so every
// test starts and ends with fresh library singletons.

#ifndef KESTREL_ENGINE_MODULES_ENGINE_TEST_UTIL_H_
#define KESTREL_ENGINE_MODULES_ENGINE_TEST_UTIL_H_

#include "kestrel/engine/modules/dll_root_obj.h"

class ScopedLibraryActivation {
 public:
  ScopedLibraryActivation() : object_(new DllRootObj) {
    object_->NonDelegatingAddRef();
  }
  ~ScopedLibraryActivation() { object_->NonDelegatingRelease(); }

 private:
  DllRootObj* const object_;
};

#endif  // KESTREL_ENGINE_MODULES_ENGINE_TEST_UTIL_H_
