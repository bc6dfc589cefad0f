// The program's variant of Thread (see base/base_variant.h): built
// into the program's base only.

#include "base/base_variant.h"
#include "base/message_loop.h"
#include "base/message_loop_proxy.h"
#include "base/threading/thread.h"

BASE_VARIANT_BEGIN

namespace base {

scoped_refptr<MessageLoopProxy> Thread::message_loop_proxy() {
  return message_loop_ ? message_loop_->message_loop_proxy() : nullptr;
}

void Thread::AfterMessageLoopDestroyed() {}

}  // namespace base

BASE_VARIANT_END
