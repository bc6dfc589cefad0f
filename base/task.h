// Tasks: one-shot units of work handed to a message loop, which owns, runs
// and deletes them.
//
//   loop->PostTask(FROM_HERE, NewRunnableMethod(this, &Foo::Bar, 42));
//   loop->PostTask(FROM_HERE, NewRunnableFunction(&Baz, std::string("x")));
//
// Arguments are held by value and the method is called with copies of them.
// A method task on a reference-counted object (one with AddRef and Release)
// keeps a reference to it until the task runs, is cancelled or dies; on any
// other object it holds a plain pointer, and the object must outlive it.

#ifndef BASE_TASK_H_
#define BASE_TASK_H_

#include <stdint.h>

#include <tuple>
#include <type_traits>
#include <utility>

#include "base/base_variant.h"
#include "base/basictypes.h"
#include "base/tracked.h"
#include "base/weak_ptr.h"

BASE_VARIANT_BEGIN

#if defined(BASE_KESTREL_VARIANT)
// In the player core a task records where it was posted in itself.
class Task : public tracked_objects::Tracked {
#else
class Task {
#endif
 public:
  Task();
  virtual ~Task();

  virtual void Run() = 0;
};

class CancelableTask : public Task {
 public:
  CancelableTask();
  ~CancelableTask() override;

  // After this the task's run does nothing.
  virtual void Cancel() = 0;
};

// Written into the target of a dead task, so a use after deletion is easy
// to recognise in a crash.
const uintptr_t kDeadTask = 0xDEAD7A53;

namespace base {
namespace internal {

template <typename T, typename = void>
struct IsRefCounted : std::false_type {};
template <typename T>
struct IsRefCounted<T,
                    std::void_t<decltype(std::declval<T&>().AddRef()),
                                decltype(std::declval<T&>().Release())>>
    : std::true_type {};

}  // namespace internal
}  // namespace base

// How a method task holds its target.
template <class T>
struct RunnableMethodTraits {
  static void RetainCallee(T* obj) {
    if constexpr (base::internal::IsRefCounted<T>::value)
      obj->AddRef();
  }
  static void ReleaseCallee(T* obj) {
    if constexpr (base::internal::IsRefCounted<T>::value)
      obj->Release();
  }
};

// Opts a reference-counted class out of being retained by its tasks (the
// caller guarantees the object outlives them).
#define DISABLE_RUNNABLE_METHOD_REFCOUNT(TypeName) \
  template <>                                      \
  struct RunnableMethodTraits<TypeName> {          \
    static void RetainCallee(TypeName*) {}         \
    static void ReleaseCallee(TypeName*) {}        \
  }

template <class T, class Method, class Params>
class RunnableMethod : public CancelableTask {
 public:
  RunnableMethod(T* obj, Method meth, Params&& params)
      : obj_(obj), meth_(meth), params_(std::move(params)) {
    RunnableMethodTraits<T>::RetainCallee(obj_);
  }
  ~RunnableMethod() override {
    ReleaseCallee();
    obj_ = reinterpret_cast<T*>(kDeadTask);
  }

  void Run() override {
    if (obj_) {
      T* obj = obj_;
      Method meth = meth_;
      std::apply([obj, meth](auto&... args) { (obj->*meth)(args...); },
                 params_);
    }
  }

  void Cancel() override { ReleaseCallee(); }

 private:
  void ReleaseCallee() {
    T* obj = obj_;
    obj_ = nullptr;
    if (obj)
      RunnableMethodTraits<T>::ReleaseCallee(obj);
  }

  T* obj_;
  Method meth_;
  Params params_;
};

template <class T, class Method, class... Args>
inline CancelableTask* NewRunnableMethod(T* object,
                                         Method method,
                                         Args&&... args) {
  typedef std::tuple<std::decay_t<Args>...> Params;
  return new RunnableMethod<T, Method, Params>(
      object, method, Params(std::forward<Args>(args)...));
}

template <class Function, class Params>
class RunnableFunction : public Task {
 public:
  RunnableFunction(Function function, Params&& params)
      : function_(function), params_(std::move(params)) {}
  ~RunnableFunction() override {
    function_ = reinterpret_cast<Function>(kDeadTask);
  }

  void Run() override {
    if (function_)
      std::apply(function_, params_);
  }

 private:
  Function function_;
  Params params_;
};

template <class Function, class... Args>
inline Task* NewRunnableFunction(Function function, Args&&... args) {
  typedef std::tuple<std::decay_t<Args>...> Params;
  return new RunnableFunction<std::decay_t<Function>, Params>(
      function, Params(std::forward<Args>(args)...));
}

// Deletes an object when run.
template <class T>
class DeleteTask : public CancelableTask {
 public:
  explicit DeleteTask(const T* obj) : obj_(obj) {}
  void Run() override { delete obj_; }
  void Cancel() override { obj_ = nullptr; }

 private:
  const T* obj_;
};

// Releases one reference when run.
template <class T>
class ReleaseTask : public CancelableTask {
 public:
  explicit ReleaseTask(const T* obj) : obj_(obj) {}
  void Run() override {
    if (obj_)
      obj_->Release();
  }
  void Cancel() override { obj_ = nullptr; }

 private:
  const T* obj_;
};

// Makes method tasks that hold a weak pointer to the owner: tasks still
// queued when the factory dies (or is revoked) do nothing. A member of the
// owner class; put it last.
template <class T>
class ScopedRunnableMethodFactory {
 public:
  explicit ScopedRunnableMethodFactory(T* object) : weak_factory_(object) {}

  template <class Method, class... Args>
  CancelableTask* NewRunnableMethod(Method method, Args&&... args) {
    typedef std::tuple<std::decay_t<Args>...> Params;
    return new WeakRunnableMethod<Method, Params>(
        weak_factory_.GetWeakPtr(), method,
        Params(std::forward<Args>(args)...));
  }

  void RevokeAll() { weak_factory_.InvalidateWeakPtrs(); }
  bool empty() const { return !weak_factory_.HasWeakPtrs(); }

 private:
  template <class Method, class Params>
  class WeakRunnableMethod : public CancelableTask {
   public:
    WeakRunnableMethod(const base::WeakPtr<T>& obj,
                       Method meth,
                       Params&& params)
        : obj_(obj), meth_(meth), params_(std::move(params)) {}

    void Run() override {
      if (T* obj = obj_.get()) {
        Method meth = meth_;
        std::apply([obj, meth](auto&... args) { (obj->*meth)(args...); },
                   params_);
      }
    }
    void Cancel() override { obj_.reset(); }

   private:
    base::WeakPtr<T> obj_;
    Method meth_;
    Params params_;
  };

  base::WeakPtrFactory<T> weak_factory_;

  DISALLOW_COPY_AND_ASSIGN(ScopedRunnableMethodFactory);
};

BASE_VARIANT_END

#endif  // BASE_TASK_H_
