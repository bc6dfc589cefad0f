#include "kestrel/engine/modules/auto_unload_filter.h"

#include "kestrel/engine/modules/module_unloader.h"

AutoUnloadFilter::AutoUnloadFilter() = default;

AutoUnloadFilter::~AutoUnloadFilter() {
  // The module's code must be gone from every stack before it is unloaded,
  // hence a posted task rather than an unload here.
  inner_.reset();
  if (module_)
    PostModuleUnload(module_);
}

void AutoUnloadFilter::Attach(HMODULE module, IUnknown* inner) {
  module_ = module;
  inner_ = ComPtr<IUnknown>(inner, false);
}

HRESULT AutoUnloadFilter::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out)
    return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || !inner_)
    return velk::Unknown::NonDelegatingQueryInterface(iid, out);
  return inner_->QueryInterface(iid, out);
}
