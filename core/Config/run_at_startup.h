// The auto-launch entry: the value "Qirvo" under the user's Run key.

#ifndef CORE_CONFIG_RUN_AT_STARTUP_H_
#define CORE_CONFIG_RUN_AT_STARTUP_H_

#include <string>

extern const wchar_t kRunKeyPath[];
extern const wchar_t kRunValueName[];

// True when the value was written.
bool SetRunAtStartup(const std::wstring& command);
// True when the value was deleted (false when it was not there).
bool RemoveRunAtStartup();

#endif  // CORE_CONFIG_RUN_AT_STARTUP_H_
