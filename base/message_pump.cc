#include "base/message_pump.h"

namespace base {

MessagePump::MessagePump() {}

MessagePump::~MessagePump() {}

}  // namespace base
