// Process-wide objects made on first use, from whichever thread asks first,
// and destroyed by the at-exit manager in the reverse order in which their
// construction completed.
//
//   class Foo {
//    public:
//     static Foo* GetInstance() { return Singleton<Foo>::get(); }
//    private:
//     friend struct DefaultSingletonTraits<Foo>;
//     Foo();
//   };

#ifndef BASE_SINGLETON_H_
#define BASE_SINGLETON_H_

#include <atomic>
#include <new>

#include "base/at_exit.h"
#include "base/base_variant.h"
#include "platform/kernel.h"

BASE_VARIANT_BEGIN

namespace base {
namespace internal {

// The state word of a singleton: 0 not created, 1 being created, any other
// value the instance. A constructor that throws puts the word back to 0, so
// threads waiting for the instance try again instead of waiting for ever.
template <typename Type>
Type* GetOrCreateSingleton(std::atomic<intptr_t>* word,
                           Type* (*create)(),
                           void (*on_exit)(void*),
                           bool register_at_exit) {
  const intptr_t kBeingCreated = 1;
  while (true) {
    intptr_t value = word->load(std::memory_order_acquire);
    if (value > kBeingCreated)
      return reinterpret_cast<Type*>(value);
    intptr_t expected = 0;
    if (value == 0 && word->compare_exchange_strong(
                          expected, kBeingCreated, std::memory_order_acquire)) {
      Type* instance;
      try {
        instance = create();
      } catch (...) {
        word->store(0, std::memory_order_release);
        throw;
      }
      // A null instance leaves the word at 0: a later call tries again.
      word->store(reinterpret_cast<intptr_t>(instance),
                  std::memory_order_release);
      if (instance && register_at_exit)
        AtExitManager::RegisterCallback(on_exit, nullptr);
      return instance;
    }
    // Someone else is creating it.
    while ((value = word->load(std::memory_order_acquire)) == kBeingCreated)
      Sleep(0);
    if (value != 0)
      return reinterpret_cast<Type*>(value);
    // The creator failed (threw or made nothing): try ourselves.
  }
}

}  // namespace internal

template <typename Type>
struct DefaultSingletonTraits {
  static Type* New() { return new Type(); }
  static void Delete(Type* x) { delete x; }
  static const bool kRegisterAtExit = true;
};

// Never destroyed.
template <typename Type>
struct LeakySingletonTraits : public DefaultSingletonTraits<Type> {
  static const bool kRegisterAtExit = false;
};

// The object lives in static storage. Once destroyed (or after a failed
// creation) it is never made again: get() answers null for good.
template <typename Type>
struct StaticMemorySingletonTraits {
  static Type* New() {
    if (dead_.exchange(1, std::memory_order_seq_cst) != 0)
      return nullptr;
    return new (buffer_) Type();
  }
  static void Delete(Type* p) {
    dead_.store(1, std::memory_order_seq_cst);
    if (p)
      p->Type::~Type();
  }
  static const bool kRegisterAtExit = true;

  // Tests only: allows a new instance after the old one died.
  static void Resurrect() { dead_.store(0, std::memory_order_seq_cst); }

 private:
  alignas(Type) static char buffer_[sizeof(Type)];
  static std::atomic<intptr_t> dead_;
};

template <typename Type>
alignas(Type) char StaticMemorySingletonTraits<Type>::buffer_[sizeof(Type)];
template <typename Type>
std::atomic<intptr_t> StaticMemorySingletonTraits<Type>::dead_(0);

template <typename Type,
          typename Traits = DefaultSingletonTraits<Type>,
          typename DifferentiatingType = Type>
class Singleton {
 public:
  // After creation: one load and two comparisons, no lock.
  static Type* get() {
    intptr_t value = instance_.load(std::memory_order_acquire);
    if (value > 1)
      return reinterpret_cast<Type*>(value);
    return internal::GetOrCreateSingleton<Type>(&instance_, &Create, &OnExit,
                                                Traits::kRegisterAtExit);
  }

 private:
  static Type* Create() { return Traits::New(); }

  // Destroys the instance; a later get() makes a new one (except with
  // static-memory traits).
  static void OnExit(void*) {
    intptr_t value = instance_.load(std::memory_order_acquire);
    if (value > 1)
      Traits::Delete(reinterpret_cast<Type*>(value));
    instance_.store(0, std::memory_order_release);
  }

  static std::atomic<intptr_t> instance_;
};

template <typename Type, typename Traits, typename DifferentiatingType>
std::atomic<intptr_t> Singleton<Type, Traits, DifferentiatingType>::instance_(
    0);

}  // namespace base

using base::DefaultSingletonTraits;
using base::LeakySingletonTraits;
using base::Singleton;
using base::StaticMemorySingletonTraits;

BASE_VARIANT_END

#endif  // BASE_SINGLETON_H_
