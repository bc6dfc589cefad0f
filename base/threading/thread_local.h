// One pointer (or boolean) per thread, in a system TLS slot that lives as
// long as the object.

#ifndef BASE_THREADING_THREAD_LOCAL_H_
#define BASE_THREADING_THREAD_LOCAL_H_

#include "base/base_variant.h"
#include "base/basictypes.h"
#include "platform/kernel.h"

BASE_VARIANT_BEGIN

namespace base {
namespace internal {

struct ThreadLocalPlatform {
  typedef DWORD SlotType;

  static void AllocateSlot(SlotType& slot);
  static void FreeSlot(SlotType& slot);
  static void* GetValueFromSlot(SlotType& slot);
  static void SetValueInSlot(SlotType& slot, void* value);
};

}  // namespace internal

// Holds a pointer without owning it: neither Set nor the destructor deletes what a slot points to,
// so each thread must free its own object. Every instance uses up one slot of the process's
// limited supply.
template <typename Type>
class ThreadLocalPointer {
 public:
  ThreadLocalPointer() : slot_() {
    internal::ThreadLocalPlatform::AllocateSlot(slot_);
  }
  ~ThreadLocalPointer() { internal::ThreadLocalPlatform::FreeSlot(slot_); }

  Type* Get() {
    return static_cast<Type*>(
        internal::ThreadLocalPlatform::GetValueFromSlot(slot_));
  }
  void Set(Type* ptr) {
    // The casts let Type be const, as the slot takes a plain void*.
    internal::ThreadLocalPlatform::SetValueInSlot(
        slot_, const_cast<void*>(static_cast<const void*>(ptr)));
  }

 private:
  typedef internal::ThreadLocalPlatform::SlotType SlotType;
  SlotType slot_;

  DISALLOW_COPY_AND_ASSIGN(ThreadLocalPointer<Type>);
};

class ThreadLocalBoolean {
 public:
  ThreadLocalBoolean() {}
  ~ThreadLocalBoolean() {}

  bool Get() { return tlp_.Get() != nullptr; }
  // |this| serves only as a non-null mark and is not dereferenced. After Set(true) on one thread,
  // Get is still false on a thread that never called Set.
  void Set(bool val) { tlp_.Set(val ? this : nullptr); }

 private:
  ThreadLocalPointer<void> tlp_;

  DISALLOW_COPY_AND_ASSIGN(ThreadLocalBoolean);
};

}  // namespace base

BASE_VARIANT_END

#endif  // BASE_THREADING_THREAD_LOCAL_H_
