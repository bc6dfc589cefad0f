// A counted pointer that one thread may replace while others use it. A
// reader announces itself in the guard word while it takes its own
// reference; a writer waits until no reader is inside and locks the word
// (-1) while it swaps. Readers never hold the word while they use the
// pointee, so a swap waits only for the few instructions of a reference.

#ifndef KESTREL_FOUNDATION_GUARDED_SLOT_H_
#define KESTREL_FOUNDATION_GUARDED_SLOT_H_

#include <stdint.h>

#include <atomic>
#include <thread>
#include <utility>

// T has AddRef and Release (an interface or a counted object).
template <typename T>
class GuardedSlot {
 public:
  // A reader's own reference, released with it.
  class Ref {
   public:
    Ref() = default;
    explicit Ref(T* ptr) : ptr_(ptr) {}
    Ref(Ref&& other) : ptr_(std::exchange(other.ptr_, nullptr)) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() {
      if (ptr_)
        ptr_->Release();
    }
    T* get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }

   private:
    T* ptr_ = nullptr;
  };

  GuardedSlot() = default;
  GuardedSlot(const GuardedSlot&) = delete;
  GuardedSlot& operator=(const GuardedSlot&) = delete;
  ~GuardedSlot() { Set(nullptr); }

  // Reader side.
  Ref Get() const {
    int32_t word = guard_.load(std::memory_order_acquire);
    for (;;) {
      if (word == -1) {
        std::this_thread::yield();
        word = guard_.load(std::memory_order_acquire);
        continue;
      }
      if (guard_.compare_exchange_weak(word, word + 1,
                                       std::memory_order_acquire)) {
        break;
      }
    }
    T* ptr = ptr_;
    if (ptr)
      ptr->AddRef();
    guard_.fetch_sub(1, std::memory_order_release);
    return Ref(ptr);
  }

  // Writer side: takes a reference on |ptr| and releases the old pointee
  // (outside the guard, since its destruction may take time).
  void Set(T* ptr) {
    if (ptr)
      ptr->AddRef();
    int32_t expected = 0;
    while (!guard_.compare_exchange_weak(expected, -1,
                                         std::memory_order_acquire)) {
      expected = 0;
      std::this_thread::yield();
    }
    T* old = ptr_;
    ptr_ = ptr;
    guard_.store(0, std::memory_order_release);
    if (old)
      old->Release();
  }

 private:
  mutable std::atomic<int32_t> guard_{0};
  T* ptr_ = nullptr;
};

#endif  // KESTREL_FOUNDATION_GUARDED_SLOT_H_
