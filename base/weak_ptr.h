// Weak pointers: a WeakPtr reads null once the object it points to has
// invalidated its weak references (explicitly, or by being destroyed).
// Copies may travel to other threads, but a WeakPtr is dereferenced and
// invalidated only on its owner's thread.
//
//   class Controller : public SupportsWeakPtr<Controller> { ... };
//   WeakPtr<Controller> ptr = controller->AsWeakPtr();
//   if (ptr) ptr->Work();

#ifndef BASE_WEAK_PTR_H_
#define BASE_WEAK_PTR_H_

#include "base/base_variant.h"
#include "base/basictypes.h"
#include "base/logging.h"
#include "base/ref_counted.h"

BASE_VARIANT_BEGIN

namespace base {
namespace internal {

class WeakReference {
 public:
  // Shared by the owner and every weak reference made from it.
  class Flag : public RefCountedThreadSafe<Flag> {
   public:
    Flag() : is_valid_(true) {}
    void Invalidate() { is_valid_ = false; }
    bool IsValid() const { return is_valid_; }

   private:
    friend class RefCountedThreadSafe<Flag>;
    ~Flag() {}

    bool is_valid_;
  };

  WeakReference();
  explicit WeakReference(Flag* flag);
  ~WeakReference();

  bool is_valid() const;

 private:
  scoped_refptr<Flag> flag_;
};

class WeakReferenceOwner {
 public:
  WeakReferenceOwner();
  ~WeakReferenceOwner();

  // A fresh flag is made when there is none, or when no weak reference to
  // the current one is alive.
  WeakReference GetRef() const;
  bool HasRefs() const { return flag_.get() && !flag_->HasOneRef(); }
  // Every weak reference handed out so far reads invalid from now on.
  void Invalidate();

 private:
  mutable scoped_refptr<WeakReference::Flag> flag_;
};

// Keeps the reference in a base without the type, so WeakPtr<Derived>
// converts to WeakPtr<Base>.
class WeakPtrBase {
 public:
  WeakPtrBase();
  ~WeakPtrBase();

 protected:
  explicit WeakPtrBase(const WeakReference& ref);

  WeakReference ref_;
};

}  // namespace internal

template <typename T>
class SupportsWeakPtr;
template <typename T>
class WeakPtrFactory;

template <typename T>
class WeakPtr : public internal::WeakPtrBase {
 public:
  WeakPtr() : ptr_(nullptr) {}

  // Allows WeakPtr<Derived> to WeakPtr<Base>.
  template <typename U>
  WeakPtr(const WeakPtr<U>& other)  // NOLINT: implicit on purpose.
      : WeakPtrBase(other), ptr_(other.get()) {}

  T* get() const { return ref_.is_valid() ? ptr_ : nullptr; }
  operator T*() const { return get(); }

  T* operator->() const {
    DCHECK(get() != nullptr);
    return get();
  }
  T& operator*() const {
    DCHECK(get() != nullptr);
    return *get();
  }

  void reset() {
    ref_ = internal::WeakReference();
    ptr_ = nullptr;
  }

 private:
  friend class SupportsWeakPtr<T>;
  friend class WeakPtrFactory<T>;
  template <typename U>
  friend class WeakPtr;

  WeakPtr(const internal::WeakReference& ref, T* ptr)
      : WeakPtrBase(ref), ptr_(ptr) {}

  T* ptr_;
};

template <class T>
class SupportsWeakPtr {
 public:
  SupportsWeakPtr() {}

  WeakPtr<T> AsWeakPtr() {
    return WeakPtr<T>(weak_reference_owner_.GetRef(), static_cast<T*>(this));
  }

 protected:
  ~SupportsWeakPtr() {}

 private:
  internal::WeakReferenceOwner weak_reference_owner_;

  DISALLOW_COPY_AND_ASSIGN(SupportsWeakPtr);
};

// A member of a class that hands out weak pointers to itself without
// deriving from SupportsWeakPtr; put it last so it is destroyed first.
template <class T>
class WeakPtrFactory {
 public:
  explicit WeakPtrFactory(T* ptr) : ptr_(ptr) {}
  ~WeakPtrFactory() { ptr_ = nullptr; }

  WeakPtr<T> GetWeakPtr() {
    return WeakPtr<T>(weak_reference_owner_.GetRef(), ptr_);
  }
  void InvalidateWeakPtrs() { weak_reference_owner_.Invalidate(); }
  bool HasWeakPtrs() const { return weak_reference_owner_.HasRefs(); }

 private:
  internal::WeakReferenceOwner weak_reference_owner_;
  T* ptr_;

  DISALLOW_IMPLICIT_CONSTRUCTORS(WeakPtrFactory);
};

}  // namespace base

using base::SupportsWeakPtr;
using base::WeakPtr;
using base::WeakPtrFactory;

BASE_VARIANT_END

#endif  // BASE_WEAK_PTR_H_
