// An object in static storage made on first use, race-free, and destroyed by
// the at-exit manager (when one exists at creation). Declare it at namespace
// scope so it needs no dynamic initialisation:
//
//   static base::LazyInstance<Foo> g_foo(base::LINKER_INITIALIZED);
//   g_foo.Get().Bar();

#ifndef BASE_LAZY_INSTANCE_H_
#define BASE_LAZY_INSTANCE_H_

#include <atomic>
#include <new>

#include "base/base_variant.h"
#include "base/basictypes.h"

BASE_VARIANT_BEGIN

namespace base {

enum LinkerInitialized { LINKER_INITIALIZED };

template <typename Type>
struct DefaultLazyInstanceTraits {
  static Type* New(void* instance) { return new (instance) Type(); }
  static void Delete(void* instance) { static_cast<Type*>(instance)->~Type(); }
};

class LazyInstanceHelper {
 protected:
  enum { STATE_EMPTY = 0, STATE_CREATING = 1, STATE_CREATED = 2 };

  constexpr explicit LazyInstanceHelper(LinkerInitialized)
      : state_(STATE_EMPTY) {}

  // True when the caller must make the instance; false once another thread
  // made it (having waited for it).
  bool NeedsInstance();
  // Publishes the instance and registers |dtor| (with |lazy_instance|) with
  // the at-exit manager.
  void CompleteInstance(void* lazy_instance, void (*dtor)(void*));
  // The constructor threw: let the next caller (or a waiting one) try again.
  void AbandonInstance();

  std::atomic<int> state_;
};

template <typename Type, typename Traits = DefaultLazyInstanceTraits<Type>>
class LazyInstance : public LazyInstanceHelper {
 public:
  constexpr explicit LazyInstance(LinkerInitialized x)
      : LazyInstanceHelper(x), buf_(), instance_(nullptr) {}

  Type& Get() { return *Pointer(); }

  Type* Pointer() {
    if (state_.load(std::memory_order_acquire) != STATE_CREATED &&
        NeedsInstance()) {
      try {
        instance_ = Traits::New(buf_);
      } catch (...) {
        AbandonInstance();
        throw;
      }
      CompleteInstance(this, &OnExit);
    }
    return instance_;
  }

 private:
  static void OnExit(void* lazy_instance) {
    LazyInstance* me = static_cast<LazyInstance*>(lazy_instance);
    Traits::Delete(me->instance_);
    me->instance_ = nullptr;
    me->state_.store(STATE_EMPTY, std::memory_order_release);
  }

  alignas(Type) char buf_[sizeof(Type)];
  Type* instance_;

  DISALLOW_COPY_AND_ASSIGN(LazyInstance);
};

}  // namespace base

BASE_VARIANT_END

#endif  // BASE_LAZY_INSTANCE_H_
