/*
 * Scans a file's leading bytes for the EBML id and, separately, finds the reader's module and its
 * factory through the dynamic loader.
 */
#include "kestrel/media/matroska_module.h"

#include <dlfcn.h>

#include <string>

const char kCreateMatroskaContainerExport[] = "KestrelCreateMatroskaContainer";

bool MayBeMatroska(const uint8_t* head, size_t size) {
  static const uint8_t kEbmlId[] = {0x1A, 0x45, 0xDF, 0xA3};
  // Adding on the left keeps sizes below 4 from wrapping; with 44 bytes the last start tried is
  // 40.
  for (size_t at = 0; at + sizeof(kEbmlId) <= size; ++at) {
    if (head[at] == kEbmlId[0] && head[at + 1] == kEbmlId[1] &&
        head[at + 2] == kEbmlId[2] && head[at + 3] == kEbmlId[3]) {
      return true;
    }
  }
  return false;
}

namespace {

KestrelCreateMatroskaContainerFunction LoadFactory() {
  Dl_info self = {};
  if (!dladdr(reinterpret_cast<void*>(&LoadMatroskaModule), &self) ||
      !self.dli_fname) {
    return nullptr;
  }
  std::string path = self.dli_fname;
  const size_t separator = path.rfind('/');
  // Keeps the slash, so "/a/core.so" gives "/a/"; without one, dlopen gets a bare name and
  // searches the library path.
  path = separator == std::string::npos ? std::string()
                                        : path.substr(0, separator + 1);
  path += "kestrel_matroska.so";
  // Never closed: the containers it made carry its code.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module)
    return nullptr;
  auto factory = reinterpret_cast<KestrelCreateMatroskaContainerFunction>(
      dlsym(module, kCreateMatroskaContainerExport));
  if (!factory)
    dlclose(module);
  return factory;
}

}  // namespace

KestrelCreateMatroskaContainerFunction LoadMatroskaModule() {
  // Initialised once even under concurrent first calls; a null result is kept too, so a failed
  // load is not retried.
  static const KestrelCreateMatroskaContainerFunction factory = LoadFactory();
  return factory;
}
