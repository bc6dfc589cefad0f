// The kernel part of the platform layer: handles, synchronisation objects and
// waits, critical sections, interlocked operations, threads, thread-local
// storage, time, last-error, code pages, the UTF-16LE border helpers, debug
// output and the environment. Names, signatures, constants and documented
// behaviour are the platform's (rules: platform/DESIGN.md); declarations
// and implementation are ours (platform/kernel/).
//
// Module functions (GetModuleHandleW, LoadLibraryW, ...) live in
// platform/modules.h, file and folder calls in platform/files.h.
//
// Notes on this platform:
// - Handles come from one checked table: values fit in 32 bits
//   and carry a generation, so a closed or stale handle fails with
//   ERROR_INVALID_HANDLE and never reaches another object.
// - Named events, mutexes and semaphores live in POSIX shared memory under a
//   per-user prefix: two processes of the same user opening the same name see
//   one object; "Local\" and unprefixed names share one namespace, "Global\"
//   names another (still per user).
// - WCHAR is wchar_t (4 bytes, UTF-32 here): MultiByteToWideChar
//   and WideCharToMultiByte count code points, not UTF-16 units. Where bytes
//   leave the process as UTF-16LE use PlatformWideToUtf16LE /
//   PlatformUtf16LEToWide below.

#ifndef PLATFORM_KERNEL_H_
#define PLATFORM_KERNEL_H_

#include <stdarg.h>

#include "platform/errors.h"
#include "platform/types.h"

#ifdef __cplusplus
#include <string>
extern "C" {
#endif

typedef const CHAR* LPCCH;
typedef const WCHAR* LPCWCH;
typedef CHAR* LPCH;
typedef WCHAR* LPWCH;

// ---------------------------------------------------------------------------
// Last error (per thread).

PLATFORM_EXPORT DWORD WINAPI GetLastError(void);
PLATFORM_EXPORT void WINAPI SetLastError(DWORD dwErrCode);

// ---------------------------------------------------------------------------
// Text of a system error.

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FF

#define LANG_NEUTRAL 0x00
#define LANG_ENGLISH 0x09
#define SUBLANG_DEFAULT 0x01
#define MAKELANGID(primary, sub) ((((WORD)(sub)) << 10) | (WORD)(primary))
#define PRIMARYLANGID(lang) ((WORD)(lang)&0x3ff)

// The text of a system error code (the GetLastError codes the layer sets,
// and HRESULTs: FACILITY_WIN32 ones by their code) in English, ending with
// "\r\n" as the system's do. Module message tables: the layer's modules
// have none, so FORMAT_MESSAGE_FROM_HMODULE adds nothing to the system's
// table. The texts have no inserts. FORMAT_MESSAGE_FROM_STRING and a line
// width fail with ERROR_CALL_NOT_IMPLEMENTED. With
// FORMAT_MESSAGE_ALLOCATE_BUFFER, |lpBuffer| receives a buffer of at least
// |nSize| characters, freed with LocalFree. Returns the characters stored
// without the terminating null; 0 on failure: ERROR_MR_MID_NOT_FOUND for an
// unknown code, ERROR_RESOURCE_LANG_NOT_FOUND for a language other than
// neutral or English, ERROR_INSUFFICIENT_BUFFER when |nSize| is too small.
PLATFORM_EXPORT DWORD WINAPI FormatMessageW(DWORD dwFlags,
                                            LPCVOID lpSource,
                                            DWORD dwMessageId,
                                            DWORD dwLanguageId,
                                            LPWSTR lpBuffer,
                                            DWORD nSize,
                                            va_list* Arguments);
// Frees a buffer FormatMessageW allocated; returns NULL (else the handle,
// with the last error set).
PLATFORM_EXPORT HLOCAL WINAPI LocalFree(HLOCAL hMem);

// ---------------------------------------------------------------------------
// Handles.

// Pseudo handles: valid only in the calling thread/process, never closed.
#define PLATFORM_CURRENT_PROCESS_PSEUDO_HANDLE ((HANDLE)(LONG_PTR)-1)
#define PLATFORM_CURRENT_THREAD_PSEUDO_HANDLE ((HANDLE)(LONG_PTR)-2)

#define DUPLICATE_CLOSE_SOURCE 0x00000001
#define DUPLICATE_SAME_ACCESS 0x00000002

#define HANDLE_FLAG_INHERIT 0x00000001
#define HANDLE_FLAG_PROTECT_FROM_CLOSE 0x00000002

// Access rights (accepted and ignored: every handle has full access).
#define DELETE 0x00010000L
#define READ_CONTROL 0x00020000L
#define SYNCHRONIZE 0x00100000L
#define STANDARD_RIGHTS_REQUIRED 0x000F0000L
#define STANDARD_RIGHTS_ALL 0x001F0000L
#define GENERIC_READ 0x80000000L
#define GENERIC_WRITE 0x40000000L
#define GENERIC_EXECUTE 0x20000000L
#define GENERIC_ALL 0x10000000L
#define EVENT_MODIFY_STATE 0x0002
#define EVENT_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x3)
#define MUTEX_MODIFY_STATE 0x0001
#define MUTEX_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x1)
#define SEMAPHORE_MODIFY_STATE 0x0002
#define SEMAPHORE_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0x3)
#define THREAD_TERMINATE 0x0001
#define THREAD_SUSPEND_RESUME 0x0002
#define THREAD_QUERY_INFORMATION 0x0040
#define THREAD_SET_INFORMATION 0x0020
#define THREAD_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0xFFFF)
#define PROCESS_TERMINATE 0x0001
#define PROCESS_QUERY_INFORMATION 0x0400
#define PROCESS_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | SYNCHRONIZE | 0xFFFF)

// Closes a handle of the table. A closed, stale or never-issued handle fails
// with ERROR_INVALID_HANDLE. Pseudo handles succeed and do nothing.
PLATFORM_EXPORT BOOL WINAPI CloseHandle(HANDLE hObject);

// Only the current process is supported as source and target (the pseudo
// handle or a real handle of the current process); another process fails
// with ERROR_NOT_SUPPORTED. Duplicating GetCurrentThread() gives a real,
// waitable handle of the calling thread.
PLATFORM_EXPORT BOOL WINAPI DuplicateHandle(HANDLE hSourceProcessHandle,
                                            HANDLE hSourceHandle,
                                            HANDLE hTargetProcessHandle,
                                            LPHANDLE lpTargetHandle,
                                            DWORD dwDesiredAccess,
                                            BOOL bInheritHandle,
                                            DWORD dwOptions);

// ---------------------------------------------------------------------------
// Events, mutexes, semaphores.

// lpName NULL: unnamed. Otherwise the object is shared with every process of
// the same user that opens the same name; when it already exists the
// existing object is returned and the last error is ERROR_ALREADY_EXISTS
// (the creation arguments are then ignored, as on the platform). A name
// used by an object of another type fails with ERROR_INVALID_HANDLE.
PLATFORM_EXPORT HANDLE WINAPI
CreateEventW(LPSECURITY_ATTRIBUTES lpEventAttributes,
             BOOL bManualReset,
             BOOL bInitialState,
             LPCWSTR lpName);
PLATFORM_EXPORT HANDLE WINAPI
CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes,
             BOOL bManualReset,
             BOOL bInitialState,
             LPCSTR lpName);
// NULL with ERROR_FILE_NOT_FOUND when no object of that name exists.
PLATFORM_EXPORT HANDLE WINAPI OpenEventW(DWORD dwDesiredAccess,
                                         BOOL bInheritHandle,
                                         LPCWSTR lpName);
PLATFORM_EXPORT BOOL WINAPI SetEvent(HANDLE hEvent);
PLATFORM_EXPORT BOOL WINAPI ResetEvent(HANDLE hEvent);

// Mutexes are owned by a thread and recursive; a mutex whose owning thread
// ends (or whose owning process dies) without releasing it is abandoned:
// the next wait that acquires it returns WAIT_ABANDONED (WAIT_ABANDONED_0 + i).
PLATFORM_EXPORT HANDLE WINAPI
CreateMutexW(LPSECURITY_ATTRIBUTES lpMutexAttributes,
             BOOL bInitialOwner,
             LPCWSTR lpName);
PLATFORM_EXPORT HANDLE WINAPI
CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes,
             BOOL bInitialOwner,
             LPCSTR lpName);
PLATFORM_EXPORT HANDLE WINAPI OpenMutexW(DWORD dwDesiredAccess,
                                         BOOL bInheritHandle,
                                         LPCWSTR lpName);
// FALSE with ERROR_NOT_OWNER when the calling thread does not own it.
PLATFORM_EXPORT BOOL WINAPI ReleaseMutex(HANDLE hMutex);

PLATFORM_EXPORT HANDLE WINAPI
CreateSemaphoreW(LPSECURITY_ATTRIBUTES lpSemaphoreAttributes,
                 LONG lInitialCount,
                 LONG lMaximumCount,
                 LPCWSTR lpName);
PLATFORM_EXPORT HANDLE WINAPI OpenSemaphoreW(DWORD dwDesiredAccess,
                                             BOOL bInheritHandle,
                                             LPCWSTR lpName);
// FALSE with ERROR_TOO_MANY_POSTS when the count would pass the maximum.
PLATFORM_EXPORT BOOL WINAPI ReleaseSemaphore(HANDLE hSemaphore,
                                             LONG lReleaseCount,
                                             LPLONG lpPreviousCount);

// ---------------------------------------------------------------------------
// Waits. Waitable: events, mutexes, semaphores, threads (signalled when the
// thread has ended). dwMilliseconds 0 polls, INFINITE never times out.
// Results: WAIT_OBJECT_0 + i, WAIT_ABANDONED_0 + i, WAIT_TIMEOUT, WAIT_FAILED
// (last error ERROR_INVALID_HANDLE or ERROR_INVALID_PARAMETER).

#define MAXIMUM_WAIT_OBJECTS 64
#define STATUS_WAIT_0 ((DWORD)0x00000000L)
#define STATUS_ABANDONED_WAIT_0 ((DWORD)0x00000080L)
#define STATUS_TIMEOUT ((DWORD)0x00000102L)

PLATFORM_EXPORT DWORD WINAPI WaitForSingleObject(HANDLE hHandle,
                                                 DWORD dwMilliseconds);
// bAlertable is accepted; no APCs exist, so WAIT_IO_COMPLETION never results.
PLATFORM_EXPORT DWORD WINAPI WaitForSingleObjectEx(HANDLE hHandle,
                                                   DWORD dwMilliseconds,
                                                   BOOL bAlertable);
// bWaitAll: the wait is satisfied only when all objects are signalled at the
// same time, and then all are acquired at once (result WAIT_OBJECT_0, or
// WAIT_ABANDONED_0 + the index of an abandoned mutex). The same handle twice
// in one wait-all fails with ERROR_INVALID_PARAMETER, as on the platform.
PLATFORM_EXPORT DWORD WINAPI WaitForMultipleObjects(DWORD nCount,
                                                    const HANDLE* lpHandles,
                                                    BOOL bWaitAll,
                                                    DWORD dwMilliseconds);
PLATFORM_EXPORT DWORD WINAPI WaitForMultipleObjectsEx(DWORD nCount,
                                                      const HANDLE* lpHandles,
                                                      BOOL bWaitAll,
                                                      DWORD dwMilliseconds,
                                                      BOOL bAlertable);

// ---------------------------------------------------------------------------
// Critical sections: recursive locks of one process, usable by value (no
// allocation; Initialize before use, Delete after, do not move while in use).

typedef struct _RTL_CRITICAL_SECTION {
  PVOID DebugInfo;       // unused, NULL
  LONG LockCount;        // lock word: 0 free, 1 held, 2 held with waiters
  LONG RecursionCount;   // times the owner has entered
  HANDLE OwningThread;   // owner's thread id (as on the platform), or NULL
  HANDLE LockSemaphore;  // unused, NULL
  ULONG_PTR SpinCount;   // spins before sleeping
} RTL_CRITICAL_SECTION, *PRTL_CRITICAL_SECTION;
typedef RTL_CRITICAL_SECTION CRITICAL_SECTION;
typedef PRTL_CRITICAL_SECTION PCRITICAL_SECTION;
typedef PRTL_CRITICAL_SECTION LPCRITICAL_SECTION;

PLATFORM_EXPORT void WINAPI
InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
PLATFORM_EXPORT BOOL WINAPI
InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection,
                                      DWORD dwSpinCount);
PLATFORM_EXPORT DWORD WINAPI
SetCriticalSectionSpinCount(LPCRITICAL_SECTION lpCriticalSection,
                            DWORD dwSpinCount);
PLATFORM_EXPORT void WINAPI
EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
PLATFORM_EXPORT BOOL WINAPI
TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
PLATFORM_EXPORT void WINAPI
LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
PLATFORM_EXPORT void WINAPI
DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);

// ---------------------------------------------------------------------------
// Interlocked operations: full barriers, as on the platform. Each returns
// what the platform's returns (Increment/Decrement: the new value;
// Exchange/ExchangeAdd/CompareExchange: the previous value).

static inline LONG InterlockedIncrement(LONG volatile* Addend) {
  return __atomic_add_fetch(Addend, 1, __ATOMIC_SEQ_CST);
}
static inline LONG InterlockedDecrement(LONG volatile* Addend) {
  return __atomic_sub_fetch(Addend, 1, __ATOMIC_SEQ_CST);
}
static inline LONG InterlockedExchange(LONG volatile* Target, LONG Value) {
  return __atomic_exchange_n(Target, Value, __ATOMIC_SEQ_CST);
}
static inline LONG InterlockedExchangeAdd(LONG volatile* Addend, LONG Value) {
  return __atomic_fetch_add(Addend, Value, __ATOMIC_SEQ_CST);
}
static inline LONG InterlockedCompareExchange(LONG volatile* Destination,
                                              LONG Exchange,
                                              LONG Comperand) {
  __atomic_compare_exchange_n(Destination, &Comperand, Exchange, 0,
                              __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return Comperand;
}
static inline LONG InterlockedOr(LONG volatile* Destination, LONG Value) {
  return __atomic_fetch_or(Destination, Value, __ATOMIC_SEQ_CST);
}
static inline LONG InterlockedAnd(LONG volatile* Destination, LONG Value) {
  return __atomic_fetch_and(Destination, Value, __ATOMIC_SEQ_CST);
}
static inline LONGLONG InterlockedIncrement64(LONGLONG volatile* Addend) {
  return __atomic_add_fetch(Addend, 1, __ATOMIC_SEQ_CST);
}
static inline LONGLONG InterlockedDecrement64(LONGLONG volatile* Addend) {
  return __atomic_sub_fetch(Addend, 1, __ATOMIC_SEQ_CST);
}
static inline LONGLONG InterlockedExchange64(LONGLONG volatile* Target,
                                             LONGLONG Value) {
  return __atomic_exchange_n(Target, Value, __ATOMIC_SEQ_CST);
}
static inline LONGLONG InterlockedExchangeAdd64(LONGLONG volatile* Addend,
                                                LONGLONG Value) {
  return __atomic_fetch_add(Addend, Value, __ATOMIC_SEQ_CST);
}
static inline LONGLONG InterlockedCompareExchange64(
    LONGLONG volatile* Destination,
    LONGLONG Exchange,
    LONGLONG Comperand) {
  __atomic_compare_exchange_n(Destination, &Comperand, Exchange, 0,
                              __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return Comperand;
}
static inline PVOID InterlockedExchangePointer(PVOID volatile* Target,
                                               PVOID Value) {
  return __atomic_exchange_n(Target, Value, __ATOMIC_SEQ_CST);
}
static inline PVOID InterlockedCompareExchangePointer(
    PVOID volatile* Destination,
    PVOID Exchange,
    PVOID Comperand) {
  __atomic_compare_exchange_n(Destination, &Comperand, Exchange, 0,
                              __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return Comperand;
}

#define MemoryBarrier() __atomic_thread_fence(__ATOMIC_SEQ_CST)
#define YieldProcessor() __builtin_ia32_pause()

// ---------------------------------------------------------------------------
// Sleeping.

// Sleep(0) gives up the rest of the time slice (sched_yield).
PLATFORM_EXPORT void WINAPI Sleep(DWORD dwMilliseconds);
// Returns 0 (no APCs exist, so never WAIT_IO_COMPLETION).
PLATFORM_EXPORT DWORD WINAPI SleepEx(DWORD dwMilliseconds, BOOL bAlertable);
// TRUE when another thread was ready to run (reported as sched_yield's
// success: always TRUE here).
PLATFORM_EXPORT BOOL WINAPI SwitchToThread(void);

// ---------------------------------------------------------------------------
// Threads (pthreads). A thread handle is waitable and is signalled when the
// thread has ended; its exit code is the start routine's return value or
// ExitThread's argument, STILL_ACTIVE while it runs.

typedef DWORD(WINAPI* PTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);
typedef PTHREAD_START_ROUTINE LPTHREAD_START_ROUTINE;

#define CREATE_SUSPENDED 0x00000004
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000
#define STILL_ACTIVE 259L

#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN ((int)0x7fffffff)

// dwStackSize 0: the default size (1 MiB, as the platform's default
// reservation). With or without STACK_SIZE_PARAM_IS_A_RESERVATION the size
// is the thread's stack size. CREATE_SUSPENDED: the thread starts running at
// the first ResumeThread.
PLATFORM_EXPORT HANDLE WINAPI
CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes,
             SIZE_T dwStackSize,
             LPTHREAD_START_ROUTINE lpStartAddress,
             LPVOID lpParameter,
             DWORD dwCreationFlags,
             LPDWORD lpThreadId);
// Returns the previous suspend count, (DWORD)-1 on failure. A running thread
// suspended by SuspendThread stops at once (a signal parks it) and continues
// when the count drops to 0.
PLATFORM_EXPORT DWORD WINAPI ResumeThread(HANDLE hThread);
PLATFORM_EXPORT DWORD WINAPI SuspendThread(HANDLE hThread);
PLATFORM_EXPORT BOOL WINAPI GetExitCodeThread(HANDLE hThread,
                                              LPDWORD lpExitCode);
// Ends the calling thread (its C++ stack is unwound, so destructors run).
PLATFORM_EXPORT __attribute__((noreturn)) void WINAPI
ExitThread(DWORD dwExitCode);

// Thread ids are the kernel's thread ids (gettid), process ids the pid.
PLATFORM_EXPORT DWORD WINAPI GetCurrentThreadId(void);
PLATFORM_EXPORT DWORD WINAPI GetCurrentProcessId(void);
PLATFORM_EXPORT DWORD WINAPI GetThreadId(HANDLE Thread);
// Pseudo handles (see PLATFORM_CURRENT_*_PSEUDO_HANDLE).
PLATFORM_EXPORT HANDLE WINAPI GetCurrentThread(void);
PLATFORM_EXPORT HANDLE WINAPI GetCurrentProcess(void);

// The priority is recorded and answered back; the scheduler is told through
// the thread's nice value where the process may (lowering always works).
PLATFORM_EXPORT BOOL WINAPI SetThreadPriority(HANDLE hThread, int nPriority);
PLATFORM_EXPORT int WINAPI GetThreadPriority(HANDLE hThread);
// Creation time, exit time (0 while running), kernel and user CPU time of the
// thread, in FILETIME units (100 ns).
PLATFORM_EXPORT BOOL WINAPI GetThreadTimes(HANDLE hThread,
                                           LPFILETIME lpCreationTime,
                                           LPFILETIME lpExitTime,
                                           LPFILETIME lpKernelTime,
                                           LPFILETIME lpUserTime);

// Ours: a cooperative pause. Asks thread dwThreadId of this process to stop
// for dwMilliseconds (1..65535) wherever it is: a signal carries the request
// and the thread sleeps in its handler. Nothing has to resume it, so a
// thread paused while it holds a lock its caller needs cannot hang the
// caller. Returns at once; FALSE (ERROR_INVALID_PARAMETER) for a time out of
// range or a thread that is not of this process.
PLATFORM_EXPORT BOOL PlatformPauseThread(DWORD dwThreadId,
                                         DWORD dwMilliseconds);
// Ours: ends every pause under way and drops the pauses still on their way.
PLATFORM_EXPORT void PlatformEndThreadPauses(void);

// ---------------------------------------------------------------------------
// Thread-local storage.

#define TLS_OUT_OF_INDEXES ((DWORD)0xFFFFFFFF)
#define FLS_OUT_OF_INDEXES ((DWORD)0xFFFFFFFF)

PLATFORM_EXPORT DWORD WINAPI TlsAlloc(void);
PLATFORM_EXPORT BOOL WINAPI TlsFree(DWORD dwTlsIndex);
// Sets the last error to ERROR_SUCCESS on success, as on the platform, so a
// NULL value can be told from a failure.
PLATFORM_EXPORT LPVOID WINAPI TlsGetValue(DWORD dwTlsIndex);
PLATFORM_EXPORT BOOL WINAPI TlsSetValue(DWORD dwTlsIndex, LPVOID lpTlsValue);

// Fiber-local storage with a destructor: the callback runs with the value at
// the end of each thread whose value is not NULL (and, for the calling thread,
// at FlsFree). This is the layer's route for per-thread clean-up that the
// platform gives through TLS callbacks of the image.
typedef void(WINAPI* PFLS_CALLBACK_FUNCTION)(PVOID lpFlsData);
PLATFORM_EXPORT DWORD WINAPI FlsAlloc(PFLS_CALLBACK_FUNCTION lpCallback);
PLATFORM_EXPORT BOOL WINAPI FlsFree(DWORD dwFlsIndex);
PLATFORM_EXPORT PVOID WINAPI FlsGetValue(DWORD dwFlsIndex);
PLATFORM_EXPORT BOOL WINAPI FlsSetValue(DWORD dwFlsIndex, PVOID lpFlsData);

// ---------------------------------------------------------------------------
// Time. Ticks come from the monotonic clock; GetTickCount and timeGetTime are
// milliseconds truncated to 32 bits and wrap like the platform's.

typedef UINT MMRESULT;
#define TIMERR_NOERROR 0
#define TIMERR_NOCANDO 97
#define TIMERR_STRUCT 129

PLATFORM_EXPORT DWORD WINAPI GetTickCount(void);
PLATFORM_EXPORT ULONGLONG WINAPI GetTickCount64(void);
// Frequency: 10 MHz (100 ns units), as current platforms report.
PLATFORM_EXPORT BOOL WINAPI
QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);
PLATFORM_EXPORT BOOL WINAPI
QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);
PLATFORM_EXPORT DWORD WINAPI timeGetTime(void);
// Accepted (the clock's resolution is always 1 ms or better); a period of 0
// answers TIMERR_NOCANDO; an unmatched timeEndPeriod too.
PLATFORM_EXPORT MMRESULT WINAPI timeBeginPeriod(UINT uPeriod);
PLATFORM_EXPORT MMRESULT WINAPI timeEndPeriod(UINT uPeriod);

typedef struct _TIME_ZONE_INFORMATION {
  LONG Bias;  // minutes: UTC = local time + Bias
  WCHAR StandardName[32];
  // wYear 0: a yearly rule (wDay = week 1..5 of wMonth).
  SYSTEMTIME StandardDate;
  LONG StandardBias;
  WCHAR DaylightName[32];
  SYSTEMTIME DaylightDate;
  LONG DaylightBias;
} TIME_ZONE_INFORMATION, *PTIME_ZONE_INFORMATION, *LPTIME_ZONE_INFORMATION;

#define TIME_ZONE_ID_INVALID ((DWORD)0xFFFFFFFF)
#define TIME_ZONE_ID_UNKNOWN 0
#define TIME_ZONE_ID_STANDARD 1
#define TIME_ZONE_ID_DAYLIGHT 2

// FILETIME: 100 ns intervals since 1601-01-01 UTC.
PLATFORM_EXPORT void WINAPI
GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime);
PLATFORM_EXPORT void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime);
PLATFORM_EXPORT void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime);
// Fails with ERROR_INVALID_PARAMETER for values at or past 0x8000000000000000.
PLATFORM_EXPORT BOOL WINAPI FileTimeToSystemTime(const FILETIME* lpFileTime,
                                                 LPSYSTEMTIME lpSystemTime);
// Fails with ERROR_INVALID_PARAMETER for out-of-range fields (wDayOfWeek is
// ignored; years 1601..30827).
PLATFORM_EXPORT BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime,
                                                 LPFILETIME lpFileTime);
// The local zone is the process's TZ (the tz database). As documented, these
// two apply the bias in effect now, whatever the date converted (use
// SystemTimeToTzSpecificLocalTime for the rules of the date).
PLATFORM_EXPORT BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* lpFileTime,
                                                    LPFILETIME lpLocalFileTime);
PLATFORM_EXPORT BOOL WINAPI
LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime);
// lpTimeZoneInformation NULL: the current zone with the rules that apply at
// the converted date (the tz database). Otherwise the zone's bias and its
// standard/daylight rules are applied as the platform applies them. A local
// time in the gap of a spring-forward change converts with the standard
// offset; an ambiguous one with the first (daylight) offset.
PLATFORM_EXPORT BOOL WINAPI SystemTimeToTzSpecificLocalTime(
    const TIME_ZONE_INFORMATION* lpTimeZoneInformation,
    const SYSTEMTIME* lpUniversalTime,
    LPSYSTEMTIME lpLocalTime);
PLATFORM_EXPORT BOOL WINAPI TzSpecificLocalTimeToSystemTime(
    const TIME_ZONE_INFORMATION* lpTimeZoneInformation,
    const SYSTEMTIME* lpLocalTime,
    LPSYSTEMTIME lpUniversalTime);
// The current zone described as the platform does (this year's rules).
PLATFORM_EXPORT DWORD WINAPI
GetTimeZoneInformation(LPTIME_ZONE_INFORMATION lpTimeZoneInformation);

// ---------------------------------------------------------------------------
// Code pages. CP_ACP, CP_OEMCP and CP_THREAD_ACP are the
// layer's ANSI code page, 936 (GBK) unless PlatformSetAnsiCodePage changed
// it. Supported pages: 936, 65001 (UTF-8), 20127 (US-ASCII), 28591
// (ISO-8859-1), 1252; others fail with ERROR_INVALID_PARAMETER.
//
// Sizing as documented: cbMultiByte / cchWideChar -1 means the input runs
// through its terminator, which is converted too and counted; an output size
// of 0 returns the size needed; a short buffer fails with
// ERROR_INSUFFICIENT_BUFFER. Results are in characters of the output type
// (one WCHAR per code point here).
//
// Invalid input: MultiByteToWideChar with MB_ERR_INVALID_CHARS fails with
// ERROR_NO_UNICODE_TRANSLATION; without it an invalid sequence becomes the
// page's default Unicode character: U+FFFD for UTF-8 (one per maximal invalid
// subpart), U+30FB for 936 (the platform's table default), '?' for the
// single-byte pages. WideCharToMultiByte: a character the page cannot
// represent becomes lpDefaultChar (NULL: '?') and *lpUsedDefaultChar is set
// TRUE; for CP_UTF8 lpDefaultChar and lpUsedDefaultChar must be NULL
// (ERROR_INVALID_PARAMETER otherwise), a surrogate or out-of-range value
// becomes U+FFFD, or fails with ERROR_NO_UNICODE_TRANSLATION under
// WC_ERR_INVALID_CHARS.

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_SYMBOL 42
#define CP_UTF7 65000
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008

#define WC_COMPOSITECHECK 0x00000200
#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_NO_BEST_FIT_CHARS 0x00000400

PLATFORM_EXPORT int WINAPI MultiByteToWideChar(UINT CodePage,
                                               DWORD dwFlags,
                                               LPCCH lpMultiByteStr,
                                               int cbMultiByte,
                                               LPWSTR lpWideCharStr,
                                               int cchWideChar);
PLATFORM_EXPORT int WINAPI WideCharToMultiByte(UINT CodePage,
                                               DWORD dwFlags,
                                               LPCWCH lpWideCharStr,
                                               int cchWideChar,
                                               LPSTR lpMultiByteStr,
                                               int cbMultiByte,
                                               LPCCH lpDefaultChar,
                                               LPBOOL lpUsedDefaultChar);
PLATFORM_EXPORT UINT WINAPI GetACP(void);
PLATFORM_EXPORT UINT WINAPI GetOEMCP(void);
// TRUE when the byte starts a two-byte character of the ANSI code page.
PLATFORM_EXPORT BOOL WINAPI IsDBCSLeadByte(BYTE TestChar);
PLATFORM_EXPORT BOOL WINAPI IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar);

// Ours: sets the page CP_ACP stands for (tests; default 936). FALSE for an
// unsupported page.
PLATFORM_EXPORT BOOL PlatformSetAnsiCodePage(UINT CodePage);

// ---------------------------------------------------------------------------
// UTF-16LE border helpers (ours). WCHAR holds code points; where a file,
// record or message counts UTF-16 units or bytes these give the bytes.
//
// PlatformWideToUtf16LE: encodes cchWide characters of lpWide (-1: through
// the terminator, which is encoded as two zero bytes and counted) as UTF-16LE
// into lpBytes. Code points above U+FFFF become surrogate pairs; a value that
// is a surrogate or above U+10FFFF becomes U+FFFD. Returns the number of
// bytes written; with cbBytes 0 (lpBytes may be NULL) the number of bytes
// needed; 0 with ERROR_INSUFFICIENT_BUFFER when cbBytes is too small, or with
// ERROR_INVALID_PARAMETER for bad arguments. Empty input returns 0 with
// ERROR_SUCCESS.
PLATFORM_EXPORT int PlatformWideToUtf16LE(LPCWSTR lpWide,
                                          int cchWide,
                                          BYTE* lpBytes,
                                          int cbBytes);
// PlatformUtf16LEToWide: decodes cbBytes bytes of UTF-16LE (-1: through the
// first 0x0000 unit, which is decoded and counted; an odd final byte is
// ignored) into lpWide. A surrogate pair becomes one character; an unpaired
// surrogate becomes U+FFFD. Returns characters written; with cchWide 0 the
// number needed; 0 with ERROR_INSUFFICIENT_BUFFER when cchWide is too small.
PLATFORM_EXPORT int PlatformUtf16LEToWide(const BYTE* lpBytes,
                                          int cbBytes,
                                          LPWSTR lpWide,
                                          int cchWide);
// The number of UTF-16 units cchWide characters take (-1: through the
// terminator, counted), e.g. for REG_SZ sizes and WM_COPYDATA cbData.
PLATFORM_EXPORT int PlatformUtf16Length(LPCWSTR lpWide, int cchWide);

// ---------------------------------------------------------------------------
// Debug output and environment.

// Written to standard error, prefixed "[debug] ", when the environment
// variable PLATFORM_DEBUG_OUTPUT is set to a non-empty value, and handed to the
// sink set by PlatformSetDebugOutputSink (tests) in every case.
PLATFORM_EXPORT void WINAPI OutputDebugStringW(LPCWSTR lpOutputString);
PLATFORM_EXPORT void WINAPI
OutputDebugStringA(LPCSTR lpOutputString);  // CP_ACP text
typedef void (*PlatformDebugOutputSink)(LPCWSTR text);
PLATFORM_EXPORT void PlatformSetDebugOutputSink(PlatformDebugOutputSink sink);

// TRUE when a tracer (debugger) is attached to the process.
PLATFORM_EXPORT BOOL WINAPI IsDebuggerPresent(void);

// The process environment; names and values are UTF-8 in the environment,
// wide (or CP_ACP for the A form) here. Returns the length without the
// terminator when it fits, else the size needed including it; 0 with
// ERROR_ENVVAR_NOT_FOUND when the variable does not exist.
PLATFORM_EXPORT DWORD WINAPI GetEnvironmentVariableW(LPCWSTR lpName,
                                                     LPWSTR lpBuffer,
                                                     DWORD nSize);
PLATFORM_EXPORT DWORD WINAPI GetEnvironmentVariableA(LPCSTR lpName,
                                                     LPSTR lpBuffer,
                                                     DWORD nSize);
// lpValue NULL removes the variable.
PLATFORM_EXPORT BOOL WINAPI SetEnvironmentVariableW(LPCWSTR lpName,
                                                    LPCWSTR lpValue);
// Replaces each %NAME% of a defined variable by its value (undefined ones
// stay as written). Returns the size needed including the terminator.
PLATFORM_EXPORT DWORD WINAPI ExpandEnvironmentStringsW(LPCWSTR lpSrc,
                                                       LPWSTR lpDst,
                                                       DWORD nSize);

// File mappings backed by the paging file only (hFile INVALID_HANDLE_VALUE;
// other files fail with ERROR_NOT_SUPPORTED). A named mapping is shared by
// the user's processes through a /dev/shm file under the layer's per-user
// prefix; creating an existing name opens it (ERROR_ALREADY_EXISTS) with its
// first size. Unlike the platform, a named mapping's contents outlive its
// last handle until the process's world is cleaned up, so what other
// processes publish in it must be harmless when stale (window handles are:
// a stale one fails IsWindow and SendMessageW).
#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04
#define FILE_MAP_WRITE 0x0002
#define FILE_MAP_READ 0x0004
#define FILE_MAP_ALL_ACCESS 0x000F001F
PLATFORM_EXPORT HANDLE WINAPI
CreateFileMappingW(HANDLE hFile,
                   LPSECURITY_ATTRIBUTES lpFileMappingAttributes,
                   DWORD flProtect,
                   DWORD dwMaximumSizeHigh,
                   DWORD dwMaximumSizeLow,
                   LPCWSTR lpName);
PLATFORM_EXPORT HANDLE WINAPI OpenFileMappingW(DWORD dwDesiredAccess,
                                               BOOL bInheritHandle,
                                               LPCWSTR lpName);
// Maps from the offset to the end when dwNumberOfBytesToMap is 0. A view
// stays valid after its mapping handle is closed, until UnmapViewOfFile.
PLATFORM_EXPORT LPVOID WINAPI MapViewOfFile(HANDLE hFileMappingObject,
                                            DWORD dwDesiredAccess,
                                            DWORD dwFileOffsetHigh,
                                            DWORD dwFileOffsetLow,
                                            SIZE_T dwNumberOfBytesToMap);
PLATFORM_EXPORT BOOL WINAPI UnmapViewOfFile(LPCVOID lpBaseAddress);

#ifdef __cplusplus
}  // extern "C"

// C++ conveniences over the UTF-16LE helpers: whole strings, no terminator.
inline std::string PlatformWideToUtf16LEString(const std::wstring& text) {
  std::string out;
  if (text.empty())
    return out;
  int needed = PlatformWideToUtf16LE(text.data(), static_cast<int>(text.size()),
                                     nullptr, 0);
  out.resize(static_cast<size_t>(needed));
  PlatformWideToUtf16LE(text.data(), static_cast<int>(text.size()),
                        reinterpret_cast<BYTE*>(&out[0]), needed);
  return out;
}
inline std::wstring PlatformUtf16LEToWideString(const void* bytes,
                                                size_t size) {
  std::wstring out;
  if (size < 2)
    return out;
  const BYTE* p = static_cast<const BYTE*>(bytes);
  int needed = PlatformUtf16LEToWide(p, static_cast<int>(size), nullptr, 0);
  out.resize(static_cast<size_t>(needed));
  PlatformUtf16LEToWide(p, static_cast<int>(size), &out[0], needed);
  return out;
}
#endif  // __cplusplus

#endif  // PLATFORM_KERNEL_H_
