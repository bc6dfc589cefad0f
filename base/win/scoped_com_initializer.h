// Scopes that initialise COM and OLE for the calling thread.

#ifndef BASE_WIN_SCOPED_COM_INITIALIZER_H_
#define BASE_WIN_SCOPED_COM_INITIALIZER_H_

#include "base/base_variant.h"
#include "base/basictypes.h"
#include "base/logging.h"
#include "platform/com.h"

BASE_VARIANT_BEGIN

namespace base {
namespace win {

// Uninitialises only when the initialisation succeeded (S_FALSE, "already
// initialised", counts as success and needs its uninitialise too).
class ScopedCOMInitializer {
 public:
  ScopedCOMInitializer() : hr_(CoInitialize(nullptr)) {}
  ~ScopedCOMInitializer() {
    if (SUCCEEDED(hr_))
      CoUninitialize();
  }

  bool succeeded() const { return SUCCEEDED(hr_); }

 private:
  HRESULT hr_;

  DISALLOW_COPY_AND_ASSIGN(ScopedCOMInitializer);
};

class ScopedOleInitializer {
 public:
  ScopedOleInitializer() : hr_(OleInitialize(nullptr)) { DCHECK_EQ(S_OK, hr_); }
  ~ScopedOleInitializer() { OleUninitialize(); }

 private:
  HRESULT hr_;

  DISALLOW_COPY_AND_ASSIGN(ScopedOleInitializer);
};

}  // namespace win
}  // namespace base

BASE_VARIANT_END

#endif  // BASE_WIN_SCOPED_COM_INITIALIZER_H_
