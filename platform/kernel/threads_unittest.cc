// Threads, thread handles, TLS and FLS, critical sections, interlocked calls.

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/kernel.h"
#include "support/poll.h"
#include "support/thread_wakeups.h"
#include "wait_test_util.h"

namespace {

using platform::kernel::kNoHangMs;

// Drives the Win32 thread, thread-local, critical-section and interlocked calls on a POSIX host
// and checks their results, using pthreads, fork and std::thread where a test needs something from
// outside that API. Each thread routine gets its input through the void pointer, usually the
// address of an object on the test's stack, so a test waits for the thread before it returns.
// Events serve as gates that keep a thread alive until the test has checked it. Waits on thread
// handles carry a time limit, so a thread that never ends shows up as a failed check.
DWORD WINAPI ReturnParameter(LPVOID p) {
  Sleep(20);
  return static_cast<DWORD>(reinterpret_cast<uintptr_t>(p));
}

// Lives on the stack of the test, which also creates and closes the gate; it has to outlast the
// thread that reads it.
struct GatedExit {
  HANDLE gate;
  DWORD code;
};

// Ends only once the test opens the gate, so "still running" can be checked
// without racing the thread's end.
DWORD WINAPI ReturnAfterGate(LPVOID p) {
  GatedExit* exit = static_cast<GatedExit*>(p);
  WaitForSingleObject(exit->gate, INFINITE);
  return exit->code;
}

TEST(ThreadTest, ExitCodeAndWaitableHandle) {
  DWORD id = 0;
  // Manual reset, initially closed: once set it stays set, so the thread gets through whether it
  // reaches its wait before or after SetEvent.
  GatedExit exit{CreateEventW(nullptr, TRUE, FALSE, nullptr), 42};
  HANDLE t = CreateThread(nullptr, 0, ReturnAfterGate, &exit, 0, &id);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());
  EXPECT_EQ(GetThreadId(t), id);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  // The query succeeds for a running thread too and yields STILL_ACTIVE. With the gate still
  // closed, neither this check nor the zero-length wait depends on timing.
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_TIMEOUT);
  SetEvent(exit.gate);
  EXPECT_EQ(WaitForSingleObject(t, kNoHangMs), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 42u);
  // Stays signalled.
  EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(t));
  EXPECT_TRUE(CloseHandle(exit.gate));
}

// The initial values cannot be mistaken for results: 0 is no thread id, and -100 lies outside the
// range of nice values.
struct IdAndNice {
  HANDLE gate;
  std::atomic<DWORD> id{0};
  std::atomic<int> nice{-100};
};

DWORD WINAPI ReportIdAndNiceAfterGate(LPVOID p) {
  IdAndNice* seen = static_cast<IdAndNice*>(p);
  seen->id = GetCurrentThreadId();
  WaitForSingleObject(seen->gate, INFINITE);
  // With PRIO_PROCESS and 0, Linux reports the calling thread's own nice value. It is read after
  // the gate so that the test's SetThreadPriority has already happened.
  seen->nice = getpriority(PRIO_PROCESS, 0);
  return 0;
}

// CreateThread returns before the new thread has run unless its id is asked
// for; what needs the id later waits for it, and never acts on the caller.
TEST(ThreadTest, IdAndPriorityReachAThreadNotWaitedFor) {
  const int own_nice = getpriority(PRIO_PROCESS, 0);
  // Lowering a nice value generally needs privilege. A thread started from nice 10, for example,
  // would inherit 10 and could not be moved to the 5 this test expects.
  if (own_nice > 5)
    GTEST_SKIP() << "a thread may not be raised back to nice 5 here";
  IdAndNice seen;
  seen.gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE t =
      CreateThread(nullptr, 0, ReportIdAndNiceAfterGate, &seen, 0, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_BELOW_NORMAL));
  // An id of 0 would mean the caller to the system's priority calls, so this checks that the
  // change did not land on the test's own thread.
  EXPECT_EQ(getpriority(PRIO_PROCESS, 0), own_nice);
  const DWORD id = GetThreadId(t);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());
  FILETIME times[4] = {};
  EXPECT_TRUE(GetThreadTimes(t, &times[0], &times[1], &times[2], &times[3]));
  // Opened only after the priority was set; the thread samples its nice value behind the gate and
  // must see 5.
  SetEvent(seen.gate);
  ASSERT_EQ(WaitForSingleObject(t, kNoHangMs), WAIT_OBJECT_0);
  EXPECT_EQ(seen.id.load(), id);
  EXPECT_EQ(seen.nice.load(), 5);
  CloseHandle(t);
  CloseHandle(seen.gate);
}

struct Flag {
  std::atomic<bool>* destroyed;
  ~Flag() { *destroyed = true; }
};

// ExitThread does not return, so the flag's destructor can run only if the call unwinds this
// frame.
DWORD WINAPI CallsExitThread(LPVOID p) {
  Flag flag{static_cast<std::atomic<bool>*>(p)};
  ExitThread(7);
}

TEST(ThreadTest, ExitThreadSetsTheCodeAndUnwinds) {
  std::atomic<bool> destroyed{false};
  HANDLE t = CreateThread(nullptr, 0, CallsExitThread, &destroyed, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(t, kNoHangMs), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(t, &code);
  EXPECT_EQ(code, 7u);
  // Read right after the wait, so the unwinding must have finished before the handle was
  // signalled.
  EXPECT_TRUE(destroyed.load());
  CloseHandle(t);
}

DWORD WINAPI CountUp(LPVOID p) {
  auto* counter = static_cast<std::atomic<int>*>(p);
  for (int i = 0; i < 200; ++i) {
    ++*counter;
    Sleep(1);
  }
  return 0;
}

TEST(ThreadTest, CreateSuspendedRunsOnlyAfterResume) {
  std::atomic<int> counter{0};
  DWORD id = 0;
  HANDLE t =
      CreateThread(nullptr, 64 * 1024, CountUp, &counter,
                   CREATE_SUSPENDED | STACK_SIZE_PARAM_IS_A_RESERVATION, &id);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(id, 0u);
  // Gives a thread that wrongly ignored CREATE_SUSPENDED time to count; CountUp adds one about
  // every millisecond.
  Sleep(50);
  EXPECT_EQ(counter.load(), 0);
  // ResumeThread returns the suspend count from before the call: 1 here, and 0 below once the
  // thread has ended.
  EXPECT_EQ(ResumeThread(t), 1u);
  EXPECT_EQ(WaitForSingleObject(t, kNoHangMs), WAIT_OBJECT_0);
  EXPECT_EQ(counter.load(), 200);
  EXPECT_EQ(ResumeThread(t), 0u);
  CloseHandle(t);
}

// Runs until the counter turns negative, which is how the test tells it to stop.
DWORD WINAPI Spin(LPVOID p) {
  auto* counter = static_cast<std::atomic<int>*>(p);
  while (counter->load() >= 0)
    counter->fetch_add(1);
  return 0;
}

TEST(ThreadTest, SuspendThreadStopsARunningThread) {
  std::atomic<int> counter{0};
  HANDLE t = CreateThread(nullptr, 0, Spin, &counter, 0, nullptr);
  // Makes sure the thread is really running, so that the suspension interrupts it in mid-loop.
  while (counter.load() < 1000)
    SwitchToThread();
  EXPECT_EQ(SuspendThread(t), 0u);
  EXPECT_EQ(SuspendThread(t), 1u);
  // Sampled after SuspendThread returned, so the thread must already have stopped by then; one
  // more increment would break the comparison below.
  int frozen = counter.load();
  Sleep(50);
  EXPECT_EQ(counter.load(), frozen);
  // Two suspensions need two resumes: the count goes from 2 to 1 here, and only the next call lets
  // the thread run.
  EXPECT_EQ(ResumeThread(t), 2u);
  Sleep(20);
  EXPECT_EQ(counter.load(), frozen);  // still suspended once
  EXPECT_EQ(ResumeThread(t), 1u);
  while (counter.load() == frozen)
    SwitchToThread();
  // Far below zero, so an increment already under way cannot bring the counter back up:
  // -1000000000 plus 1 still ends the loop.
  counter.store(-1000000000);
  EXPECT_EQ(WaitForSingleObject(t, kNoHangMs), WAIT_OBJECT_0);
  CloseHandle(t);
}

TEST(ThreadTest, DuplicatedCurrentThreadHandleIsWaitable) {
  HANDLE handle = nullptr;
  DWORD id = 0;
  std::thread other([&] {
    id = GetCurrentThreadId();
    // GetCurrentThread gives a pseudo handle that means whichever thread uses it, so the
    // duplication has to happen inside the thread itself. The duplicate outlives the thread and is
    // closed by the test.
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(),
                    GetCurrentProcess(), &handle, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
  });
  other.join();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(GetThreadId(handle), id);
  EXPECT_EQ(WaitForSingleObject(handle, kNoHangMs), WAIT_OBJECT_0);
  CloseHandle(handle);
}

TEST(ThreadTest, PriorityIsRecorded) {
  // Created suspended so that the thread cannot end while its priority is being changed and read
  // back.
  HANDLE t = CreateThread(nullptr, 0, ReturnParameter, nullptr,
                          CREATE_SUSPENDED, nullptr);
  EXPECT_EQ(GetThreadPriority(t), THREAD_PRIORITY_NORMAL);
  EXPECT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_BELOW_NORMAL));
  EXPECT_EQ(GetThreadPriority(t), THREAD_PRIORITY_BELOW_NORMAL);
  EXPECT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_NORMAL));
  EXPECT_EQ(GetThreadPriority(t), THREAD_PRIORITY_NORMAL);
  EXPECT_FALSE(SetThreadPriority(t, 5));
  ResumeThread(t);
  WaitForSingleObject(t, kNoHangMs);
  FILETIME created, ended, kernel_time, user_time;
  EXPECT_TRUE(GetThreadTimes(t, &created, &ended, &kernel_time, &user_time));
  // A FILETIME counts 100 ns units from 1601, so any present-day time has a nonzero high half,
  // while the low half may be zero by chance.
  EXPECT_NE(created.dwHighDateTime, 0u);
  EXPECT_NE(ended.dwHighDateTime, 0u);
  CloseHandle(t);
}

TEST(ThreadTest, ManyThreadsWaitAll) {
  std::vector<HANDLE> threads;
  for (int i = 0; i < 32; ++i)
    threads.push_back(CreateThread(nullptr, 0, ReturnParameter,
                                   reinterpret_cast<LPVOID>(i), 0, nullptr));
  // TRUE asks for all 32 handles, within the API's limit of 64, so every exit code is final when
  // the loop below reads it.
  EXPECT_EQ(WaitForMultipleObjects(32, threads.data(), TRUE, kNoHangMs),
            WAIT_OBJECT_0);
  for (int i = 0; i < 32; ++i) {
    DWORD code;
    GetExitCodeThread(threads[i], &code);
    EXPECT_EQ(code, static_cast<DWORD>(i));
    CloseHandle(threads[i]);
  }
}

// Another library's per-thread state, freed by its thread-key destructor
// after the thread's routine returned. The destructor is slow, so a wait that
// returned at the routine's end would find the state still held.
struct LibraryUser {
  DWORD code;
  std::atomic<bool> freed{false};
};
pthread_key_t g_library_key;

void FreeLibraryState(void* user) {
  Sleep(100);
  static_cast<LibraryUser*>(user)->freed = true;
}

DWORD WINAPI HoldsLibraryState(LPVOID p) {
  // The value must not be null, because pthreads runs a key's destructor only for non-null values.
  pthread_setspecific(g_library_key, p);
  return static_cast<LibraryUser*>(p)->code;
}

TEST(ThreadTest, AWaitReturnsOnceTheThreadsKeyDestructorsRan) {
  // Static, so the key is made only once even when the test is repeated in one process; the key is
  // never deleted.
  static const int key_made =
      pthread_key_create(&g_library_key, FreeLibraryState);
  ASSERT_EQ(key_made, 0);
  // A thread that runs on meanwhile is not reported ended with the other.
  GatedExit gated{CreateEventW(nullptr, TRUE, FALSE, nullptr), 3};
  HANDLE running =
      CreateThread(nullptr, 0, ReturnAfterGate, &gated, 0, nullptr);
  LibraryUser user{9};
  HANDLE t = CreateThread(nullptr, 0, HoldsLibraryState, &user, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(t, kNoHangMs), WAIT_OBJECT_0);
  EXPECT_TRUE(user.freed.load());
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 9u);
  EXPECT_EQ(WaitForSingleObject(running, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(GetExitCodeThread(running, &code));
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  SetEvent(gated.gate);
  EXPECT_EQ(WaitForSingleObject(running, kNoHangMs), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeThread(running, &code));
  EXPECT_EQ(code, 3u);
  CloseHandle(t);
  CloseHandle(running);
  CloseHandle(gated.gate);
}

DWORD WINAPI ReturnsFour(LPVOID) {
  return 4;
}

// A child forked after threads ran has none of the parent's threads, the one
// that joins ending threads included: its own threads still end, and that one
// starts only when the first of them ends.
TEST(ThreadTest, ThreadsOfAForkedChildEnd) {
  // The handle stays open across the fork: otherwise the joining thread may
  // be freeing the ended thread's object, holding locks the child needs.
  HANDLE before = CreateThread(nullptr, 0, ReturnsFour, nullptr, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(before, kNoHangMs), WAIT_OBJECT_0);
  // Only the calling thread exists in the child, so whatever the child waits for must be done by
  // threads it starts itself.
  pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // The thread that joins ending threads starts at the first end, not
    // at the first start.
    GatedExit gated{CreateEventW(nullptr, TRUE, FALSE, nullptr), 4};
    HANDLE t = CreateThread(nullptr, 0, ReturnAfterGate, &gated, 0, nullptr);
    // The child reports through its exit status: 2 means the joining thread came too early, 3 that
    // it was absent after an end, 1 that the wait or the exit code was wrong. It leaves by _exit
    // so that the parent's test framework and exit handlers do not run twice.
    if (test_support::HasThreadNamed(getpid(), "thread reaper"))
      _exit(2);
    SetEvent(gated.gate);
    DWORD code = 0;
    bool done = WaitForSingleObject(t, kNoHangMs / 2) == WAIT_OBJECT_0 &&
                GetExitCodeThread(t, &code) && code == 4;
    if (done && !test_support::HasThreadNamed(getpid(), "thread reaper"))
      _exit(3);
    _exit(done ? 0 : 1);
  }
  CloseHandle(before);
  // A child stuck for good fails the test instead of hanging it.
  int status = 0;
  pid_t ended = 0;
  if (!test_support::PollUntil([&] {
        // Gives 0 while the child runs, its pid once it has ended and -1 on error. An error also
        // stops the polling and is caught by the comparison with child below.
        ended = waitpid(child, &status, WNOHANG);
        return ended != 0;
      })) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the forked child hung";
  }
  ASSERT_EQ(ended, child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// --- Last error, TLS, FLS ---------------------------------------------------

TEST(LastErrorTest, PerThread) {
  SetLastError(1234);
  std::thread([] {
    EXPECT_EQ(GetLastError(), 0u);
    SetLastError(99);
  }).join();
  EXPECT_EQ(GetLastError(), 1234u);
}

TEST(TlsTest, ValuesArePerThread) {
  DWORD slot = TlsAlloc();
  ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
  int a = 1, b = 2;
  EXPECT_TRUE(TlsSetValue(slot, &a));
  // A nonzero error is planted first, so the zero read below must come from TlsGetValue.
  SetLastError(77);
  EXPECT_EQ(TlsGetValue(slot), &a);
  EXPECT_EQ(GetLastError(), 0u);  // success clears it, as on the platform
  std::thread([&] {
    EXPECT_EQ(TlsGetValue(slot), nullptr);
    TlsSetValue(slot, &b);
    EXPECT_EQ(TlsGetValue(slot), &b);
  }).join();
  EXPECT_EQ(TlsGetValue(slot), &a);
  EXPECT_TRUE(TlsFree(slot));
}

// The callback receives only the stored value, so it reports through these globals; the test
// resets the count before use.
std::atomic<int> g_fls_calls{0};
std::atomic<void*> g_fls_last{nullptr};
void WINAPI FlsCallback(PVOID value) {
  ++g_fls_calls;
  g_fls_last = value;
}

DWORD WINAPI SetsFls(LPVOID slot) {
  // Static because the callback gets this address after the routine has returned.
  static int marker;
  FlsSetValue(static_cast<DWORD>(reinterpret_cast<uintptr_t>(slot)), &marker);
  return 0;
}

TEST(TlsTest, FlsCallbackRunsAtThreadEndBeforeTheHandleIsSignalled) {
  DWORD slot = FlsAlloc(FlsCallback);
  ASSERT_NE(slot, FLS_OUT_OF_INDEXES);
  g_fls_calls = 0;
  HANDLE t =
      CreateThread(nullptr, 0, SetsFls,
                   reinterpret_cast<LPVOID>(uintptr_t{slot}), 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(t, kNoHangMs), WAIT_OBJECT_0);
  EXPECT_EQ(g_fls_calls.load(), 1);
  CloseHandle(t);
  // FlsFree runs the callback for values still set.
  int mine;
  FlsSetValue(slot, &mine);
  EXPECT_EQ(FlsGetValue(slot), &mine);
  EXPECT_TRUE(FlsFree(slot));
  // One call came from the thread's end and the second from FlsFree, which ran for the value this
  // thread had set.
  EXPECT_EQ(g_fls_calls.load(), 2);
  EXPECT_EQ(g_fls_last.load(), &mine);
}

// --- Critical sections ------------------------------------------------------

TEST(CriticalSectionTest, RecursiveAndExclusive) {
  CRITICAL_SECTION cs;
  ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, 2000));
  EnterCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EXPECT_EQ(cs.RecursionCount, 2);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(cs.OwningThread), GetCurrentThreadId());
  std::atomic<BOOL> got{TRUE};
  // Tried from another thread, since the owner would simply enter once more. The initial TRUE
  // shows that the refusal came from the call.
  std::thread([&] { got = TryEnterCriticalSection(&cs); }).join();
  EXPECT_FALSE(got.load());
  // Brings the depth from 2 to 1; the successful try raises it to 2 again, and the two leaves
  // after it free the section.
  LeaveCriticalSection(&cs);
  EXPECT_TRUE(TryEnterCriticalSection(&cs));
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  std::thread([&] {
    got = TryEnterCriticalSection(&cs);
    if (got)
      LeaveCriticalSection(&cs);
  }).join();
  EXPECT_TRUE(got.load());
  DeleteCriticalSection(&cs);
}

TEST(CriticalSectionTest, Contention) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  // A plain long, guarded only by the section: a lost update would leave it below 160000.
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        EnterCriticalSection(&cs);
        ++counter;
        LeaveCriticalSection(&cs);
      }
    });
  }
  for (auto& t : threads)
    t.join();
  EXPECT_EQ(counter, 8 * 20000);
  DeleteCriticalSection(&cs);
}

// --- Interlocked -------------------------------------------------------------

TEST(InterlockedTest, ReturnValuesAsOnThePlatform) {
  // Increment and decrement return the new value, the exchange calls the old one: adding 3 to 9
  // returns 9 and leaves 12.
  LONG v = 5;
  EXPECT_EQ(InterlockedIncrement(&v), 6);
  EXPECT_EQ(InterlockedDecrement(&v), 5);
  EXPECT_EQ(InterlockedExchange(&v, 9), 5);
  EXPECT_EQ(InterlockedExchangeAdd(&v, 3), 9);
  EXPECT_EQ(v, 12);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 7), 12);  // no match: unchanged
  EXPECT_EQ(v, 12);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 12), 12);
  EXPECT_EQ(v, 1);
  int a, b;
  PVOID p = &a;
  EXPECT_EQ(InterlockedExchangePointer(&p, &b), &a);
  // The comparand is &a while p holds &b, so nothing is stored and the current value comes back.
  EXPECT_EQ(InterlockedCompareExchangePointer(&p, &a, &a), &b);
  EXPECT_EQ(p, &b);
  EXPECT_EQ(InterlockedCompareExchangePointer(&p, &a, &b), &b);
  EXPECT_EQ(p, &a);
  MemoryBarrier();
  static_assert(sizeof(CRITICAL_SECTION) >= 32, "by-value critical section");
}

TEST(InterlockedTest, Contention) {
  LONG counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i)
        InterlockedIncrement(&counter);
    });
  for (auto& t : threads)
    t.join();
  EXPECT_EQ(counter, 80000);
}

TEST(SleepTest, SleepAndTicks) {
  ULONGLONG start = GetTickCount64();
  Sleep(30);
  // Leaves a millisecond of slack below the 30 asked for.
  EXPECT_GE(GetTickCount64() - start, 29u);
  Sleep(0);
  // Zero means the full time passed; an alertable sleep cut short by a queued call would return
  // something else.
  EXPECT_EQ(SleepEx(1, TRUE), 0u);
  EXPECT_TRUE(SwitchToThread());
}

}  // namespace
