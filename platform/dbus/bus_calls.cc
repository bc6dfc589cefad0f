/*
 * Builds a method call from variadic arguments and sends it, with a callback for the answer or
 * with no answer expected. Each step runs only if the one before succeeded, so the first failure
 * is what the caller gets.
 */
#include "platform/dbus/bus_calls.h"

#include <stdarg.h>

namespace platform {
namespace dbus {

int CallMethodAsync(sd_bus* bus,
                    sd_bus_slot** slot,
                    const char* destination,
                    const char* path,
                    const char* interface_name,
                    const char* member,
                    sd_bus_message_handler_t done,
                    void* data,
                    const char* types,
                    ...) {
  sd_bus_message* m = nullptr;
  int r = sd_bus_message_new_method_call(bus, &m, destination, path,
                                         interface_name, member);
  if (r >= 0 && types && *types) {
    va_list args;
    va_start(args, types);
    r = sd_bus_message_appendv(m, types, args);
    va_end(args);
  }
  if (r >= 0) {
    if (done) {
      r = sd_bus_call_async(bus, slot, m, done, data,
                            kServiceAnswerMicroseconds);
    } else {
      sd_bus_message_set_expect_reply(m, 0);
      r = sd_bus_send(bus, m, nullptr);
    }
  }
  // Runs on success and failure alike: a message that was sent is kept by the bus's own reference,
  // and null is accepted.
  sd_bus_message_unref(m);
  return r;
}

}  // namespace dbus
}  // namespace platform
