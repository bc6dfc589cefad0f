// Method calls the desktop services make on the bus thread.

#ifndef PLATFORM_DBUS_BUS_CALLS_H_
#define PLATFORM_DBUS_BUS_CALLS_H_

#include "platform/dbus/sd_bus_library.h"

namespace platform {
namespace dbus {

// How long a desktop service has to answer a call before it counts as
// gone (a loaded machine answers within it; a stuck service may not hold
// the caller longer).
constexpr uint64_t kServiceAnswerMicroseconds = 10 * 1000 * 1000;

// Calls |member| with the arguments |types| describes; |done| gets the
// answer or the error (a time-out after kServiceAnswerMicroseconds among
// them). A null |done| sends the call and takes no answer (|slot| must be
// null then). Returns a negative errno when the call could not be sent.
int CallMethodAsync(sd_bus* bus,
                    sd_bus_slot** slot,
                    const char* destination,
                    const char* path,
                    const char* interface_name,
                    const char* member,
                    sd_bus_message_handler_t done,
                    void* data,
                    const char* types,
                    ...);

}  // namespace dbus
}  // namespace platform

#endif  // PLATFORM_DBUS_BUS_CALLS_H_
