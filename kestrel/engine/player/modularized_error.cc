/*
 * Packs a module id and an index into one integer, keeps the tables of the modules that raise
 * errors, and turns a reported error into a signal. Registration hands out the id that goes into a
 * module's codes; Report has the registry split the code again to find its kind. One lock guards
 * the registry's tables.
 */
#include "kestrel/engine/player/modularized_error.h"
#include "base/synchronization/lock.h"

namespace modularized_error {

int MakeErrorCode(int module_id, int index) {
  // Module 2 with index 1 gives 0x00200001. Ids must stay below 1024, since 1025 would wrap to 1.
  return ((module_id % 1024) << 20) | (index % 0x100000);
}

int ModuleIdFromCode(int code) {
  // The remainder drops bit 30 before the shift, so 0x3FFFFFFF gives 1023.
  return (code % 0x40000000) >> 20;
}

int IndexFromCode(int code) {
  return code % 0x100000;
}

// static
ErrorModuleRegistry* ErrorModuleRegistry::GetInstance() {
  return base::Singleton<ErrorModuleRegistry>::get();
}

ErrorModuleRegistry::ErrorModuleRegistry() = default;
ErrorModuleRegistry::~ErrorModuleRegistry() = default;

int ErrorModuleRegistry::RegisterModule(
    const std::string& name,
    const std::vector<ErrorCodeInfo>& table) {
  base::AutoLock hold(lock_);
  const int id = ++last_module_id_;
  Module& module = modules_[id];
  module.name = name;
  // An index listed twice keeps its first entry, because emplace does not overwrite.
  for (const ErrorCodeInfo& info : table)
    module.codes.emplace(info.index, info);
  return id;
}

int ErrorModuleRegistry::LookUpKind(int code) {
  base::AutoLock hold(lock_);
  auto module = modules_.find(ModuleIdFromCode(code));
  if (module == modules_.end())
    return kNoKind;
  auto info = module->second.codes.find(IndexFromCode(code));
  return info == module->second.codes.end() ? kNoKind : info->second.kind;
}

bool ErrorModuleRegistry::GetModuleName(int module_id, std::string* name) {
  base::AutoLock hold(lock_);
  auto module = modules_.find(module_id);
  if (module == modules_.end())
    return false;
  *name = module->second.name;
  return true;
}

namespace detail {

ErrorBase::ErrorBase(int cookie, int code, int hresult, int extra)
    : cookie_(cookie), code_(code), hresult_(hresult), extra_(extra) {}

ErrorBase::~ErrorBase() = default;

}  // namespace detail

// static
ErrorEventSource* ErrorEventSource::GetInstance() {
  return base::Singleton<ErrorEventSource>::get();
}

ErrorEventSource::ErrorEventSource() = default;
ErrorEventSource::~ErrorEventSource() = default;

void ErrorEventSource::Report(
    const std::shared_ptr<const detail::ErrorBase>& error) {
  if (!error)
    return;
  // The lookup takes and frees the registry's lock before it returns.
  const int kind =
      ErrorModuleRegistry::GetInstance()->LookUpKind(error->code());
  if (kind == kNoKind)
    return;
  // Fired outside the registry's lock, so a handler may raise errors itself.
  error_signal_(error->cookie(), static_cast<unsigned>(kind),
                static_cast<unsigned>(error->hresult()), error->extra());
}

boost::signals2::connection ErrorEventSource::ConnectErrorHandler(
    const ErrorSignal::slot_type& handler) {
  // The handler stays connected until the returned connection is disconnected; dropping a plain
  // connection object does not do that.
  return error_signal_.connect(handler);
}

}  // namespace modularized_error
