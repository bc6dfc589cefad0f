// Window classes and the atoms of class names and registered messages.

#include <map>

#include "platform/user/user_internal.h"
#include "platform/user/window_class.h"

namespace platform {
namespace user {

namespace {

// Classes are told apart by folded name and instance together, so two modules can each register a
// class of the same name. Ordering by name first keeps the entries of one name side by side in the
// map.
struct ClassKey {
  std::wstring folded;
  HINSTANCE instance;
  bool operator<(const ClassKey& o) const {
    return folded != o.folded ? folded < o.folded : instance < o.instance;
  }
};

// Allocated once and never freed, so the table is still there for code that runs while the process
// exits. Readers and writers hold UserLock().
std::map<ClassKey, std::shared_ptr<WindowClass>>& ClassTable() {
  static auto* classes = new std::map<ClassKey, std::shared_ptr<WindowClass>>();
  return *classes;
}
std::map<std::wstring, ATOM>& Atoms() {
  static auto* atoms = new std::map<std::wstring, ATOM>();
  return *atoms;
}
// The reverse of Atoms(). AddNameAtom() writes both maps together and nothing removes an entry, so
// an atom keeps its name for the life of the process.
std::map<ATOM, std::wstring>& AtomNames() {
  static auto* names = new std::map<ATOM, std::wstring>();
  return *names;
}
}  // namespace

// The folded class name a caller gave (a string or an atom); false if an
// atom is unknown.
bool ClassNameArg(LPCWSTR name, std::wstring* folded) {
  // Null has to be caught first, since IS_INTRESOURCE would take it for atom 0. When the result is
  // false, |folded| is left as it was.
  if (!name)
    return false;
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
  auto it = ClassTable().find({folded, instance});
  if (it != ClassTable().end())
    return it->second;
  if (exact_only)
    return nullptr;
  std::shared_ptr<WindowClass> any;
  // The first entry of the name does not end the search: it is only kept in |any|, because a
  // CS_GLOBALCLASS entry later in the table must still win.
  for (auto& entry : ClassTable()) {
    if (entry.first.folded != folded)
      continue;
    if (entry.second->style & CS_GLOBALCLASS)
      return entry.second;
    if (!any)
      any = entry.second;
  }
  return any;
}

// Upper-cases ASCII and the Latin-1 letters 0xE0 to 0xFE by subtracting 0x20, so 0xE9 becomes
// 0xC9. 0xF7 is the division sign, not a letter, and 0xFF is left alone because its capital lies
// outside Latin-1.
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

// Gives a folded name its number, the same one on later calls. RegisterClassExW calls this with
// UserLock() already held, which the recursive mutex allows.
ATOM AddNameAtom(const std::wstring& name) {
  std::lock_guard<std::recursive_mutex> hold(UserLock());
  std::wstring folded = FoldName(name);
  auto it = Atoms().find(folded);
  if (it != Atoms().end())
    return it->second;
  // Atoms run from 0xC000 to 0xFFFF in order of first use. As entries are never removed, the map's
  // size is the next free offset: the third name gets 0xC002. At 0x4000 names the range is used up
  // and the result is 0.
  ATOM atom = static_cast<ATOM>(0xC000 + Atoms().size());
  if (Atoms().size() >= 0x4000)
    return 0;
  Atoms()[folded] = atom;
  AtomNames()[atom] = folded;
  return atom;
}

}  // namespace user
}  // namespace platform

using platform::user::FoldName;
using platform::user::UserLock;
using platform::user::Window;
using platform::user::WindowClass;

extern "C" {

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
  // A class may be registered by the atom of a name already known. Its name is then the folded
  // one, as the atom does not keep the original spelling.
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
  if (platform::user::ClassTable().count({folded, lpwcx->hInstance})) {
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
  // A string name is copied, so the caller's buffer may go away; |menu_name| then points into the
  // class object and is valid only while that lives. Null and integer resource ids are kept as
  // given.
  if (lpwcx->lpszMenuName && !IS_INTRESOURCE(lpwcx->lpszMenuName)) {
    cls->menu_name_text = lpwcx->lpszMenuName;
    cls->menu_name = cls->menu_name_text.c_str();
  } else {
    cls->menu_name = lpwcx->lpszMenuName;
  }
  cls->class_extra.assign(static_cast<size_t>(lpwcx->cbClsExtra), 0);
  platform::user::ClassTable()[{folded, lpwcx->hInstance}] = cls;
  return cls->atom;
}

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

BOOL WINAPI UnregisterClassW(LPCWSTR lpClassName, HINSTANCE hInstance) {
  std::lock_guard<std::recursive_mutex> hold(UserLock());
  std::wstring folded;
  if (!platform::user::ClassNameArg(lpClassName, &folded)) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  auto it = platform::user::ClassTable().find({folded, hInstance});
  if (it == platform::user::ClassTable().end()) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  if (it->second->window_count > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return FALSE;
  }
  // This drops only the table's reference to the class. The name's atom remains, so registering
  // the name again yields the same atom.
  platform::user::ClassTable().erase(it);
  return TRUE;
}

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
  // The caller's own pointer comes back, not the stored name, so it may be an atom and is valid
  // only as long as the caller's string.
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
  // With a null |lpWndClass| the call still tells whether the class exists.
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
  std::shared_ptr<Window> window = platform::user::WindowOrError(hWnd);
  if (!window || !lpClassName || nMaxCount <= 0)
    return 0;
  // This is the name as it was registered, not the folded one used for lookup.
  return platform::user::CopyTextToBuffer(window->cls->name, lpClassName,
                                          nMaxCount);
}

UINT WINAPI RegisterWindowMessageW(LPCWSTR lpString) {
  if (!lpString || !*lpString) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Messages share the atom table with classes, and folding makes names that differ only in ASCII
  // or Latin-1 case the same message.
  return platform::user::AddNameAtom(lpString);
}

}  // extern "C"
