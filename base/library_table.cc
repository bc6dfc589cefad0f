/*
 * Opens a shared library, looks up its functions and remembers the first failure, which makes Keep
 * refuse.
 */
#include "base/library_table.h"

#include <dlfcn.h>

BASE_VARIANT_BEGIN
namespace base {

LibraryLookup::LibraryLookup(const char* file)
    : handle_(dlopen(file, RTLD_NOW | RTLD_LOCAL)) {
  if (!handle_) {
    const char* why = dlerror();
    error_ = why ? why : file;
  }
}

LibraryLookup::~LibraryLookup() {
  if (handle_)
    dlclose(handle_);
}

void* LibraryLookup::Find(const char* name) {
  if (!handle_)
    return nullptr;
  // Clears any older error, so the text read below belongs to this dlsym.
  dlerror();
  void* found = dlsym(handle_, name);
  if (!found && error_.empty()) {
    const char* why = dlerror();
    error_ = why ? why : name;
  }
  return found;
}

bool LibraryLookup::Keep() {
  if (!handle_ || !error_.empty())
    return false;
  // With no handle the destructor skips dlclose.
  handle_ = nullptr;
  return true;
}

}  // namespace base
BASE_VARIANT_END
