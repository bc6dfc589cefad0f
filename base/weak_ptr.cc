/*
 * Implements weak-pointer validity through a counted flag that an owner shares with its references
 * and clears when it is invalidated or destroyed.
 */
#include "base/weak_ptr.h"
#include "base/base_variant.h"

BASE_VARIANT_BEGIN

namespace base {
namespace internal {

WeakReference::WeakReference() {}

WeakReference::WeakReference(Flag* flag) : flag_(flag) {}

WeakReference::~WeakReference() {}

bool WeakReference::is_valid() const {
  return flag_.get() && flag_->IsValid();
}

WeakReferenceOwner::WeakReferenceOwner() {}

WeakReferenceOwner::~WeakReferenceOwner() {
  Invalidate();
}

WeakReference WeakReferenceOwner::GetRef() const {
  if (!flag_.get() || flag_->HasOneRef())
    flag_ = new WeakReference::Flag();
  return WeakReference(flag_.get());
}

void WeakReferenceOwner::Invalidate() {
  if (flag_.get()) {
    flag_->Invalidate();
    // Letting go of the cleared flag makes the next GetRef create a new one, so old references
    // stay invalid.
    flag_ = nullptr;
  }
}

WeakPtrBase::WeakPtrBase() {}

WeakPtrBase::~WeakPtrBase() {}

WeakPtrBase::WeakPtrBase(const WeakReference& ref) : ref_(ref) {}

}  // namespace internal
}  // namespace base

BASE_VARIANT_END
