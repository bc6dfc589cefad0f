/*
 * Defines the abstract proxy's empty constructor and destructor; subclasses supply posting and
 * destruction.
 */
#include "base/message_loop_proxy.h"

#include "base/base_variant.h"
#include "base/message_loop.h"

BASE_VARIANT_BEGIN

namespace base {

MessageLoopProxy::MessageLoopProxy() {}

MessageLoopProxy::~MessageLoopProxy() {}

}  // namespace base

BASE_VARIANT_END
