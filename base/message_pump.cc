/*
 * Holds the pump interface's empty constructor and virtual destructor; subclasses do the running.
 */
#include "base/message_pump.h"
#include "base/base_variant.h"

BASE_VARIANT_BEGIN

namespace base {

MessagePump::MessagePump() {}

MessagePump::~MessagePump() {}

}  // namespace base

BASE_VARIANT_END
