// A program that crashes the way its argument says, with the crash handler
// installed: segv, bus, ill, fpe, overflow, abort, exception, purecall;
// thread-overflow (a stack overflow on a thread the layer started),
// two-threads (two threads fault at the same moment) and closing (abort
// after the main window marked the program as closing).
// Each crashing line carries a "crash line" mark that the tests look for.

#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "app/crash_handler.h"
#include "base/at_exit.h"
#include "platform/kernel.h"

#define NO_SANITIZE \
  __attribute__((noinline, no_sanitize("address", "undefined")))

namespace {

volatile int g_zero = 0;
volatile char g_sink = 0;

NO_SANITIZE void CrashBySegv() {
  volatile int* address = reinterpret_cast<volatile int*>(16);
  *address = 1;  // crash line: segv
}

NO_SANITIZE void CrashByBus() {
  char path[] = "/tmp/crash_child_XXXXXX";
  int fd = mkstemp(path);
  unlink(path);
  volatile char* map = static_cast<volatile char*>(
      mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0));
  g_sink = map[0];  // crash line: bus
}

NO_SANITIZE void CrashByIll() {
  __builtin_trap();  // crash line: ill
}

NO_SANITIZE void CrashByFpe() {
  g_sink = static_cast<char>(10 / g_zero);  // crash line: fpe
}

NO_SANITIZE int Recurse(int depth) {
  volatile char block[4096];
  block[0] = static_cast<char>(depth);
  if (depth < 0)  // never: only keeps the compiler from calling it endless
    return 0;
  return Recurse(depth + 1) + block[0];  // crash line: overflow
}

DWORD WINAPI OverflowThread(void*) {
  return static_cast<DWORD>(Recurse(0));
}

pthread_barrier_t g_start_together;

DWORD WINAPI SegvThread(void*) {
  pthread_barrier_wait(&g_start_together);
  CrashBySegv();
  return 0;
}

// Runs |routine| on threads of the layer and waits for them (forever: the
// crash ends the process).
void RunOnThreads(LPTHREAD_START_ROUTINE routine, int count) {
  HANDLE threads[2];
  for (int i = 0; i < count; ++i)
    threads[i] = CreateThread(nullptr, 0, routine, nullptr, 0, nullptr);
  WaitForMultipleObjects(static_cast<DWORD>(count), threads, TRUE, INFINITE);
}

NO_SANITIZE void CrashByAbort() {
  abort();  // crash line: abort
}

NO_SANITIZE void CrashByException() {
  throw std::runtime_error("not caught");  // crash line: exception
}

class Base {
 public:
  Base() { CallLater(); }
  virtual ~Base() {}
  virtual void Later() = 0;
  NO_SANITIZE void CallLater() {
    Later();  // crash line: purecall
  }
};
class Derived : public Base {
 public:
  void Later() override {}
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2)
    return 2;
  base::AtExitManager exit_manager;
  InstallCrashHandlers(L"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
  std::string mode = argv[1];
  if (mode == "segv")
    CrashBySegv();
  else if (mode == "bus")
    CrashByBus();
  else if (mode == "ill")
    CrashByIll();
  else if (mode == "fpe")
    CrashByFpe();
  else if (mode == "overflow")
    return Recurse(0);
  else if (mode == "thread-overflow")
    RunOnThreads(&OverflowThread, 1);
  else if (mode == "two-threads") {
    pthread_barrier_init(&g_start_together, nullptr, 2);
    RunOnThreads(&SegvThread, 2);
  } else if (mode == "closing") {
    // As the main window does on the close that ends the program.
    HANDLE closing = CreateEventW(nullptr, FALSE, FALSE, L"Qirvo_CrashEvent");
    SetEvent(closing);
    CrashByAbort();
  } else if (mode == "abort")
    CrashByAbort();
  else if (mode == "exception")
    CrashByException();
  else if (mode == "purecall")
    Derived derived;
  return 0;
}
