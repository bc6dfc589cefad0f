#include "platform/dbus/notifications.h"

#include <vector>

#include "platform/backend/icon_pixels.h"
#include "platform/dbus/bus_calls.h"
#include "platform/dbus/sd_bus_library.h"
#include "platform/dbus/session_bus.h"
#include "platform/kernel/text.h"

namespace platform {
namespace dbus {

const char NotificationSlot::kService[] = "org.freedesktop.Notifications";
const char NotificationSlot::kPath[] = "/org/freedesktop/Notifications";

namespace {

// The hint carrying a picture: (iiibiiay) width, height, row stride, alpha,
// bits per sample, channels, straight RGBA bytes.
int AppendImageHint(sd_bus_message* m, const backend::IconPicture& image) {
  std::vector<uint8_t> bytes;
  bytes.reserve(image.pixels.size() * 4);
  for (uint32_t pixel : image.pixels) {
    uint32_t argb = backend::Unpremultiply(pixel);
    bytes.push_back(static_cast<uint8_t>(argb >> 16));
    bytes.push_back(static_cast<uint8_t>(argb >> 8));
    bytes.push_back(static_cast<uint8_t>(argb));
    bytes.push_back(static_cast<uint8_t>(argb >> 24));
  }
  int r = sd_bus_message_open_container(m, 'e', "sv");
  if (r >= 0)
    r = sd_bus_message_append(m, "s", "image-data");
  if (r >= 0)
    r = sd_bus_message_open_container(m, 'v', "(iiibiiay)");
  if (r >= 0)
    r = sd_bus_message_open_container(m, 'r', "iiibiiay");
  if (r >= 0)
    r = sd_bus_message_append(m, "iiibii", image.width, image.height,
                              image.width * 4, 1, 8, 4);
  if (r >= 0)
    r = sd_bus_message_append_array(m, 'y', bytes.data(), bytes.size());
  for (int i = 0; i < 3 && r >= 0; ++i)
    r = sd_bus_message_close_container(m);
  return r;
}

}  // namespace

// Bus thread: the server's id of the last notification shown. A Notify is
// answered with the id later balloons replace and a close takes down, so
// while one is unanswered the next request waits for its answer (the latest
// only: each balloon replaces the one before anyway).
struct NotificationSlot::State {
  enum class Next { kNothing, kShow, kClose };

  uint32_t id = 0;
  uint64_t generation = 0;
  sd_bus_slot* call = nullptr;
  Next next = Next::kNothing;
  Notification queued;

  ~State() { sd_bus_slot_unref(call); }

  // Forgets ids and a call of a connection that has been replaced.
  void FollowConnection() {
    if (generation == SessionBus::Get().generation())
      return;
    generation = SessionBus::Get().generation();
    id = 0;
    call = sd_bus_slot_unref(call);
    next = Next::kNothing;
  }

  void Show(sd_bus* bus, const Notification& notification) {
    if (call) {
      next = Next::kShow;
      queued = notification;
      return;
    }
    std::string summary = kernel::WideToUtf8(notification.summary);
    std::string body = kernel::WideToUtf8(notification.body);
    sd_bus_message* m = nullptr;
    int r = sd_bus_message_new_method_call(bus, &m, kService, kPath, kService,
                                           "Notify");
    if (r >= 0)
      r = sd_bus_message_append(m, "susssas", notification.app_name.c_str(), id,
                                notification.app_icon.c_str(), summary.c_str(),
                                body.c_str(), 0);
    if (r >= 0)
      r = sd_bus_message_open_container(m, 'a', "{sv}");
    if (r >= 0 && notification.image.width > 0)
      r = AppendImageHint(m, notification.image);
    if (r >= 0)
      r = sd_bus_message_close_container(m);
    if (r >= 0)
      r = sd_bus_message_append(m, "i", notification.timeout);
    if (r >= 0 && sd_bus_call_async(bus, &call, m, &State::OnShown, this,
                                    kServiceAnswerMicroseconds) < 0)
      call = nullptr;
    sd_bus_message_unref(m);
  }

  void Close(sd_bus* bus) {
    if (call) {
      next = Next::kClose;
      return;
    }
    if (!id)
      return;
    CallMethodAsync(bus, nullptr, kService, kPath, kService,
                    "CloseNotification", nullptr, nullptr, "u", id);
    id = 0;
  }

  static int OnShown(sd_bus_message* reply, void* data, sd_bus_error*) {
    auto* state = static_cast<State*>(data);
    state->call = sd_bus_slot_unref(state->call);
    uint32_t id = 0;
    // A failed call replaced nothing: the last id still stands.
    if (!sd_bus_message_is_method_error(reply, nullptr) &&
        sd_bus_message_read(reply, "u", &id) >= 0)
      state->id = id;
    const Next next = state->next;
    state->next = Next::kNothing;
    sd_bus* bus = sd_bus_message_get_bus(reply);
    if (next == Next::kShow)
      state->Show(bus, state->queued);
    else if (next == Next::kClose)
      state->Close(bus);
    return 0;
  }
};

NotificationSlot::NotificationSlot() : state_(std::make_shared<State>()) {}

NotificationSlot::~NotificationSlot() {
  // The state goes on the bus thread, after any answer it waits for.
  std::shared_ptr<State> state = std::move(state_);
  SessionBus::Get().Post(
      [state](sd_bus*) { state->call = sd_bus_slot_unref(state->call); });
}

void NotificationSlot::Show(const Notification& notification) {
  std::shared_ptr<State> state = state_;
  SessionBus::Get().Post([state, notification](sd_bus* bus) {
    if (!bus)
      return;
    // Ids of another connection's server mean nothing to this one's.
    state->FollowConnection();
    state->Show(bus, notification);
  });
}

void NotificationSlot::Close() {
  std::shared_ptr<State> state = state_;
  SessionBus::Get().Post([state](sd_bus* bus) {
    if (!bus)
      return;
    state->FollowConnection();
    state->Close(bus);
  });
}

}  // namespace dbus
}  // namespace platform
