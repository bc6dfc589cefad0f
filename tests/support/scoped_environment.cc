/*
 * Both constructors save the old value and unset the variable, the first then setting the new one;
 * the destructor tells a variable that was unset from an empty one.
 */
#include "support/scoped_environment.h"

#include <stdlib.h>

namespace test_support {

ScopedEnvironment::ScopedEnvironment(const char* name, const std::string& value)
    : ScopedEnvironment(name) {
  setenv(name, value.c_str(), 1);
}

ScopedEnvironment::ScopedEnvironment(const char* name) : name_(name) {
  if (const char* old = getenv(name)) {
    had_old_ = true;
    old_ = old;
  }
  unsetenv(name);
}

ScopedEnvironment::~ScopedEnvironment() {
  if (had_old_)
    setenv(name_.c_str(), old_.c_str(), 1);
  else
    unsetenv(name_.c_str());
}

}  // namespace test_support
