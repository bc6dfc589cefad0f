// Test helper: holds one reference to a freshly made effect unit.

#ifndef KESTREL_ENGINE_ASP_ASP_TEST_UTIL_H_
#define KESTREL_ENGINE_ASP_ASP_TEST_UTIL_H_

#include <memory>
#include <utility>

template <typename T>
struct ReleaseUnit {
  void operator()(T* unit) const { unit->Release(); }
};

template <typename T>
using UnitPtr = std::unique_ptr<T, ReleaseUnit<T>>;

template <typename T, typename... Args>
UnitPtr<T> MakeUnit(Args&&... args) {
  T* unit = new T(std::forward<Args>(args)...);
  unit->AddRef();
  return UnitPtr<T>(unit);
}

#endif  // KESTREL_ENGINE_ASP_ASP_TEST_UTIL_H_
