// The process's icon in the desktop's notification area as a
// StatusNotifierItem: an object on the session bus that the desktop's
// StatusNotifierWatcher is told about and its hosts show. Its Activate,
// SecondaryActivate and ContextMenu calls come back as the mouse messages
// a click on a notification icon gives.
//
// One item per process (the program has one icon): its well-known name is
// org.kde.StatusNotifierItem-PID-1 and its object /StatusNotifierItem.

#ifndef PLATFORM_DBUS_STATUS_NOTIFIER_ITEM_H_
#define PLATFORM_DBUS_STATUS_NOTIFIER_ITEM_H_

#include <functional>
#include <memory>
#include <string>

#include "platform/backend/window_backend.h"
#include "platform/types.h"

namespace platform {
namespace dbus {

class StatusNotifierItem {
 public:
  struct Look {
    std::wstring tip;
    backend::IconPicture icon;
  };
  // Gets WM_LBUTTONDOWN and WM_LBUTTONUP for Activate, the right button's
  // for ContextMenu, the middle one's for SecondaryActivate; on the bus
  // thread.
  using MouseCallback = std::function<void(UINT message)>;

  // Registers the item with the watcher and returns once the watcher took
  // it; null without a session bus, a watcher, a host showing items, or
  // when the process shows an item already.
  static std::unique_ptr<StatusNotifierItem> Register(const Look& look,
                                                      MouseCallback on_mouse);
  // Withdraws the item from the bus.
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  // Shows a new tooltip or icon (the hosts are told by signals).
  void Update(const Look& look);

  static const char kObjectPath[];

  // What the bus thread keeps of the item.
  struct State;

 private:
  explicit StatusNotifierItem(std::shared_ptr<State> state);

  std::shared_ptr<State> state_;
};

}  // namespace dbus
}  // namespace platform

#endif  // PLATFORM_DBUS_STATUS_NOTIFIER_ITEM_H_
