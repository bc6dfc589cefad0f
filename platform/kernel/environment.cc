// Last error, the environment, debug output and the debugger check.

#include <errno.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <wchar.h>

#include <atomic>
#include <mutex>
#include <string>

#include "platform/kernel.h"
#include "platform/kernel/text.h"

using platform::kernel::Utf8ToWide;
using platform::kernel::WideToUtf8;

namespace {

thread_local DWORD t_last_error = 0;
std::atomic<PlatformDebugOutputSink> g_debug_sink{nullptr};
// setenv/getenv are not safe against each other; the layer's own calls take
// this lock.
std::mutex g_env_lock;

// The lock is held until the value is copied, because getenv returns a pointer into the
// environment that a later setenv may invalidate. A variable set to an empty value is found and
// gives true.
bool LookupEnv(const std::wstring& name, std::wstring* value) {
  if (name.empty() || name.find(L'=') != std::wstring::npos)
    return false;
  std::string key = WideToUtf8(name);
  std::lock_guard<std::mutex> hold(g_env_lock);
  const char* found = getenv(key.c_str());
  if (!found)
    return false;
  *value = Utf8ToWide(found, strlen(found));
  return true;
}

// Copies with the documented sizing: the length without the terminator when
// it fits, else the size needed including it.
DWORD CopyOut(const std::wstring& value, LPWSTR buffer, DWORD size) {
  // "abc" needs size 4: with 4 it is copied and 3 is returned; with 3 the buffer stays untouched
  // and 4 is returned.
  if (value.size() + 1 > size)
    return static_cast<DWORD>(value.size() + 1);
  wmemcpy(buffer, value.data(), value.size());
  buffer[value.size()] = 0;
  return static_cast<DWORD>(value.size());
}

}  // namespace

extern "C" {

DWORD WINAPI GetLastError(void) {
  return t_last_error;
}

void WINAPI SetLastError(DWORD dwErrCode) {
  t_last_error = dwErrCode;
}

DWORD WINAPI GetEnvironmentVariableW(LPCWSTR lpName,
                                     LPWSTR lpBuffer,
                                     DWORD nSize) {
  std::wstring value;
  if (!lpName || !LookupEnv(lpName, &value)) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  // Size 0 makes CopyOut return the needed size before it would write through the null pointer.
  if (!lpBuffer)
    nSize = 0;
  DWORD result = CopyOut(value, lpBuffer, nSize);
  // An empty variable can return 0 just as a missing one does; clearing the last error lets
  // callers tell the two apart.
  SetLastError(ERROR_SUCCESS);
  return result;
}

DWORD WINAPI GetEnvironmentVariableA(LPCSTR lpName,
                                     LPSTR lpBuffer,
                                     DWORD nSize) {
  if (!lpName) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  // n counts the terminator, which the resize below drops. If the conversion fails, name ends up
  // empty and LookupEnv refuses it.
  int n = MultiByteToWideChar(CP_ACP, 0, lpName, -1, nullptr, 0);
  std::wstring name(static_cast<size_t>(n > 0 ? n : 1), L'\0');
  MultiByteToWideChar(CP_ACP, 0, lpName, -1, &name[0], n);
  name.resize(wcslen(name.c_str()));
  std::wstring value;
  if (!LookupEnv(name, &value)) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  // WideCharToMultiByte refuses length 0, so an empty value is handled apart. The count excludes
  // the terminator, hence the + 1 below: two double-byte characters are 4 bytes and need an nSize
  // of 5.
  int bytes = value.empty()
                  ? 0
                  : WideCharToMultiByte(CP_ACP, 0, value.data(),
                                        static_cast<int>(value.size()), nullptr,
                                        0, nullptr, nullptr);
  if (!lpBuffer || static_cast<DWORD>(bytes) + 1 > nSize) {
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(bytes) + 1;
  }
  if (bytes > 0)
    WideCharToMultiByte(CP_ACP, 0, value.data(), static_cast<int>(value.size()),
                        lpBuffer, bytes, nullptr, nullptr);
  lpBuffer[bytes] = 0;
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(bytes);
}

BOOL WINAPI SetEnvironmentVariableW(LPCWSTR lpName, LPCWSTR lpValue) {
  if (!lpName || !*lpName || wcschr(lpName, L'=')) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string key = WideToUtf8(lpName, wcslen(lpName));
  std::lock_guard<std::mutex> hold(g_env_lock);
  // A null value removes the variable, and removing one that is not there succeeds. An empty value
  // keeps the variable, set to nothing.
  int rc = lpValue ? setenv(key.c_str(),
                            WideToUtf8(lpValue, wcslen(lpValue)).c_str(), 1)
                   : unsetenv(key.c_str());
  if (rc != 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return TRUE;
}

DWORD WINAPI ExpandEnvironmentStringsW(LPCWSTR lpSrc,
                                       LPWSTR lpDst,
                                       DWORD nSize) {
  if (!lpSrc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // One pass from left to right; inserted values are not scanned again, so a '%' in them is plain
  // text. With A undefined and B set to x, %A%B% gives %Ax: the second '%' first closes A's name
  // and then opens B's. An empty pair %% stays as it is.
  std::wstring src = lpSrc, out;
  size_t i = 0;
  while (i < src.size()) {
    if (src[i] == L'%') {
      size_t close = src.find(L'%', i + 1);
      if (close != std::wstring::npos) {
        std::wstring value;
        if (close > i + 1 &&
            LookupEnv(src.substr(i + 1, close - i - 1), &value)) {
          out += value;
          i = close + 1;
          continue;
        }
        // Not a variable: keep the first '%' and go on from the second.
        out.append(src, i, close - i);
        i = close;
        continue;
      }
    }
    out += src[i++];
  }
  // The count includes the terminator and is returned whether or not the text was written; a
  // buffer that is too small is left untouched.
  DWORD needed = static_cast<DWORD>(out.size() + 1);
  if (lpDst && nSize >= needed) {
    wmemcpy(lpDst, out.data(), out.size());
    lpDst[out.size()] = 0;
  }
  return needed;
}

void PlatformSetDebugOutputSink(PlatformDebugOutputSink sink) {
  g_debug_sink.store(sink);
}

namespace {

// Read once, when the library is loaded and no other thread runs: getenv()
// on the tracing threads would race a module that sets the environment
// later (the web module does), and glibc's getenv is not safe against that.
const bool g_debug_to_standard_error = [] {
  // An empty value counts as off, and setting the variable after the load has no effect.
  const char* env = getenv("PLATFORM_DEBUG_OUTPUT");
  return env && *env;
}();

bool DebugOutputToStandardError() {
  return g_debug_to_standard_error;
}

}  // namespace

void WINAPI OutputDebugStringW(LPCWSTR lpOutputString) {
  if (!lpOutputString)
    return;
  // Loaded once, so the test and the call use the same pointer even if the sink is changed
  // meanwhile. The sink gets the text as passed; the prefix and the added newline are for standard
  // error alone.
  PlatformDebugOutputSink sink = g_debug_sink.load();
  if (sink)
    sink(lpOutputString);
  if (DebugOutputToStandardError()) {
    std::string text =
        "[debug] " + WideToUtf8(lpOutputString, wcslen(lpOutputString));
    if (text.empty() || text.back() != '\n')
      text += '\n';
    ssize_t ignored = write(STDERR_FILENO, text.data(), text.size());
    (void)ignored;
  }
}

void WINAPI OutputDebugStringA(LPCSTR lpOutputString) {
  // Callers trace from hot paths (the player's progress tick): with nobody
  // listening the text is not even converted.
  if (!lpOutputString ||
      (!g_debug_sink.load() && !DebugOutputToStandardError()))
    return;
  int n = MultiByteToWideChar(CP_ACP, 0, lpOutputString, -1, nullptr, 0);
  if (n <= 0)
    return;
  std::wstring text(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, lpOutputString, -1, &text[0], n);
  OutputDebugStringW(text.c_str());
}

BOOL WINAPI IsDebuggerPresent(void) {
  // The kernel gives the tracing process's id on the TracerPid line, 0 when there is none. A file
  // that cannot be opened counts as no debugger.
  FILE* f = fopen("/proc/self/status", "re");
  if (!f)
    return FALSE;
  char line[256];
  BOOL traced = FALSE;
  while (fgets(line, sizeof(line), f)) {
    if (strncmp(line, "TracerPid:", 10) == 0) {
      traced = atoi(line + 10) != 0;
      break;
    }
  }
  fclose(f);
  return traced;
}

void WINAPI Sleep(DWORD dwMilliseconds) {
  SleepEx(dwMilliseconds, FALSE);
}

DWORD WINAPI SleepEx(DWORD dwMilliseconds, BOOL bAlertable) {
  if (dwMilliseconds == 0) {
    sched_yield();
    return 0;
  }
  if (dwMilliseconds == INFINITE) {
    // pause returns once a signal handler has run, so it is called again.
    for (;;)
      pause();
  }
  struct timespec ts;
  // With an absolute deadline, a wait interrupted by a signal is retried towards the same moment
  // and does not grow longer. The nanoseconds may carry: 1500 ms added to a tv_nsec of 900,000,000
  // gives 1,400,000,000, so tv_sec grows by 1 + 1 and 400,000,000 remains.
  clock_gettime(CLOCK_MONOTONIC, &ts);
  int64_t ns =
      ts.tv_nsec + static_cast<int64_t>(dwMilliseconds % 1000) * 1000000;
  ts.tv_sec += dwMilliseconds / 1000 + ns / 1000000000;
  ts.tv_nsec = ns % 1000000000;
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) ==
         EINTR) {
  }
  return 0;
}

BOOL WINAPI SwitchToThread(void) {
  sched_yield();
  return TRUE;
}

}  // extern "C"
