/*
 * Binds sd-bus's functions from the shared library into one table on the first call; later calls
 * get that same pointer, or null again if the first attempt failed.
 */
#include "platform/dbus/sd_bus_library.h"

#include <string>

namespace platform {
namespace dbus {

// static
const SdBusLibrary* SdBusLibrary::Get() {
  static const SdBusLibrary* const loaded = []() -> const SdBusLibrary* {
    auto* table = new SdBusLibrary;
    std::string error;
    if (!BindLibrary(kFileName, &error, [&](LibraryBinder& library) {
          PLATFORM_SD_BUS_FUNCTIONS(PLATFORM_LIBRARY_BIND)
          library.Bind(&table->vtable_format, "sd_bus_object_vtable_format");
        })) {
      delete table;
      return nullptr;
    }
    return table;
  }();
  return loaded;
}

}  // namespace dbus
}  // namespace platform
