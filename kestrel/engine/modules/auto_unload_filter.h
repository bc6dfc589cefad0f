// The outer unknown of an object made by an outside module: every interface
// but IUnknown comes from the module's object, and the module is released
// (see PostModuleUnload) when the last reference to the whole goes.

#ifndef KESTREL_ENGINE_MODULES_AUTO_UNLOAD_FILTER_H_
#define KESTREL_ENGINE_MODULES_AUTO_UNLOAD_FILTER_H_

#include "kestrel/foundation/com_ptr.h"
#include "kestrel/foundation/velk_unknown.h"

class AutoUnloadFilter : public velk::Unknown {
 public:
  AutoUnloadFilter();
  ~AutoUnloadFilter() override;

  // Takes over one module reference and the module object's non-delegating
  // unknown (with its reference).
  void Attach(HMODULE module, IUnknown* inner);

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

 private:
  HMODULE module_ = nullptr;
  ComPtr<IUnknown> inner_;
};

#endif  // KESTREL_ENGINE_MODULES_AUTO_UNLOAD_FILTER_H_
