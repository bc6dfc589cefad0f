/*
 * Keeps the list of tray items registered over the bus and plays the host that reads and clicks
 * them. A registration reaches OnRegisterItem, which stores it under mutex_, replies, and emits
 * the registered signal. Look and Click go the other way, making blocking calls to an item's
 * object from inside RunOnBus. Two signal matches only call Recorded, so that a waiting test looks
 * again when an item or the owner of a bus name changes.
 */
#include "support/fake_status_notifier_watcher.h"

#include <string.h>

#include <systemd/sd-bus.h>

namespace test_support {

namespace {

const char kWatcher[] = "org.kde.StatusNotifierWatcher";
const char kItemPath[] = "/StatusNotifierItem";
const char kItemInterface[] = "org.kde.StatusNotifierItem";

}  // namespace

// sd-bus's handlers for the fake's methods and properties.
struct WatcherCalls {
  static int RegisterItem(sd_bus_message* m, void* data, sd_bus_error*) {
    static_cast<FakeStatusNotifierWatcher*>(data)->OnRegisterItem(m);
    return 1;
  }
  static int RegisterHost(sd_bus_message* m, void*, sd_bus_error*) {
    return sd_bus_reply_method_return(m, "");
  }
  // Getter for the item list. sd-bus has already opened the property's variant, so only the array
  // is appended. The list is copied first, so the lock is not held while the reply is built.
  static int Items(sd_bus*,
                   const char*,
                   const char*,
                   const char*,
                   sd_bus_message* reply,
                   void* data,
                   sd_bus_error*) {
    auto* self = static_cast<FakeStatusNotifierWatcher*>(data);
    std::vector<std::string> items;
    {
      std::lock_guard<std::mutex> hold(self->mutex_);
      items = self->items_;
    }
    int r = sd_bus_message_open_container(reply, 'a', "s");
    for (const std::string& item : items) {
      // After a failure the remaining items are passed over and the error is returned to sd-bus.
      if (r >= 0)
        r = sd_bus_message_append(reply, "s", item.c_str());
    }
    return r >= 0 ? sd_bus_message_close_container(reply) : r;
  }
  static int HostRegistered(sd_bus*,
                            const char*,
                            const char*,
                            const char*,
                            sd_bus_message* reply,
                            void* data,
                            sd_bus_error*) {
    auto* self = static_cast<FakeStatusNotifierWatcher*>(data);
    // Needs no lock, as the flag is const from construction on.
    return sd_bus_message_append(reply, "b", self->host_registered_ ? 1 : 0);
  }
  static int Heard(sd_bus_message*, void* data, sd_bus_error*) {
    static_cast<FakeStatusNotifierWatcher*>(data)->Recorded();
    // Zero lets any other handler see the signal too; a positive value would end its handling
    // here.
    return 0;
  }
  static int Version(sd_bus*,
                     const char*,
                     const char*,
                     const char*,
                     sd_bus_message* reply,
                     void*,
                     sd_bus_error*) {
    return sd_bus_message_append(reply, "i", 0);
  }
};

FakeStatusNotifierWatcher::FakeStatusNotifierWatcher(bool host_registered)
    : host_registered_(host_registered) {}

FakeStatusNotifierWatcher::~FakeStatusNotifierWatcher() {
  // Must come first: the slots' handlers are given |this| and use members that go with this class.
  Stop();
  sd_bus_slot_unref(object_slot_);
  sd_bus_slot_unref(item_signals_slot_);
  sd_bus_slot_unref(owners_slot_);
}

bool FakeStatusNotifierWatcher::Setup(sd_bus* bus) {
  static const sd_bus_vtable kVtable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("RegisterStatusNotifierItem", "s", "",
                    &WatcherCalls::RegisterItem, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD("RegisterStatusNotifierHost", "s", "",
                    &WatcherCalls::RegisterHost, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_PROPERTY("RegisteredStatusNotifierItems", "as",
                      &WatcherCalls::Items, 0, 0),
      SD_BUS_PROPERTY("IsStatusNotifierHostRegistered", "b",
                      &WatcherCalls::HostRegistered, 0, 0),
      SD_BUS_PROPERTY("ProtocolVersion", "i", &WatcherCalls::Version, 0,
                      SD_BUS_VTABLE_PROPERTY_CONST),
      SD_BUS_SIGNAL("StatusNotifierItemRegistered", "s", 0),
      SD_BUS_VTABLE_END};
  // The item match names no sender and no member, so it hears any signal of that interface on the
  // item path, from whichever service. The name comes last, so an item that reacts to its
  // appearance finds the object and both matches in place.
  return sd_bus_add_object_vtable(bus, &object_slot_, "/StatusNotifierWatcher",
                                  kWatcher, kVtable, this) >= 0 &&
         sd_bus_match_signal(bus, &item_signals_slot_, nullptr, kItemPath,
                             kItemInterface, nullptr, &WatcherCalls::Heard,
                             this) >= 0 &&
         sd_bus_match_signal(bus, &owners_slot_, "org.freedesktop.DBus",
                             "/org/freedesktop/DBus", "org.freedesktop.DBus",
                             "NameOwnerChanged", &WatcherCalls::Heard,
                             this) >= 0 &&
         sd_bus_request_name(bus, kWatcher, 0) >= 0;
}

void FakeStatusNotifierWatcher::OnRegisterItem(sd_bus_message* m) {
  const char* service = nullptr;
  sd_bus_message_read(m, "s", &service);
  std::string name = service ? service : "";
  // Recorded before the answer: the item's owner reads the list once it has
  // its answer.
  {
    std::lock_guard<std::mutex> hold(mutex_);
    // Kept as given: a service that registers twice is listed twice, and nothing is taken out when
    // its owner leaves the bus.
    items_.push_back(name);
  }
  Recorded();
  sd_bus_reply_method_return(m, "");
  sd_bus_emit_signal(sd_bus_message_get_bus(m), "/StatusNotifierWatcher",
                     kWatcher, "StatusNotifierItemRegistered", "s",
                     name.c_str());
}

std::vector<std::string> FakeStatusNotifierWatcher::items() {
  std::lock_guard<std::mutex> hold(mutex_);
  return items_;
}

// Reads the tooltip and then the icon. |read| ends up true only if both came through: the tooltip
// sets it, and a failing icon clears it again. The closure writes to locals by reference, so this
// relies on RunOnBus returning only after it has run.
FakeStatusNotifierWatcher::ItemLook FakeStatusNotifierWatcher::Look(
    const std::string& service) {
  ItemLook look;
  RunOnBus([&](sd_bus* bus) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    if (sd_bus_get_property(bus, service.c_str(), kItemPath, kItemInterface,
                            "ToolTip", &error, &reply, "(sa(iiay)ss)") >= 0 &&
        sd_bus_message_enter_container(reply, 'r', "sa(iiay)ss") > 0) {
      const char *icon = nullptr, *title = nullptr, *text = nullptr;
      sd_bus_message_read(reply, "s", &icon);
      // The tooltip's own pictures stand between its icon name and its texts, so they are passed
      // over to reach the title.
      sd_bus_message_skip(reply, "a(iiay)");
      if (sd_bus_message_read(reply, "ss", &title, &text) > 0) {
        look.title = title;
        look.read = true;
      }
    }
    // The unref returns null and the free resets the error, so both can be used again. If the next
    // call fails, the last unref gets null, which it accepts.
    reply = sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    // Enters the array and then its first picture; any others are left unread. An item with no
    // pictures fails at the second step and counts as not read.
    if (sd_bus_get_property(bus, service.c_str(), kItemPath, kItemInterface,
                            "IconPixmap", &error, &reply, "a(iiay)") >= 0 &&
        sd_bus_message_enter_container(reply, 'a', "(iiay)") > 0 &&
        sd_bus_message_enter_container(reply, 'r', "iiay") > 0) {
      const void* bytes = nullptr;
      size_t size = 0;
      sd_bus_message_read(reply, "ii", &look.width, &look.height);
      sd_bus_message_read_array(reply, 'y', &bytes, &size);
      const uint8_t* data = static_cast<const uint8_t*>(bytes);
      // The bytes belong to the reply, so they are copied before it is released. At four bytes a
      // pixel, a 22 by 22 picture gives 1936.
      look.argb.assign(data, data + size);
    } else {
      look.read = false;
    }
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
  });
  return look;
}

// The call waits for the item's reply, so true means the item has answered the method, not just
// that it was sent. The watcher's own handlers do not run during the wait, so the item must not
// need an answer from the watcher before it replies.
bool FakeStatusNotifierWatcher::Click(const std::string& service,
                                      const char* method,
                                      int x,
                                      int y) {
  bool ok = false;
  RunOnBus([&](sd_bus* bus) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    ok = sd_bus_call_method(bus, service.c_str(), kItemPath, kItemInterface,
                            method, &error, nullptr, "ii", x, y) >= 0;
    sd_bus_error_free(&error);
  });
  return ok;
}

}  // namespace test_support
