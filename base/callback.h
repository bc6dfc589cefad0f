// base::Closure: a counted reference to bound work (the invoker storage) and
// the function that runs it. Copies share the storage; the storage is freed
// with its last reference, on whichever thread drops it. Two closures are
// equal when they share the storage and the invoke function.

#ifndef BASE_CALLBACK_H_
#define BASE_CALLBACK_H_

#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "base/base_variant.h"
#include "base/ref_counted.h"

BASE_VARIANT_BEGIN

namespace base {

namespace internal {

class InvokerStorageBase : public RefCountedThreadSafe<InvokerStorageBase> {
 protected:
  friend class RefCountedThreadSafe<InvokerStorageBase>;
  InvokerStorageBase() {}
  virtual ~InvokerStorageBase() {}
};

}  // namespace internal

class Closure {
 public:
  typedef void (*InvokeFunc)(internal::InvokerStorageBase*);

  Closure() : invoke_(nullptr) {}
  Closure(internal::InvokerStorageBase* storage, InvokeFunc invoke)
      : storage_(storage), invoke_(invoke) {}

  bool is_null() const { return storage_.get() == nullptr; }
  void Reset() {
    storage_ = nullptr;
    invoke_ = nullptr;
  }
  void Run() const { invoke_(storage_.get()); }
  bool Equals(const Closure& other) const {
    return storage_.get() == other.storage_.get() && invoke_ == other.invoke_;
  }

 private:
  scoped_refptr<internal::InvokerStorageBase> storage_;
  InvokeFunc invoke_;
};

namespace internal {

// A callable and its arguments, held by value; each run calls it with
// copies of the stored arguments.
template <typename Functor, typename... BoundArgs>
class BindState : public InvokerStorageBase {
 public:
  template <typename F, typename... Args>
  explicit BindState(F&& functor, Args&&... args)
      : functor_(std::forward<F>(functor)),
        bound_args_(std::forward<Args>(args)...) {}

  static void Invoke(InvokerStorageBase* base) {
    BindState* self = static_cast<BindState*>(base);
    std::apply([self](auto&... args) { std::invoke(self->functor_, args...); },
               self->bound_args_);
  }

 private:
  ~BindState() override {}

  Functor functor_;
  std::tuple<BoundArgs...> bound_args_;
};

}  // namespace internal

// Binds a function (or any callable, or a member function followed by the
// object pointer) and its arguments into a Closure.
template <typename Functor, typename... Args>
Closure Bind(Functor&& functor, Args&&... args) {
  typedef internal::BindState<std::decay_t<Functor>, std::decay_t<Args>...>
      State;
  return Closure(
      new State(std::forward<Functor>(functor), std::forward<Args>(args)...),
      &State::Invoke);
}

}  // namespace base

BASE_VARIANT_END

#endif  // BASE_CALLBACK_H_
