/*
 * Answers questions about the program's own version and the Windows version it runs on, and
 * enables the process's shutdown privilege. The version record, the Windows code and the Windows
 * name are each kept in a process-wide object after the first successful query or call. The name
 * is stored by GetOSVersionName, so GetOSVersionNameText gives an empty string until that has run.
 */
#include "common/system_info.h"

#include <string.h>

#include <mutex>

#include "base/synchronization/lock.h"
#include "common/format_util.h"
#include "common/path_util.h"
#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/modules.h"

namespace {

typedef void(WINAPI* GetNativeSystemInfoFunction)(LPSYSTEM_INFO);

// The program's version record: filled once on the main thread during
// start-up, read-only afterwards.
struct AppVersion {
  std::once_flag read_once;
  VS_FIXEDFILEINFO record;
};

AppVersion& TheAppVersion() {
  // The parentheses matter: they zero the record, so a failed read leaves version 0 rather than
  // random bytes. The object is never deleted and stays usable during process exit.
  static AppVersion* version = new AppVersion();
  return *version;
}

struct VersionCode {
  base::Lock lock;
  // -1 means not determined yet.
  int code = -1;
};

VersionCode& TheVersionCode() {
  static VersionCode* code = new VersionCode();
  return *code;
}

}  // namespace

// Replaces the kept program record with the one of the given file. The record is written only
// after every check has passed, so a failure leaves it as it was. The copy takes no lock, so it
// must not run while other threads read the record.
bool ReadFileVersionInfo(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return false;
  }
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  if (size == 0)
    return false;
  std::string block(size, '\0');
  if (!GetFileVersionInfoW(path.c_str(), handle, size, &block[0]))
    return false;
  void* fixed = nullptr;
  UINT length = 0;
  // The backslash asks for the root block, the fixed version info. The pointer received leads into
  // the local buffer, so the data is copied out before returning.
  if (!VerQueryValueW(block.data(), L"\\", &fixed, &length) || !fixed ||
      length < sizeof(VS_FIXEDFILEINFO)) {
    return false;
  }
  memcpy(&TheAppVersion().record, fixed, sizeof(VS_FIXEDFILEINFO));
  return true;
}

const VS_FIXEDFILEINFO& GetAppFileVersionInfo() {
  AppVersion& version = TheAppVersion();
  // The result is ignored and the read is not repeated: after a failure later calls return the
  // record as it stands.
  std::call_once(version.read_once,
                 [] { ReadFileVersionInfo(GetModuleFilePath()); });
  return version.record;
}

int GetAppVersionNumber() {
  return VersionToNumber(GetAppFileVersionInfo());
}

// Maps the raw version facts to the codes that OSVersionNameOfCode names; -1 stands for a version
// not listed here. Takes all facts as arguments and asks the system nothing, so any combination
// can be tried on any machine.
int WindowsVersionCodeFor(DWORD platform_id,
                          DWORD major,
                          DWORD minor,
                          BYTE product_type,
                          WORD processor_architecture,
                          bool server_r2) {
  switch (platform_id) {
    case VER_PLATFORM_WIN32s:
      return 0;
    case VER_PLATFORM_WIN32_WINDOWS:
      if (major != 4)
        return -1;
      if (minor == 0)
        return 2;
      if (minor == 10)
        return 3;
      if (minor == 90)
        return 5;
      return -1;
    case VER_PLATFORM_WIN32_NT:
      // NT 4 and older share code 5 with version 4.90 above.
      if (major <= 4)
        return 5;
      if (major == 5 && minor == 0)
        return 9;
      if (major == 5 && minor == 1)
        return 4;
      // Version 5.2 is shared by server and 64-bit desktop systems. The R2 test comes first and
      // gives 10 whatever the other facts; then an AMD64 workstation counts as 4, and the rest are
      // 10.
      if (major == 5 && minor == 2) {
        if (server_r2)
          return 10;
        if (product_type == VER_NT_WORKSTATION &&
            processor_architecture == PROCESSOR_ARCHITECTURE_AMD64) {
          return 4;
        }
        return 10;
      }
      if (major == 6 && minor == 0)
        return product_type == VER_NT_WORKSTATION ? 7 : 6;
      if (major == 6 && minor == 1)
        return 8;
      return -1;
  }
  return -1;
}

// The lock is not held during the query, so two threads may both work out the code, and each
// stores its result. A code of -1 looks like an empty cache and is worked out again on the next
// call; 0, the result when no version could be read, is kept.
int GetWindowsVersionCode() {
  VersionCode& kept = TheVersionCode();
  {
    base::AutoLock hold(kept.lock);
    if (kept.code != -1)
      return kept.code;
  }
  OSVERSIONINFOEXW version = {};
  version.dwOSVersionInfoSize = sizeof(version);
  int code = 0;
  bool have_version =
      GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&version)) != FALSE;
  // Systems that reject the extended structure get a second try with the basic size. The product
  // type then stays zero, which does not count as a workstation.
  if (!have_version) {
    memset(&version, 0, sizeof(version));
    version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
    have_version =
        GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&version)) != FALSE;
  }
  if (have_version) {
    SYSTEM_INFO system = {};
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    // Looked up at run time because old systems lack it. A 32-bit process on 64-bit Windows needs
    // it to learn the real processor: GetSystemInfo would report x86, and a 5.2 workstation would
    // get 10 instead of 4.
    GetNativeSystemInfoFunction native =
        kernel ? reinterpret_cast<GetNativeSystemInfoFunction>(
                     reinterpret_cast<void*>(
                         GetProcAddress(kernel, "GetNativeSystemInfo")))
               : nullptr;
    if (native)
      native(&system);
    else
      GetSystemInfo(&system);
    code = WindowsVersionCodeFor(version.dwPlatformId, version.dwMajorVersion,
                                 version.dwMinorVersion, version.wProductType,
                                 system.wProcessorArchitecture,
                                 GetSystemMetrics(SM_SERVERR2) != 0);
  }
  base::AutoLock hold(kept.lock);
  kept.code = code;
  return code;
}

// Returns a string literal, so the pointer stays valid for the whole run. Codes without an entry,
// such as -1, give "Other".
const wchar_t* OSVersionNameOfCode(int code) {
  static const struct {
    int code;
    const wchar_t* name;
  } kNames[] = {
      {0, L"Unknown"},
      {2, L"Windows 95"},
      {3, L"Windows 98"},
      {4, L"Windows XP"},
      {5, L"Windows Millennium or NT"},
      {6, L"Windows Server Longhorn"},
      {7, L"Windows Vista"},
      {8, L"Windows 7"},
      {9, L"Windows 2000"},
      {10, L"Windows Server 2003"},
  };
  for (const auto& entry : kNames) {
    if (entry.code == code)
      return entry.name;
  }
  return L"Other";
}

namespace {

struct VersionName {
  base::Lock lock;
  std::wstring name;
};

VersionName& TheVersionName() {
  static VersionName* kept = new VersionName;
  return *kept;
}

}  // namespace

int GetOSVersionName() {
  // Fetched before the name's lock is taken, so the two locks are never held together.
  const int code = GetWindowsVersionCode();
  VersionName& kept = TheVersionName();
  base::AutoLock hold(kept.lock);
  kept.name = OSVersionNameOfCode(code);
  return code;
}

std::wstring GetOSVersionNameText() {
  VersionName& kept = TheVersionName();
  base::AutoLock hold(kept.lock);
  return kept.name;
}

// Returns true only if the privilege was really enabled in this process's token.
bool EnableShutdownPrivilege() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(),
                        TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
    return false;
  }
  TOKEN_PRIVILEGES privileges = {};
  bool ok = LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME,
                                  &privileges.Privileges[0].Luid) != FALSE;
  if (ok) {
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    // AdjustTokenPrivileges can report success without granting the privilege, so the last error
    // decides. It must be read before CloseHandle, which could change it.
    ok = GetLastError() == ERROR_SUCCESS;
  }
  CloseHandle(token);
  return ok;
}
