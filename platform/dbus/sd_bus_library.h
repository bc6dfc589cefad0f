// sd-bus, loaded when the layer first connects to the session bus, so that
// a process that never uses a desktop service never maps libsystemd (nor
// the compression and crypto libraries it pulls in). Without it the layer
// behaves as without a session bus.

#ifndef PLATFORM_DBUS_SD_BUS_LIBRARY_H_
#define PLATFORM_DBUS_SD_BUS_LIBRARY_H_

// The layer's COM header makes `interface` a keyword; sd-bus names
// parameters so, and a source may include both.
#pragma push_macro("interface")
#undef interface
#include <systemd/sd-bus.h>
#pragma pop_macro("interface")

#include "platform/kernel/library_binder.h"

namespace platform {
namespace dbus {

#define PLATFORM_SD_BUS_FUNCTIONS(X)   \
  X(sd_bus_add_object_vtable)          \
  X(sd_bus_call_async)                 \
  X(sd_bus_call_method)                \
  X(sd_bus_call_method_async)          \
  X(sd_bus_emit_signal)                \
  X(sd_bus_error_free)                 \
  X(sd_bus_flush_close_unref)          \
  X(sd_bus_get_events)                 \
  X(sd_bus_get_fd)                     \
  X(sd_bus_get_timeout)                \
  X(sd_bus_get_unique_name)            \
  X(sd_bus_match_signal_async)         \
  X(sd_bus_message_append)             \
  X(sd_bus_message_append_array)       \
  X(sd_bus_message_appendv)            \
  X(sd_bus_message_close_container)    \
  X(sd_bus_message_enter_container)    \
  X(sd_bus_message_exit_container)     \
  X(sd_bus_message_get_bus)            \
  X(sd_bus_message_get_member)         \
  X(sd_bus_message_is_method_error)    \
  X(sd_bus_message_new_method_call)    \
  X(sd_bus_message_open_container)     \
  X(sd_bus_message_read)               \
  X(sd_bus_message_set_expect_reply)   \
  X(sd_bus_message_skip)               \
  X(sd_bus_message_unref)              \
  X(sd_bus_open_user_with_description) \
  X(sd_bus_process)                    \
  X(sd_bus_ref)                        \
  X(sd_bus_release_name_async)         \
  X(sd_bus_reply_method_return)        \
  X(sd_bus_request_name_async)         \
  X(sd_bus_send)                       \
  X(sd_bus_slot_unref)                 \
  X(sd_bus_unref)

struct SdBusLibrary {
  static constexpr char kFileName[] = "libsystemd.so.0";

  // Loaded on the first call and kept for the life of the process; null
  // when the library or one of its functions cannot be had.
  static const SdBusLibrary* Get();

  PLATFORM_SD_BUS_FUNCTIONS(PLATFORM_LIBRARY_FUNCTION)
  // The marker a vtable's first entry points at (SD_BUS_VTABLE_START).
  const unsigned* vtable_format = nullptr;
};

// The loaded table; only once SdBusLibrary::Get() has given one (a bus is
// opened only after it did).
inline const SdBusLibrary& SdBus() {
  return *SdBusLibrary::Get();
}

}  // namespace dbus
}  // namespace platform

// The library's functions keep their own names in the sources: each call
// goes through the table.
#define sd_bus_add_object_vtable(...) \
  ::platform::dbus::SdBus().sd_bus_add_object_vtable(__VA_ARGS__)
#define sd_bus_call_async(...) \
  ::platform::dbus::SdBus().sd_bus_call_async(__VA_ARGS__)
#define sd_bus_call_method(...) \
  ::platform::dbus::SdBus().sd_bus_call_method(__VA_ARGS__)
#define sd_bus_call_method_async(...) \
  ::platform::dbus::SdBus().sd_bus_call_method_async(__VA_ARGS__)
#define sd_bus_emit_signal(...) \
  ::platform::dbus::SdBus().sd_bus_emit_signal(__VA_ARGS__)
#define sd_bus_error_free(...) \
  ::platform::dbus::SdBus().sd_bus_error_free(__VA_ARGS__)
#define sd_bus_flush_close_unref(...) \
  ::platform::dbus::SdBus().sd_bus_flush_close_unref(__VA_ARGS__)
#define sd_bus_get_events(...) \
  ::platform::dbus::SdBus().sd_bus_get_events(__VA_ARGS__)
#define sd_bus_get_fd(...) ::platform::dbus::SdBus().sd_bus_get_fd(__VA_ARGS__)
#define sd_bus_get_timeout(...) \
  ::platform::dbus::SdBus().sd_bus_get_timeout(__VA_ARGS__)
#define sd_bus_get_unique_name(...) \
  ::platform::dbus::SdBus().sd_bus_get_unique_name(__VA_ARGS__)
#define sd_bus_match_signal_async(...) \
  ::platform::dbus::SdBus().sd_bus_match_signal_async(__VA_ARGS__)
#define sd_bus_message_append(...) \
  ::platform::dbus::SdBus().sd_bus_message_append(__VA_ARGS__)
#define sd_bus_message_append_array(...) \
  ::platform::dbus::SdBus().sd_bus_message_append_array(__VA_ARGS__)
#define sd_bus_message_appendv(...) \
  ::platform::dbus::SdBus().sd_bus_message_appendv(__VA_ARGS__)
#define sd_bus_message_close_container(...) \
  ::platform::dbus::SdBus().sd_bus_message_close_container(__VA_ARGS__)
#define sd_bus_message_enter_container(...) \
  ::platform::dbus::SdBus().sd_bus_message_enter_container(__VA_ARGS__)
#define sd_bus_message_exit_container(...) \
  ::platform::dbus::SdBus().sd_bus_message_exit_container(__VA_ARGS__)
#define sd_bus_message_get_bus(...) \
  ::platform::dbus::SdBus().sd_bus_message_get_bus(__VA_ARGS__)
#define sd_bus_message_get_member(...) \
  ::platform::dbus::SdBus().sd_bus_message_get_member(__VA_ARGS__)
#define sd_bus_message_is_method_error(...) \
  ::platform::dbus::SdBus().sd_bus_message_is_method_error(__VA_ARGS__)
#define sd_bus_message_new_method_call(...) \
  ::platform::dbus::SdBus().sd_bus_message_new_method_call(__VA_ARGS__)
#define sd_bus_message_open_container(...) \
  ::platform::dbus::SdBus().sd_bus_message_open_container(__VA_ARGS__)
#define sd_bus_message_read(...) \
  ::platform::dbus::SdBus().sd_bus_message_read(__VA_ARGS__)
#define sd_bus_message_set_expect_reply(...) \
  ::platform::dbus::SdBus().sd_bus_message_set_expect_reply(__VA_ARGS__)
#define sd_bus_message_skip(...) \
  ::platform::dbus::SdBus().sd_bus_message_skip(__VA_ARGS__)
#define sd_bus_message_unref(...) \
  ::platform::dbus::SdBus().sd_bus_message_unref(__VA_ARGS__)
#define sd_bus_open_user_with_description(...) \
  ::platform::dbus::SdBus().sd_bus_open_user_with_description(__VA_ARGS__)
#define sd_bus_process(...) \
  ::platform::dbus::SdBus().sd_bus_process(__VA_ARGS__)
#define sd_bus_ref(...) ::platform::dbus::SdBus().sd_bus_ref(__VA_ARGS__)
#define sd_bus_release_name_async(...) \
  ::platform::dbus::SdBus().sd_bus_release_name_async(__VA_ARGS__)
#define sd_bus_reply_method_return(...) \
  ::platform::dbus::SdBus().sd_bus_reply_method_return(__VA_ARGS__)
#define sd_bus_request_name_async(...) \
  ::platform::dbus::SdBus().sd_bus_request_name_async(__VA_ARGS__)
#define sd_bus_send(...) ::platform::dbus::SdBus().sd_bus_send(__VA_ARGS__)
#define sd_bus_slot_unref(...) \
  ::platform::dbus::SdBus().sd_bus_slot_unref(__VA_ARGS__)
#define sd_bus_unref(...) ::platform::dbus::SdBus().sd_bus_unref(__VA_ARGS__)

// And the marker keeps its name too (SD_BUS_VTABLE_START takes its address).
#define sd_bus_object_vtable_format (*::platform::dbus::SdBus().vtable_format)

#endif  // PLATFORM_DBUS_SD_BUS_LIBRARY_H_
