// Read-only questions about the program and the system: the program's
// version record, the Windows version code and the shutdown right.

#ifndef COMMON_SYSTEM_INFO_H_
#define COMMON_SYSTEM_INFO_H_

#include <string>

#include "platform/sysinfo.h"

// The program file's version record, read on the first call and kept (all
// zero when it could not be read; not retried).
const VS_FIXEDFILEINFO& GetAppFileVersionInfo();
// VersionToNumber of the program's version record.
int GetAppVersionNumber();
// Copies the file's fixed version record into the program's record. False
// for a missing path, a folder or a file without a version record.
bool ReadFileVersionInfo(const std::wstring& path);

// 2 = 95, 3 = 98, 4 = XP, 5 = Me or NT 4 and older, 6 = Server 2008,
// 7 = Vista, 8 = Windows 7, 9 = 2000, 10 = Server 2003, 0 = not determined,
// -1 = any other version (computed again on the next call).
int GetWindowsVersionCode();
// The code for a given answer of the system (the table behind
// GetWindowsVersionCode).
int WindowsVersionCodeFor(DWORD platform_id,
                          DWORD major,
                          DWORD minor,
                          BYTE product_type,
                          WORD processor_architecture,
                          bool server_r2);

// GetWindowsVersionCode, keeping the version's name ("Windows 7", ...;
// "Unknown" for 0, "Other" for -1) for GetOSVersionNameText.
int GetOSVersionName();
// The name the last GetOSVersionName kept; empty before the first call.
std::wstring GetOSVersionNameText();
// The name of a version code.
const wchar_t* OSVersionNameOfCode(int code);

// Enables the shutdown privilege in the process token; false when the token
// can't be opened or lacks it.
bool EnableShutdownPrivilege();

#endif  // COMMON_SYSTEM_INFO_H_
