// The program's variant of the loop proxy (see base/base_variant.h): built
// into the program's base only.

#include "base/base_variant.h"
#include "base/message_loop.h"
#include "base/message_loop_proxy.h"

BASE_VARIANT_BEGIN

namespace base {

// static
scoped_refptr<MessageLoopProxy> MessageLoopProxy::CreateForCurrentThread() {
  MessageLoop* loop = MessageLoop::current();
  if (!loop)
    return nullptr;
  return loop->message_loop_proxy();
}

}  // namespace base

BASE_VARIANT_END
