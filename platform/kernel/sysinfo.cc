// The operating system version the layer presents, processor and screen
// information, the machine name and the token privilege calls.

#include <string.h>
#include <unistd.h>
#include <wchar.h>

#include <atomic>
#include <memory>
#include <string>

#include "platform/kernel.h"
#include "platform/kernel/handle_table.h"
#include "platform/kernel/text.h"
#include "platform/sysinfo.h"

namespace {

// These defaults stand in when a registered provider fails or reports a size that is not positive.
// With no provider at all, GetSystemMetrics asks SystemMetric instead.
const int kDefaultScreenWidth = 1920;
const int kDefaultScreenHeight = 1080;

// Atomic because the provider can be swapped while another thread asks for a metric.
// GetSystemMetrics loads it once, so its null test and its call see the same pointer.
std::atomic<PlatformScreenSizeProvider> g_screen_provider{nullptr};

// The privileges the layer knows; all of them are held.
const struct {
  const wchar_t* name;
  // The low half of the LUID; the high half is 0 for both entries, which LookupPrivilegeValueW
  // writes and AdjustTokenPrivileges checks.
  DWORD luid;
} kPrivileges[] = {
    {L"SeShutdownPrivilege", 19},
    {L"SeDebugPrivilege", 20},
};

// Carries no state. AdjustTokenPrivileges recognises a token by this dynamic type, on top of the
// kOtherKernel tag.
class TokenObject : public platform::Object {
 public:
  TokenObject() : platform::Object(platform::ObjectType::kOtherKernel) {}
};

void FillSystemInfo(LPSYSTEM_INFO info) {
  memset(info, 0, sizeof(*info));
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
  long page = sysconf(_SC_PAGESIZE);
  info->dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096;
  info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(0x10000);
  info->lpMaximumApplicationAddress =
      reinterpret_cast<LPVOID>(0x00007FFFFFFEFFFFull);
  long count = sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf returns -1 on failure. Raising that to 1 also keeps the shift below from getting a
  // negative count.
  if (count < 1)
    count = 1;
  info->dwNumberOfProcessors = static_cast<DWORD>(count);
  // One bit per processor: a count of 4 gives (1 << 4) - 1 = 15. Shifting a 64-bit value by 64 is
  // undefined, so from 64 processors on all bits are set directly.
  info->dwActiveProcessorMask =
      count >= 64 ? ~DWORD_PTR{0} : (DWORD_PTR{1} << count) - 1;
  info->dwProcessorType = 8664;  // PROCESSOR_AMD_X8664
  info->dwAllocationGranularity = 65536;
  info->wProcessorLevel = 6;
}

}  // namespace

namespace platform {
namespace user {
// The window code's metrics (monitors, frames, input), platform/user.
int SystemMetric(int index);
}  // namespace user
}  // namespace platform

extern "C" {

BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The size tells which of the two structures the caller passed. It is read before memset wipes
  // it and written back afterwards.
  DWORD size = info->dwOSVersionInfoSize;
  if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  memset(info, 0, size);
  info->dwOSVersionInfoSize = size;
  info->dwMajorVersion = 6;
  info->dwMinorVersion = 1;
  info->dwBuildNumber = 7601;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  wcscpy(info->szCSDVersion, L"Service Pack 1");
  // These fields exist only in the longer structure; writing them into an OSVERSIONINFOW would run
  // past its end.
  if (size == sizeof(OSVERSIONINFOEXW)) {
    LPOSVERSIONINFOEXW ex = reinterpret_cast<LPOSVERSIONINFOEXW>(info);
    ex->wServicePackMajor = 1;
    ex->wProductType = VER_NT_WORKSTATION;
  }
  return TRUE;
}

void WINAPI GetSystemInfo(LPSYSTEM_INFO info) {
  if (info)
    FillSystemInfo(info);
}

void WINAPI GetNativeSystemInfo(LPSYSTEM_INFO info) {
  if (info)
    FillSystemInfo(info);
}

// Replaces any earlier provider; null removes it and sends screen size queries back to
// SystemMetric.
void PlatformSetScreenSizeProvider(PlatformScreenSizeProvider provider) {
  g_screen_provider.store(provider);
}

int WINAPI GetSystemMetrics(int index) {
  if (index != SM_CXSCREEN && index != SM_CYSCREEN)
    return platform::user::SystemMetric(index);
  PlatformScreenSizeProvider provider = g_screen_provider.load();
  if (!provider)
    return platform::user::SystemMetric(index);  // The primary monitor.
  int width = kDefaultScreenWidth;
  int height = kDefaultScreenHeight;
  int provided_width = 0;
  int provided_height = 0;
  // Both dimensions are taken or neither: a provider that reports 800 by 0 yields 1920 by 1080,
  // not a mix.
  if (provider && provider(&provided_width, &provided_height) &&
      provided_width > 0 && provided_height > 0) {
    width = provided_width;
    height = provided_height;
  }
  return index == SM_CXSCREEN ? width : height;
}

// Sizes count wide characters. For the host name "build", a size of 5 fails and becomes 6, the
// room needed with the terminator; a size of 6 succeeds and becomes 5, the length without it.
BOOL WINAPI GetComputerNameW(LPWSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // gethostname need not terminate a name it cuts short, so the buffer starts zeroed and its last
  // byte is held back.
  char host[256] = {0};
  if (gethostname(host, sizeof(host) - 1) != 0)
    strcpy(host, "localhost");
  std::wstring name = platform::kernel::Utf8ToWide(host, strlen(host));
  if (!buffer || *size < name.size() + 1) {
    *size = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  wmemcpy(buffer, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size());
  return TRUE;
}

BOOL WINAPI OpenProcessToken(HANDLE process, DWORD access, PHANDLE token) {
  if (!token || process != GetCurrentProcess()) {
    // A foreign process is reported ahead of a missing token pointer when both are wrong.
    SetLastError(process != GetCurrentProcess() ? ERROR_ACCESS_DENIED
                                                : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The table shares ownership of the new object, and the caller ends its use of the handle with
  // CloseHandle.
  HANDLE handle =
      platform::HandleTable::Get().Insert(std::make_shared<TokenObject>());
  if (!handle)
    return FALSE;
  *token = handle;
  return TRUE;
}

BOOL WINAPI LookupPrivilegeValueW(LPCWSTR system, LPCWSTR name, PLUID luid) {
  if (!name || !luid) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (const auto& privilege : kPrivileges) {
    // Case is ignored, so "sedebugprivilege" also finds LUID 20. The caller's LUID is written only
    // on a match.
    if (wcscasecmp(privilege.name, name) == 0) {
      luid->LowPart = privilege.luid;
      luid->HighPart = 0;
      return TRUE;
    }
  }
  SetLastError(ERROR_NO_SUCH_PRIVILEGE);
  return FALSE;
}

// Returns TRUE even when some of the privileges are unknown, so callers must read GetLastError to
// tell full from partial success.
BOOL WINAPI AdjustTokenPrivileges(HANDLE token,
                                  BOOL disable_all,
                                  PTOKEN_PRIVILEGES new_state,
                                  DWORD buffer_length,
                                  PTOKEN_PRIVILEGES previous_state,
                                  PDWORD return_length) {
  std::shared_ptr<platform::Object> object =
      platform::HandleTable::Get().Lookup(token,
                                          platform::ObjectType::kOtherKernel);
  // dynamic_cast of null gives null, so this one test covers both a failed lookup and a handle to
  // some other object.
  if (!dynamic_cast<TokenObject*>(object.get())) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!disable_all && !new_state) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (return_length)
    *return_length = 0;
  DWORD error = ERROR_SUCCESS;
  if (!disable_all) {
    for (DWORD i = 0; i < new_state->PrivilegeCount; ++i) {
      bool known = false;
      for (const auto& privilege : kPrivileges)
        known |= new_state->Privileges[i].Luid.LowPart == privilege.luid &&
                 new_state->Privileges[i].Luid.HighPart == 0;
      // One unknown LUID decides the result for the whole list: 19 followed by 9999 gives
      // ERROR_NOT_ALL_ASSIGNED, and so does the reverse order.
      if (!known)
        error = ERROR_NOT_ALL_ASSIGNED;
    }
  }
  // Set on success too, since a stale error would otherwise read as a partial failure.
  SetLastError(error);
  return TRUE;
}

}  // extern "C"
