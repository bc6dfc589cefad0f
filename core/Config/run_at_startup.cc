/*
 * Sets and deletes one registry value for the current user, opening the key for writing values
 * only; failing to open it and failing to change it both come back as false.
 */
#include "core/Config/run_at_startup.h"

#include "base/registry.h"

const wchar_t kRunKeyPath[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kRunValueName[] = L"Qirvo";

bool SetRunAtStartup(const std::wstring& command) {
  base::win::RegKey key(HKEY_CURRENT_USER, kRunKeyPath, KEY_SET_VALUE);
  return key.Valid() &&
         key.WriteValueString(kRunValueName, command.c_str()) == ERROR_SUCCESS;
}

bool RemoveRunAtStartup() {
  base::win::RegKey key(HKEY_CURRENT_USER, kRunKeyPath, KEY_SET_VALUE);
  return key.Valid() && key.DeleteValue(kRunValueName) == ERROR_SUCCESS;
}
