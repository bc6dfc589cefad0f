// A function-local static built on first use and never destroyed, held in the
// static storage of the module that declares it rather than on the heap: it
// works during static construction and destruction, and a module that is
// unloaded (the player core's library carries its own copy of this base)
// leaves no allocation behind.
//
//   Lock& TheLock() {
//     static NoDestructor<Lock> lock;
//     return *lock;
//   }

#ifndef BASE_NO_DESTRUCTOR_H_
#define BASE_NO_DESTRUCTOR_H_

#include <new>
#include <utility>

#include "base/base_variant.h"

BASE_VARIANT_BEGIN
namespace base {

template <typename T>
class NoDestructor {
 public:
  template <typename... Args>
  explicit NoDestructor(Args&&... args) {
    new (storage_) T(std::forward<Args>(args)...);
  }
  ~NoDestructor() = default;
  NoDestructor(const NoDestructor&) = delete;
  NoDestructor& operator=(const NoDestructor&) = delete;

  T& operator*() { return *get(); }
  T* operator->() { return get(); }
  T* get() { return reinterpret_cast<T*>(storage_); }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace base
BASE_VARIANT_END

#endif  // BASE_NO_DESTRUCTOR_H_
