// Balloons shown as the desktop's notifications
// (org.freedesktop.Notifications). A notification that cannot be shown (no
// session bus, no notification server) is dropped: a balloon is a courtesy,
// never an error.

#ifndef PLATFORM_DBUS_NOTIFICATIONS_H_
#define PLATFORM_DBUS_NOTIFICATIONS_H_

#include <stdint.h>

#include <memory>
#include <string>

#include "platform/backend/window_backend.h"

namespace platform {
namespace dbus {

struct Notification {
  std::string app_name;
  // A themed icon name ("dialog-information"), or "".
  std::string app_icon;
  std::wstring summary;
  std::wstring body;
  // Milliseconds; -1 for the server's own choice.
  int32_t timeout = -1;
  // A picture of the notification's own; none when its width is 0.
  backend::IconPicture image;
};

// One place for notifications: each one shown replaces the one shown
// before it, as a notification icon's balloon replaces its last.
class NotificationSlot {
 public:
  NotificationSlot();
  // Leaves the last notification to its time-out.
  ~NotificationSlot();
  NotificationSlot(const NotificationSlot&) = delete;
  NotificationSlot& operator=(const NotificationSlot&) = delete;

  // Returns at once; the server is asked on the bus thread.
  void Show(const Notification& notification);
  // Takes the last notification down.
  void Close();

  static const char kService[];
  static const char kPath[];

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace dbus
}  // namespace platform

#endif  // PLATFORM_DBUS_NOTIFICATIONS_H_
