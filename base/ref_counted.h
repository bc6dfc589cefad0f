// Reference counting: RefCounted (one thread) and RefCountedThreadSafe
// (atomic count, with traits that choose what the last release does), and
// scoped_refptr, which holds one reference.

#ifndef BASE_REF_COUNTED_H_
#define BASE_REF_COUNTED_H_

#include <atomic>
#include <utility>

#include "base/base_variant.h"
#include "base/basictypes.h"

// Keeps an object alive for as long as someone holds a reference to it, and destroys it when the
// last reference goes. The counting bases report when the count reaches zero, and the templates
// above them turn that into a delete or a call to the traits. The smart pointer pairs the calls:
// it adds a reference when it takes a pointer and drops it when it lets go. Counts start at 0, so
// a new object belongs to nobody until the first reference is taken: one holder makes 1, a copy
// makes 2, and the second release destroys it.
BASE_VARIANT_BEGIN

namespace base {

namespace subtle {

class RefCountedBase {
 public:
  bool HasOneRef() const { return ref_count_ == 1; }

 protected:
  RefCountedBase() : ref_count_(0) {}
  ~RefCountedBase() {}

  void AddRef() const { ++ref_count_; }
  // True when the object should be deleted.
  bool Release() const { return --ref_count_ == 0; }

 private:
  // Mutable, so that const objects can be referenced and released too.
  mutable int ref_count_;

  DISALLOW_COPY_AND_ASSIGN(RefCountedBase);
};

class RefCountedThreadSafeBase {
 public:
  bool HasOneRef() const {
    // Acquire pairs with the release half of the decrement: a caller that sees 1 also sees what
    // other threads wrote before dropping their references.
    return ref_count_.load(std::memory_order_acquire) == 1;
  }

 protected:
  RefCountedThreadSafeBase() : ref_count_(0) {}
  ~RefCountedThreadSafeBase() {}

  // Relaxed is enough because an increment publishes no data; it merely keeps the count exact.
  void AddRef() const { ref_count_.fetch_add(1, std::memory_order_relaxed); }
  // True when the object should be destroyed.
  bool Release() const {
    // fetch_sub returns the old value, so 1 means the count is now 0. Release publishes this
    // thread's writes to the object, and acquire lets the last holder see everyone's writes before
    // destroying it.
    return ref_count_.fetch_sub(1, std::memory_order_acq_rel) == 1;
  }

 private:
  mutable std::atomic<int> ref_count_;

  DISALLOW_COPY_AND_ASSIGN(RefCountedThreadSafeBase);
};

}  // namespace subtle

template <class T>
class RefCounted : public subtle::RefCountedBase {
 public:
  RefCounted() {}

  void AddRef() const { subtle::RefCountedBase::AddRef(); }
  void Release() const {
    // The destructors here are not virtual, so the delete has to go through T, which must be the
    // class deriving from RefCounted<T>.
    if (subtle::RefCountedBase::Release())
      delete static_cast<const T*>(this);
  }

 protected:
  ~RefCounted() {}

 private:
  DISALLOW_COPY_AND_ASSIGN(RefCounted<T>);
};

// Declared early because the default traits below name this template, while its own default
// argument names those traits.
template <class T, typename Traits>
class RefCountedThreadSafe;

// What the last release of a RefCountedThreadSafe<T> does: delete it.
template <typename T>
struct DefaultRefCountedThreadSafeTraits {
  static void Destruct(const T* x) {
    RefCountedThreadSafe<T, DefaultRefCountedThreadSafeTraits>::DeleteInternal(
        x);
  }
};

template <class T, typename Traits = DefaultRefCountedThreadSafeTraits<T>>
class RefCountedThreadSafe : public subtle::RefCountedThreadSafeBase {
 public:
  RefCountedThreadSafe() {}

  void AddRef() const { subtle::RefCountedThreadSafeBase::AddRef(); }
  void Release() const {
    if (subtle::RefCountedThreadSafeBase::Release())
      Traits::Destruct(static_cast<const T*>(this));
  }

 protected:
  ~RefCountedThreadSafe() {}

 private:
  friend struct DefaultRefCountedThreadSafeTraits<T>;
  // The delete runs inside this class, so a T with a private destructor can befriend
  // RefCountedThreadSafe and leave the traits out.
  static void DeleteInternal(const T* x) { delete x; }

  DISALLOW_COPY_AND_ASSIGN(RefCountedThreadSafe);
};

template <class T>
class scoped_refptr {
 public:
  typedef T element_type;

  scoped_refptr() : ptr_(nullptr) {}
  scoped_refptr(T* p) : ptr_(p) {  // NOLINT: implicit on purpose.
    if (ptr_)
      ptr_->AddRef();
  }
  scoped_refptr(const scoped_refptr<T>& r) : ptr_(r.ptr_) {
    if (ptr_)
      ptr_->AddRef();
  }
  template <typename U>
  scoped_refptr(const scoped_refptr<U>& r) : ptr_(r.get()) {  // NOLINT
    if (ptr_)
      ptr_->AddRef();
  }
  // The reference changes hands without touching the count; r is nulled so that its destructor
  // releases nothing.
  scoped_refptr(scoped_refptr<T>&& r) : ptr_(r.ptr_) { r.ptr_ = nullptr; }
  ~scoped_refptr() {
    if (ptr_)
      ptr_->Release();
  }

  T* get() const { return ptr_; }
  operator T*() const { return ptr_; }
  T* operator->() const { return ptr_; }
  T& operator*() const { return *ptr_; }

  // Releases the pointer without dropping its reference.
  T* release() {
    // The caller now owns that reference and must drop it. Wrapping the result in a new
    // scoped_refptr adds a second one.
    T* p = ptr_;
    ptr_ = nullptr;
    return p;
  }

  scoped_refptr<T>& operator=(T* p) {
    // AddRef first so assigning an object to itself is safe.
    if (p)
      p->AddRef();
    // ptr_ gets its new value before the old object is released, since that release may run a
    // destructor that looks at this pointer again.
    T* old = ptr_;
    ptr_ = p;
    if (old)
      old->Release();
    return *this;
  }
  scoped_refptr<T>& operator=(const scoped_refptr<T>& r) {
    return *this = r.ptr_;
  }
  template <typename U>
  scoped_refptr<T>& operator=(const scoped_refptr<U>& r) {
    return *this = r.get();
  }
  scoped_refptr<T>& operator=(scoped_refptr<T>&& r) {
    // Without this test a move onto itself would null the pointer and drop its reference.
    if (this != &r) {
      T* old = ptr_;
      ptr_ = r.ptr_;
      r.ptr_ = nullptr;
      if (old)
        old->Release();
    }
    return *this;
  }

  // Exchanges pointers without counting, so whatever *pp holds must bring its own reference, or be
  // null.
  void swap(T** pp) {
    T* p = ptr_;
    ptr_ = *pp;
    *pp = p;
  }
  void swap(scoped_refptr<T>& r) { swap(&r.ptr_); }

 protected:
  T* ptr_;
};

template <typename T>
scoped_refptr<T> make_scoped_refptr(T* t) {
  return scoped_refptr<T>(t);
}

}  // namespace base

using base::scoped_refptr;

BASE_VARIANT_END

#endif  // BASE_REF_COUNTED_H_
