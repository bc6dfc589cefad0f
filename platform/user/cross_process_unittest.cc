// Windows of another process (the helper program user_ipc_child): finding
// them, their handles, WM_COPYDATA and plain messages both ways, time-outs,
// and a receiver that goes away.

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/copydata.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "platform/user/ipc_message.h"
#include "platform/user/ipc_server.h"
#include "platform/user/own_socket_test_util.h"
#include "support/no_hang.h"
#include "support/poll.h"
#include "support/pump_messages.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"
#include "support/thread_wakeups.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QIRVO_TEST_MALLOC_HOOKS 1
#include <sanitizer/allocator_interface.h>
#endif
#endif

extern char** environ;

namespace {

// The whole test program uses a runtime folder of its own, so its windows
// meet only its own helper processes.
class RuntimeFolderEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    folder_ = std::make_unique<test_support::TempFolder>();
    ASSERT_FALSE(folder_->path().empty());
    runtime_ = std::make_unique<test_support::ScopedEnvironment>(
        "PLATFORM_RUNTIME_DIR", folder_->path());
  }
  void TearDown() override {
    runtime_.reset();
    folder_.reset();
  }

 private:
  std::unique_ptr<test_support::TempFolder> folder_;
  std::unique_ptr<test_support::ScopedEnvironment> runtime_;
};
::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new RuntimeFolderEnvironment);

std::string HelperPath() {
  return std::string(QIRVO_BINARY_DIR) + "/bin/user_ipc_child";
}

HWND ToHwnd(unsigned long value) {
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
}

// The window procedure of this process's own window: records WM_COPYDATA,
// answers WM_USER+3 with 33.
std::vector<uint8_t> g_echo;
ULONG_PTR g_echo_kind = 0;
int g_echo_count = 0;

LRESULT CALLBACK OwnProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COPYDATA) {
    auto* copy = reinterpret_cast<COPYDATASTRUCT*>(lp);
    const auto* bytes = static_cast<const uint8_t*>(copy->lpData);
    g_echo.assign(bytes, bytes + copy->cbData);
    g_echo_kind = copy->dwData;
    ++g_echo_count;
    return 1;
  }
  if (msg == WM_USER + 3)
    return 33;
  return DefWindowProcW(hwnd, msg, wp, lp);
}

class CrossProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(access(HelperPath().c_str(), X_OK), 0)
        << HelperPath() << " is missing";
    release_name_ = "qirvo-xproc-release-" + std::to_string(getpid());
    std::wstring wide(release_name_.begin(), release_name_.end());
    release_ = CreateEventW(nullptr, TRUE, FALSE, wide.c_str());
    ASSERT_NE(release_, nullptr);
    StartChild();
  }

  void TearDown() override {
    if (child_ > 0) {
      SetEvent(release_);
      PostMessageW(top_, WM_CLOSE, 0, 0);
      if (JoinChild() < 0) {
        kill(child_, SIGKILL);
        JoinChild();
      }
    }
    CloseHandle(release_);
    if (own_)
      DestroyWindow(own_);
    UnregisterClassW(L"QirvoXprocOwn", nullptr);
  }

  void StartChild() {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    std::string path = HelperPath();
    std::vector<char*> argv = {const_cast<char*>(path.c_str()),
                               const_cast<char*>(release_name_.c_str())};
    for (std::string& extra : extra_args_)
      argv.push_back(const_cast<char*>(extra.c_str()));
    argv.push_back(nullptr);
    ASSERT_EQ(posix_spawn(&child_, path.c_str(), &actions, nullptr, argv.data(),
                          environ),
              0);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    // The child writes its handles once its windows exist.
    std::string line;
    char c;
    pollfd p = {fds[0], POLLIN, 0};
    while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
      line += c;
    close(fds[0]);
    unsigned long top = 0, listener = 0;
    ASSERT_EQ(sscanf(line.c_str(), "%lu %lu", &top, &listener), 2)
        << "child said: " << line;
    top_ = ToHwnd(top);
    listener_ = ToHwnd(listener);
  }

  // The child's exit code (-signal when killed); -1000 when it does not end
  // within a minute.
  int JoinChild() {
    for (int i = 0; i < 6000; ++i) {
      int status = 0;
      pid_t r = waitpid(child_, &status, WNOHANG);
      if (r == child_) {
        child_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
      }
      usleep(10000);
    }
    return -1000;
  }

  HWND MakeOwnWindow() {
    g_echo.clear();
    g_echo_count = 0;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = OwnProc;
    wc.lpszClassName = L"QirvoXprocOwn";
    RegisterClassExW(&wc);
    own_ = CreateWindowExW(0, L"QirvoXprocOwn", L"", 0, 0, 0, 0, 0, nullptr,
                           nullptr, nullptr, nullptr);
    return own_;
  }

  std::vector<std::string> extra_args_;
  std::string release_name_;
  HANDLE release_ = nullptr;
  pid_t child_ = -1;
  HWND top_ = nullptr;
  HWND listener_ = nullptr;
  HWND own_ = nullptr;
};

TEST_F(CrossProcessTest, FindsTheOtherProcessWindowsUntilItEnds) {
  // The handles travelled as 32-bit numbers through a pipe.
  EXPECT_LT(reinterpret_cast<uintptr_t>(top_), uintptr_t{1} << 31);
  EXPECT_EQ(FindWindowW(L"RTLog", nullptr), top_);
  EXPECT_EQ(FindWindowW(L"rtlog", L"VIEWER"), top_);
  EXPECT_EQ(FindWindowW(L"RTLog", L"Other"), nullptr);
  // Message-only windows are found only among message-only windows.
  EXPECT_EQ(FindWindowW(L"IPCMessageListener", nullptr), nullptr);
  EXPECT_EQ(
      FindWindowExW(HWND_MESSAGE, nullptr, L"IPCMessageListener", nullptr),
      listener_);
  EXPECT_TRUE(IsWindow(top_));
  EXPECT_TRUE(IsWindow(listener_));
  DWORD pid = 0;
  EXPECT_NE(GetWindowThreadProcessId(listener_, &pid), 0u);
  EXPECT_EQ(pid, static_cast<DWORD>(child_));

  ASSERT_TRUE(PostMessageW(top_, WM_CLOSE, 0, 0)) << GetLastError();
  ASSERT_EQ(JoinChild(), 0);
  EXPECT_EQ(FindWindowW(L"RTLog", nullptr), nullptr);
  EXPECT_EQ(
      FindWindowExW(HWND_MESSAGE, nullptr, L"IPCMessageListener", nullptr),
      nullptr);
  // The stale handles fail.
  for (HWND stale : {top_, listener_}) {
    EXPECT_FALSE(IsWindow(stale));
    SetLastError(0);
    EXPECT_EQ(SendMessageW(stale, WM_USER + 1, 1, 2), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(PostMessageW(stale, WM_USER + 1, 1, 2));
  }
}

TEST_F(CrossProcessTest, CopyDataArrivesByteExactAndTheResultComesBack) {
  HWND own = MakeOwnWindow();
  ASSERT_NE(own, nullptr);
  // Larger than one step of the receiving server's buffer.
  std::vector<uint8_t> payload(150000);
  for (size_t i = 0; i < payload.size(); ++i)
    payload[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  COPYDATASTRUCT copy = {0x1234, static_cast<DWORD>(payload.size()),
                         payload.data()};
  // The child sends the bytes back to `own` before it answers: this thread
  // serves that send while it waits for its own.
  LRESULT result =
      SendMessageW(listener_, WM_COPYDATA, reinterpret_cast<WPARAM>(own),
                   reinterpret_cast<LPARAM>(&copy));
  EXPECT_EQ(result, 150000 * 3 + 0x1234);
  EXPECT_EQ(g_echo_count, 1);
  EXPECT_EQ(g_echo_kind, 0x1234u);
  EXPECT_EQ(g_echo, payload);

  // No data at all.
  COPYDATASTRUCT empty = {16, 0, nullptr};
  DWORD_PTR answer = 0;
  EXPECT_EQ(SendMessageTimeoutW(top_, WM_COPYDATA, 0,
                                reinterpret_cast<LPARAM>(&empty), SMTO_BLOCK,
                                5000, &answer),
            1);
  EXPECT_EQ(answer, 16u);

  // Plain numbers cross as they are, both ways.
  EXPECT_EQ(SendMessageW(top_, WM_USER + 1, 40, 2), 42);
  EXPECT_TRUE(PostMessageW(top_, WM_USER + 1, 0, 0));
}

#if defined(QIRVO_TEST_MALLOC_HOOKS)
// The largest block any thread of this process allocated since it was reset.
std::atomic<size_t> g_largest_allocation{0};

void NoteAllocation(const volatile void*, size_t size) {
  size_t seen = g_largest_allocation.load(std::memory_order_relaxed);
  while (size > seen && !g_largest_allocation.compare_exchange_weak(
                            seen, size, std::memory_order_relaxed)) {
  }
}

void IgnoreFree(const volatile void*) {}

#endif

TEST_F(CrossProcessTest, APayloadAnnouncedButNeverSentIsNotHeldInMemory) {
#if defined(QIRVO_TEST_MALLOC_HOOKS)
  static const bool watching = __sanitizer_install_malloc_and_free_hooks(
                                   &NoteAllocation, &IgnoreFree) != 0;
  ASSERT_TRUE(watching);
  HWND own = MakeOwnWindow();
  ASSERT_NE(own, nullptr);
  // Our first send starts the thread that serves our socket.
  ASSERT_EQ(SendMessageW(top_, WM_USER + 1, 40, 2), 42);

  using platform::user::IpcRequest;
  struct Case {
    const char* what;
    size_t sent;  // payload bytes behind the header
  };
  const Case cases[] = {
      {"nothing behind the header", 0},
      {"a few bytes behind the header", 100},
      {"more than a step of the server's buffer", 150000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IpcRequest request;
    request.hwnd = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(own));
    request.message = WM_COPYDATA;
    request.has_copy_data = true;
    request.payload_size = IpcRequest::kMaxPayload;
    request.sender_pid = static_cast<uint32_t>(getpid());
    std::vector<uint8_t> bytes(IpcRequest::kHeaderSize + c.sent, 7);
    request.EncodeHeader(bytes.data());
    const int fd = platform::user::ConnectToOwnSocket();
    ASSERT_GE(fd, 0);
    g_largest_allocation = 0;
    size_t written = 0;
    while (written < bytes.size()) {
      const ssize_t n = send(fd, bytes.data() + written, bytes.size() - written,
                             MSG_NOSIGNAL);
      ASSERT_GT(n, 0);
      written += static_cast<size_t>(n);
    }
    // The sender goes, its request never whole: the server drops the
    // connection without an answer.
    shutdown(fd, SHUT_WR);
    pollfd ready = {fd, POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, test_support::kNoHangMs), 1);
    char answer;
    EXPECT_EQ(recv(fd, &answer, 1, 0), 0);
    close(fd);
    // What the server held grew with what arrived, not with what the header
    // announced.
    EXPECT_LT(g_largest_allocation.load(), size_t{1} << 20);
  }
  EXPECT_EQ(g_echo_count, 0);

  // The server serves on: the child's echo reaches our window through it.
  std::vector<uint8_t> payload(5000, 0x5a);
  COPYDATASTRUCT copy = {3, static_cast<DWORD>(payload.size()), payload.data()};
  EXPECT_EQ(SendMessageW(listener_, WM_COPYDATA, reinterpret_cast<WPARAM>(own),
                         reinterpret_cast<LPARAM>(&copy)),
            5000 * 3 + 3);
  EXPECT_EQ(g_echo, payload);
#else
  GTEST_SKIP() << "allocations are watched in sanitized builds only";
#endif
}

TEST_F(CrossProcessTest, MessagesThatCarryPointersAreRefused) {
  struct Case {
    bool post;
    UINT msg;
    LPARAM lparam;
    DWORD error;
  };
  static const wchar_t kText[] = L"text";
  const Case cases[] = {
      {true, WM_COPYDATA, 0, ERROR_MESSAGE_SYNC_ONLY},
      {false, WM_SETTEXT, reinterpret_cast<LPARAM>(kText), ERROR_ACCESS_DENIED},
      {true, WM_SETTEXT, reinterpret_cast<LPARAM>(kText),
       ERROR_MESSAGE_SYNC_ONLY},
      {false, WM_COPYDATA, 0, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msg);
    SetLastError(0);
    if (c.post)
      EXPECT_FALSE(PostMessageW(top_, c.msg, 0, c.lparam));
    else
      EXPECT_EQ(SendMessageW(top_, c.msg, 0, c.lparam), 0);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_TRUE(IsWindow(top_));
}

TEST_F(CrossProcessTest, ProcessesSendingToEachOtherDoNotDeadlock) {
  HWND own = MakeOwnWindow();
  ASSERT_NE(own, nullptr);
  // The child sends WM_USER+3 to us while we send WM_USER+4 to it.
  ASSERT_TRUE(
      PostMessageW(top_, WM_USER + 2, reinterpret_cast<WPARAM>(own), 0));
  EXPECT_EQ(SendMessageW(top_, WM_USER + 4, 0, 0), 44);
  // Its send got our answer (ours may have been served first, so ask until
  // the child has it; each ask lets us serve its send).
  LRESULT theirs = 0;
  for (int i = 0; i < 500 && theirs != 33; ++i) {
    theirs = SendMessageW(top_, WM_USER + 5, 0, 0);
    if (theirs != 33)
      MsgWaitForMultipleObjectsEx(0, nullptr, 10, QS_SENDMESSAGE, 0);
  }
  EXPECT_EQ(theirs, 33);
}

TEST_F(CrossProcessTest, SendToAHungWindowTimesOut) {
  // Queued ahead of the send below (a posted message would come after it):
  // the child's thread stops pumping.
  ASSERT_TRUE(SendNotifyMessageW(top_, WM_USER + 10, 0, 0));
  DWORD_PTR answer = 99;
  auto start = std::chrono::steady_clock::now();
  SetLastError(0);
  EXPECT_EQ(
      SendMessageTimeoutW(top_, WM_USER + 1, 1, 2, SMTO_NORMAL, 200, &answer),
      0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  // Only against a wait for the release (which never comes first); a loaded
  // machine may add seconds to the 200 ms.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  SetEvent(release_);
  EXPECT_EQ(SendMessageW(top_, WM_USER + 1, 2, 3), 5);
}

TEST_F(CrossProcessTest, ReceiverThatDiesMidSendFailsTheSender) {
  SetLastError(0);
  EXPECT_EQ(SendMessageW(top_, WM_USER + 11, 0, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(JoinChild(), 7);
  // It cleaned nothing up, yet its windows are gone for everybody.
  EXPECT_FALSE(IsWindow(top_));
  EXPECT_EQ(FindWindowW(L"RTLog", nullptr), nullptr);
}

// The helper publishes its windows, then waits for an event without looking
// for messages; released, its first act is a send to a window of ours from
// a thread without windows.
class CrossProcessHeldTest : public CrossProcessTest {
 protected:
  void SetUp() override {
    std::string name = "qirvo-xproc-hold-" + std::to_string(getpid());
    hold_ = CreateEventW(nullptr, TRUE, FALSE,
                         std::wstring(name.begin(), name.end()).c_str());
    ASSERT_NE(hold_, nullptr);
    ASSERT_NE(MakeOwnWindow(), nullptr);
    extra_args_ = {name, std::to_string(reinterpret_cast<uintptr_t>(own_))};
    CrossProcessTest::SetUp();
  }
  void TearDown() override {
    SetEvent(hold_);
    CrossProcessTest::TearDown();
    CloseHandle(hold_);
  }

  // Whether a connection to process |pid|'s socket waits, not yet
  // accepted: the kernel lists it under the listener's path with no inode.
  static bool ConnectionWaitsFor(pid_t pid) {
    const std::string path = "/ipc-" + std::to_string(pid) + "-";
    std::ifstream table("/proc/net/unix");
    std::string line;
    while (std::getline(table, line)) {
      char flags[16] = {}, inode[32] = {}, where[512] = {};
      if (line.find(path) != std::string::npos &&
          sscanf(line.c_str(), "%*s %*s %*s %15s %*s %*s %31s %511s", flags,
                 inode, where) == 3 &&
          strcmp(flags, "00010000") != 0 && strcmp(inode, "0") == 0)
        return true;
    }
    return false;
  }

  HANDLE hold_ = nullptr;
};

TEST_F(CrossProcessHeldTest, TheServerStartsWhenFirstNeededAndTakesWhatWaited) {
  // Its windows are published, but nothing of it looked for messages or
  // sent: it has no thread serving its socket yet.
  EXPECT_TRUE(test_support::HasThreadNamed(child_, "user_ipc_child"));
  EXPECT_FALSE(test_support::HasThreadNamed(child_, "PlatformIpc"));
  std::atomic<bool> sent{false};
  DWORD_PTR answer = 0;
  std::thread sender([&] {
    SendMessageTimeoutW(top_, WM_USER + 1, 40, 2, SMTO_NORMAL,
                        test_support::kNoHangMs, &answer);
    sent = true;
  });
  // Our request waits in its backlog until something of it starts the
  // server: here its send, which needs the server for the reply.
  EXPECT_TRUE(
      test_support::PollUntil([this] { return ConnectionWaitsFor(child_); }));
  EXPECT_FALSE(test_support::HasThreadNamed(child_, "PlatformIpc"));
  ASSERT_TRUE(SetEvent(hold_));
  // Its send to our window is served while we wait for ours.
  EXPECT_TRUE(test_support::PumpMessagesUntil([&] { return sent.load(); }));
  sender.join();
  EXPECT_EQ(answer, 42u);
  EXPECT_TRUE(test_support::HasThreadNamed(child_, "PlatformIpc"));
  EXPECT_EQ(SendMessageW(top_, WM_USER + 5, 0, 0), 33);
  EXPECT_EQ(SendMessageW(top_, WM_USER + 4, 0, 0), 44);
}

// A socket left by a process that ended (killed, it could not remove it)
// sits in the runtime folder as the helper starts.
class CrossProcessLeftSocketTest : public CrossProcessTest {
 protected:
  void SetUp() override {
    folder_ = getenv("PLATFORM_RUNTIME_DIR");
    watch_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch_, 0);
    ASSERT_GE(inotify_add_watch(watch_, folder_.c_str(), IN_DELETE), 0);
    // Above any process id the system hands out.
    left_ = "ipc-2147483600-12345.sock";
    int fd = open((folder_ + "/" + left_).c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
    CrossProcessTest::SetUp();
  }
  void TearDown() override {
    CrossProcessTest::TearDown();
    unlink((folder_ + "/" + left_).c_str());
    if (watch_ >= 0)
      close(watch_);
  }

  // Waits up to 30 s for |name| to be removed from the folder.
  bool WaitRemoved(const std::string& name) {
    alignas(inotify_event) char buffer[4096];
    for (int turns = 0; turns < 300; ++turns) {
      if (access((folder_ + "/" + name).c_str(), F_OK) != 0)
        return true;
      pollfd p = {watch_, POLLIN, 0};
      poll(&p, 1, 100);
      while (read(watch_, buffer, sizeof(buffer)) > 0) {
      }
    }
    return false;
  }

  std::string folder_;
  std::string left_;
  int watch_ = -1;
};

TEST_F(CrossProcessLeftSocketTest,
       AStartingServerRemovesOnlyTheSocketsOfEndedProcesses) {
  EXPECT_TRUE(WaitRemoved(left_));
  // The helper's own socket stays, and its windows still answer.
  std::string own = "ipc-" + std::to_string(child_) + "-";
  bool found = false;
  if (DIR* dir = opendir(folder_.c_str())) {
    while (dirent* entry = readdir(dir))
      found |= strncmp(entry->d_name, own.c_str(), own.size()) == 0;
    closedir(dir);
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(SendMessageW(top_, WM_USER + 1, 2, 3), 5);
}

LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return DefWindowProcW(hwnd, msg, wp, lp);
}

TEST(CrossProcessHandleTest, ADestroyedTopLevelWindowHandleStaysStale) {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = PlainProc;
  wc.lpszClassName = L"QirvoXprocStale";
  ASSERT_NE(RegisterClassExW(&wc), 0);
  HWND first = CreateWindowExW(0, L"QirvoXprocStale", L"", 0, 0, 0, 0, 0,
                               nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(DestroyWindow(first));
  std::vector<HWND> later;
  for (int i = 0; i < 2000; ++i) {
    HWND h = CreateWindowExW(0, L"QirvoXprocStale", L"", 0, 0, 0, 0, 0, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(h, first);
    later.push_back(h);
    if (later.size() > 8) {  // a few alive at a time, the rest recycled
      DestroyWindow(later.front());
      later.erase(later.begin());
    }
  }
  EXPECT_FALSE(IsWindow(first));
  SetLastError(0);
  EXPECT_EQ(SendMessageW(first, WM_USER, 0, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  for (HWND h : later)
    DestroyWindow(h);
  UnregisterClassW(L"QirvoXprocStale", nullptr);
}

// Resident KB of this process's mappings of the window directory.
long DirectoryResidentKb() {
  const std::string folder = getenv("PLATFORM_RUNTIME_DIR");
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool directory = false;
  long kb = 0;
  while (std::getline(smaps, line)) {
    unsigned long from = 0, to = 0;
    if (sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2) {
      directory = line.find(folder + "/") != std::string::npos &&
                  line.find("/windows") != std::string::npos;
    } else if (directory && line.compare(0, 4, "Rss:") == 0) {
      kb += atol(line.c_str() + 4);
    }
  }
  return kb;
}

// A search of the directory reads every slot's entry but no name of a slot
// that holds no window: the names of all slots are over a megabyte.
// (Other tests of this program may have used many slots before.)
TEST(WindowDirectoryTest, ASearchKeepsTheNamesOutOfMemory) {
  const long before = DirectoryResidentKb();
  EXPECT_EQ(FindWindowW(L"QirvoNoSuchClass", nullptr), nullptr);
  EXPECT_EQ(FindWindowExW(HWND_MESSAGE, nullptr, L"QirvoNoSuchClass", nullptr),
            nullptr);
  const long after = DirectoryResidentKb();
  EXPECT_GT(after, 0);
  EXPECT_LT(after - before, 256);
}

}  // namespace
