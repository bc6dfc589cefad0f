/*
 * Turns an error number into a fixed English sentence by binary search in one constant table. The
 * table mixes plain Win32 codes with HRESULTs, ordered as unsigned numbers, and a check at build
 * time guards that order because the search depends on it. A lookup first reduces a failed
 * FACILITY_WIN32 HRESULT to its plain code, then searches, and gives null when no entry matches
 * exactly. Nothing is allocated or changed at run time, so lookups from several threads need no
 * lock.
 */
#include "platform/kernel/system_messages.h"

#include <algorithm>
#include <iterator>

#include "platform/com.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/hotkey.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/sysinfo.h"

namespace platform {

namespace {

struct Message {
  // Unsigned, which fixes where the HRESULTs go: their top bit is set, so they compare above the
  // plain codes and belong at the end of the table. As signed numbers they would be negative and
  // sort first.
  DWORD code;
  // Points to a string literal, which lives as long as the program.
  const wchar_t* text;
};

// Every code the layer sets, sorted by code. Keep it so when adding one.
constexpr Message kMessages[] = {
    {ERROR_SUCCESS, L"The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, L"The function is not valid."},
    {ERROR_FILE_NOT_FOUND, L"The file could not be found."},
    {ERROR_PATH_NOT_FOUND, L"The path could not be found."},
    {ERROR_TOO_MANY_OPEN_FILES, L"Too many files are open."},
    {ERROR_ACCESS_DENIED, L"Access is denied."},
    {ERROR_INVALID_HANDLE, L"The handle is not valid."},
    {ERROR_NOT_ENOUGH_MEMORY, L"There is not enough memory for this call."},
    {ERROR_INVALID_DATA, L"The data is not valid."},
    {ERROR_OUTOFMEMORY, L"There is not enough memory to finish the call."},
    {ERROR_NOT_SAME_DEVICE, L"The file cannot be moved to another device."},
    {ERROR_NO_MORE_FILES, L"There are no more files."},
    {ERROR_WRITE_PROTECT, L"The medium is write protected."},
    {ERROR_BAD_LENGTH, L"The length given is not valid."},
    {ERROR_WRITE_FAULT, L"The device could not be written to."},
    {ERROR_READ_FAULT, L"The device could not be read from."},
    {ERROR_GEN_FAILURE, L"A device attached to the system is not working."},
    {ERROR_SHARING_VIOLATION,
     L"The file is in use by another process and cannot be accessed."},
    {ERROR_HANDLE_EOF, L"The end of the file was reached."},
    {ERROR_NOT_SUPPORTED, L"The request is not supported."},
    {ERROR_FILE_EXISTS, L"The file exists."},
    {ERROR_INVALID_PARAMETER, L"A parameter is not valid."},
    {ERROR_BROKEN_PIPE, L"The pipe has been ended."},
    {ERROR_BUFFER_OVERFLOW, L"The file name is too long."},
    {ERROR_DISK_FULL, L"There is not enough space on the disk."},
    {ERROR_CALL_NOT_IMPLEMENTED, L"This function is not supported here."},
    {ERROR_SEM_TIMEOUT, L"The time-out period of a semaphore has expired."},
    {ERROR_INSUFFICIENT_BUFFER,
     L"The data area given to the call is too small."},
    {ERROR_INVALID_NAME,
     L"The file name, folder name or volume label is not valid."},
    {ERROR_MOD_NOT_FOUND, L"The module could not be found."},
    {ERROR_PROC_NOT_FOUND, L"The procedure could not be found."},
    {ERROR_NEGATIVE_SEEK,
     L"The file pointer cannot be moved before the start of the file."},
    {ERROR_DIR_NOT_EMPTY, L"The folder is not empty."},
    {ERROR_SIGNAL_REFUSED, L"The process did not accept the signal."},
    {ERROR_BAD_PATHNAME, L"The path is not valid."},
    {ERROR_ALREADY_EXISTS, L"The file already exists."},
    {ERROR_ENVVAR_NOT_FOUND, L"The environment variable is not set."},
    {ERROR_FILENAME_EXCED_RANGE, L"The file name is too long."},
    {ERROR_NO_DATA, L"The pipe is being closed."},
    {ERROR_MORE_DATA, L"More data is available."},
    {WAIT_TIMEOUT, L"The wait timed out."},
    {ERROR_NO_MORE_ITEMS, L"There are no more items."},
    {ERROR_DIRECTORY, L"The name is not a folder."},
    {ERROR_NOT_OWNER, L"The mutex is not owned by the caller."},
    {ERROR_TOO_MANY_POSTS, L"Too many posts were made to a semaphore."},
    {ERROR_MR_MID_NOT_FOUND, L"No text is known for this message number."},
    {ERROR_NOACCESS, L"The memory location is not valid."},
    {ERROR_INVALID_FLAGS, L"The flags are not valid."},
    {ERROR_BADKEY, L"The registry key is not valid."},
    {ERROR_CANTOPEN, L"The registry key could not be opened."},
    {ERROR_CANTREAD, L"The registry key could not be read."},
    {ERROR_CANTWRITE, L"The registry key could not be written."},
    {ERROR_KEY_DELETED, L"The registry key has been marked for deletion."},
    {ERROR_NO_UNICODE_TRANSLATION,
     L"The text has no counterpart in the target code page."},
    {ERROR_MESSAGE_SYNC_ONLY, L"The message can be sent, not posted."},
    {ERROR_NOT_ALL_ASSIGNED, L"Not every privilege asked for was granted."},
    {ERROR_NO_SUCH_PRIVILEGE, L"The privilege does not exist."},
    {ERROR_INVALID_WINDOW_HANDLE, L"The window handle is not valid."},
    {ERROR_INVALID_MENU_HANDLE, L"The menu handle is not valid."},
    {ERROR_TIMER_NOT_FOUND, L"The timer could not be found."},
    {ERROR_TLW_WITH_WSCHILD, L"A top-level window cannot be a child window."},
    {ERROR_CANNOT_FIND_WND_CLASS, L"The window class could not be found."},
    {ERROR_WINDOW_OF_OTHER_THREAD, L"The window belongs to another thread."},
    {ERROR_HOTKEY_ALREADY_REGISTERED, L"The hot key is already registered."},
    {ERROR_CLASS_ALREADY_EXISTS, L"The window class already exists."},
    {ERROR_CLASS_DOES_NOT_EXIST, L"The window class does not exist."},
    {ERROR_CLASS_HAS_WINDOWS, L"The window class still has windows."},
    {ERROR_INVALID_INDEX, L"The index is not valid."},
    {ERROR_HOTKEY_NOT_REGISTERED, L"The hot key is not registered."},
    {ERROR_INVALID_THREAD_ID, L"The thread identifier is not valid."},
    {ERROR_TIMEOUT, L"The operation timed out."},
    {ERROR_RESOURCE_TYPE_NOT_FOUND,
     L"The resource type could not be found in the file."},
    {ERROR_RESOURCE_LANG_NOT_FOUND,
     L"No text is known in the language asked for."},
    {ERROR_NOT_ENOUGH_QUOTA, L"There is not enough quota for this command."},
    {ERROR_CANT_RESOLVE_FILENAME, L"The name of the file cannot be resolved."},
    // HRESULTs of other facilities.
    {static_cast<DWORD>(E_PENDING), L"The data needed is not yet available."},
    {static_cast<DWORD>(E_NOTIMPL), L"Not implemented."},
    {static_cast<DWORD>(E_NOINTERFACE), L"The interface is not supported."},
    {static_cast<DWORD>(E_POINTER), L"A pointer is not valid."},
    {static_cast<DWORD>(E_ABORT), L"The operation was aborted."},
    {static_cast<DWORD>(E_FAIL), L"Unspecified error."},
    {static_cast<DWORD>(E_UNEXPECTED), L"An unexpected failure occurred."},
    {static_cast<DWORD>(RPC_E_CHANGED_MODE),
     L"The concurrency model of the thread cannot be changed once set."},
    {static_cast<DWORD>(CLASS_E_NOAGGREGATION),
     L"The class does not support aggregation."},
    {static_cast<DWORD>(CLASS_E_CLASSNOTAVAILABLE),
     L"The class factory cannot supply the class asked for."},
    {static_cast<DWORD>(REGDB_E_CLASSNOTREG), L"The class is not registered."},
    {static_cast<DWORD>(CO_E_NOTINITIALIZED), L"COM was not initialised."},
    {static_cast<DWORD>(CO_E_CLASSSTRING), L"The class string is not valid."},
    {static_cast<DWORD>(CO_E_IIDSTRING), L"The interface string is not valid."},
};

// Walks neighbouring pairs and stops at the first one out of order. Being constexpr, it can run
// inside the static_assert below, so a misplaced entry stops the build instead of making some
// lookups miss.
constexpr bool Sorted() {
  for (size_t i = 1; i < std::size(kMessages); ++i) {
    // The comparison is strict, so equal codes fail as well as falling ones. With codes 5, 6, 6
    // the last pair fails; a duplicate must be refused because the search would reach only the
    // first of the two. This also catches two constant names that share one number.
    if (!(kMessages[i - 1].code < kMessages[i].code))
      return false;
  }
  return true;
}
// A new entry that fails here has to move to its numeric place, or be dropped if its code is
// already listed.
static_assert(Sorted(), "kMessages must be sorted by code");

}  // namespace

// For example, E_ACCESSDENIED is 0x80070005: its facility is FACILITY_WIN32 and its top bit marks
// failure, so it becomes 5 and finds the ERROR_ACCESS_DENIED text. E_FAIL, 0x80004005, has another
// facility and is looked up whole. It follows that a FACILITY_WIN32 HRESULT must not be added to
// the table in its long form, since it is reduced before the search and that entry would not be
// found; add the plain code instead.
const wchar_t* SystemMessageText(DWORD code) {
  // FACILITY_WIN32 HRESULTs (E_ACCESSDENIED, E_INVALIDARG, ...) read as their
  // code.
  if (HRESULT_FACILITY(static_cast<HRESULT>(code)) == FACILITY_WIN32 &&
      FAILED(static_cast<HRESULT>(code)))
    code = HRESULT_CODE(code);
  // Finds the first entry whose code is not below the wanted one, which takes about seven
  // comparisons for a table of this size. The result is a candidate and not yet a match.
  auto it = std::lower_bound(std::begin(kMessages), std::end(kMessages), code,
                             [](const Message& message, DWORD wanted) {
                               return message.code < wanted;
                             });
  // The end test comes first because a code above the last entry yields the end, which must not be
  // read. A gap yields the next higher entry: 7 is not listed, so the search stops at
  // ERROR_NOT_ENOUGH_MEMORY, which is 8, and the comparison turns that into null.
  if (it == std::end(kMessages) || it->code != code)
    return nullptr;
  // The caller may keep this pointer but must not free it or write through it.
  return it->text;
}

}  // namespace platform
