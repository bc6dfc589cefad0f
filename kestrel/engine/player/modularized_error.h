// Errors inside the core carry a code made of a module id (bits 20-29) and
// an index within that module (bits 0-19). Each raising module registers its
// name and table once; the error event source looks the kind up and fires
// one process-wide signal.

#ifndef KESTREL_ENGINE_PLAYER_MODULARIZED_ERROR_H_
#define KESTREL_ENGINE_PLAYER_MODULARIZED_ERROR_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "base/singleton.h"
#include "base/synchronization/lock.h"

namespace modularized_error {

// Error kinds; a code of kind kNoKind is never signalled.
enum ErrorKind {
  kNoKind = -1,
  kGeneralError = 6,
  kDeviceError = 9,
  kUnrecognizedMedia = 12,
};

struct ErrorCodeInfo {
  int index;
  int kind;
  std::string text;
};

int MakeErrorCode(int module_id, int index);
int ModuleIdFromCode(int code);
int IndexFromCode(int code);

class ErrorModuleRegistry {
 public:
  static ErrorModuleRegistry* GetInstance();

  // Returns the new module id; ids start at 1.
  int RegisterModule(const std::string& name,
                     const std::vector<ErrorCodeInfo>& table);

  // The kind of |code|, kNoKind when its module or index is unknown.
  int LookUpKind(int code);
  // False when no module has |module_id|.
  bool GetModuleName(int module_id, std::string* name);

 private:
  friend struct base::DefaultSingletonTraits<ErrorModuleRegistry>;
  struct Module {
    std::string name;
    std::map<int, ErrorCodeInfo> codes;
  };

  ErrorModuleRegistry();
  ~ErrorModuleRegistry();

  base::Lock lock_;
  int last_module_id_ = 0;
  std::map<int, Module> modules_;
};

namespace detail {

class ErrorBase {
 public:
  ErrorBase(int cookie, int code, int hresult, int extra);
  virtual ~ErrorBase();

  int cookie() const { return cookie_; }
  int code() const { return code_; }
  int hresult() const { return hresult_; }
  int extra() const { return extra_; }

 private:
  const int cookie_;
  const int code_;
  const int hresult_;
  const int extra_;
};

// The id of one raising module, registered on its first error and freed by
// the at-exit manager. |Traits| gives the module's Name() and Table().
template <typename Traits>
class ErrorModuleId {
 public:
  static int Get() { return base::Singleton<ErrorModuleId>::get()->id_; }

 private:
  friend struct base::DefaultSingletonTraits<ErrorModuleId>;
  ErrorModuleId()
      : id_(ErrorModuleRegistry::GetInstance()->RegisterModule(
            Traits::Name(),
            Traits::Table())) {}
  ~ErrorModuleId() = default;

  const int id_;
};

}  // namespace detail

class ErrorEventSource {
 public:
  // (cookie, kind, HRESULT, extra)
  using ErrorSignal =
      boost::signals2::signal<void(int, unsigned, unsigned, int)>;

  static ErrorEventSource* GetInstance();

  // Fires the error signal on the calling thread when the error's code has
  // a kind; unknown codes and kNoKind are swallowed.
  void Report(const std::shared_ptr<const detail::ErrorBase>& error);

  boost::signals2::connection ConnectErrorHandler(
      const ErrorSignal::slot_type& handler);

 private:
  friend struct base::DefaultSingletonTraits<ErrorEventSource>;
  ErrorEventSource();
  ~ErrorEventSource();

  ErrorSignal error_signal_;
};

}  // namespace modularized_error

#endif  // KESTREL_ENGINE_PLAYER_MODULARIZED_ERROR_H_
