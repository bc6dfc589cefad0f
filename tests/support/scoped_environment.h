// Sets (or unsets) an environment variable for a scope and restores the old
// value after it.

#ifndef TESTS_SUPPORT_SCOPED_ENVIRONMENT_H_
#define TESTS_SUPPORT_SCOPED_ENVIRONMENT_H_

#include <string>

namespace test_support {

class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value);
  // Unsets |name| for the scope.
  explicit ScopedEnvironment(const char* name);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const std::string name_;
  bool had_old_ = false;
  std::string old_;
};

}  // namespace test_support

#endif  // TESTS_SUPPORT_SCOPED_ENVIRONMENT_H_
