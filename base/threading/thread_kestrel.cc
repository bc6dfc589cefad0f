// The player core's variant of Thread (see base/base_variant.h): built
// into the core's base only.

#include "base/base_variant.h"
#include "base/threading/thread.h"

BASE_VARIANT_BEGIN

namespace base {

void Thread::AfterMessageLoopDestroyed() {
  CleanUpAfterMessageLoopDestruction();
}

}  // namespace base

BASE_VARIANT_END
