/*
 * Shows one tray icon by exporting an object on the session bus. Register starts on the bus thread
 * and blocks while a chain of asynchronous replies requests a name, asks for a host and registers
 * with the watcher; Settle then ends the wait. Afterwards property reads are answered from the
 * stored look and clicks become mouse messages, while Update and the destructor only post work.
 * sd-bus callbacks hold a raw pointer to the state, so its slots must go before its last shared
 * reference.
 */
#include "platform/dbus/status_notifier_item.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/backend/icon_pixels.h"
#include "platform/dbus/bus_calls.h"
#include "platform/dbus/sd_bus_library.h"
#include "platform/dbus/session_bus.h"
#include "platform/input.h"
#include "platform/kernel/text.h"
#include "platform/user.h"

namespace platform {
namespace dbus {

const char StatusNotifierItem::kObjectPath[] = "/StatusNotifierItem";

namespace {

const char kItemInterface[] = "org.kde.StatusNotifierItem";
const char kWatcher[] = "org.kde.StatusNotifierWatcher";
const char kWatcherPath[] = "/StatusNotifierWatcher";

// Whether the process has its item (bus thread).
bool g_item_exists = false;

}  // namespace

// The item's state, owned by the bus thread once registered; the
// registration's outcome crosses to the waiting thread under |mutex|.
struct StatusNotifierItem::State {
  // Bus thread.
  Look look;
  MouseCallback on_mouse;
  // The state's own reference; null before registration and after Withdraw, which is how Update
  // knows there is nothing to signal.
  sd_bus* bus = nullptr;
  uint64_t generation = 0;
  std::string name;
  // Releasing a slot ends what it stands for: the exported object, the call in flight, the watcher
  // subscription. Registration has one call pending at a time, so call_slot serves each step in
  // turn.
  sd_bus_slot* object_slot = nullptr;
  sd_bus_slot* call_slot = nullptr;
  sd_bus_slot* watcher_slot = nullptr;
  bool registered = false;

  std::mutex mutex;
  std::condition_variable settled_signal;
  bool settled = false;
  bool ok = false;

  void Settle(bool success) {
    std::lock_guard<std::mutex> hold(mutex);
    settled = true;
    ok = success;
    settled_signal.notify_all();
  }

  // Takes the item off the bus (bus thread).
  void Withdraw() {
    // With the slots gone, no reply, property read or click can reach this state. Each unref
    // returns null, so a second Withdraw does nothing.
    call_slot = sd_bus_slot_unref(call_slot);
    watcher_slot = sd_bus_slot_unref(watcher_slot);
    object_slot = sd_bus_slot_unref(object_slot);
    // A different generation means the name went with the old connection, so there is nothing to
    // release.
    if (bus && !name.empty() && SessionBus::Get().generation() == generation)
      sd_bus_release_name_async(bus, nullptr, name.c_str(), nullptr, nullptr);
    bus = sd_bus_unref(bus);
    if (registered)
      g_item_exists = false;
    registered = false;
  }

  // Withdraw must come before Settle: once settled, Register may return null and drop its
  // reference, and a slot still held would leave sd-bus with a dangling pointer.
  void Fail() {
    Withdraw();
    Settle(false);
  }

  // Runs on the bus thread, so on_mouse must not call SessionBus::RunAndWait. One bus call stands
  // for a whole click, hence both messages.
  void Click(UINT down, UINT up) {
    if (on_mouse) {
      on_mouse(down);
      on_mouse(up);
    }
  }

  // The steps of registering, each on the answer to the one before.
  static int OnName(sd_bus_message* reply, void* data, sd_bus_error*);
  static int OnHost(sd_bus_message* reply, void* data, sd_bus_error*);
  static int OnRegistered(sd_bus_message* reply, void* data, sd_bus_error*);
  static int OnWatcherOwner(sd_bus_message* m, void* data, sd_bus_error*);
  void AskHost();
  void RegisterWithWatcher(sd_bus_message_handler_t done);
};

namespace {

using State = StatusNotifierItem::State;

// Appends an array with one picture, or an empty array when icon is null or has no width; the
// property's signature needs the array either way. The first negative result skips the remaining
// steps and is returned.
int AppendPixmaps(sd_bus_message* reply, const backend::IconPicture* icon) {
  int r = sd_bus_message_open_container(reply, 'a', "(iiay)");
  if (r >= 0 && icon && icon->width > 0) {
    // ARGB32 words in network byte order, not premultiplied.
    std::vector<uint8_t> bytes;
    bytes.reserve(icon->pixels.size() * 4);
    for (uint32_t pixel : icon->pixels) {
      uint32_t argb = backend::Unpremultiply(pixel);
      // Shifting puts alpha first whatever the machine's byte order: 0x80FF4020 goes out as 80 FF
      // 40 20.
      bytes.push_back(static_cast<uint8_t>(argb >> 24));
      bytes.push_back(static_cast<uint8_t>(argb >> 16));
      bytes.push_back(static_cast<uint8_t>(argb >> 8));
      bytes.push_back(static_cast<uint8_t>(argb));
    }
    r = sd_bus_message_open_container(reply, 'r', "iiay");
    if (r >= 0)
      r = sd_bus_message_append(reply, "ii", icon->width, icon->height);
    if (r >= 0)
      r = sd_bus_message_append_array(reply, 'y', bytes.data(), bytes.size());
    if (r >= 0)
      r = sd_bus_message_close_container(reply);
  }
  if (r >= 0)
    r = sd_bus_message_close_container(reply);
  return r;
}

std::string ProgramName() {
  return program_invocation_short_name;
}

// Properties without a branch here, such as IconName, are answered with an empty string, which
// leaves the picture to IconPixmap.
int GetText(sd_bus*,
            const char*,
            const char*,
            const char* property,
            sd_bus_message* reply,
            void* data,
            sd_bus_error*) {
  std::string value;
  if (!strcmp(property, "Category"))
    value = "ApplicationStatus";
  else if (!strcmp(property, "Id") || !strcmp(property, "Title"))
    value = ProgramName();
  else if (!strcmp(property, "Status"))
    value = "Active";
  return sd_bus_message_append(reply, "s", value.c_str());
}

int GetNumber(sd_bus*,
              const char*,
              const char*,
              const char* property,
              sd_bus_message* reply,
              void*,
              sd_bus_error*) {
  if (!strcmp(property, "ItemIsMenu"))
    return sd_bus_message_append(reply, "b", 0);
  return sd_bus_message_append(reply, "i", 0);  // WindowId
}

// The overlay and attention pictures share this getter and get an empty array.
int GetPixmap(sd_bus*,
              const char*,
              const char*,
              const char* property,
              sd_bus_message* reply,
              void* data,
              sd_bus_error*) {
  auto* state = static_cast<State*>(data);
  bool own = !strcmp(property, "IconPixmap");
  return AppendPixmaps(reply, own ? &state->look.icon : nullptr);
}

int GetToolTip(sd_bus*,
               const char*,
               const char*,
               const char*,
               sd_bus_message* reply,
               void* data,
               sd_bus_error*) {
  auto* state = static_cast<State*>(data);
  std::string tip = kernel::WideToUtf8(state->look.tip);
  int r = sd_bus_message_open_container(reply, 'r', "sa(iiay)ss");
  if (r >= 0)
    r = sd_bus_message_append(reply, "s", "");
  if (r >= 0)
    r = AppendPixmaps(reply, nullptr);
  if (r >= 0)
    r = sd_bus_message_append(reply, "ss", tip.c_str(), "");
  if (r >= 0)
    r = sd_bus_message_close_container(reply);
  return r;
}

// The call's arguments are not read. Scroll matches no branch but is still answered, so its caller
// is not left waiting for a reply.
int OnClickCall(sd_bus_message* m, void* data, sd_bus_error*) {
  auto* state = static_cast<State*>(data);
  const char* member = sd_bus_message_get_member(m);
  if (!strcmp(member, "Activate"))
    state->Click(WM_LBUTTONDOWN, WM_LBUTTONUP);
  else if (!strcmp(member, "ContextMenu"))
    state->Click(WM_RBUTTONDOWN, WM_RBUTTONUP);
  else if (!strcmp(member, "SecondaryActivate"))
    state->Click(WM_MBUTTONDOWN, WM_MBUTTONUP);
  return sd_bus_reply_method_return(m, "");
}

// Made on first use: its first entry refers to sd-bus's own format marker,
// which exists only once the library is loaded.
const sd_bus_vtable* ItemVtable() {
  // Static because sd-bus keeps using the table while the object is exported. The offset 0 in each
  // property hands the getters the State pointer unchanged, and their casts depend on that.
  static const sd_bus_vtable vtable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_PROPERTY("Category", "s", GetText, 0,
                      SD_BUS_VTABLE_PROPERTY_CONST),
      SD_BUS_PROPERTY("Id", "s", GetText, 0, SD_BUS_VTABLE_PROPERTY_CONST),
      SD_BUS_PROPERTY("Title", "s", GetText, 0, SD_BUS_VTABLE_PROPERTY_CONST),
      SD_BUS_PROPERTY("Status", "s", GetText, 0, 0),
      SD_BUS_PROPERTY("WindowId", "i", GetNumber, 0,
                      SD_BUS_VTABLE_PROPERTY_CONST),
      SD_BUS_PROPERTY("IconName", "s", GetText, 0, 0),
      SD_BUS_PROPERTY("IconPixmap", "a(iiay)", GetPixmap, 0, 0),
      SD_BUS_PROPERTY("OverlayIconName", "s", GetText, 0, 0),
      SD_BUS_PROPERTY("OverlayIconPixmap", "a(iiay)", GetPixmap, 0, 0),
      SD_BUS_PROPERTY("AttentionIconName", "s", GetText, 0, 0),
      SD_BUS_PROPERTY("AttentionIconPixmap", "a(iiay)", GetPixmap, 0, 0),
      SD_BUS_PROPERTY("AttentionMovieName", "s", GetText, 0, 0),
      SD_BUS_PROPERTY("ToolTip", "(sa(iiay)ss)", GetToolTip, 0, 0),
      SD_BUS_PROPERTY("ItemIsMenu", "b", GetNumber, 0,
                      SD_BUS_VTABLE_PROPERTY_CONST),
      SD_BUS_METHOD("ContextMenu", "ii", "", OnClickCall,
                    SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD("Activate", "ii", "", OnClickCall,
                    SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD("SecondaryActivate", "ii", "", OnClickCall,
                    SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD("Scroll", "is", "", OnClickCall,
                    SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_SIGNAL("NewTitle", "", 0),
      SD_BUS_SIGNAL("NewIcon", "", 0),
      SD_BUS_SIGNAL("NewAttentionIcon", "", 0),
      SD_BUS_SIGNAL("NewOverlayIcon", "", 0),
      SD_BUS_SIGNAL("NewToolTip", "", 0),
      SD_BUS_SIGNAL("NewStatus", "s", 0),
      SD_BUS_VTABLE_END};
  return vtable;
}

}  // namespace

// The finished call's slot is released before AskHost stores the next one in the same field;
// otherwise it would leak.
int State::OnName(sd_bus_message* reply, void* data, sd_bus_error*) {
  auto* state = static_cast<State*>(data);
  state->call_slot = sd_bus_slot_unref(state->call_slot);
  if (sd_bus_message_is_method_error(reply, nullptr)) {
    state->Fail();
    return 0;
  }
  state->AskHost();
  return 0;
}

void State::AskHost() {
  // Without a host nobody shows the item: another kind of icon is better.
  if (CallMethodAsync(bus, &call_slot, kWatcher, kWatcherPath,
                      "org.freedesktop.DBus.Properties", "Get", &State::OnHost,
                      this, "ss", kWatcher,
                      "IsStatusNotifierHostRegistered") < 0)
    Fail();
}

int State::OnHost(sd_bus_message* reply, void* data, sd_bus_error*) {
  auto* state = static_cast<State*>(data);
  state->call_slot = sd_bus_slot_unref(state->call_slot);
  // An int, because sd-bus writes a "b" value as one. An error reply, an unreadable answer and a
  // plain false all end the registration alike.
  int hosted = 0;
  if (sd_bus_message_is_method_error(reply, nullptr) ||
      sd_bus_message_read(reply, "v", "b", &hosted) < 0 || !hosted) {
    state->Fail();
    return 0;
  }
  state->RegisterWithWatcher(&State::OnRegistered);
  return 0;
}

void State::RegisterWithWatcher(sd_bus_message_handler_t done) {
  if (CallMethodAsync(bus, &call_slot, kWatcher, kWatcherPath, kWatcher,
                      "RegisterStatusNotifierItem", done, this, "s",
                      name.c_str()) < 0)
    Fail();
}

int State::OnRegistered(sd_bus_message* reply, void* data, sd_bus_error*) {
  auto* state = static_cast<State*>(data);
  state->call_slot = sd_bus_slot_unref(state->call_slot);
  if (sd_bus_message_is_method_error(reply, nullptr)) {
    state->Fail();
    return 0;
  }
  // A watcher that starts again (the panel restarted) is told anew.
  sd_bus_match_signal_async(state->bus, &state->watcher_slot,
                            "org.freedesktop.DBus", "/org/freedesktop/DBus",
                            "org.freedesktop.DBus", "NameOwnerChanged",
                            &State::OnWatcherOwner, nullptr, state);
  state->Settle(true);
  return 0;
}

int State::OnWatcherOwner(sd_bus_message* m, void* data, sd_bus_error*) {
  auto* state = static_cast<State*>(data);
  const char *name = nullptr, *old_owner = nullptr, *new_owner = nullptr;
  // The match covers owner changes of other names too. A watcher restart usually gives two
  // signals: one with an empty new owner, ignored here, then one with an owner such as ":1.57",
  // which registers again.
  if (sd_bus_message_read(m, "sss", &name, &old_owner, &new_owner) < 0 ||
      strcmp(name, kWatcher) != 0 || !*new_owner)
    return 0;
  // Sent without a reply handler: the registration has settled already, and a failed attempt
  // leaves the item as it is.
  CallMethodAsync(state->bus, nullptr, kWatcher, kWatcherPath, kWatcher,
                  "RegisterStatusNotifierItem", nullptr, nullptr, "s",
                  state->name.c_str());
  return 0;
}

// Returns null without a bus, while another item exists, or when a step fails. Never call it on
// the bus thread, which has to run both the posted work and the replies waited for here.
std::unique_ptr<StatusNotifierItem> StatusNotifierItem::Register(
    const Look& look,
    MouseCallback on_mouse) {
  auto state = std::make_shared<State>();
  state->look = look;
  state->on_mouse = std::move(on_mouse);
  SessionBus::Get().RunAndWait([state](sd_bus* bus) {
    if (!bus || g_item_exists) {
      state->Settle(false);
      return;
    }
    state->bus = sd_bus_ref(bus);
    state->generation = SessionBus::Get().generation();
    // Process 4321 gets "org.kde.StatusNotifierItem-4321-1"; the constant 1 is enough because a
    // process has one item at a time.
    state->name =
        "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
    // Taken before the calls below so that Fail gives it back. The object is exported before the
    // name is requested, so whoever sees the name finds the object.
    g_item_exists = true;
    state->registered = true;
    if (sd_bus_add_object_vtable(bus, &state->object_slot, kObjectPath,
                                 kItemInterface, ItemVtable(),
                                 state.get()) < 0 ||
        sd_bus_request_name_async(bus, &state->call_slot, state->name.c_str(),
                                  0, &State::OnName, state.get()) < 0)
      state->Fail();
  });
  // RunAndWait covers only the first request; the replies come later. The predicate also handles a
  // state that settled before this wait began.
  std::unique_lock<std::mutex> hold(state->mutex);
  state->settled_signal.wait(hold, [&] { return state->settled; });
  if (!state->ok)
    return nullptr;
  return std::unique_ptr<StatusNotifierItem>(new StatusNotifierItem(state));
}

StatusNotifierItem::StatusNotifierItem(std::shared_ptr<State> state)
    : state_(std::move(state)) {}

// The captured reference keeps the state alive until Withdraw has run, and on_mouse may still be
// called until then. Posting without waiting lets an item be destroyed from within on_mouse, and a
// Register that follows queues behind the withdrawal.
StatusNotifierItem::~StatusNotifierItem() {
  std::shared_ptr<State> state = state_;
  SessionBus::Get().Post([state](sd_bus*) { state->Withdraw(); });
}

void StatusNotifierItem::Update(const Look& look) {
  std::shared_ptr<State> state = state_;
  SessionBus::Get().Post([state, look](sd_bus*) {
    if (!state->bus)
      return;
    // Compared before the assignment overwrites the old tip. NewIcon, by contrast, is sent on each
    // update, even if only the tip changed.
    bool new_tip = state->look.tip != look.tip;
    state->look = look;
    if (new_tip)
      sd_bus_emit_signal(state->bus, kObjectPath, kItemInterface, "NewToolTip",
                         "");
    sd_bus_emit_signal(state->bus, kObjectPath, kItemInterface, "NewIcon", "");
  });
}

}  // namespace dbus
}  // namespace platform
