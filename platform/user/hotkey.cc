// Hot-key registrations of the headless backend (see hotkey.h).

#include "platform/hotkey.h"

#include <mutex>
#include <vector>

#include "platform/user.h"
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

// Drops the registrations of windows that are gone. Lock held.
void DropDeadWindows() {
  std::vector<HotKey>& keys = HotKeys();
  for (size_t i = keys.size(); i-- > 0;) {
    if (keys[i].hwnd && !LookupWindow(keys[i].hwnd))
      keys.erase(keys.begin() + static_cast<long>(i));
  }
}

bool SameOwner(const HotKey& key, HWND hwnd, DWORD tid) {
  return hwnd ? key.hwnd == hwnd : (!key.hwnd && key.tid == tid);
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace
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
  std::lock_guard<std::mutex> lock(platform::user::HotKeyLock());
  platform::user::DropDeadWindows();
  for (const HotKey& key : platform::user::HotKeys()) {
    if ((key.modifiers == modifiers && key.vk == vk) ||
        (key.id == id && platform::user::SameOwner(key, hWnd, tid)))
      return platform::user::Fail(ERROR_HOTKEY_ALREADY_REGISTERED);
  }
  platform::user::HotKeys().push_back(HotKey{hWnd, tid, id, modifiers, vk});
  return TRUE;
}

BOOL WINAPI UnregisterHotKey(HWND hWnd, int id) {
  DWORD tid = GetCurrentThreadId();
  std::lock_guard<std::mutex> lock(platform::user::HotKeyLock());
  platform::user::DropDeadWindows();
  std::vector<HotKey>& keys = platform::user::HotKeys();
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i].id == id && platform::user::SameOwner(keys[i], hWnd, tid)) {
      keys.erase(keys.begin() + static_cast<long>(i));
      return TRUE;
    }
  }
  return platform::user::Fail(ERROR_HOTKEY_NOT_REGISTERED);
}

BOOL PlatformSimulateHotKey(UINT fsModifiers, UINT vk) {
  UINT modifiers = fsModifiers & platform::user::kCombinationModifiers;
  HotKey found = {};
  {
    std::lock_guard<std::mutex> lock(platform::user::HotKeyLock());
    platform::user::DropDeadWindows();
    bool any = false;
    for (const HotKey& key : platform::user::HotKeys()) {
      if (key.modifiers == modifiers && key.vk == vk) {
        found = key;
        any = true;
        break;
      }
    }
    if (!any)
      return FALSE;
  }
  LPARAM lparam = MAKELPARAM(modifiers, vk);
  if (found.hwnd)
    return PostMessageW(found.hwnd, WM_HOTKEY, static_cast<WPARAM>(found.id),
                        lparam);
  return PostThreadMessageW(found.tid, WM_HOTKEY, static_cast<WPARAM>(found.id),
                            lparam);
}

}  // extern "C"
