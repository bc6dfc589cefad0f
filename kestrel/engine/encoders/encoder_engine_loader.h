// Loads an encoding engine from the outside codec module "decoder.dll" in
// the core library's folder, through the module's class object.

#ifndef KESTREL_ENGINE_ENCODERS_ENCODER_ENGINE_LOADER_H_
#define KESTREL_ENGINE_ENCODERS_ENCODER_ENGINE_LOADER_H_

#include <string>

#include "kestrel/encoder_interfaces.h"
#include "kestrel/foundation/com_ptr.h"
#include "platform/modules.h"

// One reference to a loaded module, freed with the holder.
class ScopedModule {
 public:
  ScopedModule() = default;
  explicit ScopedModule(HMODULE module) : module_(module) {}
  ScopedModule(const ScopedModule&) = delete;
  ScopedModule& operator=(const ScopedModule&) = delete;
  ~ScopedModule() { Reset(nullptr); }

  HMODULE get() const { return module_; }
  // Frees the module held before.
  void Reset(HMODULE module);
  // Gives up the module without freeing it.
  HMODULE Release();

 private:
  HMODULE module_ = nullptr;
};

// Loads the module, asks its class object for an instance of |clsid| (no
// outer object) as the engine. On success |module| holds the module (one
// held before is freed) and |engine| the engine; on failure the module is
// freed and both are left as they were.
bool LoadEncoderEngine(REFCLSID clsid,
                       ScopedModule* module,
                       ComPtr<IAudioEncoderEngine>* engine);

// The folder the module is looked for in; empty restores the core library's
// own folder.
void SetEncoderModuleFolderForTesting(const std::wstring& folder);

#endif  // KESTREL_ENGINE_ENCODERS_ENCODER_ENGINE_LOADER_H_
