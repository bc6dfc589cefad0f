// Hot-key registrations (see hotkey.h): the process's table, and the
// backend's grab of each combination from the desktop.

#include "platform/hotkey.h"

#include <mutex>
#include <vector>

#include "platform/backend/window_backend.h"
#include "platform/user.h"
#include "platform/user/input_routing.h"
#include "platform/user/user_internal.h"

namespace platform {
namespace user {
namespace {

const UINT kCombinationModifiers = MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN;

struct HotKey {
  HWND hwnd;
  DWORD tid;  // the owner of a thread hot key (hwnd NULL)
  int id;
  UINT modifiers;
  UINT vk;
};

std::mutex& HotKeyLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

std::vector<HotKey>& HotKeys() {
  static std::vector<HotKey>* keys = new std::vector<HotKey>;
  return *keys;
}

// Drops the registrations of windows that are gone, adding them to
// |dropped|. Lock held.
void DropDeadWindows(std::vector<HotKey>* dropped) {
  std::vector<HotKey>& keys = HotKeys();
  for (size_t i = keys.size(); i-- > 0;) {
    if (keys[i].hwnd && !LookupWindow(keys[i].hwnd)) {
      dropped->push_back(keys[i]);
      keys.erase(keys.begin() + static_cast<long>(i));
    }
  }
}

// Gives the desktop back the combinations of |keys|. Under no lock: the
// backend's thread routes presses, which takes the table's lock.
void Release(const std::vector<HotKey>& keys) {
  for (const HotKey& key : keys)
    backend::CurrentWindowBackend().ReleaseHotKey(key.modifiers, key.vk);
}

bool SameOwner(const HotKey& key, HWND hwnd, DWORD tid) {
  return hwnd ? key.hwnd == hwnd : (!key.hwnd && key.tid == tid);
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

bool RouteHotKey(UINT modifiers, UINT vk) {
  modifiers &= kCombinationModifiers;
  HotKey found = {};
  std::vector<HotKey> dropped;
  bool any = false;
  {
    std::lock_guard<std::mutex> lock(HotKeyLock());
    DropDeadWindows(&dropped);
    for (const HotKey& key : HotKeys()) {
      if (key.modifiers == modifiers && key.vk == vk) {
        found = key;
        any = true;
        break;
      }
    }
  }
  Release(dropped);
  if (!any)
    return false;
  LPARAM lparam = MAKELPARAM(modifiers, vk);
  if (found.hwnd)
    return PostMessageW(found.hwnd, WM_HOTKEY, static_cast<WPARAM>(found.id),
                        lparam);
  return PostThreadMessageW(found.tid, WM_HOTKEY, static_cast<WPARAM>(found.id),
                            lparam);
}

}  // namespace user
}  // namespace platform

using platform::user::HotKey;

extern "C" {

BOOL WINAPI RegisterHotKey(HWND hWnd, int id, UINT fsModifiers, UINT vk) {
  DWORD tid = GetCurrentThreadId();
  if (hWnd) {
    std::shared_ptr<platform::user::Window> window =
        platform::user::LookupWindow(hWnd);
    if (!window)
      return platform::user::Fail(ERROR_INVALID_WINDOW_HANDLE);
    if (window->tid != tid)
      return platform::user::Fail(ERROR_WINDOW_OF_OTHER_THREAD);
  }
  UINT modifiers = fsModifiers & platform::user::kCombinationModifiers;
  std::vector<HotKey> dropped;
  bool taken = false;
  {
    std::lock_guard<std::mutex> lock(platform::user::HotKeyLock());
    platform::user::DropDeadWindows(&dropped);
    for (const HotKey& key : platform::user::HotKeys()) {
      if ((key.modifiers == modifiers && key.vk == vk) ||
          (key.id == id && platform::user::SameOwner(key, hWnd, tid)))
        taken = true;
    }
    // Held in the table while the desktop is asked, so that no second
    // registration of the same combination gets past the check meanwhile.
    if (!taken)
      platform::user::HotKeys().push_back(HotKey{hWnd, tid, id, modifiers, vk});
  }
  platform::user::Release(dropped);
  if (taken)
    return platform::user::Fail(ERROR_HOTKEY_ALREADY_REGISTERED);
  if (platform::backend::CurrentWindowBackend().GrabHotKey(modifiers, vk))
    return TRUE;
  // Another program holds the combination.
  {
    std::lock_guard<std::mutex> lock(platform::user::HotKeyLock());
    std::vector<HotKey>& keys = platform::user::HotKeys();
    for (size_t i = 0; i < keys.size(); ++i) {
      if (keys[i].id == id && platform::user::SameOwner(keys[i], hWnd, tid)) {
        keys.erase(keys.begin() + static_cast<long>(i));
        break;
      }
    }
  }
  return platform::user::Fail(ERROR_HOTKEY_ALREADY_REGISTERED);
}

BOOL WINAPI UnregisterHotKey(HWND hWnd, int id) {
  DWORD tid = GetCurrentThreadId();
  std::vector<HotKey> dropped;
  bool found = false;
  {
    std::lock_guard<std::mutex> lock(platform::user::HotKeyLock());
    platform::user::DropDeadWindows(&dropped);
    std::vector<HotKey>& keys = platform::user::HotKeys();
    for (size_t i = 0; i < keys.size(); ++i) {
      if (keys[i].id == id && platform::user::SameOwner(keys[i], hWnd, tid)) {
        dropped.push_back(keys[i]);
        keys.erase(keys.begin() + static_cast<long>(i));
        found = true;
        break;
      }
    }
  }
  platform::user::Release(dropped);
  return found ? TRUE : platform::user::Fail(ERROR_HOTKEY_NOT_REGISTERED);
}

BOOL PlatformSimulateHotKey(UINT fsModifiers, UINT vk) {
  return platform::user::RouteHotKey(fsModifiers, vk) ? TRUE : FALSE;
}

}  // extern "C"
