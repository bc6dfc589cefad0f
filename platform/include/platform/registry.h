// Registry calls of the platform layer (rules: platform/DESIGN.md).
//
// Notes on this platform:
// - Keys and typed values are kept in one file per hive under
//   $XDG_CONFIG_HOME/qirvo/registry (~/.config/qirvo/registry without it):
//   "HKEY_CURRENT_USER.hive" and "HKEY_LOCAL_MACHINE.hive"; the "machine"
//   hive belongs to the user as well. Every change rewrites its hive file
//   through a temporary file, fsync and rename under a lock file, so a crash
//   never leaves a half-written hive and two processes of one user see each
//   other's changes. The folder is looked up on every call, so a test that
//   points XDG_CONFIG_HOME at a temporary folder gets a throw-away registry.
// - HKEY_CLASSES_ROOT is the merged view: a key is read from
//   HKCU\Software\Classes when it exists there, else from
//   HKLM\Software\Classes, and subkey listings are the union of both.
//   Changes go to HKCU when the key exists there, else to HKLM (new keys
//   are made under HKLM).
// - String types (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) are stored as UTF-16LE.
//   Their byte counts in RegSetValueExW / RegQueryValueExW / RegEnumValueW
//   count two bytes per WCHAR, as on the platform: (characters + 1) * 2 with
//   the terminator. Other types are stored as the bytes given.
// - Key names compare without regard to case; subkeys are listed in
//   case-insensitive name order, values in the order they were first set.
// - Rights are checked as on the platform: setting or deleting values needs
//   KEY_SET_VALUE, reading values KEY_QUERY_VALUE, listing subkeys
//   KEY_ENUMERATE_SUB_KEYS (ERROR_ACCESS_DENIED otherwise).
// - Volatile keys (REG_OPTION_VOLATILE) are not provided
//   (ERROR_CALL_NOT_IMPLEMENTED).

#ifndef PLATFORM_REGISTRY_H_
#define PLATFORM_REGISTRY_H_

#include "platform/errors.h"
#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef LONG LSTATUS;

#ifndef ERROR_NOACCESS
#define ERROR_NOACCESS 998L
#endif

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)((LONG)0x80000000))
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)((LONG)0x80000002))
#define HKEY_USERS ((HKEY)(ULONG_PTR)((LONG)0x80000003))

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_DWORD_LITTLE_ENDIAN 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_LINK 6
#define REG_MULTI_SZ 7
#define REG_QWORD 11

#define REG_OPTION_NON_VOLATILE 0x00000000L
#define REG_OPTION_VOLATILE 0x00000001L

#define REG_CREATED_NEW_KEY 0x00000001L
#define REG_OPENED_EXISTING_KEY 0x00000002L

#ifndef DELETE
#define DELETE 0x00010000L
#define READ_CONTROL 0x00020000L
#define WRITE_DAC 0x00040000L
#define WRITE_OWNER 0x00080000L
#define SYNCHRONIZE 0x00100000L
#endif

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_EXECUTE 0x20019
#define KEY_ALL_ACCESS 0xF003F

// Name lengths the platform allows (characters, without the terminator).
#define REG_MAX_KEY_NAME 255
#define REG_MAX_VALUE_NAME 16383

PLATFORM_EXPORT LSTATUS WINAPI
RegCreateKeyExW(HKEY hKey,
                LPCWSTR lpSubKey,
                DWORD Reserved,
                LPWSTR lpClass,
                DWORD dwOptions,
                REGSAM samDesired,
                const LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                PHKEY phkResult,
                LPDWORD lpdwDisposition);
// ERROR_FILE_NOT_FOUND when the key does not exist.
PLATFORM_EXPORT LSTATUS WINAPI RegOpenKeyExW(HKEY hKey,
                                             LPCWSTR lpSubKey,
                                             DWORD ulOptions,
                                             REGSAM samDesired,
                                             PHKEY phkResult);
PLATFORM_EXPORT LSTATUS WINAPI RegCloseKey(HKEY hKey);
// ERROR_MORE_DATA (with *lpcbData set to the size needed) when lpData is too
// small; lpData NULL asks only for the type and size. Strings come back as
// stored: the terminator is there only when it was written.
PLATFORM_EXPORT LSTATUS WINAPI RegQueryValueExW(HKEY hKey,
                                                LPCWSTR lpValueName,
                                                LPDWORD lpReserved,
                                                LPDWORD lpType,
                                                LPBYTE lpData,
                                                LPDWORD lpcbData);
PLATFORM_EXPORT LSTATUS WINAPI RegSetValueExW(HKEY hKey,
                                              LPCWSTR lpValueName,
                                              DWORD Reserved,
                                              DWORD dwType,
                                              const BYTE* lpData,
                                              DWORD cbData);
PLATFORM_EXPORT LSTATUS WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName);
// A key that has subkeys is not deleted (ERROR_ACCESS_DENIED). An empty
// lpSubKey deletes hKey's own key.
PLATFORM_EXPORT LSTATUS WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey);
// Key classes are not kept: the class comes back empty. Lengths are in
// characters without the terminator; the longest value data in bytes.
PLATFORM_EXPORT LSTATUS WINAPI RegQueryInfoKeyW(HKEY hKey,
                                                LPWSTR lpClass,
                                                LPDWORD lpcchClass,
                                                LPDWORD lpReserved,
                                                LPDWORD lpcSubKeys,
                                                LPDWORD lpcbMaxSubKeyLen,
                                                LPDWORD lpcbMaxClassLen,
                                                LPDWORD lpcValues,
                                                LPDWORD lpcbMaxValueNameLen,
                                                LPDWORD lpcbMaxValueLen,
                                                LPDWORD lpcbSecurityDescriptor,
                                                PFILETIME lpftLastWriteTime);
// *lpcchName: buffer size in characters in, name length without the
// terminator out. ERROR_NO_MORE_ITEMS past the last subkey, ERROR_MORE_DATA
// when the name does not fit.
PLATFORM_EXPORT LSTATUS WINAPI RegEnumKeyExW(HKEY hKey,
                                             DWORD dwIndex,
                                             LPWSTR lpName,
                                             LPDWORD lpcchName,
                                             LPDWORD lpReserved,
                                             LPWSTR lpClass,
                                             LPDWORD lpcchClass,
                                             PFILETIME lpftLastWriteTime);
PLATFORM_EXPORT LSTATUS WINAPI RegEnumValueW(HKEY hKey,
                                             DWORD dwIndex,
                                             LPWSTR lpValueName,
                                             LPDWORD lpcchValueName,
                                             LPDWORD lpReserved,
                                             LPDWORD lpType,
                                             LPBYTE lpData,
                                             LPDWORD lpcbData);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // PLATFORM_REGISTRY_H_
