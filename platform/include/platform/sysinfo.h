// System information calls of the platform layer: the version the layer
// presents, the processor, the screen, the machine name, network adapters,
// version records of our own files and the token privilege calls.
//
// Notes on this platform:
// - GetVersionExW answers one fixed version: 6.1 build 7601, service pack 1,
//   NT workstation.
// - GetSystemMetrics answers SM_CXSCREEN/SM_CYSCREEN from the provider the
//   window backend registers (PlatformSetScreenSizeProvider), else
//   1920 x 1080; SM_SERVERR2 is 0. Other indexes answer 0.
// - GetAdaptersInfo lists the network interfaces of /sys/class/net that have
//   a hardware address (loopback excluded), by interface index. The
//   environment variable PLATFORM_SYSFS_ROOT replaces "/sys" (tests).
// - Version records: our deliverables register theirs under their file name
//   (PlatformRegisterFileVersion); GetFileVersionInfoSizeW answers 0 with
//   ERROR_RESOURCE_TYPE_NOT_FOUND for any other existing file.
// - Tokens: OpenProcessToken gives a handle that CloseHandle closes; every
//   privilege the layer knows is held, so AdjustTokenPrivileges enables it
//   (ExitWindowsEx itself never reaches the host: platform/DESIGN.md).

#ifndef PLATFORM_SYSINFO_H_
#define PLATFORM_SYSINFO_H_

#include "platform/errors.h"
#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifndef ERROR_NOT_ALL_ASSIGNED
#define ERROR_NOT_ALL_ASSIGNED 1300L
#endif
#ifndef ERROR_NO_SUCH_PRIVILEGE
#define ERROR_NO_SUCH_PRIVILEGE 1313L
#endif
#ifndef ERROR_BUFFER_OVERFLOW
#define ERROR_BUFFER_OVERFLOW 111L
#endif

// ---------------------------------------------------------------------------
// Operating system version.

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2
#define VER_NT_WORKSTATION 0x0000001
#define VER_NT_DOMAIN_CONTROLLER 0x0000002
#define VER_NT_SERVER 0x0000003

typedef struct _OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
} OSVERSIONINFOW, *POSVERSIONINFOW, *LPOSVERSIONINFOW;

typedef struct _OSVERSIONINFOEXW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
} OSVERSIONINFOEXW, *POSVERSIONINFOEXW, *LPOSVERSIONINFOEXW;

// dwOSVersionInfoSize must be sizeof either record (else
// ERROR_INSUFFICIENT_BUFFER); the extended fields are filled for the
// extended one.
PLATFORM_EXPORT BOOL WINAPI
GetVersionExW(LPOSVERSIONINFOW lpVersionInformation);

// ---------------------------------------------------------------------------
// Processor.

#define PROCESSOR_ARCHITECTURE_INTEL 0
#define PROCESSOR_ARCHITECTURE_ARM 5
#define PROCESSOR_ARCHITECTURE_IA64 6
#define PROCESSOR_ARCHITECTURE_AMD64 9
#define PROCESSOR_ARCHITECTURE_ARM64 12
#define PROCESSOR_ARCHITECTURE_UNKNOWN 0xFFFF

typedef struct _SYSTEM_INFO {
  union {
    DWORD dwOemId;
    struct {
      WORD wProcessorArchitecture;
      WORD wReserved;
    };
  };
  DWORD dwPageSize;
  LPVOID lpMinimumApplicationAddress;
  LPVOID lpMaximumApplicationAddress;
  DWORD_PTR dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
} SYSTEM_INFO, *LPSYSTEM_INFO;

PLATFORM_EXPORT void WINAPI GetSystemInfo(LPSYSTEM_INFO lpSystemInfo);
PLATFORM_EXPORT void WINAPI GetNativeSystemInfo(LPSYSTEM_INFO lpSystemInfo);

// ---------------------------------------------------------------------------
// Screen metrics.

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_SERVERR2 89

PLATFORM_EXPORT int WINAPI GetSystemMetrics(int nIndex);
// Ours: the window backend tells the screen size (NULL restores the
// default). The provider answers FALSE when it has no screen.
typedef BOOL (*PlatformScreenSizeProvider)(int* width, int* height);
PLATFORM_EXPORT void PlatformSetScreenSizeProvider(
    PlatformScreenSizeProvider provider);

// ---------------------------------------------------------------------------
// Machine name.

#define MAX_COMPUTERNAME_LENGTH 15

// The host name. *nSize: buffer size in characters in; length without the
// terminator out, or the size needed with ERROR_BUFFER_OVERFLOW.
PLATFORM_EXPORT BOOL WINAPI GetComputerNameW(LPWSTR lpBuffer, LPDWORD nSize);

// ---------------------------------------------------------------------------
// Network adapters.

#define MAX_ADAPTER_NAME_LENGTH 256
#define MAX_ADAPTER_DESCRIPTION_LENGTH 128
#define MAX_ADAPTER_ADDRESS_LENGTH 8
#define MIB_IF_TYPE_OTHER 1
#define MIB_IF_TYPE_ETHERNET 6

typedef struct {
  char String[4 * 4];
} IP_ADDRESS_STRING, IP_MASK_STRING;

typedef struct _IP_ADDR_STRING {
  struct _IP_ADDR_STRING* Next;
  IP_ADDRESS_STRING IpAddress;
  IP_MASK_STRING IpMask;
  DWORD Context;
} IP_ADDR_STRING;

typedef struct _IP_ADAPTER_INFO {
  struct _IP_ADAPTER_INFO* Next;
  DWORD ComboIndex;
  char AdapterName[MAX_ADAPTER_NAME_LENGTH + 4];
  char Description[MAX_ADAPTER_DESCRIPTION_LENGTH + 4];
  UINT AddressLength;
  BYTE Address[MAX_ADAPTER_ADDRESS_LENGTH];
  DWORD Index;
  UINT Type;
  UINT DhcpEnabled;
  IP_ADDR_STRING* CurrentIpAddress;
  IP_ADDR_STRING IpAddressList;
  IP_ADDR_STRING GatewayList;
  IP_ADDR_STRING DhcpServer;
  BOOL HaveWins;
  IP_ADDR_STRING PrimaryWinsServer;
  IP_ADDR_STRING SecondaryWinsServer;
  int64_t LeaseObtained;
  int64_t LeaseExpires;
} IP_ADAPTER_INFO, *PIP_ADAPTER_INFO;

// ERROR_BUFFER_OVERFLOW with *SizePointer set when the buffer is too small;
// ERROR_NO_DATA when there is no adapter. Adapter and IP fields other than
// the name, index, type and hardware address are left empty.
PLATFORM_EXPORT DWORD WINAPI GetAdaptersInfo(PIP_ADAPTER_INFO AdapterInfo,
                                             PULONG SizePointer);

// ---------------------------------------------------------------------------
// Version records of files.

typedef struct tagVS_FIXEDFILEINFO {
  DWORD dwSignature;  // 0xFEEF04BD
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
} VS_FIXEDFILEINFO;

#define VS_FFI_SIGNATURE 0xFEEF04BDL
#define VS_FFI_STRUCVERSION 0x00010000L
#define VOS_NT_WINDOWS32 0x00040004L
#define VFT_APP 0x00000001L
#define VFT_DLL 0x00000002L

// Ours: records the version of a deliverable by its file name ("Qirvo",
// "kestrel.so"); a later call for the name replaces the record.
PLATFORM_EXPORT void PlatformRegisterFileVersion(LPCWSTR lpFileName,
                                                 const VS_FIXEDFILEINFO* info);
PLATFORM_EXPORT DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR lptstrFilename,
                                                     LPDWORD lpdwHandle);
PLATFORM_EXPORT BOOL WINAPI GetFileVersionInfoW(LPCWSTR lptstrFilename,
                                                DWORD dwHandle,
                                                DWORD dwLen,
                                                LPVOID lpData);
// Only the root block "\" (the VS_FIXEDFILEINFO) is provided.
PLATFORM_EXPORT BOOL WINAPI VerQueryValueW(LPCVOID pBlock,
                                           LPCWSTR lpSubBlock,
                                           LPVOID* lplpBuffer,
                                           UINT* puLen);

// ---------------------------------------------------------------------------
// Tokens and privileges.

#define TOKEN_ADJUST_PRIVILEGES 0x0020
#define TOKEN_QUERY 0x0008
#define SE_PRIVILEGE_ENABLED 0x00000002L
#define SE_SHUTDOWN_NAME L"SeShutdownPrivilege"

typedef struct _LUID {
  DWORD LowPart;
  LONG HighPart;
} LUID, *PLUID;

typedef struct _LUID_AND_ATTRIBUTES {
  LUID Luid;
  DWORD Attributes;
} LUID_AND_ATTRIBUTES;

typedef struct _TOKEN_PRIVILEGES {
  DWORD PrivilegeCount;
  LUID_AND_ATTRIBUTES Privileges[1];
} TOKEN_PRIVILEGES, *PTOKEN_PRIVILEGES;

PLATFORM_EXPORT BOOL WINAPI OpenProcessToken(HANDLE ProcessHandle,
                                             DWORD DesiredAccess,
                                             PHANDLE TokenHandle);
PLATFORM_EXPORT BOOL WINAPI LookupPrivilegeValueW(LPCWSTR lpSystemName,
                                                  LPCWSTR lpName,
                                                  PLUID lpLuid);
// Sets the last error to ERROR_SUCCESS, or ERROR_NOT_ALL_ASSIGNED for a
// privilege the token does not hold, and answers TRUE in both cases.
PLATFORM_EXPORT BOOL WINAPI
AdjustTokenPrivileges(HANDLE TokenHandle,
                      BOOL DisableAllPrivileges,
                      PTOKEN_PRIVILEGES NewState,
                      DWORD BufferLength,
                      PTOKEN_PRIVILEGES PreviousState,
                      PDWORD ReturnLength);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // PLATFORM_SYSINFO_H_
