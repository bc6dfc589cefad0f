// The window tree: its lists, window lookups, finding windows (this
// process's and, through the window directory, other processes'), parents
// and visibility.

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/user/remote_window.h"
#include "platform/user/window_directory.h"
#include "platform/user/window_tree.h"
#include "platform/window_manager.h"

namespace platform {
namespace user {

// Recursive because a holder may take it again: FindLocalWindow holds it while LookupWindow locks
// once more for directory handles. Allocated and never deleted, like the lists below, so it stays
// usable while other static objects are torn down at exit.
std::recursive_mutex& UserLock() {
  static std::recursive_mutex* lock = new std::recursive_mutex();
  return *lock;
}

std::vector<HWND>& TopLevelWindows() {
  static auto* windows = new std::vector<HWND>();
  return *windows;
}

std::vector<HWND>& MessageOnlyWindows() {
  static auto* windows = new std::vector<HWND>();
  return *windows;
}

std::map<HWND, std::shared_ptr<Window>>& PublishedWindows() {
  static auto* windows = new std::map<HWND, std::shared_ptr<Window>>();
  return *windows;
}

// The result points into the live list, not a copy, and the parent is kept alive here only until
// the return. Hold UserLock() from before the call until the pointer is no longer used.
std::vector<HWND>* SiblingsOf(const Window& window) {
  if (window.parent) {
    std::shared_ptr<Window> parent = LookupWindow(window.parent);
    return parent ? &parent->children : nullptr;
  }
  return window.message_only ? &MessageOnlyWindows() : &TopLevelWindows();
}

// A copy, so the caller can send messages or destroy windows while walking it. A handle in it may
// die meanwhile and has to be looked up again before use.
std::vector<HWND> ChildrenOf(const std::shared_ptr<Window>& window) {
  std::lock_guard<std::recursive_mutex> hold(UserLock());
  return window->children;
}

// Finds windows this process holds, from whichever of the two tables the handle belongs to. A
// directory handle with no entry in PublishedWindows() gives null, and callers such as IsWindow
// then ask LookupRemoteWindow.
std::shared_ptr<Window> LookupWindow(HWND hwnd) {
  std::shared_ptr<Window> window;
  if (WindowDirectory::IsDirectoryHandle(hwnd)) {
    std::lock_guard<std::recursive_mutex> hold(UserLock());
    auto it = PublishedWindows().find(hwnd);
    if (it != PublishedWindows().end())
      window = it->second;
  } else {
    window = HandleTable::Get().LookupAs<Window>(hwnd, ObjectType::kWindow);
  }
  // A window marked removed counts as gone even while something still holds a reference to it. One
  // that is merely being destroyed is still found, so its procedure can use its handle during
  // WM_DESTROY and WM_NCDESTROY.
  if (window && window->removed)
    return nullptr;
  return window;
}

std::shared_ptr<Window> WindowOrError(HWND hwnd) {
  std::shared_ptr<Window> window = LookupWindow(hwnd);
  if (!window)
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return window;
}

// Who watches its ancestors (PlatformWatchAncestors).
namespace {

struct AncestorWatchers {
  // A leaf lock: nothing else is taken while it is held.
  std::mutex mu;
  // The watcher and the message to post to it. PlatformWatchAncestors removes a window's old entry
  // before adding one, so a window is listed at most once.
  std::vector<std::pair<HWND, UINT>> list;
  // Read without the lock, so that SetWindowPos pays nothing while no one
  // watches.
  std::atomic<size_t> count{0};
};

AncestorWatchers& AllAncestorWatchers() {
  static AncestorWatchers* const watchers = new AncestorWatchers;
  return *watchers;
}

}  // namespace

// The list is copied under the lock and walked without it: IsChild and PostMessageW may take other
// locks, which must not happen under a leaf lock.
void TellAncestorWatchers(HWND changed) {
  AncestorWatchers& watchers = AllAncestorWatchers();
  // The count only decides whether to look at all. The list itself is read under mu, so a relaxed
  // load is enough.
  if (watchers.count.load(std::memory_order_relaxed) == 0)
    return;
  std::vector<std::pair<HWND, UINT>> list;
  {
    std::lock_guard<std::mutex> hold(watchers.mu);
    list = watchers.list;
  }
  for (const auto& [watcher, message] : list) {
    // IsChild holds for descendants at any depth but not for the window itself, so a watcher hears
    // of its ancestors' changes and not of its own.
    if (IsChild(changed, watcher))
      PostMessageW(watcher, message, 0, 0);
  }
}

}  // namespace user
}  // namespace platform

using platform::user::FoldName;
using platform::user::LookupWindow;
using platform::user::UserLock;
using platform::user::Window;
using platform::user::WindowClass;
using platform::user::WindowOrError;

namespace {

// A null name sets no condition; otherwise both sides are folded, which makes the comparison
// ignore case.
bool NameMatches(const std::wstring& text, LPCWSTR wanted) {
  return !wanted || FoldName(text) == FoldName(wanted);
}

// The wanted class may be an atom carried in the pointer's low 16 bits. That case has to be tested
// first, since such a pointer must not be read as a string. The class keeps its own name already
// folded.
bool ClassMatches(const std::shared_ptr<WindowClass>& cls, LPCWSTR wanted) {
  if (!wanted)
    return true;
  if (IS_INTRESOURCE(wanted))
    return cls->atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(wanted));
  return cls->folded == FoldName(wanted);
}

// Top-level (or message-only) windows of the user's other processes, after
// this process's own.
HWND FindRemoteWindow(LPCWSTR lpszClass,
                      LPCWSTR lpszWindow,
                      bool message_only) {
  platform::user::WindowDirectory* directory =
      platform::user::WindowDirectory::Get();
  if (!directory || (lpszClass && IS_INTRESOURCE(lpszClass)))
    return nullptr;  // class atoms are this process's own
  std::wstring folded_class = lpszClass ? FoldName(lpszClass) : std::wstring();
  std::wstring folded_title =
      lpszWindow ? FoldName(lpszWindow) : std::wstring();
  // Null stands for "no condition", which keeps a name the caller left out distinct from one given
  // as empty.
  return directory->Find(lpszClass ? &folded_class : nullptr,
                         lpszWindow ? &folded_title : nullptr, message_only);
}

// The last error tells the caller why nothing was found: ERROR_INVALID_WINDOW_HANDLE for a bad
// parent or start window, ERROR_FILE_NOT_FOUND when the list was searched to its end.
// FindWindowExW goes on to other processes only after the second.
HWND FindLocalWindow(HWND hWndParent,
                     HWND hWndChildAfter,
                     LPCWSTR lpszClass,
                     LPCWSTR lpszWindow) {
  std::lock_guard<std::recursive_mutex> hold(UserLock());
  std::vector<HWND> list;
  if (hWndParent == HWND_MESSAGE) {
    list = platform::user::MessageOnlyWindows();
  } else if (!hWndParent) {
    list = platform::user::TopLevelWindows();
  } else {
    std::shared_ptr<Window> parent = WindowOrError(hWndParent);
    if (!parent)
      return nullptr;
    list = parent->children;
  }
  size_t start = 0;
  if (hWndChildAfter) {
    auto it = std::find(list.begin(), list.end(), hWndChildAfter);
    if (it == list.end()) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    // The search starts behind the given window. In a list {A, B, C} with B given, start is 2 and
    // only C is looked at; with C given, start is 3 and the loop does not run.
    start = static_cast<size_t>(it - list.begin()) + 1;
  }
  for (size_t i = start; i < list.size(); ++i) {
    std::shared_ptr<Window> w = LookupWindow(list[i]);
    // LookupWindow still returns a window that is being destroyed, so the search has to skip it by
    // itself.
    if (w && !w->destroying && ClassMatches(w->cls, lpszClass) &&
        NameMatches(w->text, lpszWindow))
      return list[i];
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return nullptr;
}

}  // namespace

extern "C" {

BOOL WINAPI IsWindow(HWND hWnd) {
  if (LookupWindow(hWnd))
    return TRUE;
  platform::user::RemoteWindow remote;
  return platform::user::LookupRemoteWindow(hWnd, &remote) ? TRUE : FALSE;
}

HWND WINAPI FindWindowExW(HWND hWndParent,
                          HWND hWndChildAfter,
                          LPCWSTR lpszClass,
                          LPCWSTR lpszWindow) {
  HWND found =
      FindLocalWindow(hWndParent, hWndChildAfter, lpszClass, lpszWindow);
  // Other processes are searched only for top-level or message-only windows and only from the
  // beginning: a start window is a place in this process's list, and a real parent's children were
  // searched above.
  if (found || hWndChildAfter || (hWndParent && hWndParent != HWND_MESSAGE) ||
      GetLastError() != ERROR_FILE_NOT_FOUND)
    return found;
  found = FindRemoteWindow(lpszClass, lpszWindow, hWndParent == HWND_MESSAGE);
  // The remote search may have changed the last error, so it is set again.
  if (!found)
    SetLastError(ERROR_FILE_NOT_FOUND);
  return found;
}

HWND WINAPI FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName) {
  return FindWindowExW(nullptr, nullptr, lpClassName, lpWindowName);
}

DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
  std::shared_ptr<Window> window = LookupWindow(hWnd);
  platform::user::RemoteWindow remote;
  // A window of this process wins. The directory is asked only when the local lookup finds
  // nothing.
  if (!window && platform::user::LookupRemoteWindow(hWnd, &remote)) {
    if (lpdwProcessId)
      *lpdwProcessId = static_cast<DWORD>(remote.pid);
    return remote.tid;
  }
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (lpdwProcessId)
    *lpdwProcessId = GetCurrentProcessId();
  return window->tid;
}

// One call answers two questions: a WS_CHILD window gives its parent, any other its owner, which
// may be null. The lock keeps the style and the handle read together consistent.
HWND WINAPI GetParent(HWND hWnd) {
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window)
    return nullptr;
  std::lock_guard<std::recursive_mutex> hold(UserLock());
  if (window->style & WS_CHILD)
    return window->parent;
  return window->owner;
}

HWND WINAPI GetDesktopWindow(void) {
  // A fixed value outside the handle table's range of multiples of four.
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10010));
}

// Visible means that the window and each ancestor have WS_VISIBLE: a child with the style inside a
// hidden parent gives FALSE. If an ancestor is gone, the lookup returns null, the loop ends and
// the answer is FALSE too.
BOOL WINAPI IsWindowVisible(HWND hWnd) {
  std::shared_ptr<Window> window = LookupWindow(hWnd);
  while (window) {
    if (!(window->style & WS_VISIBLE))
      return FALSE;
    if (!window->parent)
      return TRUE;
    window = LookupWindow(window->parent);
  }
  return FALSE;
}

// Registers the window for |message|, replacing an earlier registration; message 0 ends it. Ending
// works for a window that is already destroyed, as the handle is checked only when registering.
BOOL PlatformWatchAncestors(HWND hwnd, UINT message) {
  if (message != 0 && !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  platform::user::AncestorWatchers& watchers =
      platform::user::AllAncestorWatchers();
  // Watchers destroyed without saying so go too; looked at outside the lock.
  std::vector<std::pair<HWND, UINT>> list;
  {
    std::lock_guard<std::mutex> hold(watchers.mu);
    list = watchers.list;
  }
  // The window itself is on the list of entries to drop, so that its old entry goes whether it is
  // being replaced or ended.
  std::vector<HWND> gone = {hwnd};
  for (const auto& entry : list) {
    if (!IsWindow(entry.first))
      gone.push_back(entry.first);
  }
  // The list may have changed since it was copied. Entries are therefore removed by handle and not
  // by position, and those added meanwhile stay.
  std::lock_guard<std::mutex> hold(watchers.mu);
  auto& current = watchers.list;
  current.erase(std::remove_if(current.begin(), current.end(),
                               [&gone](const std::pair<HWND, UINT>& entry) {
                                 return std::find(gone.begin(), gone.end(),
                                                  entry.first) != gone.end();
                               }),
                current.end());
  if (message != 0)
    current.emplace_back(hwnd, message);
  // Set while mu is held, so that the count agrees with the list whenever the lock is free. A
  // count left at zero would make TellAncestorWatchers skip a real watcher.
  watchers.count = current.size();
  return TRUE;
}

}  // extern "C"
