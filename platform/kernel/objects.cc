// Handle calls and the event, mutex and semaphore calls.

#include <string>

#include "platform/kernel/sync.h"
#include "platform/kernel/thread_data.h"

using platform::HandleTable;
using platform::Object;
using platform::ObjectType;
using platform::kernel::SyncKind;
using platform::kernel::SyncObject;
using platform::kernel::SyncParams;

namespace {

// The common end of the create and open calls: turns an object into a handle. A null object means
// that the step before failed, and its last error is left as it stands.
HANDLE InsertSync(std::shared_ptr<SyncObject> object) {
  if (!object)
    return nullptr;
  // Insert may change the last error, so the value is saved and put back on success; that is how a
  // caller of a create call learns that the name already existed. When Insert fails, its own error
  // stays.
  DWORD error = GetLastError();  // ERROR_ALREADY_EXISTS or ERROR_SUCCESS
  HANDLE handle = HandleTable::Get().Insert(std::move(object));
  if (handle)
    SetLastError(error);
  return handle;
}

// A null and an empty name both give an unnamed object.
HANDLE CreateSync(SyncKind kind, LPCWSTR name, const SyncParams& params) {
  if (!name || !*name) {
    // InsertSync carries the current last error through to the caller, so an ERROR_ALREADY_EXISTS
    // left from an earlier call must be cleared or a new unnamed object would seem to have existed
    // before.
    SetLastError(ERROR_SUCCESS);
    return InsertSync(SyncObject::Create(kind, params));
  }
  return InsertSync(SyncObject::CreateNamed(kind, name, params));
}

// Unlike creation, opening needs a name: null is a bad parameter, while an empty one is reported
// as a name that no object has.
HANDLE OpenSync(SyncKind kind, LPCWSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!*name) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  return InsertSync(SyncObject::OpenNamed(kind, name));
}

// Null gives an empty string, so callers must test the original pointer to tell the two apart.
std::wstring AnsiName(LPCSTR name) {
  if (!name)
    return std::wstring();
  // A length of -1 makes the count include the terminator: "abc" gives 4, the second call fills 4
  // characters, and the resize to 3 drops the terminator from the string.
  int n = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
  if (n <= 0)
    return std::wstring();
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, name, -1, &out[0], n);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

// The kind selects the object type asked of the table, so a handle to another kind, such as a
// mutex given to SetEvent, fails with ERROR_INVALID_HANDLE just as an unknown one does. The shared
// pointer returned keeps the object alive during the call even if another thread closes the
// handle.
std::shared_ptr<SyncObject> LookupSync(HANDLE handle, SyncKind kind) {
  ObjectType type = kind == SyncKind::kEvent   ? ObjectType::kEvent
                    : kind == SyncKind::kMutex ? ObjectType::kMutex
                                               : ObjectType::kSemaphore;
  auto object = HandleTable::Get().LookupAs<SyncObject>(handle, type);
  if (!object)
    SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

// These are fixed values that stand for the caller itself, not entries of the handle table, so
// they must not reach Remove.
bool IsPseudoHandle(HANDLE h) {
  return h == PLATFORM_CURRENT_PROCESS_PSEUDO_HANDLE ||
         h == PLATFORM_CURRENT_THREAD_PSEUDO_HANDLE;
}

}  // namespace

extern "C" {

// Closing drops only the table's reference. The object goes when the last one does, so a duplicate
// handle or a call in progress on another thread keeps it alive. Closing a pseudo handle succeeds
// and does nothing.
BOOL WINAPI CloseHandle(HANDLE hObject) {
  if (IsPseudoHandle(hObject))
    return TRUE;
  std::shared_ptr<Object> object =
      HandleTable::Get().Remove(hObject, /*kernel_only=*/true);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI DuplicateHandle(HANDLE hSourceProcessHandle,
                            HANDLE hSourceHandle,
                            HANDLE hTargetProcessHandle,
                            LPHANDLE lpTargetHandle,
                            DWORD dwDesiredAccess,
                            BOOL bInheritHandle,
                            DWORD dwOptions) {
  // Only handles of this process can be duplicated, and only into it. The one exception is a
  // request that just closes the source: with no place for a result and DUPLICATE_CLOSE_SOURCE
  // set, the target process does not matter.
  if (hSourceProcessHandle != PLATFORM_CURRENT_PROCESS_PSEUDO_HANDLE ||
      (hTargetProcessHandle != PLATFORM_CURRENT_PROCESS_PSEUDO_HANDLE &&
       (lpTargetHandle || !(dwOptions & DUPLICATE_CLOSE_SOURCE)))) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  std::shared_ptr<Object> object;
  // A pseudo handle means whoever uses it, so it is resolved here to the object of the calling
  // thread or process; the duplicate then keeps meaning that one, even when used from another
  // thread.
  if (hSourceHandle == PLATFORM_CURRENT_THREAD_PSEUDO_HANDLE) {
    object = platform::kernel::CurrentThreadObject();
  } else if (hSourceHandle == PLATFORM_CURRENT_PROCESS_PSEUDO_HANDLE) {
    object = platform::kernel::CurrentProcessWaitable();
  } else {
    object = HandleTable::Get().Lookup(hSourceHandle);
    // The table also holds objects that are not kernel objects; those are refused as if the handle
    // were unknown.
    if (object && !platform::IsKernelObjectType(object->type()))
      object.reset();
  }
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  BOOL ok = TRUE;
  if (lpTargetHandle) {
    // The new handle refers to the same object, not to a copy, so signal state, ownership and any
    // cursor are shared by both. The requested access and inheritance are not consulted.
    HANDLE duplicate = HandleTable::Get().Insert(object);
    if (!duplicate)
      ok = FALSE;
    *lpTargetHandle = duplicate;
  }
  // The source is closed even when inserting the duplicate failed.
  if ((dwOptions & DUPLICATE_CLOSE_SOURCE) && !IsPseudoHandle(hSourceHandle))
    HandleTable::Get().Remove(hSourceHandle, true);
  return ok;
}

HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES lpEventAttributes,
                           BOOL bManualReset,
                           BOOL bInitialState,
                           LPCWSTR lpName) {
  SyncParams params;
  // A BOOL may hold any nonzero integer, so a value such as 2 also counts as true.
  params.manual_reset = bManualReset != FALSE;
  params.initial_state = bInitialState != FALSE;
  return CreateSync(SyncKind::kEvent, lpName, params);
}

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes,
                           BOOL bManualReset,
                           BOOL bInitialState,
                           LPCSTR lpName) {
  // The converted name must live until the wide call returns, as that call gets a pointer into it.
  // A null name is passed on as null.
  std::wstring name = AnsiName(lpName);
  return CreateEventW(lpEventAttributes, bManualReset, bInitialState,
                      lpName ? name.c_str() : nullptr);
}

HANDLE WINAPI OpenEventW(DWORD dwDesiredAccess,
                         BOOL bInheritHandle,
                         LPCWSTR lpName) {
  return OpenSync(SyncKind::kEvent, lpName);
}

BOOL WINAPI SetEvent(HANDLE hEvent) {
  auto object = LookupSync(hEvent, SyncKind::kEvent);
  return object ? object->SetEvent() : FALSE;
}

BOOL WINAPI ResetEvent(HANDLE hEvent) {
  auto object = LookupSync(hEvent, SyncKind::kEvent);
  return object ? object->ResetEvent() : FALSE;
}

HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES lpMutexAttributes,
                           BOOL bInitialOwner,
                           LPCWSTR lpName) {
  SyncParams params;
  params.initial_owner = bInitialOwner != FALSE;
  return CreateSync(SyncKind::kMutex, lpName, params);
}

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes,
                           BOOL bInitialOwner,
                           LPCSTR lpName) {
  std::wstring name = AnsiName(lpName);
  return CreateMutexW(lpMutexAttributes, bInitialOwner,
                      lpName ? name.c_str() : nullptr);
}

HANDLE WINAPI OpenMutexW(DWORD dwDesiredAccess,
                         BOOL bInheritHandle,
                         LPCWSTR lpName) {
  return OpenSync(SyncKind::kMutex, lpName);
}

BOOL WINAPI ReleaseMutex(HANDLE hMutex) {
  auto object = LookupSync(hMutex, SyncKind::kMutex);
  return object ? object->ReleaseMutex() : FALSE;
}

HANDLE WINAPI CreateSemaphoreW(LPSECURITY_ATTRIBUTES lpSemaphoreAttributes,
                               LONG lInitialCount,
                               LONG lMaximumCount,
                               LPCWSTR lpName) {
  // Checked before any named object is looked up, so bad counts fail even if the name exists. With
  // a maximum of 10, initial counts 0 to 10 pass and 11 does not; a maximum of 0 is refused.
  if (lMaximumCount <= 0 || lInitialCount < 0 ||
      lInitialCount > lMaximumCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SyncParams params;
  params.initial_count = lInitialCount;
  params.maximum_count = lMaximumCount;
  return CreateSync(SyncKind::kSemaphore, lpName, params);
}

HANDLE WINAPI OpenSemaphoreW(DWORD dwDesiredAccess,
                             BOOL bInheritHandle,
                             LPCWSTR lpName) {
  return OpenSync(SyncKind::kSemaphore, lpName);
}

BOOL WINAPI ReleaseSemaphore(HANDLE hSemaphore,
                             LONG lReleaseCount,
                             LPLONG lpPreviousCount) {
  // The release count is not checked here; the object decides whether it fits under the maximum.
  auto object = LookupSync(hSemaphore, SyncKind::kSemaphore);
  return object ? object->ReleaseSemaphore(lReleaseCount, lpPreviousCount)
                : FALSE;
}

}  // extern "C"
