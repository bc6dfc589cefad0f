/*
 * Opens a shared library and looks up its functions by name, keeping the first failure's text,
 * which is what makes ok() false.
 */
#include "platform/kernel/library_binder.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

namespace platform {

LibraryBinder::LibraryBinder(const char* file)
    : handle_(dlopen(file, RTLD_NOW | RTLD_LOCAL)) {
  if (!handle_)
    error_ = dlerror();
}

LibraryBinder::~LibraryBinder() {
  if (handle_)
    dlclose(handle_);
}

void* LibraryBinder::Find(const char* name) {
  if (!handle_)
    return nullptr;
  // Drops any stale message, so the one read below belongs to this lookup.
  dlerror();
  void* found = dlsym(handle_, name);
  if (!found && error_.empty()) {
    const char* why = dlerror();
    error_ = why ? why : name;
  }
  return found;
}

void LibraryMissing(const std::string& what) {
  fprintf(stderr, "platform: cannot load %s\n", what.c_str());
  abort();
}

}  // namespace platform
