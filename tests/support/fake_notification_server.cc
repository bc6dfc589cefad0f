/*
 * Takes notification calls from the bus and keeps what they carried for a test to inspect.
 * OnNotify parses a call, settles its id and records it, then replies or, while holding_ is set,
 * parks the message in held_ until LetAnswersGo replies to it. The records and the next id are
 * guarded by mutex_. holding_ and held_ have no lock: they are used on the service's thread, and
 * by the destructor once Stop has returned.
 */
#include "support/fake_notification_server.h"

#include <string.h>

#include <systemd/sd-bus.h>

namespace test_support {

namespace {

const char kNotificationService[] = "org.freedesktop.Notifications";

}  // namespace

// sd-bus's handlers for the fake's methods.
struct NotificationCalls {
  static int Notify(sd_bus_message* m, void* data, sd_bus_error*) {
    static_cast<FakeNotificationServer*>(data)->OnNotify(m);
    return 1;
  }
  static int Close(sd_bus_message* m, void* data, sd_bus_error*) {
    static_cast<FakeNotificationServer*>(data)->OnClose(m);
    return 1;
  }
  static int Capabilities(sd_bus_message* m, void*, sd_bus_error*) {
    // An array is passed as its length and then its members, so this is a list of one string.
    return sd_bus_reply_method_return(m, "as", 1, "body");
  }
  static int Information(sd_bus_message* m, void*, sd_bus_error*) {
    return sd_bus_reply_method_return(m, "ssss", "fake", "tests", "1", "1.2");
  }
};

FakeNotificationServer::FakeNotificationServer() = default;

FakeNotificationServer::~FakeNotificationServer() {
  Stop();
  // Calls still held here are dropped without an answer, giving back the references OnNotify took.
  for (auto& call : held_)
    sd_bus_message_unref(call.first);
  sd_bus_slot_unref(object_slot_);
}

void FakeNotificationServer::HoldAnswers() {
  RunOnBus([this](sd_bus*) { holding_ = true; });
}

void FakeNotificationServer::LetAnswersGo() {
  RunOnBus([this](sd_bus*) {
    holding_ = false;
    for (auto& call : held_) {
      // Each caller gets the id recorded with its call. The references go right after, so the list
      // must be cleared before anything else looks at it.
      sd_bus_reply_method_return(call.first, "u", call.second);
      sd_bus_message_unref(call.first);
    }
    held_.clear();
  });
}

bool FakeNotificationServer::Setup(sd_bus* bus) {
  static const sd_bus_vtable kVtable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", &NotificationCalls::Notify,
                    SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD("CloseNotification", "u", "", &NotificationCalls::Close,
                    SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD("GetCapabilities", "", "as",
                    &NotificationCalls::Capabilities,
                    SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD("GetServerInformation", "", "ssss",
                    &NotificationCalls::Information,
                    SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_VTABLE_END};
  // The object is there before the name is owned, so no caller finds the name without its methods.
  return sd_bus_add_object_vtable(bus, &object_slot_,
                                  "/org/freedesktop/Notifications",
                                  kNotificationService, kVtable, this) >= 0 &&
         sd_bus_request_name(bus, kNotificationService, 0) >= 0;
}

void FakeNotificationServer::OnNotify(sd_bus_message* m) {
  Shown shown;
  const char *app = nullptr, *icon = nullptr, *summary = nullptr,
             *body = nullptr;
  // Arguments can only be read in order: the actions and hints have to be passed before the
  // timeout can be reached.
  sd_bus_message_read(m, "susss", &app, &shown.replaces_id, &icon, &summary,
                      &body);
  shown.app_name = app ? app : "";
  shown.app_icon = icon ? icon : "";
  shown.summary = summary ? summary : "";
  shown.body = body ? body : "";
  sd_bus_message_skip(m, "as");
  if (sd_bus_message_enter_container(m, 'a', "{sv}") > 0) {
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
      const char* key = nullptr;
      sd_bus_message_read(m, "s", &key);
      // Only the presence of the key counts; the picture itself is skipped with the other hints.
      if (key && !strcmp(key, "image-data"))
        shown.has_image = true;
      sd_bus_message_skip(m, "v");
      sd_bus_message_exit_container(m);
    }
    sd_bus_message_exit_container(m);
  }
  sd_bus_message_read(m, "i", &shown.timeout);
  {
    std::lock_guard<std::mutex> hold(mutex_);
    // A replacement keeps the id it names and uses up no new one: calls replacing 0, 1 and 0 in
    // turn are answered 1, 1 and 2.
    shown.id = shown.replaces_id ? shown.replaces_id : next_id_++;
    shown_.push_back(shown);
  }
  // The call is on record either way, so a test can see it while its caller still waits. The extra
  // reference keeps the message alive after the handler returns, when sd-bus drops its own.
  if (holding_)
    held_.push_back({sd_bus_message_ref(m), shown.id});
  else
    sd_bus_reply_method_return(m, "u", shown.id);
  Recorded();
}

void FakeNotificationServer::OnClose(sd_bus_message* m) {
  uint32_t id = 0;
  sd_bus_message_read(m, "u", &id);
  {
    std::lock_guard<std::mutex> hold(mutex_);
    closed_.push_back(id);
  }
  sd_bus_reply_method_return(m, "");
  Recorded();
}

std::vector<FakeNotificationServer::Shown> FakeNotificationServer::shown() {
  std::lock_guard<std::mutex> hold(mutex_);
  return shown_;
}

std::vector<uint32_t> FakeNotificationServer::closed() {
  std::lock_guard<std::mutex> hold(mutex_);
  return closed_;
}

}  // namespace test_support
