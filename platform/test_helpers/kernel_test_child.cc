// A second process for the kernel tests: opens named objects and acts on
// them as told by its arguments. Exit codes: 0 done / signalled / acquired,
// 1 timed out, 2 error, 3 acquired abandoned.
//
//   set-event <name>
//   wait-event <name> <ms>
//   try-mutex <name> <ms>                 acquires, releases, reports
//   hold-mutex-and-exit <mutex> <ready-event> <ms>
//       acquires the mutex, sets the event, sleeps, then ends the process
//       without releasing (_exit)
//   hold-mutex-and-kill <mutex> <ready-event> <ms>
//       the same, ending with SIGKILL
//   release-semaphore <name> <count>

#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "platform/kernel.h"

namespace {

std::wstring Wide(const char* text) {
  std::wstring out;
  for (const char* p = text; *p; ++p)
    out += static_cast<wchar_t>(static_cast<unsigned char>(*p));
  return out;
}

int WaitResult(DWORD result) {
  switch (result) {
    case WAIT_OBJECT_0:
      return 0;
    case WAIT_TIMEOUT:
      return 1;
    case WAIT_ABANDONED:
      return 3;
    default:
      return 2;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3)
    return 2;
  std::string command = argv[1];
  std::wstring name = Wide(argv[2]);
  if (command == "set-event") {
    HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, name.c_str());
    if (!event)
      return 2;
    return SetEvent(event) ? 0 : 2;
  }
  if (command == "wait-event" && argc >= 4) {
    HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, name.c_str());
    if (!event)
      return 2;
    return WaitResult(
        WaitForSingleObject(event, static_cast<DWORD>(atoi(argv[3]))));
  }
  if (command == "try-mutex" && argc >= 4) {
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
    if (!mutex)
      return 2;
    int rc = WaitResult(
        WaitForSingleObject(mutex, static_cast<DWORD>(atoi(argv[3]))));
    if (rc == 0 || rc == 3) {
      if (!ReleaseMutex(mutex))
        return 2;
    }
    return rc;
  }
  if ((command == "hold-mutex-and-exit" || command == "hold-mutex-and-kill") &&
      argc >= 5) {
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
    HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, Wide(argv[3]).c_str());
    if (!mutex || !ready)
      return 2;
    // Long: the mutex is free, and only a hang would come near it.
    DWORD result = WaitForSingleObject(mutex, 120000);
    if (result != WAIT_OBJECT_0 && result != WAIT_ABANDONED)
      return 2;
    SetEvent(ready);
    Sleep(static_cast<DWORD>(atoi(argv[4])));
    if (command == "hold-mutex-and-kill")
      raise(SIGKILL);
    _exit(0);
  }
  if (command == "release-semaphore" && argc >= 4) {
    HANDLE semaphore =
        OpenSemaphoreW(SEMAPHORE_MODIFY_STATE, FALSE, name.c_str());
    if (!semaphore)
      return 2;
    return ReleaseSemaphore(semaphore, atoi(argv[3]), nullptr) ? 0 : 2;
  }
  return 2;
}
