// An owning reference to a COM interface: AddRef on copy, Release on reset.

#ifndef PLATFORM_DSHOW_GRAPH_COM_REF_H_
#define PLATFORM_DSHOW_GRAPH_COM_REF_H_

#include <utility>

#include "platform/com.h"

namespace platform {
namespace dshow {

template <class T>
class ComRef {
 public:
  ComRef() = default;
  // Takes a new reference to |p|.
  explicit ComRef(T* p) : p_(p) {
    if (p_)
      p_->AddRef();
  }
  ComRef(const ComRef& other) : ComRef(other.p_) {}
  ComRef(ComRef&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ComRef& operator=(ComRef other) {
    std::swap(p_, other.p_);
    return *this;
  }
  ~ComRef() { Reset(); }

  // Adopts |p|'s reference (one handed out by QueryInterface and the like).
  static ComRef Adopt(T* p) {
    ComRef ref;
    ref.p_ = p;
    return ref;
  }
  // Queries |from| for |iid|; empty when it has no such interface.
  template <class U>
  static ComRef Query(U* from, REFIID iid) {
    T* p = nullptr;
    if (from &&
        SUCCEEDED(from->QueryInterface(iid, reinterpret_cast<void**>(&p))))
      return Adopt(p);
    return ComRef();
  }

  void Reset() {
    if (p_)
      std::exchange(p_, nullptr)->Release();
  }
  // Hands the reference to the caller.
  T* Detach() { return std::exchange(p_, nullptr); }
  // For out parameters: releases what is held first.
  T** Receive() {
    Reset();
    return &p_;
  }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

}  // namespace dshow
}  // namespace platform

#endif  // PLATFORM_DSHOW_GRAPH_COM_REF_H_
