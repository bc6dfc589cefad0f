// Window classes, windows, window procedures and the window tree.

#include <string.h>

#include <algorithm>
#include <map>

#include "../kernel/thread_data.h"
#include "ipc_server.h"
#include "message_queue.h"
#include "remote_window.h"
#include "user_internal.h"
#include "window_directory.h"

namespace platform {
namespace user {

namespace {

// Keeps the process's window classes, atoms and window tree in tables guarded by UserLock(), and
// builds on them the calls that register classes and create, find, query and destroy windows.
// CreateWindowExW finds a class, copies its procedure into a new window, obtains a handle, links
// the window in front of its siblings, then runs the creation messages with the lock released.
// LookupWindow turns handles back into reference-counted windows for the other calls.
// DestroyWindow sends WM_DESTROY from parent to children, then WM_NCDESTROY from children to
// parent, and RemoveWindow unlinks each window. DefWindowProcW supplies the default answers to
// messages.
struct ClassKey {
  std::wstring folded;
  HINSTANCE instance;
  // Orders by folded name first and by instance only among equal names, so a name can be
  // registered once per instance.
  bool operator<(const ClassKey& o) const {
    return folded != o.folded ? folded < o.folded : instance < o.instance;
  }
};

// Allocated once and never deleted, like the tables below, so calls made late during process exit
// still find it. Callers hold UserLock() for as long as they use the reference.
std::map<ClassKey, std::shared_ptr<WindowClass>>& Classes() {
  static auto* classes = new std::map<ClassKey, std::shared_ptr<WindowClass>>();
  return *classes;
}
// Maps a folded name to its atom; AtomNames() is the reverse. AddNameAtom fills both together and
// nothing removes entries, so an atom stays valid for the life of the process.
std::map<std::wstring, ATOM>& Atoms() {
  static auto* atoms = new std::map<std::wstring, ATOM>();
  return *atoms;
}
std::map<ATOM, std::wstring>& AtomNames() {
  static auto* names = new std::map<ATOM, std::wstring>();
  return *names;
}
// Top-level windows (children of the desktop), topmost first.
std::vector<HWND>& TopLevel() {
  static auto* windows = new std::vector<HWND>();
  return *windows;
}
// Message-only windows are kept apart from TopLevel(), so a search of the top-level windows does
// not meet them.
std::vector<HWND>& MessageOnly() {
  static auto* windows = new std::vector<HWND>();
  return *windows;
}
// Windows whose handles come from the window directory (see
// window_directory.h); all others are in the handle table.
std::map<HWND, std::shared_ptr<Window>>& Published() {
  static auto* windows = new std::map<HWND, std::shared_ptr<Window>>();
  return *windows;
}

// A handle for a new window (under UserLock()): from the window directory
// for windows that are not children, so that other processes can address
// them, else (or when the directory cannot give one) from the handle table.
HWND NewWindowHandle(const std::shared_ptr<Window>& window) {
  // Publishing needs the IPC server. Without it the window still works inside this process, under
  // a handle from the table.
  if (!window->parent && IpcServer::Get()) {
    if (WindowDirectory* directory = WindowDirectory::Get()) {
      HWND hwnd = directory->Publish(window->tid, window->message_only,
                                     window->cls->name, window->text);
      if (hwnd) {
        // This reference keeps the window alive after CreateWindowExW returns, until
        // ReleaseWindowHandle erases it.
        Published()[hwnd] = window;
        return hwnd;
      }
    }
  }
  return static_cast<HWND>(HandleTable::Get().Insert(window));
}

// Undoes NewWindowHandle, telling by the handle itself which table it came from. The local entry
// goes before the directory's: if the directory freed the value first and gave it to a new window,
// the erase here could drop that window's entry.
void ReleaseWindowHandle(HWND hwnd) {
  if (!WindowDirectory::IsDirectoryHandle(hwnd)) {
    HandleTable::Get().Remove(hwnd);
    return;
  }
  {
    std::lock_guard<std::recursive_mutex> hold(UserLock());
    Published().erase(hwnd);
  }
  if (WindowDirectory* directory = WindowDirectory::Get())
    directory->Unpublish(hwnd);
}

// The folded class name a caller gave (a string or an atom); false if an
// atom is unknown.
bool ClassNameArg(LPCWSTR name, std::wstring* folded) {
  if (!name)
    return false;
  // A class can be named by an atom carried in the pointer's low 16 bits, which must already be in
  // AtomNames(). On failure |folded| is left untouched.
  if (IS_INTRESOURCE(name)) {
    auto it =
        AtomNames().find(static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name)));
    if (it == AtomNames().end())
      return false;
    *folded = it->second;
    return true;
  }
  *folded = FoldName(name);
  return true;
}

// Class lookup for CreateWindowExW: the instance's class, a global class,
// then any class of that name.
std::shared_ptr<WindowClass> FindClass(const std::wstring& folded,
                                       HINSTANCE instance,
                                       bool exact_only) {
  auto it = Classes().find({folded, instance});
  if (it != Classes().end())
    return it->second;
  if (exact_only)
    return nullptr;
  // Without an exact match, a CS_GLOBALCLASS class of that name wins wherever it comes in the map.
  // Otherwise the first one met is used, which is the one with the lowest instance value.
  std::shared_ptr<WindowClass> any;
  for (auto& entry : Classes()) {
    if (entry.first.folded != folded)
      continue;
    if (entry.second->style & CS_GLOBALCLASS)
      return entry.second;
    if (!any)
      any = entry.second;
  }
  return any;
}

// Erases the handle from the list CreateWindowExW put it in, chosen by the same parent and
// message_only fields. A parent that is already gone has no list left to clean. The caller holds
// UserLock().
void Unlink(Window* window) {
  std::vector<HWND>* list;
  if (window->parent) {
    std::shared_ptr<Window> parent = LookupWindow(window->parent);
    list = parent ? &parent->children : nullptr;
  } else {
    list = window->message_only ? &MessageOnly() : &TopLevel();
  }
  if (list)
    list->erase(std::remove(list->begin(), list->end(), window->hwnd),
                list->end());
}

// Takes the window out of the table and the tree (after WM_NCDESTROY).
void RemoveWindow(const std::shared_ptr<Window>& window) {
  {
    std::lock_guard<std::recursive_mutex> hold(UserLock());
    // Destruction can get here twice, for instance when a procedure destroys its window during
    // WM_NCCREATE and then answers 0. The flag makes the second call do nothing, so window_count
    // drops once per window.
    if (window->removed)
      return;
    window->removed = true;
    Unlink(window.get());
    if (window->cls)
      --window->cls->window_count;
  }
  std::shared_ptr<MessageQueue> queue = QueueOfThread(window->tid);
  if (queue)
    queue->RemoveWindow(window->hwnd);
  // The handle is given back last, so its value cannot pass to a new window while the queue is
  // still being cleared of the old one.
  ReleaseWindowHandle(window->hwnd);
}

// Returns a copy, because procedures called while the caller walks it may create or destroy
// children and so change the real list.
std::vector<HWND> ChildrenOf(const std::shared_ptr<Window>& window) {
  std::lock_guard<std::recursive_mutex> hold(UserLock());
  return window->children;
}

// Sends WM_DESTROY to the window first and then down through its children, once per window thanks
// to destroy_sent. Each child is looked up again, since a procedure may have destroyed it
// meanwhile.
void SendDestroy(const std::shared_ptr<Window>& window) {
  if (window->destroy_sent)
    return;
  window->destroy_sent = true;
  SendMessageW(window->hwnd, WM_DESTROY, 0, 0);
  for (HWND child : ChildrenOf(window)) {
    std::shared_ptr<Window> c = LookupWindow(child);
    if (c) {
      // Marked before its messages go out, so a DestroyWindow call on the child from some
      // procedure returns at once instead of starting a second destruction.
      c->destroying = true;
      SendDestroy(c);
    }
  }
}

// Works from the leaves up: children get WM_NCDESTROY and are removed before their parent, whose
// handle still works meanwhile. The child list is read afresh, so children created during
// WM_DESTROY are taken as well.
void SendNcDestroy(const std::shared_ptr<Window>& window) {
  for (HWND child : ChildrenOf(window)) {
    std::shared_ptr<Window> c = LookupWindow(child);
    if (c) {
      c->destroying = true;
      SendNcDestroy(c);
    }
  }
  if (!window->ncdestroy_sent) {
    window->ncdestroy_sent = true;
    SendMessageW(window->hwnd, WM_NCDESTROY, 0, 0);
  }
  RemoveWindow(window);
}

}  // namespace

// Recursive because functions that hold it call others that take it again: RegisterClassExW calls
// AddNameAtom, and FindLocalWindow calls LookupWindow.
std::recursive_mutex& UserLock() {
  static std::recursive_mutex* lock = new std::recursive_mutex();
  return *lock;
}

// Uppercases a to z and the Latin-1 letters from 0xE0 to 0xFE by subtracting 0x20, so 0xE9 becomes
// 0xC9. 0xF7 is the division sign, not a letter, and stays. Other characters are kept as they are,
// whatever the locale.
std::wstring FoldName(const std::wstring& name) {
  std::wstring out = name;
  for (auto& c : out) {
    if (c >= L'a' && c <= L'z')
      c = static_cast<wchar_t>(c - L'a' + L'A');
    else if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
      c = static_cast<wchar_t>(c - 0x20);
  }
  return out;
}

ATOM AddNameAtom(const std::wstring& name) {
  std::lock_guard<std::recursive_mutex> hold(UserLock());
  std::wstring folded = FoldName(name);
  auto it = Atoms().find(folded);
  if (it != Atoms().end())
    return it->second;
  // Atoms are numbered in order of arrival: the first is 0xC000, and the last, given out when
  // 0x3FFF names are present, is 0xFFFF. One more would not fit in 16 bits, so the call returns 0
  // then.
  ATOM atom = static_cast<ATOM>(0xC000 + Atoms().size());
  if (Atoms().size() >= 0x4000)
    return 0;
  Atoms()[folded] = atom;
  AtomNames()[atom] = folded;
  return atom;
}

std::shared_ptr<Window> LookupWindow(HWND hwnd) {
  std::shared_ptr<Window> window;
  if (WindowDirectory::IsDirectoryHandle(hwnd)) {
    std::lock_guard<std::recursive_mutex> hold(UserLock());
    auto it = Published().find(hwnd);
    if (it != Published().end())
      window = it->second;
  } else {
    window = HandleTable::Get().LookupAs<Window>(hwnd, ObjectType::kWindow);
  }
  // A removed window may still be in its table for a moment, but its handle must already fail. One
  // that is being destroyed and not yet removed is returned, so its procedure can use the handle
  // during WM_DESTROY and WM_NCDESTROY.
  if (window && window->removed)
    return nullptr;
  return window;
}

// Reads the procedure afresh on each call, so one installed through GWLP_WNDPROC takes effect with
// the next message. The lock covers just that read.
LRESULT CallProcOf(const std::shared_ptr<Window>& window,
                   UINT msg,
                   WPARAM wparam,
                   LPARAM lparam) {
  WNDPROC proc;
  {
    std::lock_guard<std::recursive_mutex> hold(UserLock());
    proc = window->proc;
  }
  if (!proc)
    return DefWindowProcW(window->hwnd, msg, wparam, lparam);
  return proc(window->hwnd, msg, wparam, lparam);
}

// Collects the windows from both handle sources before removing them, because RemoveWindow erases
// from Published() and would invalidate the loop over it.
void DestroyThreadWindows(uint32_t tid) {
  std::vector<std::shared_ptr<Window>> mine;
  for (HANDLE h : HandleTable::Get().HandlesOfType(ObjectType::kWindow)) {
    std::shared_ptr<Window> window = LookupWindow(static_cast<HWND>(h));
    if (window && window->tid == tid)
      mine.push_back(window);
  }
  {
    std::lock_guard<std::recursive_mutex> hold(UserLock());
    for (auto& entry : Published()) {
      if (entry.second->tid == tid && !entry.second->removed)
        mine.push_back(entry.second);
    }
  }
  for (auto& window : mine) {
    // With the progress flags set, any destruction code that still holds the window finds nothing
    // left to send to a thread that has ended.
    window->destroying = window->destroy_sent = window->ncdestroy_sent = true;
    RemoveWindow(window);
  }
}

// Queues for the thread that owns the window, not for the caller's. An unknown window and a thread
// without a queue fail alike with ERROR_INVALID_WINDOW_HANDLE.
BOOL PostInputMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  std::shared_ptr<Window> window = LookupWindow(hwnd);
  std::shared_ptr<MessageQueue> queue =
      window ? QueueOfThread(window->tid) : nullptr;
  if (!queue) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  MSG m = {};
  m.hwnd = hwnd;
  m.message = msg;
  m.wParam = wparam;
  m.lParam = lparam;
  m.time = GetTickCount();
  return queue->Post(m, true) ? TRUE : FALSE;
}

// Sets the window's own flag, then passes the new state on to the queue of its thread. An unknown
// handle is ignored.
void SetWindowNeedsPaint(HWND hwnd, bool needs_paint) {
  std::shared_ptr<Window> window = LookupWindow(hwnd);
  if (!window)
    return;
  window->needs_paint = needs_paint;
  std::shared_ptr<MessageQueue> queue = QueueOfThread(window->tid);
  if (queue)
    queue->RemovePaint(hwnd, needs_paint);
}

}  // namespace user
}  // namespace platform

// ===========================================================================

using platform::HandleTable;
using platform::user::CallProcOf;
using platform::user::FoldName;
using platform::user::LookupWindow;
using platform::user::UserLock;
using platform::user::Window;
using platform::user::WindowClass;

namespace {

std::shared_ptr<Window> WindowOrError(HWND hwnd) {
  std::shared_ptr<Window> window = LookupWindow(hwnd);
  if (!window)
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return window;
}

// Null matches any title, while an empty string matches only untitled windows.
bool NameMatches(const std::wstring& text, LPCWSTR wanted) {
  return !wanted || FoldName(text) == FoldName(wanted);
}

// An atom is compared with the class's own atom, a string with the name folded at registration, so
// letter case does not matter.
bool ClassMatches(const std::shared_ptr<WindowClass>& cls, LPCWSTR wanted) {
  if (!wanted)
    return true;
  if (IS_INTRESOURCE(wanted))
    return cls->atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(wanted));
  return cls->folded == FoldName(wanted);
}

// Window names and WM_SETTEXT pass through here. Null and integer resources cannot be read as
// strings, so they become empty text.
std::wstring Text(LPCWSTR text) {
  if (!text)
    return std::wstring();
  if (IS_INTRESOURCE(text))
    return std::wstring();
  return text;
}

// Copies |text| into a caller's buffer of |size| characters (more than 0),
// cut to fit with its terminator; returns the characters copied.
int CopyToBuffer(const std::wstring& text, LPWSTR buffer, int size) {
  // One place is kept for the terminator: a text of 7 characters with size 5 gives n = 4, so four
  // characters are copied, the terminator goes to index 4, and 4 is returned.
  int n = std::min<int>(static_cast<int>(text.size()), size - 1);
  std::copy(text.begin(), text.begin() + n, buffer);
  buffer[n] = 0;
  return n;
}

// The window's extra bytes as a T at |index| (0 or more), under UserLock().
// When they do not reach that far: ERROR_INVALID_INDEX, and 0 is returned.
template <typename T>
bool ExtraFits(const Window& window, int index) {
  // With 8 extra bytes, a 4-byte LONG at index 4 ends at 8 and fits, while an 8-byte LONG_PTR
  // there would end at 12 and is refused.
  if (static_cast<size_t>(index) + sizeof(T) <= window.extra.size())
    return true;
  SetLastError(ERROR_INVALID_INDEX);
  return false;
}

// Uses memcpy because the index need not be aligned for T. A result of 0 may be a stored zero or a
// failure, and the last error tells of the failure.
template <typename T>
T ReadExtra(const Window& window, int index) {
  if (!ExtraFits<T>(window, index))
    return 0;
  T value;
  memcpy(&value, &window.extra[static_cast<size_t>(index)], sizeof(value));
  return value;
}

// Returns the value it replaces.
template <typename T>
T WriteExtra(Window* window, int index, T value) {
  // Checked before either copy, so a refused index leaves the extra bytes unchanged.
  if (!ExtraFits<T>(*window, index))
    return 0;
  T old;
  memcpy(&old, &window->extra[static_cast<size_t>(index)], sizeof(old));
  memcpy(&window->extra[static_cast<size_t>(index)], &value, sizeof(value));
  return old;
}

}  // namespace

extern "C" {

// Copies the caller's structure into a new WindowClass, strings included, so the caller may free
// its strings afterwards. The checks come before the insertion into Classes(), so a refused call
// registers nothing.
ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* lpwcx) {
  if (!lpwcx || lpwcx->cbSize != sizeof(WNDCLASSEXW) || !lpwcx->lpszClassName ||
      lpwcx->cbClsExtra < 0 || lpwcx->cbWndExtra < 0 ||
      lpwcx->cbClsExtra > 40000 || lpwcx->cbWndExtra > 40000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::recursive_mutex> hold(UserLock());
  std::wstring name;
  std::wstring folded;
  // An atom is accepted only if a name is already known for it. That name is stored folded, so
  // here it also becomes the name GetClassNameW reports.
  if (IS_INTRESOURCE(lpwcx->lpszClassName)) {
    if (!platform::user::ClassNameArg(lpwcx->lpszClassName, &folded)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    name = folded;
  } else {
    name = lpwcx->lpszClassName;
    folded = FoldName(name);
  }
  if (name.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Duplicates are refused per instance: the same name under another instance is a separate class.
  if (platform::user::Classes().count({folded, lpwcx->hInstance})) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto cls = std::make_shared<WindowClass>();
  cls->name = name;
  cls->folded = folded;
  cls->atom = platform::user::AddNameAtom(name);
  cls->style = lpwcx->style;
  cls->proc = lpwcx->lpfnWndProc;
  cls->cls_extra = lpwcx->cbClsExtra;
  cls->wnd_extra = lpwcx->cbWndExtra;
  cls->instance = lpwcx->hInstance;
  cls->icon = lpwcx->hIcon;
  cls->icon_small = lpwcx->hIconSm;
  cls->cursor = lpwcx->hCursor;
  cls->background = lpwcx->hbrBackground;
  // A string menu name is copied and menu_name points into the copy. The class stays at one heap
  // address, so the pointer holds as long as the class does. An integer resource is kept as the
  // bare value.
  if (lpwcx->lpszMenuName && !IS_INTRESOURCE(lpwcx->lpszMenuName)) {
    cls->menu_name_text = lpwcx->lpszMenuName;
    cls->menu_name = cls->menu_name_text.c_str();
  } else {
    cls->menu_name = lpwcx->lpszMenuName;
  }
  cls->class_extra.assign(static_cast<size_t>(lpwcx->cbClsExtra), 0);
  platform::user::Classes()[{folded, lpwcx->hInstance}] = cls;
  return cls->atom;
}

// Widens the structure and leaves the checks to RegisterClassExW. The small icon, which WNDCLASSW
// lacks, stays null.
ATOM WINAPI RegisterClassW(const WNDCLASSW* lpWndClass) {
  if (!lpWndClass) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WNDCLASSEXW ex = {};
  ex.cbSize = sizeof(ex);
  ex.style = lpWndClass->style;
  ex.lpfnWndProc = lpWndClass->lpfnWndProc;
  ex.cbClsExtra = lpWndClass->cbClsExtra;
  ex.cbWndExtra = lpWndClass->cbWndExtra;
  ex.hInstance = lpWndClass->hInstance;
  ex.hIcon = lpWndClass->hIcon;
  ex.hCursor = lpWndClass->hCursor;
  ex.hbrBackground = lpWndClass->hbrBackground;
  ex.lpszMenuName = lpWndClass->lpszMenuName;
  ex.lpszClassName = lpWndClass->lpszClassName;
  return RegisterClassExW(&ex);
}

// Needs the exact name and instance, without the fallbacks of FindClass, so a class registered by
// another instance is not removed by its name alone. The atom stays in its table.
BOOL WINAPI UnregisterClassW(LPCWSTR lpClassName, HINSTANCE hInstance) {
  std::lock_guard<std::recursive_mutex> hold(UserLock());
  std::wstring folded;
  if (!platform::user::ClassNameArg(lpClassName, &folded)) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  auto it = platform::user::Classes().find({folded, hInstance});
  if (it == platform::user::Classes().end()) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // CreateWindowExW counts up and RemoveWindow counts down, so the class is in use until its last
  // window has been removed.
  if (it->second->window_count > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  platform::user::Classes().erase(it);
  return TRUE;
}

// Looks the class up with the same fallbacks as CreateWindowExW, so the class found may belong to
// another instance. The class name handed back is the caller's own pointer, and a string menu name
// points into the class record. Success is reported as the class atom.
BOOL WINAPI GetClassInfoExW(HINSTANCE hInstance,
                            LPCWSTR lpszClass,
                            LPWNDCLASSEXW lpwcx) {
  if (!lpwcx) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> hold(UserLock());
  std::wstring folded;
  std::shared_ptr<WindowClass> cls;
  if (platform::user::ClassNameArg(lpszClass, &folded))
    cls = platform::user::FindClass(folded, hInstance, false);
  if (!cls) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  lpwcx->style = cls->style;
  lpwcx->lpfnWndProc = cls->proc;
  lpwcx->cbClsExtra = cls->cls_extra;
  lpwcx->cbWndExtra = cls->wnd_extra;
  lpwcx->hInstance = cls->instance;
  lpwcx->hIcon = cls->icon;
  lpwcx->hCursor = cls->cursor;
  lpwcx->hbrBackground = cls->background;
  lpwcx->lpszMenuName = cls->menu_name;
  lpwcx->lpszClassName = lpszClass;
  lpwcx->hIconSm = cls->icon_small;
  return cls->atom;
}

BOOL WINAPI GetClassInfoW(HINSTANCE hInstance,
                          LPCWSTR lpClassName,
                          LPWNDCLASSW lpWndClass) {
  WNDCLASSEXW ex = {};
  ex.cbSize = sizeof(ex);
  BOOL ok = GetClassInfoExW(hInstance, lpClassName, &ex);
  // With a null output structure the call still tells whether the class exists.
  if (!ok || !lpWndClass)
    return ok;
  lpWndClass->style = ex.style;
  lpWndClass->lpfnWndProc = ex.lpfnWndProc;
  lpWndClass->cbClsExtra = ex.cbClsExtra;
  lpWndClass->cbWndExtra = ex.cbWndExtra;
  lpWndClass->hInstance = ex.hInstance;
  lpWndClass->hIcon = ex.hIcon;
  lpWndClass->hCursor = ex.hCursor;
  lpWndClass->hbrBackground = ex.hbrBackground;
  lpWndClass->lpszMenuName = ex.lpszMenuName;
  lpWndClass->lpszClassName = ex.lpszClassName;
  return ok;
}

int WINAPI GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount) {
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window || !lpClassName || nMaxCount <= 0)
    return 0;
  return CopyToBuffer(window->cls->name, lpClassName, nMaxCount);
}

// Works in two stages: the record is filled in, given a handle and linked under UserLock(), then
// WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE and WM_MOVE go to its procedure without the lock.
// The window is already in the tree by then, so other code can find it before WM_CREATE has run.
// The procedure may destroy the window at any step, hence the repeated lookups, and the result is
// then null.
HWND WINAPI CreateWindowExW(DWORD dwExStyle,
                            LPCWSTR lpClassName,
                            LPCWSTR lpWindowName,
                            DWORD dwStyle,
                            int X,
                            int Y,
                            int nWidth,
                            int nHeight,
                            HWND hWndParent,
                            HMENU hMenu,
                            HINSTANCE hInstance,
                            LPVOID lpParam) {
  auto window = std::make_shared<Window>();
  {
    std::lock_guard<std::recursive_mutex> hold(UserLock());
    std::wstring folded;
    std::shared_ptr<WindowClass> cls;
    if (platform::user::ClassNameArg(lpClassName, &folded))
      cls = platform::user::FindClass(folded, hInstance, false);
    if (!cls) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    std::shared_ptr<Window> parent;
    if (hWndParent == HWND_MESSAGE) {
      window->message_only = true;
    } else if (hWndParent) {
      parent = LookupWindow(hWndParent);
      if (!parent) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
    } else if (dwStyle & WS_CHILD) {
      SetLastError(ERROR_TLW_WITH_WSCHILD);
      return nullptr;
    }
    window->cls = cls;
    window->tid = platform::kernel::CurrentTid();
    window->proc = cls->proc;
    window->style = dwStyle;
    window->exstyle = dwExStyle;
    window->text = Text(lpWindowName);
    // CW_USEDEFAULT in X or nWidth decides for its partner too: with X set to it and Y = 50, the
    // window is placed at 0, 0 and the 50 is ignored.
    window->x = X == CW_USEDEFAULT ? 0 : X;
    window->y = X == CW_USEDEFAULT ? 0 : Y;
    window->cx = nWidth == CW_USEDEFAULT ? 0 : nWidth;
    window->cy = nWidth == CW_USEDEFAULT ? 0 : nHeight;
    window->instance = hInstance;
    window->extra.assign(static_cast<size_t>(cls->wnd_extra), 0);
    // WS_CHILD changes what two arguments mean: a child gets hWndParent as its parent and hMenu as
    // its numeric id, another window gets them as owner and menu. The sibling list below follows
    // from this choice.
    if (parent && (dwStyle & WS_CHILD)) {
      window->parent = hWndParent;
      window->id = reinterpret_cast<LONG_PTR>(hMenu);
    } else {
      window->owner = parent ? parent->hwnd : nullptr;
      window->menu = hMenu;
    }
    // The parent, tid, message_only, cls and text fields must be filled in before this call, since
    // NewWindowHandle reads them to choose and publish the handle.
    window->hwnd = platform::user::NewWindowHandle(window);
    if (!window->hwnd)
      return nullptr;
    // Counted only once a handle exists, so the failure above leaves no count behind for
    // RemoveWindow to take back.
    ++cls->window_count;
    // New windows go on top of their siblings.
    std::vector<HWND>& siblings = window->parent ? parent->children
                                  : window->message_only
                                      ? platform::user::MessageOnly()
                                      : platform::user::TopLevel();
    siblings.insert(siblings.begin(), window->hwnd);
  }
  platform::user::CurrentQueue();  // the thread has a queue from now on
  HWND hwnd = window->hwnd;

  // Position and size are the resolved values, with CW_USEDEFAULT already replaced. The other
  // members are the caller's arguments as passed, so lpszClass may be an atom and lpszName null.
  CREATESTRUCTW cs = {};
  cs.lpCreateParams = lpParam;
  cs.hInstance = hInstance;
  cs.hMenu = hMenu;
  cs.hwndParent = hWndParent;
  cs.cy = window->cy;
  cs.cx = window->cx;
  cs.y = window->y;
  cs.x = window->x;
  cs.style = static_cast<LONG>(dwStyle);
  cs.lpszName = lpWindowName;
  cs.lpszClass = lpClassName;
  cs.dwExStyle = dwExStyle;
  // Zero refuses the window. Setting destroy_sent beforehand means it gets WM_NCDESTROY but no
  // WM_DESTROY, since it never saw WM_CREATE.
  if (!CallProcOf(window, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    window->destroying = window->destroy_sent = true;
    platform::user::SendNcDestroy(window);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (platform::user::LookupWindow(hwnd)) {
    RECT rect = {window->x, window->y, window->x + window->cx,
                 window->y + window->cy};
    CallProcOf(window, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&rect));
  }
  // If the window is gone already, WM_CREATE is skipped. A procedure that answers -1 may also have
  // destroyed the window itself, so it is looked up again before DestroyWindow is called.
  if (!platform::user::LookupWindow(hwnd) ||
      CallProcOf(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    if (platform::user::LookupWindow(hwnd))
      DestroyWindow(hwnd);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (platform::user::LookupWindow(hwnd))
    CallProcOf(window, WM_SIZE, SIZE_RESTORED,
               MAKELPARAM(static_cast<WORD>(window->cx),
                          static_cast<WORD>(window->cy)));
  if (platform::user::LookupWindow(hwnd))
    CallProcOf(
        window, WM_MOVE, 0,
        MAKELPARAM(static_cast<WORD>(window->x), static_cast<WORD>(window->y)));
  if (!platform::user::LookupWindow(hwnd))
    return nullptr;  // destroyed during creation
  return hwnd;
}

// Accepts only the thread that created the window. Owned windows go first, then WM_DESTROY runs
// through the whole subtree before the first WM_NCDESTROY is sent by this call for that subtree.
BOOL WINAPI DestroyWindow(HWND hWnd) {
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window)
    return FALSE;
  if (window->tid != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // A procedure may call this again from within its own destruction. The call already under way
  // finishes the work, so this one just reports success.
  if (window->destroying)
    return TRUE;
  window->destroying = true;
  // Owned windows of this thread first.
  std::vector<HWND> owned;
  {
    std::lock_guard<std::recursive_mutex> hold(UserLock());
    for (HWND top : platform::user::TopLevel()) {
      std::shared_ptr<Window> w = LookupWindow(top);
      if (w && w->owner == hWnd && w->tid == window->tid)
        owned.push_back(top);
    }
  }
  // Done after the lock is released, because procedures run here. The recursion takes along
  // whatever these windows own in turn, and one that was destroyed meanwhile merely fails its
  // lookup.
  for (HWND w : owned)
    DestroyWindow(w);
  platform::user::SendDestroy(window);
  platform::user::SendNcDestroy(window);
  return TRUE;
}

// A handle unknown in this process may still name a window of another one, so the remote lookup
// has the last word.
BOOL WINAPI IsWindow(HWND hWnd) {
  if (LookupWindow(hWnd))
    return TRUE;
  platform::user::RemoteWindow remote;
  return platform::user::LookupRemoteWindow(hWnd, &remote) ? TRUE : FALSE;
}

}  // extern "C"

namespace {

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
  // A missing criterion is passed as null, not as an empty string, because an empty title is
  // itself something to match.
  return directory->Find(lpszClass ? &folded_class : nullptr,
                         lpszWindow ? &folded_title : nullptr, message_only);
}

// Walks a copy of one list from the front, so the topmost match wins. If hWndChildAfter is at
// index 2 the search starts at 3, so passing back the last result steps through the matches. A
// handle that is not in the list is an error, and windows being destroyed are skipped.
HWND FindLocalWindow(HWND hWndParent,
                     HWND hWndChildAfter,
                     LPCWSTR lpszClass,
                     LPCWSTR lpszWindow) {
  std::lock_guard<std::recursive_mutex> hold(UserLock());
  std::vector<HWND> list;
  if (hWndParent == HWND_MESSAGE) {
    list = platform::user::MessageOnly();
  } else if (!hWndParent) {
    list = platform::user::TopLevel();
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
    start = static_cast<size_t>(it - list.begin()) + 1;
  }
  for (size_t i = start; i < list.size(); ++i) {
    std::shared_ptr<Window> w = LookupWindow(list[i]);
    if (w && !w->destroying && ClassMatches(w->cls, lpszClass) &&
        NameMatches(w->text, lpszWindow))
      return list[i];
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return nullptr;
}

}  // namespace

extern "C" {

HWND WINAPI FindWindowExW(HWND hWndParent,
                          HWND hWndChildAfter,
                          LPCWSTR lpszClass,
                          LPCWSTR lpszWindow) {
  HWND found =
      FindLocalWindow(hWndParent, hWndChildAfter, lpszClass, lpszWindow);
  // Other processes are asked only when a search from the start of the top-level or message-only
  // list ran out. Searches below a parent or after a given window stay local.
  if (found || hWndChildAfter || (hWndParent && hWndParent != HWND_MESSAGE) ||
      GetLastError() != ERROR_FILE_NOT_FOUND)
    return found;
  found = FindRemoteWindow(lpszClass, lpszWindow, hWndParent == HWND_MESSAGE);
  // Set again because the directory search may have changed the last error.
  if (!found)
    SetLastError(ERROR_FILE_NOT_FOUND);
  return found;
}

HWND WINAPI FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName) {
  return FindWindowExW(nullptr, nullptr, lpClassName, lpWindowName);
}

// Returns the thread id and, if asked, stores the process id. |remote| is filled in and used only
// when no local window has the handle.
DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId) {
  std::shared_ptr<Window> window = LookupWindow(hWnd);
  platform::user::RemoteWindow remote;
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

HWND WINAPI GetParent(HWND hWnd) {
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window)
    return nullptr;
  std::lock_guard<std::recursive_mutex> hold(UserLock());
  // The current style decides which link is reported, so an owned popup gives its owner here.
  if (window->style & WS_CHILD)
    return window->parent;
  return window->owner;
}

HWND WINAPI GetDesktopWindow(void) {
  // A fixed value outside the handle table's range of multiples of four.
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10010));
}

// Climbs the parent links: the window and its ancestors up to the top-level one must have
// WS_VISIBLE. Owners do not count. An unknown handle, or a parent that has vanished, gives FALSE.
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

BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString) {
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window)
    return FALSE;
  // Sent as a message rather than stored directly, so the window's procedure can handle the change
  // itself; DefWindowProcW does the storing.
  return SendMessageW(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString))
             ? TRUE
             : FALSE;
}

int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount) {
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window || !lpString || nMaxCount <= 0)
    return 0;
  // On its own thread the window is asked by message, so its procedure can supply a different
  // text. Elsewhere no message is sent, so the caller does not wait for a busy thread.
  if (window->tid == GetCurrentThreadId())
    return static_cast<int>(SendMessageW(hWnd, WM_GETTEXT,
                                         static_cast<WPARAM>(nMaxCount),
                                         reinterpret_cast<LPARAM>(lpString)));
  // Another thread's window: the stored text, without a message.
  std::lock_guard<std::recursive_mutex> hold(UserLock());
  return CopyToBuffer(window->text, lpString, nMaxCount);
}

// Takes the same two routes as GetWindowTextW. The stored length does not include a terminator.
int WINAPI GetWindowTextLengthW(HWND hWnd) {
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window)
    return 0;
  if (window->tid == GetCurrentThreadId())
    return static_cast<int>(SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0));
  std::lock_guard<std::recursive_mutex> hold(UserLock());
  return static_cast<int>(window->text.size());
}

// Indexes from 0 up address the extra bytes, negative ones name fields of the window. As 0 can be
// a stored value, failure shows in the last error.
LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex) {
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window)
    return 0;
  std::lock_guard<std::recursive_mutex> hold(UserLock());
  if (nIndex >= 0)
    return ReadExtra<LONG_PTR>(*window, nIndex);
  switch (nIndex) {
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(window->proc);
    case GWLP_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(window->instance);
    case GWLP_HWNDPARENT:
      return reinterpret_cast<LONG_PTR>(
          (window->style & WS_CHILD) ? window->parent : window->owner);
    // Mirrors CreateWindowExW, where hMenu became the id of a child or the menu of another window.
    case GWLP_ID:
      return (window->style & WS_CHILD)
                 ? window->id
                 : reinterpret_cast<LONG_PTR>(window->menu);
    case GWLP_USERDATA:
      return window->user_data;
    case GWL_STYLE:
      return static_cast<LONG_PTR>(window->style);
    case GWL_EXSTYLE:
      return static_cast<LONG_PTR>(window->exstyle);
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

// Returns the value replaced. Styles take a path of their own because they send messages, which
// has to happen without UserLock(); the other fields are swapped in one locked step.
LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window)
    return 0;
  if (nIndex == GWL_STYLE || nIndex == GWL_EXSTYLE) {
    STYLESTRUCT ss;
    {
      std::lock_guard<std::recursive_mutex> hold(UserLock());
      ss.styleOld = nIndex == GWL_STYLE ? window->style : window->exstyle;
    }
    // WM_STYLECHANGING receives a pointer to this structure, so the procedure can alter styleNew.
    // What is stored afterwards is read from the structure, not from dwNewLong.
    ss.styleNew = static_cast<DWORD>(dwNewLong);
    SendMessageW(hWnd, WM_STYLECHANGING, static_cast<WPARAM>(nIndex),
                 reinterpret_cast<LPARAM>(&ss));
    {
      std::lock_guard<std::recursive_mutex> hold(UserLock());
      (nIndex == GWL_STYLE ? window->style : window->exstyle) = ss.styleNew;
    }
    SendMessageW(hWnd, WM_STYLECHANGED, static_cast<WPARAM>(nIndex),
                 reinterpret_cast<LPARAM>(&ss));
    return static_cast<LONG_PTR>(ss.styleOld);
  }
  std::lock_guard<std::recursive_mutex> hold(UserLock());
  if (nIndex >= 0)
    return WriteExtra<LONG_PTR>(window.get(), nIndex, dwNewLong);
  LONG_PTR old;
  switch (nIndex) {
    // The old procedure is returned so that the new one can pass messages on to it through
    // CallWindowProcW.
    case GWLP_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(window->proc);
      window->proc = reinterpret_cast<WNDPROC>(dwNewLong);
      return old;
    case GWLP_HINSTANCE:
      old = reinterpret_cast<LONG_PTR>(window->instance);
      window->instance = reinterpret_cast<HINSTANCE>(dwNewLong);
      return old;
    case GWLP_HWNDPARENT:
      if (window->style & WS_CHILD) {
        SetLastError(
            ERROR_INVALID_PARAMETER);  // SetParent changes a child's parent
        return 0;
      }
      old = reinterpret_cast<LONG_PTR>(window->owner);
      window->owner = reinterpret_cast<HWND>(dwNewLong);
      return old;
    case GWLP_ID:
      if (window->style & WS_CHILD) {
        old = window->id;
        window->id = dwNewLong;
      } else {
        old = reinterpret_cast<LONG_PTR>(window->menu);
        window->menu = reinterpret_cast<HMENU>(dwNewLong);
      }
      return old;
    case GWLP_USERDATA:
      old = window->user_data;
      window->user_data = dwNewLong;
      return old;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

// Extra bytes are read here as a 4-byte LONG. Through GetWindowLongPtrW, a 64-bit build would need
// 8 bytes and refuse the last four of the area.
LONG WINAPI GetWindowLongW(HWND hWnd, int nIndex) {
  if (nIndex >= 0) {
    std::shared_ptr<Window> window = WindowOrError(hWnd);
    if (!window)
      return 0;
    std::lock_guard<std::recursive_mutex> hold(UserLock());
    return ReadExtra<LONG>(*window, nIndex);
  }
  return static_cast<LONG>(GetWindowLongPtrW(hWnd, nIndex));
}

LONG WINAPI SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong) {
  if (nIndex >= 0) {
    std::shared_ptr<Window> window = WindowOrError(hWnd);
    if (!window)
      return 0;
    std::lock_guard<std::recursive_mutex> hold(UserLock());
    return WriteExtra<LONG>(window.get(), nIndex, dwNewLong);
  }
  // The cast through DWORD zero-extends the style: WS_POPUP, 0x80000000, is negative as a LONG and
  // would otherwise be sign-extended in a 64-bit LONG_PTR.
  if (nIndex == GWL_STYLE || nIndex == GWL_EXSTYLE)
    return static_cast<LONG>(SetWindowLongPtrW(
        hWnd, nIndex, static_cast<LONG_PTR>(static_cast<DWORD>(dwNewLong))));
  return static_cast<LONG>(SetWindowLongPtrW(hWnd, nIndex, dwNewLong));
}

LRESULT WINAPI CallWindowProcW(WNDPROC lpPrevWndFunc,
                               HWND hWnd,
                               UINT Msg,
                               WPARAM wParam,
                               LPARAM lParam) {
  if (!lpPrevWndFunc)
    return 0;
  return lpPrevWndFunc(hWnd, Msg, wParam, lParam);
}

// Gives the answers creation depends on: TRUE for WM_NCCREATE, and 0 for WM_CREATE, which
// CreateWindowExW takes as consent. The stored text is written in WM_SETTEXT. An unknown handle
// and messages without a case get 0.
LRESULT WINAPI DefWindowProcW(HWND hWnd,
                              UINT Msg,
                              WPARAM wParam,
                              LPARAM lParam) {
  std::shared_ptr<Window> window = LookupWindow(hWnd);
  if (!window)
    return 0;
  switch (Msg) {
    case WM_NCCREATE:
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(hWnd);
      return 0;
    case WM_SETTEXT: {
      std::wstring text = Text(reinterpret_cast<LPCWSTR>(lParam));
      {
        // The lock covers just the assignment; the directory is told after it is released.
        std::lock_guard<std::recursive_mutex> hold(UserLock());
        window->text = text;
      }
      // Other processes find top-level windows by their titles too.
      if (platform::user::WindowDirectory::IsDirectoryHandle(hWnd)) {
        if (auto* directory = platform::user::WindowDirectory::Get())
          directory->SetTitle(hWnd, text);
      }
      return TRUE;
    }
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<LPWSTR>(lParam);
      int max = static_cast<int>(wParam);
      if (!out || max <= 0)
        return 0;
      std::lock_guard<std::recursive_mutex> hold(UserLock());
      return CopyToBuffer(window->text, out, max);
    }
    case WM_GETTEXTLENGTH: {
      std::lock_guard<std::recursive_mutex> hold(UserLock());
      return static_cast<LRESULT>(window->text.size());
    }
    case WM_SYSCOMMAND:
      // The low four bits of wParam are not part of the command, so 0xF063 is masked to 0xF060,
      // SC_CLOSE. It is passed on as WM_CLOSE so that the procedure can decline to close.
      if ((wParam & 0xFFF0) == SC_CLOSE)
        SendMessageW(hWnd, WM_CLOSE, 0, 0);
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_PAINT:
      // Stands in for BeginPaint/EndPaint: the window is valid again.
      platform::user::SetWindowNeedsPaint(hWnd, false);
      return 0;
  }
  return 0;
}

// The atom serves as the message number, from 0xC000 to 0xFFFF. The same string in any ASCII
// letter case gives the same number, which a class of that name shares. A full table gives 0.
UINT WINAPI RegisterWindowMessageW(LPCWSTR lpString) {
  if (!lpString || !*lpString) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return platform::user::AddNameAtom(lpString);
}

}  // extern "C"
