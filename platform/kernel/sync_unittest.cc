// Handles, events, mutexes, semaphores and waits within one process.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/kernel.h"
#include "wait_test_util.h"

namespace {

// Joins the base, the process id and a counter shared by all callers, so a name differs from those
// of earlier calls and of other test processes running now. The first call in process 42 with base
// "x" gives "x-42-0".
std::wstring UniqueSyncName(const wchar_t* base) {
  static std::atomic<int> counter{0};
  return std::wstring(base) + L"-" + std::to_wstring(GetCurrentProcessId()) +
         L"-" + std::to_wstring(counter.fetch_add(1));
}

// |start| must be an earlier GetTickCount64 reading: the subtraction is unsigned, so a later one
// would wrap to a huge value.
ULONGLONG ElapsedSince(ULONGLONG start) {
  return GetTickCount64() - start;
}

using platform::kernel::AwaitWaiters;
using platform::kernel::kNoHangMs;

// --- Handles ---------------------------------------------------------------

TEST(HandleTest, ValuesFitIn31BitsAndAreMultiplesOfFour) {
  // The handles stay open until the end, so the checks see a hundred different values rather than
  // one value that might be reused.
  std::vector<HANDLE> handles;
  for (int i = 0; i < 100; ++i) {
    HANDLE h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(h, nullptr);
    uintptr_t v = reinterpret_cast<uintptr_t>(h);
    // Below 2^31 the sign bit of an int32_t stays clear, so the round trip below restores the
    // value. 0x80000000 would be sign-extended and come back as another 64-bit handle.
    EXPECT_LT(v, uintptr_t{1} << 31);
    EXPECT_EQ(v % 4, 0u);
    // Survives a round trip through a signed 32-bit field.
    int32_t stored = static_cast<int32_t>(v);
    EXPECT_EQ(reinterpret_cast<HANDLE>(static_cast<intptr_t>(stored)), h);
    handles.push_back(h);
  }
  for (HANDLE h : handles)
    EXPECT_TRUE(CloseHandle(h));
}

TEST(HandleTest, ClosedHandleFailsWithInvalidHandle) {
  HANDLE h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(CloseHandle(h));
  // Clears the last error so that the code checked next must come from the failing call and not
  // from an earlier one.
  SetLastError(0);
  EXPECT_FALSE(SetEvent(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  SetLastError(0);
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(CloseHandle(nullptr));
  // This made-up value is below 2^31 and a multiple of four, so it has the form of a real handle
  // and must fail because nothing is open under it.
  EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(0x12345670), 0),
            WAIT_FAILED);
}

// Each of the 5000 handles is closed before the next is created, which invites reuse, and then
// 3000 are held open at once. Comparing every pair makes 15 million checks; ASSERT_NE stops at the
// first match instead of flooding the log.
TEST(HandleTest, ReuseOfSlotsNeverRevivesAStaleHandle) {
  // Thousands of create/close cycles: every stale handle keeps failing, even
  // once slots are reused for new objects.
  std::vector<HANDLE> stale;
  for (int i = 0; i < 5000; ++i) {
    HANDLE h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(h, nullptr);
    stale.push_back(h);
    ASSERT_TRUE(CloseHandle(h));
  }
  std::vector<HANDLE> live;
  for (int i = 0; i < 3000; ++i)
    live.push_back(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  for (HANDLE h : stale) {
    for (HANDLE l : live)
      ASSERT_NE(h, l) << "a stale handle value was issued again";
    EXPECT_FALSE(SetEvent(h));
  }
  // The failed SetEvent calls on stale handles must not have harmed the live ones, which still
  // have to work.
  for (HANDLE l : live) {
    EXPECT_TRUE(SetEvent(l));
    CloseHandle(l);
  }
}

// The handle is open but names an event, so mutex and semaphore calls must refuse it with the same
// error as a closed handle.
TEST(HandleTest, WrongTypeFails) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetLastError(0);
  EXPECT_FALSE(ReleaseMutex(event));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(ReleaseSemaphore(event, 1, nullptr));
  CloseHandle(event);
}

TEST(HandleTest, DuplicateHandleSharesTheObject) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE copy = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), event, GetCurrentProcess(),
                              &copy, 0, FALSE, DUPLICATE_SAME_ACCESS));
  EXPECT_NE(copy, event);
  // Closing the original leaves the event alive, since |copy| still refers to it; the set and the
  // wait below both go through |copy|.
  EXPECT_TRUE(CloseHandle(event));
  EXPECT_TRUE(SetEvent(copy));
  EXPECT_EQ(WaitForSingleObject(copy, 0), WAIT_OBJECT_0);
  HANDLE moved = nullptr;
  // DUPLICATE_CLOSE_SOURCE closes |copy| as part of the call, so closing it again fails and
  // |moved| is the only handle left to close.
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), copy, GetCurrentProcess(),
                              &moved, 0, FALSE,
                              DUPLICATE_CLOSE_SOURCE | DUPLICATE_SAME_ACCESS));
  EXPECT_FALSE(CloseHandle(copy));
  EXPECT_TRUE(CloseHandle(moved));
}

// Pseudo handles are constants that need no closing: CloseHandle reports success and the thread's
// handle still works afterwards. The waits time out because a thread or process is signalled only
// once it has ended.
TEST(HandleTest, PseudoHandles) {
  EXPECT_EQ(GetCurrentProcess(), reinterpret_cast<HANDLE>(-1));
  EXPECT_EQ(GetCurrentThread(), reinterpret_cast<HANDLE>(-2));
  EXPECT_TRUE(CloseHandle(GetCurrentThread()));
  EXPECT_EQ(WaitForSingleObject(GetCurrentThread(), 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(GetCurrentProcess(), 0), WAIT_TIMEOUT);
  EXPECT_EQ(GetThreadId(GetCurrentThread()), GetCurrentThreadId());
}

// --- Events ----------------------------------------------------------------

TEST(EventTest, AutoResetReleasesOneWait) {
  // The second argument selects manual reset and the third the initial state, so this is an
  // auto-reset event that starts signalled.
  HANDLE e = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
  // An event is a flag and not a count: two sets with no wait between them satisfy one wait, and
  // the second wait times out.
  SetEvent(e);
  SetEvent(e);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
  CloseHandle(e);
}

TEST(EventTest, ManualResetStaysSignalled) {
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
  SetEvent(e);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  ResetEvent(e);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
  CloseHandle(e);
}

TEST(EventTest, ManualResetWakesEveryWaiter) {
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<int> woken{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      if (WaitForSingleObject(e, kNoHangMs) == WAIT_OBJECT_0)
        ++woken;
    });
  }
  // Holds the set back until all eight threads are waiting. A thread that arrived later would find
  // the event already signalled and pass without having been woken.
  ASSERT_TRUE(AwaitWaiters(e, 8));
  SetEvent(e);
  for (auto& t : threads)
    t.join();
  EXPECT_EQ(woken.load(), 8);
  CloseHandle(e);
}

TEST(EventTest, AutoResetUnderContentionHandsOutEachSignalOnce) {
  HANDLE e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<int> taken{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 6; ++i) {
    threads.emplace_back([&] {
      // |done| comes first because the lowest signalled index wins: index 1 means a signal of |e|
      // was taken, and anything else, including a timeout, ends the thread.
      HANDLE both[2] = {done, e};
      for (;;) {
        DWORD r = WaitForMultipleObjects(2, both, FALSE, kNoHangMs);
        if (r != WAIT_OBJECT_0 + 1)
          return;
        ++taken;
      }
    });
  }
  const int kSignals = 500;
  for (int i = 0; i < kSignals; ++i) {
    // Wait until the previous signal is consumed, so none is merged.
    while (taken.load() < i)
      SwitchToThread();
    SetEvent(e);
  }
  // The last signal must be taken before |done| is set. Otherwise every thread could see |done|
  // first and leave with the count at 499.
  while (taken.load() < kSignals)
    SwitchToThread();
  SetEvent(done);
  for (auto& t : threads)
    t.join();
  // The loop above already guarantees at least 500, so this catches an excess: one signal that
  // released two threads would push the count higher.
  EXPECT_EQ(taken.load(), kSignals);
  CloseHandle(e);
  CloseHandle(done);
}

// --- Waits -----------------------------------------------------------------

TEST(WaitTest, TimeoutsLastAtLeastTheirTime) {
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  for (DWORD ms : {10u, 50u, 120u}) {
    ULONGLONG start = GetTickCount64();
    EXPECT_EQ(WaitForSingleObject(e, ms), WAIT_TIMEOUT);
    ULONGLONG elapsed = ElapsedSince(start);
    // A 50 ms wait may measure as 49 because both readings are rounded to ticks; 48 fails.
    EXPECT_GE(elapsed + 1, ms);  // tick granularity
    // Ends at all, and not a unit off (seconds for milliseconds); a loaded
    // machine may add seconds.
    EXPECT_LT(elapsed, ms + 10000);
  }
  CloseHandle(e);
}

// With |b| and |c| signalled the result is index 1, and once |a| is set too it is index 0. The
// zero timeout makes each call a poll, so only the order of the array decides.
TEST(WaitTest, WaitAnyReturnsTheLowestSignalledIndex) {
  HANDLE a = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE b = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  HANDLE c = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  HANDLE h[3] = {a, b, c};
  EXPECT_EQ(WaitForMultipleObjects(3, h, FALSE, 0), WAIT_OBJECT_0 + 1);
  SetEvent(a);
  EXPECT_EQ(WaitForMultipleObjects(3, h, FALSE, 0), WAIT_OBJECT_0);
  for (HANDLE x : h)
    CloseHandle(x);
}

TEST(WaitTest, WaitAllTakesNothingUnlessAllAreReady) {
  HANDLE auto_event = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  HANDLE semaphore = CreateSemaphoreW(nullptr, 0, 5, nullptr);
  HANDLE h[2] = {auto_event, semaphore};
  EXPECT_EQ(WaitForMultipleObjects(2, h, TRUE, 20), WAIT_TIMEOUT);
  // The auto-reset event was not consumed by the failed wait-all.
  EXPECT_EQ(WaitForSingleObject(auto_event, 0), WAIT_OBJECT_0);
  SetEvent(auto_event);
  ReleaseSemaphore(semaphore, 1, nullptr);
  // A successful wait-all returns WAIT_OBJECT_0 whichever object became ready last; the value
  // carries no index.
  EXPECT_EQ(WaitForMultipleObjects(2, h, TRUE, 0), WAIT_OBJECT_0);
  // Both were consumed at once.
  EXPECT_EQ(WaitForSingleObject(auto_event, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
  CloseHandle(auto_event);
  CloseHandle(semaphore);
}

TEST(WaitTest, WaitAllWakesWhenTheLastObjectIsSignalledByAnotherThread) {
  HANDLE a = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE b = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE h[2] = {a, b};
  std::atomic<bool> setting_b{false};
  std::thread setter([&] {
    // Makes sure the main thread is already inside its wait-all, so that setting |a| tests a
    // wake-up and not just the first check of the objects.
    ASSERT_TRUE(AwaitWaiters(b, 1));
    SetEvent(a);
    Sleep(20);  // A wait-all that woke on |a| alone would end here.
    // Stored before SetEvent(b): the main thread may return as soon as |b| is set, and would read
    // false if the store came after.
    setting_b = true;
    SetEvent(b);
  });
  EXPECT_EQ(WaitForMultipleObjects(2, h, TRUE, kNoHangMs), WAIT_OBJECT_0);
  EXPECT_TRUE(setting_b.load());
  setter.join();
  CloseHandle(a);
  CloseHandle(b);
}

TEST(WaitTest, InvalidArguments) {
  HANDLE e = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  HANDLE twice[2] = {e, e};
  SetLastError(0);
  // Repeating a handle is an error only for wait-all; the wait-any on the same array below
  // succeeds, as the event is signalled.
  EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForMultipleObjects(0, twice, FALSE, 0), WAIT_FAILED);
  // One handle over the limit. Repeats are allowed in a wait-any, so the failure below can only
  // come from the count.
  HANDLE many[MAXIMUM_WAIT_OBJECTS + 1];
  for (auto& h : many)
    h = e;
  EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS + 1, many, FALSE, 0),
            WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  CloseHandle(e);
}

TEST(WaitTest, ClosingAHandleDoesNotDisturbAWaitInProgress) {
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE copy;
  DuplicateHandle(GetCurrentProcess(), e, GetCurrentProcess(), &copy, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  // Starts at a value other than WAIT_OBJECT_0, so the check below passes only if the waiter
  // stored its result.
  std::atomic<DWORD> result{0xdead};
  std::thread waiter([&] { result = WaitForSingleObject(e, kNoHangMs); });
  // The handle may be closed only once the waiter is inside its wait; closed earlier, the wait
  // would start on an invalid handle and fail. |copy| remains as the way to signal the event.
  ASSERT_TRUE(AwaitWaiters(e, 1));
  CloseHandle(e);
  SetEvent(copy);
  waiter.join();
  EXPECT_EQ(result.load(), WAIT_OBJECT_0);
  CloseHandle(copy);
}

// --- Mutexes ---------------------------------------------------------------

TEST(MutexTest, RecursiveOwnership) {
  // Creating the mutex as initial owner counts as the first acquisition. The two waits below raise
  // the depth to three, so three releases succeed and the fourth fails.
  HANDLE m = CreateMutexW(nullptr, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  std::atomic<DWORD> other{0};
  std::thread t([&] { other = WaitForSingleObject(m, 0); });
  t.join();
  EXPECT_EQ(other.load(), WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(ReleaseMutex(m));
  SetLastError(0);
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
  std::thread t2([&] {
    other = WaitForSingleObject(m, 0);
    // Ownership belongs to the thread, so |t2| has to release the mutex itself; ending without
    // this would abandon it.
    ReleaseMutex(m);
  });
  t2.join();
  EXPECT_EQ(other.load(), WAIT_OBJECT_0);
  CloseHandle(m);
}

TEST(MutexTest, OnlyTheOwnerReleases) {
  HANDLE m = CreateMutexW(nullptr, TRUE, nullptr);
  // Both variables start opposite to what is expected, so the thread must have written them. It
  // also reads the error itself, because the last error is kept per thread.
  std::atomic<BOOL> released{TRUE};
  std::atomic<DWORD> error{0};
  std::thread t([&] {
    released = ReleaseMutex(m);
    error = GetLastError();
  });
  t.join();
  EXPECT_FALSE(released.load());
  EXPECT_EQ(error.load(), static_cast<DWORD>(ERROR_NOT_OWNER));
  // The refused release in the other thread must have left this thread's ownership intact.
  EXPECT_TRUE(ReleaseMutex(m));
  CloseHandle(m);
}

TEST(MutexTest, ThreadEndingWhileOwningAbandonsTheMutex) {
  HANDLE m = CreateMutexW(nullptr, FALSE, nullptr);
  HANDLE owned = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread owner([&] {
    ASSERT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    ASSERT_EQ(WaitForSingleObject(m, 0),
              WAIT_OBJECT_0);  // twice: recursion is dropped too
    SetEvent(owned);
    // Keeps the owner alive until the main thread is waiting on |m|, so the abandonment has to
    // wake a wait in progress.
    ASSERT_TRUE(
        AwaitWaiters(m, 1));  // Ends while the wait below is in progress.
  });
  ASSERT_EQ(WaitForSingleObject(owned, kNoHangMs), WAIT_OBJECT_0);
  // This wait starts while the owner is alive and ends when it exits.
  EXPECT_EQ(WaitForSingleObject(m, kNoHangMs), WAIT_ABANDONED);
  owner.join();
  // We own it now, once; the abandoned state is reported once only.
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(ReleaseMutex(m));
  // A plain WAIT_OBJECT_0 here shows that the first wait used up the abandoned mark.
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  ReleaseMutex(m);
  CloseHandle(m);
  CloseHandle(owned);
}

TEST(MutexTest, AbandonedIndexInWaitMultiple) {
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE m = CreateMutexW(nullptr, FALSE, nullptr);
  // The temporary thread is joined within this statement, so the mutex is already abandoned when
  // the wait below starts, unlike in the test above.
  std::thread([&] { WaitForSingleObject(m, 0); }).join();
  HANDLE h[2] = {e, m};
  // |e| is not signalled, so the mutex at index 1 ends the wait, and the index is added to
  // WAIT_ABANDONED_0. The caller owns the mutex all the same and has to release it.
  EXPECT_EQ(WaitForMultipleObjects(2, h, FALSE, 0), WAIT_ABANDONED_0 + 1);
  ReleaseMutex(m);
  CloseHandle(e);
  CloseHandle(m);
}

TEST(MutexTest, MutualExclusionUnderContention) {
  HANDLE m = CreateMutexW(nullptr, FALSE, nullptr);
  // A plain int, so that increments could be lost if two threads ever held the mutex together.
  int counter = 0;  // guarded by m
  std::atomic<int> inside{0};
  std::atomic<bool> overlap{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        // Iterations 0, 3, 6 and so on wait for 1 ms only, which mixes waiters that give up with
        // waiters that stay.
        DWORD r = WaitForSingleObject(m, i % 3 == 0 ? 1 : INFINITE);
        if (r == WAIT_TIMEOUT) {
          // Cancels the loop's increment so that the same iteration is tried again. Each thread
          // therefore still adds 2000, and the total of 16000 holds however many waits time out.
          --i;
          continue;
        }
        ASSERT_EQ(r, WAIT_OBJECT_0);
        // fetch_add returns the number of threads that were inside before this one; anything but
        // zero means two held the mutex at once.
        if (inside.fetch_add(1) != 0)
          overlap = true;
        ++counter;
        // Must come before ReleaseMutex, or the next owner could still count this thread as inside
        // and report a false overlap.
        inside.fetch_sub(1);
        ReleaseMutex(m);
      }
    });
  }
  for (auto& t : threads)
    t.join();
  EXPECT_FALSE(overlap.load());
  EXPECT_EQ(counter, 8 * 2000);
  CloseHandle(m);
}

TEST(MutexTest, WaitAllOnTwoMutexesNeverDeadlocks) {
  // Dining philosophers: each thread takes two neighbouring mutexes at once.
  const int kThreads = 5;
  HANDLE forks[kThreads];
  for (auto& f : forks)
    f = CreateMutexW(nullptr, FALSE, nullptr);
  int meals[kThreads] = {};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // The last thread takes forks 4 and 0, which closes the ring. Taking one fork at a time, all
      // five could hold one and wait for the next; wait-all holds none until both are free. A
      // deadlock would show as a timeout.
      HANDLE mine[2] = {forks[t], forks[(t + 1) % kThreads]};
      for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(WaitForMultipleObjects(2, mine, TRUE, kNoHangMs),
                  WAIT_OBJECT_0);
        // Needs no lock: each thread writes only its own element, and the main thread reads them
        // after the joins.
        ++meals[t];
        ReleaseMutex(mine[0]);
        ReleaseMutex(mine[1]);
      }
    });
  }
  for (auto& t : threads)
    t.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(meals[t], 300);
    CloseHandle(forks[t]);
  }
}

// --- Semaphores ------------------------------------------------------------

TEST(SemaphoreTest, CountsAndMaximum) {
  HANDLE s = CreateSemaphoreW(nullptr, 2, 3, nullptr);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
  LONG previous = -1;
  // The count is 0 after the two waits, so releasing 3 reaches the maximum exactly. One more would
  // make 4 and is refused below.
  EXPECT_TRUE(ReleaseSemaphore(s, 3, &previous));
  EXPECT_EQ(previous, 0);
  SetLastError(0);
  EXPECT_FALSE(ReleaseSemaphore(s, 1, &previous));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
  EXPECT_FALSE(ReleaseSemaphore(s, 0, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  CloseHandle(s);
  // An initial count above the maximum is refused and no handle is made.
  EXPECT_EQ(CreateSemaphoreW(nullptr, 4, 3, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(SemaphoreTest, ProducersAndConsumers) {
  // The maximum is far above the 4000 items released in all, so no release can fail for a full
  // semaphore.
  HANDLE items = CreateSemaphoreW(nullptr, 0, 100000, nullptr);
  HANDLE produced = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<int> consumed{0};
  std::vector<std::thread> consumers;
  for (int c = 0; c < 4; ++c) {
    consumers.emplace_back([&] {
      // Items come first, so a consumer stops only once none is left.
      HANDLE h[2] = {items, produced};
      while (WaitForMultipleObjects(2, h, FALSE, kNoHangMs) == WAIT_OBJECT_0)
        ++consumed;
    });
  }
  std::vector<std::thread> producers;
  for (int p = 0; p < 4; ++p) {
    producers.emplace_back([&] {
      for (int i = 0; i < 1000; ++i)
        ReleaseSemaphore(items, 1, nullptr);
    });
  }
  for (auto& t : producers)
    t.join();
  // Set only after the producers are joined: earlier, consumers could find the count at zero for a
  // moment and leave before the remaining items came. Manual reset lets this one set stop all
  // four.
  SetEvent(produced);
  for (auto& t : consumers)
    t.join();
  CloseHandle(produced);
  EXPECT_EQ(consumed.load(), 4000);
  CloseHandle(items);
}

// --- Named objects in one process -------------------------------------------

TEST(NamedObjectTest, SameNameSameObject) {
  std::wstring name = UniqueSyncName(L"qirvo-test-event");
  // A nonzero start value shows that a successful creation itself sets the last error to
  // ERROR_SUCCESS.
  SetLastError(12345);
  HANDLE a = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  // Asks for the opposite reset mode and initial state, so the waits below can tell whether these
  // arguments had any effect.
  HANDLE b = CreateEventW(nullptr, FALSE, TRUE, name.c_str());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_NE(a, b);
  // b's arguments were ignored: still manual reset and not signalled.
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);
  SetEvent(a);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
  // The second success in a row proves manual reset; an auto-reset event would time out here.
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
  HANDLE c = OpenEventW(EVENT_ALL_ACCESS, FALSE, name.c_str());
  ASSERT_NE(c, nullptr);
  ResetEvent(c);
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_TIMEOUT);
  CloseHandle(a);
  CloseHandle(b);
  CloseHandle(c);
  // The last handle is gone, so is the object.
  SetLastError(0);
  EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, name.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(NamedObjectTest, NameOfAnotherTypeFails) {
  std::wstring name = UniqueSyncName(L"qirvo-test-mixed");
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
  ASSERT_NE(event, nullptr);
  SetLastError(0);
  EXPECT_EQ(CreateMutexW(nullptr, FALSE, name.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, name.c_str()), nullptr);
  CloseHandle(event);
}

TEST(NamedObjectTest, LocalPrefixIsTheSameNamespaceGlobalIsNot) {
  std::wstring name = UniqueSyncName(L"qirvo-test-ns");
  HANDLE plain = CreateMutexW(nullptr, FALSE, name.c_str());
  HANDLE local = CreateMutexW(nullptr, FALSE, (L"Local\\" + name).c_str());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // Taken as a new object because "Global\" names have their own namespace. The creation has to
  // replace the ERROR_ALREADY_EXISTS left by the call before it.
  HANDLE global = CreateMutexW(nullptr, FALSE, (L"Global\\" + name).c_str());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  CloseHandle(plain);
  CloseHandle(local);
  CloseHandle(global);
}

TEST(NamedObjectTest, UnusualCharactersInNames) {
  // A slash cannot stand in a file name, so the name has to be encoded for its segment. The
  // backslash here follows no "Local" or "Global" and is part of the name.
  std::wstring name = UniqueSyncName(L"Qirvo/音乐 \\ %2F..");
  HANDLE a = CreateSemaphoreW(nullptr, 1, 1, name.c_str());
  ASSERT_NE(a, nullptr);
  HANDLE b = OpenSemaphoreW(SYNCHRONIZE, FALSE, name.c_str());
  ASSERT_NE(b, nullptr);
  // Taking the single count through |b| leaves none for |a|, which proves that both handles reach
  // one object.
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_TIMEOUT);
  // More than 300 characters, beyond the 255 bytes Linux allows for a file name, so the name
  // cannot be used as the file's name in full.
  std::wstring long_name = UniqueSyncName(std::wstring(300, L'x').c_str());
  HANDLE c = CreateEventW(nullptr, TRUE, TRUE, long_name.c_str());
  ASSERT_NE(c, nullptr);
  HANDLE d = OpenEventW(SYNCHRONIZE, FALSE, long_name.c_str());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(WaitForSingleObject(d, 0), WAIT_OBJECT_0);
  for (HANDLE h : {a, b, c, d})
    CloseHandle(h);
}

TEST(NamedObjectTest, NamedMutexAbandonedByAThreadOfThisProcess) {
  std::wstring name = UniqueSyncName(L"qirvo-test-named-abandon");
  HANDLE m = CreateMutexW(nullptr, FALSE, name.c_str());
  std::thread([&] {
    HANDLE mine = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
    ASSERT_EQ(WaitForSingleObject(mine, 0), WAIT_OBJECT_0);
    // |m| keeps the object open meanwhile, so the thread ends as owner with no handle of its own,
    // and the wait below must still see the mutex as abandoned.
    CloseHandle(mine);  // closing the handle does not release ownership
  }).join();
  EXPECT_EQ(WaitForSingleObject(m, kNoHangMs), WAIT_ABANDONED);
  EXPECT_TRUE(ReleaseMutex(m));
  CloseHandle(m);
}

TEST(NamedObjectTest, CreateMutexWithInitialOwnerWhenItExistsDoesNotOwn) {
  std::wstring name = UniqueSyncName(L"qirvo-test-initial-owner");
  HANDLE a = CreateMutexW(nullptr, TRUE, name.c_str());
  std::atomic<DWORD> error{0};
  std::atomic<BOOL> released{TRUE};
  // Runs in another thread because ownership is per thread: in the creating thread the release
  // through |b| would succeed on the strength of |a|'s ownership.
  std::thread([&] {
    HANDLE b = CreateMutexW(nullptr, TRUE, name.c_str());
    // Read before ReleaseMutex, whose failure sets the last error anew.
    error = GetLastError();
    released = ReleaseMutex(b);
    CloseHandle(b);
  }).join();
  EXPECT_EQ(error.load(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_FALSE(released.load());
  EXPECT_TRUE(ReleaseMutex(a));
  CloseHandle(a);
}

}  // namespace
