// Named events, mutexes and semaphores seen from a second process (the
// helper program kernel_test_child).

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/kernel.h"
#include "support/temp_folder.h"
#include "wait_test_util.h"

// Checks that a named object created in one process behaves as one object in two: its state, its
// waiters, its owner and its name. Each test creates the object here under a fresh name and starts
// the helper with a command, that name and further arguments. The helper's exit code, collected
// through waitpid, is compared with the expected one, and zero-timeout waits here then show what
// state the helper left behind. Tests about waking a sleeper first wait until the other side
// really is asleep, and those about abandonment use a second named event to learn that the helper
// owns the mutex.
extern char** environ;

namespace {

using platform::kernel::AwaitWaiters;
using platform::kernel::kNoHangMs;

// kNoHangMs for the child's command line.
const std::string kNoHangArg = std::to_string(kNoHangMs);

std::string HelperPath() {
  return std::string(QIRVO_BINARY_DIR) + "/bin/kernel_test_child";
}

// The pid keeps apart test programs running at the same time, the counter keeps apart names made
// within one of them. With pid 4242, the first call for "qirvo-xp-event" gives
// "qirvo-xp-event-4242-0", and the next call, whatever its base, ends in 1.
std::string UniqueProcessName(const char* base) {
  static std::atomic<int> counter{0};
  return std::string(base) + "-" + std::to_string(getpid()) + "-" +
         std::to_string(counter.fetch_add(1));
}

using test_support::Wide;

// Returns without waiting, so the caller must Join the pid, or the ended child stays a zombie. A
// result of -1 means that no child was started.
pid_t Spawn(const std::vector<std::string>& args) {
  // These pointers borrow from path and args, so both must outlive the posix_spawn call; the child
  // has its own copy by the time it returns.
  std::vector<char*> argv;
  std::string path = HelperPath();
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const auto& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) !=
      0)
    return -1;
  return pid;
}

// The child's exit code, or -signal when it was killed.
int Join(pid_t pid) {
  // Exit codes lie in 0 to 255 and signals become small negative numbers, so -1000 cannot be
  // mistaken for either.
  int status = 0;
  if (waitpid(pid, &status, 0) != pid)
    return -1000;
  if (WIFEXITED(status))
    return WEXITSTATUS(status);
  if (WIFSIGNALED(status))
    return -WTERMSIG(status);
  return -1000;
}

int RunChild(const std::vector<std::string>& args) {
  pid_t pid = Spawn(args);
  return pid < 0 ? -1 : Join(pid);
}

// A fatal failure in SetUp skips the test body, so a helper that was not built shows up as one
// clear message instead of as odd exit codes.
class NamedProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(access(HelperPath().c_str(), X_OK), 0)
        << HelperPath() << " is missing";
  }
};

TEST_F(NamedProcessTest, EventSetByTheOtherProcess) {
  std::string name = UniqueProcessName("qirvo-xp-event");
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, Wide(name).c_str());
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(RunChild({"set-event", name}), 0);
  // The child has already been joined, so a zero timeout is enough. The signal outlives the child
  // because the handle held here keeps the object alive.
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  CloseHandle(event);
}

TEST_F(NamedProcessTest, WaitInTheOtherProcessWokenFromHere) {
  std::string name = UniqueProcessName("qirvo-xp-wait");
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, Wide(name).c_str());
  pid_t child = Spawn({"wait-event", name, kNoHangArg});
  ASSERT_GT(child, 0);
  // Without this the event could be set before the child waits, and the test would pass without
  // any wake-up across processes.
  ASSERT_TRUE(AwaitWaiters(event, 1));  // the child is asleep in its wait
  SetEvent(event);
  EXPECT_EQ(Join(child), 0);
  // The auto-reset event was consumed by the child.
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  // And a wait that times out there.
  EXPECT_EQ(RunChild({"wait-event", name, "30"}), 1);
  CloseHandle(event);
}

TEST_F(NamedProcessTest, WaitHereWokenByTheOtherProcess) {
  std::string name = UniqueProcessName("qirvo-xp-wake");
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, Wide(name).c_str());
  HANDLE local = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  pid_t child = Spawn({"set-event", name});
  // The unnamed event is never set and stands first, so the expected result, WAIT_OBJECT_0 + 1,
  // proves that the named one ended the wait. The child may set it before or during the wait;
  // manual reset makes both orders work.
  HANDLE both[2] = {local, event};
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, kNoHangMs),
            WAIT_OBJECT_0 + 1);
  EXPECT_EQ(Join(child), 0);
  CloseHandle(event);
  CloseHandle(local);
}

TEST_F(NamedProcessTest, OpenFailsInTheOtherProcessOnceTheObjectIsGone) {
  std::string name = UniqueProcessName("qirvo-xp-gone");
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, Wide(name).c_str());
  CloseHandle(event);
  // The only handle was closed before the child started, so the name must have gone with it; the
  // helper answers 2 when its open fails.
  EXPECT_EQ(RunChild({"set-event", name}), 2);
}

TEST_F(NamedProcessTest, MutexOwnedHereIsBusyThere) {
  std::string name = UniqueProcessName("qirvo-xp-mutex");
  // Created as owned, so the count starts at one: the wait below makes it two, the first release
  // leaves it at one and still busy for the child, and the second frees it.
  HANDLE mutex = CreateMutexW(nullptr, TRUE, Wide(name).c_str());
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(RunChild({"try-mutex", name, "50"}), 1);
  // Recursive here: two acquisitions need two releases.
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  ReleaseMutex(mutex);
  EXPECT_EQ(RunChild({"try-mutex", name, "0"}), 1);
  ReleaseMutex(mutex);
  EXPECT_EQ(RunChild({"try-mutex", name, kNoHangArg}), 0);
  // WAIT_OBJECT_0 rather than WAIT_ABANDONED shows that the child released the mutex before it
  // exited.
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  ReleaseMutex(mutex);
  CloseHandle(mutex);
}

TEST_F(NamedProcessTest, MutexReleasedHereWakesTheOtherProcess) {
  std::string name = UniqueProcessName("qirvo-xp-handoff");
  HANDLE mutex = CreateMutexW(nullptr, TRUE, Wide(name).c_str());
  pid_t child = Spawn({"try-mutex", name, kNoHangArg});
  ASSERT_GT(child, 0);
  // The release must find the child already asleep, otherwise it would simply take a free mutex
  // and no handoff would be tested.
  ASSERT_TRUE(AwaitWaiters(mutex, 1));
  ReleaseMutex(mutex);
  EXPECT_EQ(Join(child), 0);
  CloseHandle(mutex);
}

// The helper command in how decides the manner in which the owner dies; everything expected on
// this side is the same for both.
void ExpectAbandonedWhileWaiting(const char* how) {
  std::string name = UniqueProcessName("qirvo-xp-abandon");
  std::string ready_name = name + "-ready";
  HANDLE mutex = CreateMutexW(nullptr, FALSE, Wide(name).c_str());
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, Wide(ready_name).c_str());
  pid_t child = Spawn({how, name, ready_name, "300"});
  ASSERT_GT(child, 0);
  // Waiting for ready first stops this process from taking the free mutex before the child owns
  // it.
  ASSERT_EQ(WaitForSingleObject(ready, kNoHangMs), WAIT_OBJECT_0);
  // The child owns the mutex and dies without releasing it: the wait that is
  // already in progress here ends with WAIT_ABANDONED.
  EXPECT_EQ(WaitForSingleObject(mutex, kNoHangMs), WAIT_ABANDONED);
  Join(child);
  // An abandoned wait still grants ownership, so the release must succeed.
  EXPECT_TRUE(ReleaseMutex(mutex));
  // Reported once; the mutex works normally afterwards, across processes too.
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  ReleaseMutex(mutex);
  EXPECT_EQ(RunChild({"try-mutex", name, kNoHangArg}), 0);
  CloseHandle(mutex);
  CloseHandle(ready);
}

TEST_F(NamedProcessTest, MutexAbandonedWhenTheOwnerProcessExits) {
  ExpectAbandonedWhileWaiting("hold-mutex-and-exit");
}

TEST_F(NamedProcessTest, MutexAbandonedWhenTheOwnerProcessIsKilled) {
  ExpectAbandonedWhileWaiting("hold-mutex-and-kill");
}

TEST_F(NamedProcessTest, MutexAbandonedBeforeTheWaitStarts) {
  std::string name = UniqueProcessName("qirvo-xp-abandon-early");
  std::string ready_name = name + "-ready";
  HANDLE mutex = CreateMutexW(nullptr, FALSE, Wide(name).c_str());
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, Wide(ready_name).c_str());
  // The result -9 is Join's form of death by SIGKILL. The owner is dead and reaped before the wait
  // begins, so abandonment must be found from the state left behind, not by a sleeper being woken.
  EXPECT_EQ(RunChild({"hold-mutex-and-kill", name, ready_name, "0"}), -9);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_ABANDONED);
  ReleaseMutex(mutex);
  CloseHandle(mutex);
  CloseHandle(ready);
}

TEST_F(NamedProcessTest, SemaphoreReleasedByTheOtherProcess) {
  std::string name = UniqueProcessName("qirvo-xp-semaphore");
  HANDLE semaphore = CreateSemaphoreW(nullptr, 0, 10, Wide(name).c_str());
  // Three releases on a count of zero allow exactly three zero-timeout waits; the fourth times out
  // and shows that the count is back at zero.
  EXPECT_EQ(RunChild({"release-semaphore", name, "3"}), 0);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
  // From zero, 11 would exceed the maximum of 10, so the release is refused and the helper reports
  // 2.
  EXPECT_EQ(RunChild({"release-semaphore", name, "11"}),
            2);  // past the maximum
  CloseHandle(semaphore);
}

}  // namespace
