// Threads on pthreads: thread objects and handles, the per-thread data and
// its end-of-thread work, suspension, priorities and thread times.

#include <errno.h>
#include <limits.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <deque>
#include <map>

#include "platform/kernel/sync.h"
#include "platform/kernel/thread_data.h"
#include "platform/kernel/thread_signals.h"

namespace platform {
namespace kernel {

namespace {

thread_local uint32_t t_tid = 0;
thread_local ThreadData* t_data = nullptr;
thread_local bool t_data_gone = false;
// For the suspend signal handler.
thread_local ThreadObject* t_thread_object = nullptr;

std::mutex& RegistryLock() {
  static std::mutex* lock = new std::mutex();
  return *lock;
}
std::map<uint32_t, std::weak_ptr<ThreadObject>>& Registry() {
  static auto* registry = new std::map<uint32_t, std::weak_ptr<ThreadObject>>();
  return *registry;
}

void Register(const std::shared_ptr<ThreadObject>& object) {
  std::lock_guard<std::mutex> hold(RegistryLock());
  Registry()[object->tid()] = object;
}

// Deletes the thread data at the very end of the thread (after the start
// routine's own end-of-thread work, for threads the layer started).
struct ThreadDataOwner {
  ~ThreadDataOwner() {
    if (!t_data)
      return;
    FinishCurrentThread(t_data->pending_exit_code);
    ThreadData* data = t_data;
    t_data = nullptr;
    t_data_gone = true;
    t_thread_object = nullptr;
    delete data;
  }
};
thread_local ThreadDataOwner t_owner;

// Kernel and user CPU times of a thread of this process, in 100 ns units.
bool ReadThreadCpuTimes(uint32_t tid, int64_t* kernel, int64_t* user) {
  char path[64];
  snprintf(path, sizeof(path), "/proc/self/task/%u/stat", tid);
  FILE* f = fopen(path, "re");
  if (!f)
    return false;
  char buf[1024];
  size_t n = fread(buf, 1, sizeof(buf) - 1, f);
  fclose(f);
  buf[n] = 0;
  const char* p = strrchr(buf, ')');  // the name may hold spaces
  if (!p)
    return false;
  unsigned long long utime = 0, stime = 0;
  // Fields after the name: state(3) ... utime(14) stime(15).
  int field = 2;
  const char* s = p + 1;
  while (*s && field < 13) {
    while (*s == ' ')
      ++s;
    while (*s && *s != ' ')
      ++s;
    ++field;
  }
  if (sscanf(s, " %llu %llu", &utime, &stime) != 2)
    return false;
  long hz = sysconf(_SC_CLK_TCK);
  if (hz <= 0)
    hz = 100;
  *user = static_cast<int64_t>(utime) * 10000000 / hz;
  *kernel = static_cast<int64_t>(stime) * 10000000 / hz;
  return true;
}

// ---------------------------------------------------------------------------
// Suspension of running threads: a real-time signal parks the thread in its
// handler until its suspend count drops to zero.

void SuspendHandler(int) {
  int saved_errno = errno;
  ThreadObject* self = t_thread_object;
  if (self) {
    self->parked.fetch_add(1, std::memory_order_seq_cst);
    FutexWake(&self->parked, false);
    for (;;) {
      uint32_t word = self->suspend_word.load(std::memory_order_acquire);
      if (self->suspend_count.load(std::memory_order_acquire) == 0)
        break;
      FutexWait(&self->suspend_word, word, false, -1);
    }
  }
  errno = saved_errno;
}

void InstallSuspendHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction sa;
    memset(&sa, 0, sizeof(sa));
    sa.sa_handler = SuspendHandler;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SuspendSignal(), &sa, nullptr);
  });
}

void WaitWhileSuspended(ThreadObject* self) {
  for (;;) {
    uint32_t word = self->suspend_word.load(std::memory_order_acquire);
    if (self->suspend_count.load(std::memory_order_acquire) == 0)
      return;
    FutexWait(&self->suspend_word, word, false, -1);
  }
}

}  // namespace

int64_t NowFileTime100ns() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return (static_cast<int64_t>(ts.tv_sec) + 11644473600LL) * 10000000 +
         ts.tv_nsec / 100;
}

ThreadObject::ThreadObject() : WaitableObject(ObjectType::kThread) {
  creation_time_100ns = NowFileTime100ns();
}

ThreadObject::~ThreadObject() {
  std::lock_guard<std::mutex> hold(RegistryLock());
  uint32_t id = tid();
  auto it = Registry().find(id);
  if (it != Registry().end() && it->second.expired())
    Registry().erase(it);
}

uint32_t ThreadObject::WaitForTid() const {
  uint32_t id;
  while ((id = tid()) == 0)
    FutexWait(tid_word(), 0, false, -1);
  return id;
}

bool ThreadObject::ended() {
  std::lock_guard<std::mutex> hold(lock_);
  return ended_;
}

DWORD ThreadObject::exit_code() {
  std::lock_guard<std::mutex> hold(lock_);
  return exit_code_;
}

void ThreadObject::MarkEnded(DWORD code) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (ended_)
      return;
    ended_ = true;
    exit_code_ = code;
    exit_time_100ns = NowFileTime100ns();
  }
  NotifyChanged();
}

uint32_t CurrentTid() {
  if (t_tid == 0)
    t_tid = static_cast<uint32_t>(syscall(SYS_gettid));
  return t_tid;
}

namespace {

// Makes the calling thread's data around its thread object (a new one for
// threads the layer did not start).
ThreadData* MakeThreadData(std::shared_ptr<ThreadObject> object) {
  (void)&t_owner;  // registers the owner's destructor for this thread
  ThreadData* data = new ThreadData();
  data->tid = CurrentTid();
  if (!object) {
    object = std::make_shared<ThreadObject>();
    object->set_tid(data->tid);
  }
  object->pthread = pthread_self();
  object->pthread_known.store(true, std::memory_order_release);
  data->thread = object;
  t_thread_object = object.get();
  t_data = data;
  Register(object);
  return data;
}

}  // namespace

ThreadData* CurrentThreadData() {
  if (t_data)
    return t_data;
  if (t_data_gone)
    return nullptr;
  return MakeThreadData(nullptr);
}

std::shared_ptr<ThreadObject> CurrentThreadObject() {
  ThreadData* data = CurrentThreadData();
  if (data)
    return data->thread;
  // The thread is ending: a fresh object that is already ended.
  auto object = std::make_shared<ThreadObject>();
  object->set_tid(CurrentTid());
  object->MarkEnded(0);
  return object;
}

std::shared_ptr<ThreadObject> FindThreadObject(uint32_t tid) {
  std::lock_guard<std::mutex> hold(RegistryLock());
  auto it = Registry().find(tid);
  if (it == Registry().end())
    return nullptr;
  return it->second.lock();
}

namespace {

// Joins the threads the layer started and only then marks them ended, so that
// a wait on a thread's handle returns once the thread is gone: its
// thread-local destructors and the thread-key destructors of other libraries
// (which free their per-thread state) have run. A process ended by a waiter
// right after the wait leaves nothing of the thread behind.
// Threads are joined in the order their routines end: end-of-thread work that
// waits for the handle of a thread ending after it waits for ever.
class ThreadReaper {
 public:
  static ThreadReaper& Get() {
    static ThreadReaper* reaper = new ThreadReaper();
    return *reaper;
  }

  // Makes the reaper safe across a fork before any thread can end: called
  // for every new thread.
  void PrepareForFork() {
    static std::once_flag fork_hooks;
    std::call_once(fork_hooks,
                   [] { pthread_atfork(BeforeFork, InParent, InChild); });
  }

  // Called by an ending thread as its last step of the layer's end-of-thread
  // work: once the thread is gone, the object is marked ended with the code.
  // The reaper's thread starts here, at the first end (again in a forked
  // child): a start of the process that ends no thread makes none. When it
  // cannot start, the thread lets go of itself and is marked ended at once.
  void Adopt(pthread_t thread,
             std::shared_ptr<ThreadObject> object,
             DWORD code) {
    if (!Start()) {
      pthread_detach(thread);
      object->MarkEnded(code);
      return;
    }
    {
      std::lock_guard<std::mutex> hold(lock_);
      pending_.push_back(Ending{thread, std::move(object), code});
    }
    queued_.fetch_add(1, std::memory_order_release);
    FutexWake(&queued_, false);
  }

 private:
  struct Ending {
    pthread_t thread{};
    std::shared_ptr<ThreadObject> object;
    DWORD code = 0;
  };

  bool Start() {
    if (running_.load(std::memory_order_acquire))
      return true;
    std::lock_guard<std::mutex> hold(lock_);
    if (running_.load(std::memory_order_relaxed))
      return true;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    bool started = pthread_create(&thread, &attr, Run, this) == 0;
    pthread_attr_destroy(&attr);
    if (started)
      pthread_setname_np(thread, "thread reaper");
    running_.store(started, std::memory_order_release);
    return started;
  }

  static void* Run(void* arg) {
    static_cast<ThreadReaper*>(arg)->Loop();
    return nullptr;
  }

  void Loop() {
    for (;;) {
      uint32_t word = queued_.load(std::memory_order_acquire);
      Ending ending;
      if (!Take(&ending)) {
        FutexWait(&queued_, word, false, -1);
        continue;
      }
      pthread_join(ending.thread, nullptr);
      ending.object->MarkEnded(ending.code);
    }
  }

  bool Take(Ending* ending) {
    std::lock_guard<std::mutex> hold(lock_);
    if (pending_.empty())
      return false;
    *ending = std::move(pending_.front());
    pending_.pop_front();
    return true;
  }

  // A forked child has no reaper and none of the parent's other threads: its
  // first new thread starts a reaper of its own. The parent's pending objects
  // are kept, not destroyed (their destructors take locks the parent's
  // threads may have held at the fork).
  static void BeforeFork() { Get().lock_.lock(); }
  static void InParent() { Get().lock_.unlock(); }
  static void InChild() {
    ThreadReaper& reaper = Get();
    for (Ending& ending : reaper.pending_)
      reaper.left_at_fork_.push_back(std::move(ending));
    reaper.pending_.clear();
    reaper.running_.store(false, std::memory_order_relaxed);
    reaper.lock_.unlock();
  }

  std::mutex lock_;
  std::deque<Ending> pending_;       // guarded by lock_
  std::deque<Ending> left_at_fork_;  // guarded by lock_
  std::atomic<uint32_t> queued_{0};  // bumped (and woken) on each Adopt
  std::atomic<bool> running_{false};
};

}  // namespace

void FinishCurrentThread(DWORD exit_code) {
  ThreadData* data = t_data;
  if (!data || data->finished)
    return;
  data->finished = true;
  RunFlsCallbacks(data);
  std::vector<std::shared_ptr<SyncObject>> owned;
  owned.swap(data->owned_mutexes);
  for (auto& mutex : owned)
    mutex->AbandonByCurrentThread();
  owned.clear();
  int64_t kernel_time = 0, user_time = 0;
  ThreadObject* object = data->thread.get();
  if (ReadThreadCpuTimes(data->tid, &kernel_time, &user_time)) {
    object->final_kernel_100ns = kernel_time;
    object->final_user_100ns = user_time;
  }
  if (object->joined_by_reaper)
    ThreadReaper::Get().Adopt(pthread_self(), data->thread, exit_code);
  else
    object->MarkEnded(exit_code);
}

// ---------------------------------------------------------------------------
// CreateThread.

namespace {

struct StartInfo {
  std::shared_ptr<ThreadObject> object;
  LPTHREAD_START_ROUTINE routine;
  LPVOID parameter;
};

// Runs the thread's end-of-thread work when the start routine returns or
// ExitThread unwinds the thread.
struct ThreadEnd {
  ~ThreadEnd() {
    if (t_data)
      FinishCurrentThread(t_data->pending_exit_code);
  }
};

// An alternate signal stack for the thread's life, so that a handler of
// SIGSEGV still runs when the thread overflows its own stack. One that is
// there already (a sanitizer's) stays, and so does its owner's clean-up.
class ScopedAltStack {
 public:
  ScopedAltStack() {
    stack_t current = {};
    if (sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE))
      return;
    // A guard page below catches a handler that outgrows it.
    void* memory = mmap(nullptr, kSize + kGuard, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED)
      return;
    mprotect(memory, kGuard, PROT_NONE);
    stack_t alt = {};
    alt.ss_sp = static_cast<char*>(memory) + kGuard;
    alt.ss_size = kSize;
    if (sigaltstack(&alt, nullptr) != 0) {
      munmap(memory, kSize + kGuard);
      return;
    }
    memory_ = memory;
  }
  ~ScopedAltStack() {
    if (!memory_)
      return;
    stack_t off = {};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    munmap(memory_, kSize + kGuard);
  }
  ScopedAltStack(const ScopedAltStack&) = delete;
  ScopedAltStack& operator=(const ScopedAltStack&) = delete;

 private:
  static constexpr size_t kSize = 128 * 1024;
  static constexpr size_t kGuard = 4096;
  void* memory_ = nullptr;
};

void* ThreadStart(void* arg) {
  ScopedAltStack alt_stack;
  std::unique_ptr<StartInfo> info(static_cast<StartInfo*>(arg));
  ThreadObject* object = info->object.get();
  object->set_tid(CurrentTid());
  ThreadData* data = MakeThreadData(std::move(info->object));
  // Tell CreateThread the id.
  FutexWake(object->tid_word(), false);
  WaitWhileSuspended(object);
  {
    ThreadEnd end;
    data->pending_exit_code = 0;
    DWORD code = info->routine(info->parameter);
    data->pending_exit_code = code;
  }
  return nullptr;
}

constexpr SIZE_T kDefaultStackSize = 1024 * 1024;
constexpr SIZE_T kMinimumStackSize = 128 * 1024;

std::shared_ptr<ThreadObject> LookupThread(HANDLE handle) {
  if (handle == PLATFORM_CURRENT_THREAD_PSEUDO_HANDLE)
    return CurrentThreadObject();
  return HandleTable::Get().LookupAs<ThreadObject>(handle, ObjectType::kThread);
}

}  // namespace

}  // namespace kernel
}  // namespace platform

using platform::HandleTable;
using platform::ObjectType;
using platform::kernel::CurrentThreadData;
using platform::kernel::CurrentThreadObject;
using platform::kernel::CurrentTid;
using platform::kernel::FutexWait;
using platform::kernel::FutexWake;
using platform::kernel::LookupThread;
using platform::kernel::ThreadObject;

extern "C" {

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes,
                           SIZE_T dwStackSize,
                           LPTHREAD_START_ROUTINE lpStartAddress,
                           LPVOID lpParameter,
                           DWORD dwCreationFlags,
                           LPDWORD lpThreadId) {
  if (!lpStartAddress) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto object = std::make_shared<ThreadObject>();
  if (dwCreationFlags & CREATE_SUSPENDED)
    object->suspend_count.store(1);
  SIZE_T stack =
      dwStackSize ? dwStackSize : platform::kernel::kDefaultStackSize;
  if (stack < platform::kernel::kMinimumStackSize)
    stack = platform::kernel::kMinimumStackSize;
#if defined(__SANITIZE_ADDRESS__)
  stack *= 2;  // instrumented frames are larger
#endif
  long page = sysconf(_SC_PAGESIZE);
  stack = (stack + page - 1) / page * page;

  platform::kernel::ThreadReaper::Get().PrepareForFork();
  object->joined_by_reaper = true;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, stack);
  auto* info =
      new platform::kernel::StartInfo{object, lpStartAddress, lpParameter};
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, platform::kernel::ThreadStart, info);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete info;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  HANDLE handle = HandleTable::Get().Insert(object);
  if (!handle)
    return nullptr;  // the thread runs on; nobody can wait for it
  // The id is the kernel's, known once the thread runs. Waiting for it here
  // only when asked keeps a start off the creator's path: on a busy machine
  // a new thread may wait milliseconds for a processor.
  if (lpThreadId)
    *lpThreadId = object->WaitForTid();
  return handle;
}

DWORD WINAPI ResumeThread(HANDLE hThread) {
  std::shared_ptr<ThreadObject> object = LookupThread(hThread);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return static_cast<DWORD>(-1);
  }
  uint32_t count = object->suspend_count.load();
  for (;;) {
    if (count == 0)
      return 0;
    if (object->suspend_count.compare_exchange_weak(count, count - 1))
      break;
  }
  object->suspend_word.fetch_add(1);
  FutexWake(&object->suspend_word, false);
  return count;
}

DWORD WINAPI SuspendThread(HANDLE hThread) {
  std::shared_ptr<ThreadObject> object = LookupThread(hThread);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return static_cast<DWORD>(-1);
  }
  if (object->ended()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return static_cast<DWORD>(-1);
  }
  if (object->suspend_count.load() >= 127) {  // MAXIMUM_SUSPEND_COUNT
    SetLastError(ERROR_SIGNAL_REFUSED);
    return static_cast<DWORD>(-1);
  }
  platform::kernel::InstallSuspendHandler();
  uint32_t parked = object->parked.load();
  uint32_t previous = object->suspend_count.fetch_add(1);
  object->suspend_word.fetch_add(1);
  if (previous != 0 || !object->pthread_known.load())
    return previous;  // already parked, or not started yet (parks at start)
  if (object->tid() == CurrentTid()) {
    platform::kernel::WaitWhileSuspended(object.get());
    return previous;
  }
  if (syscall(SYS_tgkill, getpid(), object->tid(),
              platform::kernel::SuspendSignal()) != 0) {
    object->suspend_count.fetch_sub(1);
    SetLastError(ERROR_ACCESS_DENIED);
    return static_cast<DWORD>(-1);
  }
  // Return once the thread is parked (or has ended, or was resumed by another
  // thread meanwhile).
  while (object->parked.load() == parked && !object->ended() &&
         object->suspend_count.load() != 0) {
    FutexWait(&object->parked, parked, false,
              platform::kernel::MonotonicNowNs() + 1000000);
  }
  return previous;
}

BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
  std::shared_ptr<ThreadObject> object = LookupThread(hThread);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!lpExitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpExitCode = object->exit_code();
  return TRUE;
}

void WINAPI ExitThread(DWORD dwExitCode) {
  platform::kernel::ThreadData* data = CurrentThreadData();
  if (data)
    data->pending_exit_code = dwExitCode;
  pthread_exit(nullptr);
}

DWORD WINAPI GetCurrentThreadId(void) {
  return CurrentTid();
}

DWORD WINAPI GetCurrentProcessId(void) {
  return static_cast<DWORD>(getpid());
}

DWORD WINAPI GetThreadId(HANDLE Thread) {
  std::shared_ptr<ThreadObject> object = LookupThread(Thread);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return object->WaitForTid();
}

HANDLE WINAPI GetCurrentThread(void) {
  return PLATFORM_CURRENT_THREAD_PSEUDO_HANDLE;
}

HANDLE WINAPI GetCurrentProcess(void) {
  return PLATFORM_CURRENT_PROCESS_PSEUDO_HANDLE;
}

BOOL WINAPI SetThreadPriority(HANDLE hThread, int nPriority) {
  int nice_value;
  switch (nPriority) {
    case THREAD_PRIORITY_IDLE:
      nice_value = 19;
      break;
    case THREAD_PRIORITY_LOWEST:
      nice_value = 10;
      break;
    case THREAD_PRIORITY_BELOW_NORMAL:
      nice_value = 5;
      break;
    case THREAD_PRIORITY_NORMAL:
      nice_value = 0;
      break;
    case THREAD_PRIORITY_ABOVE_NORMAL:
      nice_value = -5;
      break;
    case THREAD_PRIORITY_HIGHEST:
      nice_value = -10;
      break;
    case THREAD_PRIORITY_TIME_CRITICAL:
      nice_value = -20;
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
  std::shared_ptr<ThreadObject> object = LookupThread(hThread);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  object->priority = nPriority;
  if (!object->ended())
    setpriority(PRIO_PROCESS, static_cast<id_t>(object->WaitForTid()),
                nice_value);  // best effort
  return TRUE;
}

int WINAPI GetThreadPriority(HANDLE hThread) {
  std::shared_ptr<ThreadObject> object = LookupThread(hThread);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return THREAD_PRIORITY_ERROR_RETURN;
  }
  return object->priority;
}

static void SetFileTime100ns(LPFILETIME out, int64_t value) {
  if (!out)
    return;
  out->dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(value));
  out->dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(value) >> 32);
}

BOOL WINAPI GetThreadTimes(HANDLE hThread,
                           LPFILETIME lpCreationTime,
                           LPFILETIME lpExitTime,
                           LPFILETIME lpKernelTime,
                           LPFILETIME lpUserTime) {
  std::shared_ptr<ThreadObject> object = LookupThread(hThread);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  int64_t kernel_time = 0, user_time = 0;
  if (object->ended()) {
    kernel_time = object->final_kernel_100ns;
    user_time = object->final_user_100ns;
  } else {
    platform::kernel::ReadThreadCpuTimes(object->WaitForTid(), &kernel_time,
                                         &user_time);
  }
  SetFileTime100ns(lpCreationTime, object->creation_time_100ns);
  SetFileTime100ns(lpExitTime, object->ended() ? object->exit_time_100ns : 0);
  SetFileTime100ns(lpKernelTime, kernel_time);
  SetFileTime100ns(lpUserTime, user_time);
  return TRUE;
}

}  // extern "C"
