// Shell_NotifyIconW: notification icons as StatusNotifierItems or in an
// XEmbed tray, their balloons as the desktop's notifications.
//
// Lock: CallLock() serialises the calls (an add waits for the watcher's
// answer under it); the bus and backend threads that deliver clicks read
// an icon's callback fields, which are atomic, and take no lock.

#include <errno.h>
#include <string.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "platform/backend/window_backend.h"
#include "platform/dbus/notifications.h"
#include "platform/dbus/status_notifier_item.h"
#include "platform/gdi/icon.h"
#include "platform/kernel.h"
#include "platform/shell.h"

namespace platform {
namespace shell {

namespace {

struct NotifyIcon {
  HWND hwnd = nullptr;
  UINT id = 0;
  std::atomic<UINT> callback{0};
  std::wstring tip;
  backend::IconPicture picture;
  std::unique_ptr<dbus::StatusNotifierItem> item;
  bool in_tray = false;
  dbus::NotificationSlot balloon;

  uintptr_t tray_id() const { return reinterpret_cast<uintptr_t>(this); }

  // Posts a click to the window (bus or backend thread).
  void Mouse(UINT message) const {
    UINT to = callback.load();
    if (to)
      PostMessageW(hwnd, to, id, message);
  }
};

using IconKey = std::pair<HWND, UINT>;

std::mutex& CallLock() {
  static std::mutex* lock = new std::mutex();
  return *lock;
}

std::map<IconKey, std::shared_ptr<NotifyIcon>>& Icons() {
  static auto* icons = new std::map<IconKey, std::shared_ptr<NotifyIcon>>();
  return *icons;
}

// Whether the caller's record holds the field ending at |end| bytes.
bool Holds(const NOTIFYICONDATAW& data, size_t end) {
  return data.cbSize >= end;
}

backend::IconPicture PictureOf(HICON icon) {
  backend::IconPicture picture;
  if (icon && !gdi::CopyIconPixels(icon, &picture.width, &picture.height,
                                   &picture.pixels))
    picture = backend::IconPicture();
  return picture;
}

std::wstring Text(const WCHAR* text, size_t capacity) {
  return std::wstring(text, wcsnlen(text, capacity));
}

// Takes what the record's flags name into |icon|.
void Apply(const NOTIFYICONDATAW& data, NotifyIcon* icon) {
  if (data.uFlags & NIF_MESSAGE)
    icon->callback = data.uCallbackMessage;
  if (data.uFlags & NIF_ICON)
    icon->picture = PictureOf(data.hIcon);
  if (data.uFlags & NIF_TIP) {
    // The first layout's tip holds 64 characters.
    bool long_tip = Holds(data, NOTIFYICONDATAW_V2_SIZE);
    icon->tip = Text(data.szTip, long_tip ? 128 : 64);
  }
}

void ShowBalloon(const NOTIFYICONDATAW& data, NotifyIcon* icon) {
  if (!(data.uFlags & NIF_INFO) || !Holds(data, NOTIFYICONDATAW_V2_SIZE))
    return;
  std::wstring text = Text(data.szInfo, 256);
  if (text.empty()) {
    icon->balloon.Close();  // An empty text takes the balloon down.
    return;
  }
  static const char* const kIcons[] = {"", "dialog-information",
                                       "dialog-warning", "dialog-error"};
  dbus::Notification notification;
  notification.app_name = program_invocation_short_name;
  notification.summary = Text(data.szInfoTitle, 64);
  notification.body = text;
  notification.timeout =
      data.uTimeout ? static_cast<int32_t>(data.uTimeout) : -1;
  DWORD kind = data.dwInfoFlags & 0xF;
  if (kind < 4) {
    notification.app_icon = kIcons[kind];
  } else if (kind == NIIF_USER) {
    HICON picture = Holds(data, sizeof(NOTIFYICONDATAW)) && data.hBalloonIcon
                        ? data.hBalloonIcon
                        : nullptr;
    notification.image = picture ? PictureOf(picture) : icon->picture;
  }
  icon->balloon.Show(notification);
}

BOOL Add(const NOTIFYICONDATAW& data) {
  IconKey key(data.hWnd, data.uID);
  if (Icons().count(key) || !IsWindow(data.hWnd)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto icon = std::make_shared<NotifyIcon>();
  icon->hwnd = data.hWnd;
  icon->id = data.uID;
  Apply(data, icon.get());
  std::weak_ptr<NotifyIcon> weak = icon;
  auto on_mouse = [weak](UINT message) {
    if (auto alive = weak.lock())
      alive->Mouse(message);
  };
  icon->item =
      dbus::StatusNotifierItem::Register({icon->tip, icon->picture}, on_mouse);
  if (!icon->item) {
    icon->in_tray = backend::CurrentWindowBackend().TrayIconAdded(
        icon->tray_id(), icon->picture, icon->tip, on_mouse);
  }
  if (!icon->item && !icon->in_tray) {
    // Nothing on this desktop shows notification icons.
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  Icons()[key] = icon;
  ShowBalloon(data, icon.get());
  return TRUE;
}

BOOL Modify(const NOTIFYICONDATAW& data) {
  auto found = Icons().find(IconKey(data.hWnd, data.uID));
  if (found == Icons().end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  NotifyIcon* icon = found->second.get();
  Apply(data, icon);
  if (data.uFlags & (NIF_ICON | NIF_TIP)) {
    if (icon->item)
      icon->item->Update({icon->tip, icon->picture});
    if (icon->in_tray)
      backend::CurrentWindowBackend().TrayIconChanged(icon->tray_id(),
                                                      icon->picture, icon->tip);
  }
  ShowBalloon(data, icon);
  return TRUE;
}

BOOL Delete(const NOTIFYICONDATAW& data) {
  auto found = Icons().find(IconKey(data.hWnd, data.uID));
  if (found == Icons().end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::shared_ptr<NotifyIcon> icon = found->second;
  Icons().erase(found);
  icon->item.reset();
  if (icon->in_tray)
    backend::CurrentWindowBackend().TrayIconRemoved(icon->tray_id());
  return TRUE;
}

}  // namespace

}  // namespace shell
}  // namespace platform

extern "C" BOOL WINAPI Shell_NotifyIconW(DWORD dwMessage,
                                         PNOTIFYICONDATAW lpData) {
  using namespace platform::shell;
  if (!lpData || lpData->cbSize < NOTIFYICONDATAW_V1_SIZE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Only as much of the record as the caller's layout holds is read.
  NOTIFYICONDATAW data = {};
  memcpy(&data, lpData,
         std::min<size_t>(lpData->cbSize, sizeof(NOTIFYICONDATAW)));
  std::lock_guard<std::mutex> hold(CallLock());
  switch (dwMessage) {
    case NIM_ADD:
      return Add(data);
    case NIM_MODIFY:
      return Modify(data);
    case NIM_DELETE:
      return Delete(data);
  }
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return FALSE;
}
