#include "base/synchronization/lock.h"
#include "base/base_variant.h"

BASE_VARIANT_BEGIN

namespace base {

namespace {

// A waiting thread spins this often before it blocks.
const DWORD kSpinCount = 2000;

}  // namespace

Lock::Lock() {
  InitializeCriticalSectionAndSpinCount(&cs_, kSpinCount);
}

Lock::~Lock() {
  DeleteCriticalSection(&cs_);
}

}  // namespace base

BASE_VARIANT_END
