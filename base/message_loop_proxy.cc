#include "base/message_loop_proxy.h"

#include "base/message_loop.h"

namespace base {

MessageLoopProxy::MessageLoopProxy() {}

MessageLoopProxy::~MessageLoopProxy() {}

#if !defined(BASE_KESTREL_VARIANT)
// static
scoped_refptr<MessageLoopProxy> MessageLoopProxy::CreateForCurrentThread() {
  MessageLoop* loop = MessageLoop::current();
  if (!loop)
    return nullptr;
  return loop->message_loop_proxy();
}
#endif

}  // namespace base
