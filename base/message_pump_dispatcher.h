// The two interfaces a UI loop's users implement to see window messages:
// a dispatcher that takes over dispatching, and observers told around each
// message.

#ifndef BASE_MESSAGE_PUMP_DISPATCHER_H_
#define BASE_MESSAGE_PUMP_DISPATCHER_H_

#include "base/base_variant.h"

// The platform's message structure: not the base's, so outside its variant.
struct tagMSG;

BASE_VARIANT_BEGIN

namespace base {

class MessagePumpDispatcher {
 public:
  virtual ~MessagePumpDispatcher() {}
  // Answers false to end the run the dispatcher was given to.
  virtual bool Dispatch(const tagMSG& msg) = 0;
};

class MessagePumpObserver {
 public:
  virtual void WillProcessMessage(const tagMSG& msg) = 0;
  virtual void DidProcessMessage(const tagMSG& msg) = 0;

 protected:
  virtual ~MessagePumpObserver() {}
};

}  // namespace base

BASE_VARIANT_END

#endif  // BASE_MESSAGE_PUMP_DISPATCHER_H_
