// The exported registry calls: argument checks and the caller-side forms of
// value data, over the store.

#include <string.h>

#include "platform/registry.h"
#include "platform/registry/registry_store.h"
#include "platform/registry/value_codec.h"

using platform::registry::CallerDataSize;
using platform::registry::CopyValueDataOut;
using platform::registry::EncodeValueData;
using platform::registry::KeyInfo;
using platform::registry::RegistryStore;
using platform::registry::RegValue;

namespace {

// A null name and an empty one both mean the key's default value, which is stored under the empty
// name.
std::wstring NameOf(LPCWSTR name) {
  return name ? std::wstring(name) : std::wstring();
}

// Hands value data out with the platform's sizing rules.
LSTATUS CopyData(const RegValue& value,
                 LPDWORD type,
                 LPBYTE data,
                 LPDWORD size) {
  // A buffer without a size can't be checked. A size without a buffer is a plain question: it gets
  // the needed size and ERROR_SUCCESS.
  if (data && !size)
    return ERROR_INVALID_PARAMETER;
  if (type)
    *type = value.type;
  if (!size)
    return ERROR_SUCCESS;
  // The size is that of the caller's form of the data, which need not equal value.data.size(), as
  // strings are stored as UTF-16LE.
  DWORD needed = CallerDataSize(value.type, value.data);
  // If 10 bytes are needed and the buffer has 4, *size becomes 10 and the buffer stays untouched.
  // The type has been given out by then.
  if (data && *size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  if (data)
    CopyValueDataOut(value.type, value.data, data);
  *size = needed;
  return ERROR_SUCCESS;
}

// Copies a name into a caller's buffer of *length characters.
LSTATUS CopyName(const std::wstring& name, LPWSTR buffer, LPDWORD length) {
  if (!buffer || !length)
    return ERROR_INVALID_PARAMETER;
  // Room for the terminator is required but not reported: a name of 3 characters needs *length of
  // at least 4, and 3 comes back either way. A caller that grows its buffer must add one itself.
  if (*length < name.size() + 1) {
    *length = static_cast<DWORD>(name.size());
    return ERROR_MORE_DATA;
  }
  memcpy(buffer, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
  *length = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

}  // namespace

extern "C" {

LSTATUS WINAPI RegCreateKeyExW(HKEY hKey,
                               LPCWSTR lpSubKey,
                               DWORD Reserved,
                               LPWSTR lpClass,
                               DWORD dwOptions,
                               REGSAM samDesired,
                               const LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                               PHKEY phkResult,
                               LPDWORD lpdwDisposition) {
  // Keys are saved to files that outlive the process, so a volatile key is refused rather than
  // quietly made permanent.
  if (dwOptions & REG_OPTION_VOLATILE)
    return ERROR_CALL_NOT_IMPLEMENTED;
  return RegistryStore::Get()->CreateKey(hKey, lpSubKey, samDesired, phkResult,
                                         lpdwDisposition);
}

LSTATUS WINAPI RegOpenKeyExW(HKEY hKey,
                             LPCWSTR lpSubKey,
                             DWORD ulOptions,
                             REGSAM samDesired,
                             PHKEY phkResult) {
  return RegistryStore::Get()->OpenKey(hKey, lpSubKey, samDesired, phkResult);
}

LSTATUS WINAPI RegCloseKey(HKEY hKey) {
  return RegistryStore::Get()->CloseKey(hKey);
}

LSTATUS WINAPI RegQueryValueExW(HKEY hKey,
                                LPCWSTR lpValueName,
                                LPDWORD lpReserved,
                                LPDWORD lpType,
                                LPBYTE lpData,
                                LPDWORD lpcbData) {
  // CopyData makes the same check, but making it before the lookup gives this error even when the
  // value doesn't exist.
  if (lpData && !lpcbData)
    return ERROR_INVALID_PARAMETER;
  // The store fills a copy of the value, so the conversion into the caller's buffer runs after its
  // lock is released.
  RegValue value;
  LSTATUS status =
      RegistryStore::Get()->QueryValue(hKey, NameOf(lpValueName), &value);
  if (status != ERROR_SUCCESS)
    return status;
  return CopyData(value, lpType, lpData, lpcbData);
}

LSTATUS WINAPI RegSetValueExW(HKEY hKey,
                              LPCWSTR lpValueName,
                              DWORD Reserved,
                              DWORD dwType,
                              const BYTE* lpData,
                              DWORD cbData) {
  // No data with a size of zero is valid and sets an empty value.
  if (!lpData && cbData)
    return ERROR_NOACCESS;
  // The data is brought into its stored form first, so the store can compare it byte for byte with
  // the old value and skip a write that changes nothing.
  return RegistryStore::Get()->SetValue(
      hKey, NameOf(lpValueName), dwType,
      EncodeValueData(dwType, lpData, cbData));
}

LSTATUS WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  return RegistryStore::Get()->DeleteValue(hKey, NameOf(lpValueName));
}

LSTATUS WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
  // A null subkey is refused by the store, while an empty string names hKey itself.
  return RegistryStore::Get()->DeleteKey(hKey, lpSubKey);
}

LSTATUS WINAPI RegQueryInfoKeyW(HKEY hKey,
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
                                PFILETIME lpftLastWriteTime) {
  KeyInfo info;
  LSTATUS status = RegistryStore::Get()->QueryInfo(hKey, &info);
  if (status != ERROR_SUCCESS)
    return status;
  // Key classes aren't kept, so a class comes back as an empty string of length 0.
  if (lpClass && lpcchClass && *lpcchClass > 0)
    lpClass[0] = 0;
  if (lpcchClass)
    *lpcchClass = 0;
  if (lpcSubKeys)
    *lpcSubKeys = info.subkeys;
  // Name lengths leave out the terminator, so a buffer meant to fit every name needs one character
  // more.
  if (lpcbMaxSubKeyLen)
    *lpcbMaxSubKeyLen = info.max_subkey_length;
  if (lpcbMaxClassLen)
    *lpcbMaxClassLen = 0;
  if (lpcValues)
    *lpcValues = info.values;
  if (lpcbMaxValueNameLen)
    *lpcbMaxValueNameLen = info.max_value_name_length;
  // In bytes of the caller's form, the same measure RegQueryValueExW uses, so a buffer of this
  // size fits any value of the key as it stands now.
  if (lpcbMaxValueLen)
    *lpcbMaxValueLen = info.max_value_size;
  if (lpcbSecurityDescriptor)
    *lpcbSecurityDescriptor = 0;
  if (lpftLastWriteTime)
    *lpftLastWriteTime = info.last_write;
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegEnumKeyExW(HKEY hKey,
                             DWORD dwIndex,
                             LPWSTR lpName,
                             LPDWORD lpcchName,
                             LPDWORD lpReserved,
                             LPWSTR lpClass,
                             LPDWORD lpcchClass,
                             PFILETIME lpftLastWriteTime) {
  std::wstring name;
  FILETIME last_write;
  // The index counts in the state of this very call. If a subkey is added or removed between two
  // calls, the same index may name another key.
  LSTATUS status =
      RegistryStore::Get()->EnumKey(hKey, dwIndex, &name, &last_write);
  if (status != ERROR_SUCCESS)
    return status;
  // The name goes first: if it doesn't fit, the class and time outputs stay as they were.
  status = CopyName(name, lpName, lpcchName);
  if (status != ERROR_SUCCESS)
    return status;
  if (lpClass && lpcchClass && *lpcchClass > 0)
    lpClass[0] = 0;
  if (lpcchClass)
    *lpcchClass = 0;
  if (lpftLastWriteTime)
    *lpftLastWriteTime = last_write;
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegEnumValueW(HKEY hKey,
                             DWORD dwIndex,
                             LPWSTR lpValueName,
                             LPDWORD lpcchValueName,
                             LPDWORD lpReserved,
                             LPDWORD lpType,
                             LPBYTE lpData,
                             LPDWORD lpcbData) {
  RegValue value;
  LSTATUS status = RegistryStore::Get()->EnumValue(hKey, dwIndex, &value);
  if (status != ERROR_SUCCESS)
    return status;
  // A name that doesn't fit ends the call before the type, data and size are touched.
  status = CopyName(value.name, lpValueName, lpcchValueName);
  if (status != ERROR_SUCCESS)
    return status;
  // ERROR_MORE_DATA can also come from here, after the name was copied. By then *lpcchValueName
  // holds the name's length without its terminator, so a caller must set it back to the buffer's
  // size before trying again.
  return CopyData(value, lpType, lpData, lpcbData);
}

}  // extern "C"
