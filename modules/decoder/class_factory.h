// The class object DllGetClassObject hands out: one per request, making
// objects of one class through its creation function.

#ifndef MODULES_DECODER_CLASS_FACTORY_H_
#define MODULES_DECODER_CLASS_FACTORY_H_

#include <atomic>

#include "modules/decoder/module_lifetime.h"
#include "platform/com.h"

namespace codec_module {

// Makes an object aggregated by |outer| (which then asks for IUnknown
// only) and answers |iid| on it.
typedef HRESULT (*CreateObjectFunction)(const void* row,
                                        IUnknown* outer,
                                        REFIID iid,
                                        void** out);

class ClassFactory final : public IClassFactory, private ModuleObject {
 public:
  // |row| is handed to |create| as it is; it must outlive the factory.
  ClassFactory(CreateObjectFunction create, const void* row);

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override;
  STDMETHODIMP LockServer(BOOL lock) override;

 private:
  ~ClassFactory() = default;

  const CreateObjectFunction create_;
  const void* const row_;
  std::atomic<ULONG> references_{0};
};

}  // namespace codec_module

#endif  // MODULES_DECODER_CLASS_FACTORY_H_
