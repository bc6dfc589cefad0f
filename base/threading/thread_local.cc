/*
 * Wraps the system's TLS calls; a failed allocation or free trips a debug check, while a failed
 * store ends the process.
 */
#include "base/threading/thread_local.h"

#include "base/base_variant.h"
#include "base/logging.h"

BASE_VARIANT_BEGIN

namespace base {
namespace internal {

// static
void ThreadLocalPlatform::AllocateSlot(SlotType& slot) {
  slot = TlsAlloc();
  DCHECK_NE(slot, TLS_OUT_OF_INDEXES);
}

// static
void ThreadLocalPlatform::FreeSlot(SlotType& slot) {
  if (!TlsFree(slot)) {
    DCHECK(false) << "Failed to deallocate tls slot with TlsFree().";
  }
}

// static
void* ThreadLocalPlatform::GetValueFromSlot(SlotType& slot) {
  // Null on a thread that has not stored anything, since a new slot starts at zero everywhere.
  return TlsGetValue(slot);
}

// static
void ThreadLocalPlatform::SetValueInSlot(SlotType& slot, void* value) {
  if (!TlsSetValue(slot, value)) {
    LOG(FATAL) << "Failed to TlsSetValue().";
  }
}

}  // namespace internal
}  // namespace base

BASE_VARIANT_END
