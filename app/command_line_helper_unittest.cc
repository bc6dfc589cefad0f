/*
 * Tests both ends of the command-line hand-over. The sending end runs against a window that
 * records each WM_COPYDATA, once that window's handle has been written into the shared block. The
 * receiving end runs with an actions object that notes what it was asked to do, so values and
 * their order compare as plain lists. The last two tests start the forwarding_instance program as
 * separate processes and judge it by its result files or the stages it reports. The recording
 * window finds its vector through one global pointer, which has to be set before the window gets
 * its first message.
 */
#include "app/command_line_helper.h"

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/command_line_actions.h"
#include "app/data_exchange.h"
#include "base/command_line.h"
#include "base/utf_string_conversions.h"
#include "common/log_output.h"
#include "gtest/gtest.h"
#include "platform/copydata.h"
#include "support/file_bytes.h"
#include "support/message_window.h"
#include "support/reporting_child.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

// POSIX leaves the declaration of this variable to the program. Passing it to posix_spawn is what
// lets the children see the variables set through ScopedEnvironment.
extern char** environ;

namespace {

// One WM_COPYDATA as it arrived. The bytes are copied because lpData is valid only while the
// message is being handled. null_data tells a null pointer from a pointer to zero bytes, as both
// leave |bytes| empty.
struct Received {
  ULONG_PTR kind;
  std::string bytes;
  bool null_data;
};
// A window procedure is a plain function without a context argument, so it finds the test's vector
// here. Not owned: it points at a local variable of the running test and must not be used after
// that local is gone.
std::vector<Received>* g_received = nullptr;

LRESULT CALLBACK RecordingProc(HWND window,
                               UINT message,
                               WPARAM wparam,
                               LPARAM lparam) {
  if (message != WM_COPYDATA)
    return DefWindowProcW(window, message, wparam, lparam);
  EXPECT_EQ(0u, wparam);  // a second instance has no listener of its own
  auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
  // With a null lpData the length is forced to 0, since a string may be built from a null pointer
  // only with a zero count. cbData counts bytes, so a UTF-16 path is kept as raw byte pairs.
  g_received->push_back({data->dwData,
                         std::string(static_cast<const char*>(data->lpData),
                                     data->lpData ? data->cbData : 0),
                         data->lpData == nullptr});
  return 1;
}

// Turns each call into one string in |done|, so that a single vector comparison covers which calls
// came, with what argument and in what order.
class RecordingActions : public CommandLineActions {
 public:
  void OpenFile(const std::wstring& path) override {
    done.push_back(L"open " + path);
  }
  void AddFile(const std::wstring& path) override {
    done.push_back(L"add " + path);
  }
  void Install() override { done.push_back(L"install"); }
  void Uninstall() override { done.push_back(L"uninstall"); }
  void SetDefaultPlayer(bool set) override {
    done.push_back(set ? L"default" : L"nodefault");
  }
  void PinToTaskBar(const std::wstring& value, bool pin) override {
    // An empty value leaves the space at the end, so a pin without a path is noted as "pin " and
    // not "pin".
    done.push_back((pin ? L"pin " : L"unpin ") + value);
  }
  void ActivateMainWindow() override { done.push_back(L"activate"); }
  std::vector<std::wstring> done;
};

// Takes the process-wide log output for its lifetime. The destructor sets null rather than the
// output that was there before, so two of these must not overlap.
class TextLog : public qirvo::LogOutput {
 public:
  TextLog() { qirvo::SetLogOutput(this); }
  ~TextLog() override { qirvo::SetLogOutput(nullptr); }
  bool IsEnabled() override { return true; }
  void Write(const qirvo::LogRecord& record) override {
    // Applies to each record written while this object is installed: one logged under another name
    // fails the test.
    EXPECT_EQ(L"CommandLineHelper", record.file_name());
    texts.push_back(record.text());
  }
  std::vector<std::wstring> texts;
};

// Calls the receiver directly, without a window in between. Empty |bytes| become a null lpData,
// the form in which a switch without a value is sent. The cast is needed because lpData is not a
// pointer to const.
LRESULT Deliver(CommnadLineHelper* helper,
                ULONG_PTR kind,
                const std::string& bytes) {
  COPYDATASTRUCT data = {};
  data.dwData = kind;
  data.cbData = static_cast<DWORD>(bytes.size());
  data.lpData = bytes.empty() ? nullptr : const_cast<char*>(bytes.data());
  return helper->OnCopyData(&data);
}

// Runs |command_line| as a second instance whose first instance is a
// window that records what it is sent.
std::vector<Received> HandToRecordingFirstInstance(
    const wchar_t* command_line) {
  std::vector<Received> received;
  g_received = &received;
  HWND first = test_support::MakeMessageWindow(&RecordingProc);
  EXPECT_NE(nullptr, first);
  {
    // Needed only for its shared block, so null actions are enough. The scope keeps it alive until
    // the hand-over is done, as the handle that the sender looks up is in that block.
    CommnadLineHelper publisher(nullptr);
    // The block holds the handle as a 32-bit number, so the pointer-sized HWND goes through
    // uintptr_t and keeps its low 32 bits.
    DataExchange::WriteListenerWindow(
        publisher.shared_view(),
        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(first)));
    // Has to follow the helper's constructor, which makes sure that some command line exists; this
    // call then puts the tested one in its place.
    CommandLine::InitFromString(command_line);
    EXPECT_TRUE(PassCommandLineToRunningInstance());
  }
  DestroyWindow(first);
  g_received = nullptr;
  return received;
}

TEST(CommandLineHelperTest, SecondInstanceSendsSwitchesByNameThenActivation) {
  std::vector<Received> received;
  g_received = &received;
  HWND first = test_support::MakeMessageWindow(&RecordingProc);
  ASSERT_NE(nullptr, first);
  {
    // Publish |first| as the first instance would.
    CommnadLineHelper publisher(nullptr);
    ASSERT_NE(nullptr, publisher.shared_view());
    DataExchange::WriteListenerWindow(
        publisher.shared_view(),
        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(first)));
    uint32_t handle = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(first));
    // The handle takes bytes 4 to 7, lowest byte first, after four zero bytes: 0x00012345 would be
    // stored as 0 0 0 0 45 23 01 00. Spelling the bytes out pins the layout itself, which writing
    // and reading back through DataExchange would not show.
    const unsigned char expected[8] = {
        0,
        0,
        0,
        0,
        static_cast<unsigned char>(handle),
        static_cast<unsigned char>(handle >> 8),
        static_cast<unsigned char>(handle >> 16),
        static_cast<unsigned char>(handle >> 24)};
    EXPECT_EQ(0, memcmp(expected, publisher.shared_view(), 8));

    // Given as zeta, open, install, the switches arrive as install, open, zeta, because they are
    // sent sorted by name. The space after \x6b4c also ends the hex escape, which would otherwise
    // swallow a following hex digit.
    CommandLine::InitFromString(
        L"qirvo.exe --zeta=1 --open=\"C:\\Music\\\x6b4c a.mp3\" --install");
    TextLog log;
    EXPECT_TRUE(PassCommandLineToRunningInstance());
    // The first record has lost the quotes around the path, since it is written from the parsed
    // command line. The count of 3 stands for zeta, open and install.
    EXPECT_EQ((std::vector<std::wstring>{
                  L"命令行 qirvo.exe --zeta=1 --open=C:\\Music\\\x6b4c a.mp3 "
                  L"--install",
                  L"命令参数个数：3", L"发送窗口激活消息！",
                  L"处理完命令行后继续运行？ No"}),
              log.texts);
    // The hand-over uses up the process-wide command line: it is gone afterwards although
    // |publisher| is still alive. A further hand-over in the same process needs a new
    // InitFromString.
    EXPECT_EQ(nullptr, CommandLine::ForCurrentProcess());
  }
  DestroyWindow(first);
  g_received = nullptr;

  const std::wstring path = L"C:\\Music\\\x6b4c a.mp3";
  ASSERT_EQ(4u, received.size());
  EXPECT_EQ(2u, received[0].kind);  // "install"
  EXPECT_TRUE(received[0].null_data);
  EXPECT_EQ(1u, received[1].kind);  // "open": UTF-16LE, 2N bytes, no zero
  // The path has 16 characters and gives 32 bytes. The factor is a plain 2 because the sent form
  // is UTF-16 whatever the size of wchar_t.
  EXPECT_EQ(path.size() * 2, received[1].bytes.size());
  // The length 8 has to be given, as a string made from the bare literal would end at its first
  // zero byte.
  EXPECT_EQ(std::string("C\0:\0\\\0M\0", 8), received[1].bytes.substr(0, 8));
  // Nine characters stand before the Chinese one, which puts it at byte 18; 0x6b4c with its low
  // byte first is 4c 6b.
  EXPECT_EQ(std::string("\x4c\x6b", 2), received[1].bytes.substr(18, 2));
  EXPECT_EQ(0u, received[2].kind);  // "zeta": unknown, its value not sent
  EXPECT_TRUE(received[2].null_data);
  EXPECT_EQ(16u, received[3].kind);
  EXPECT_TRUE(received[3].null_data);
}

TEST(CommandLineHelperTest, SecondInstanceWithoutSwitchesOnlyActivates) {
  const std::vector<Received> received =
      HandToRecordingFirstInstance(L"qirvo.exe");
  ASSERT_EQ(1u, received.size());
  EXPECT_EQ(16u, received[0].kind);
}

TEST(CommandLineHelperTest, ReceiverWaitsForTheWindowThenActsAtOnce) {
  RecordingActions actions;
  // No loose values here: an own "open" would queue them as further files and change the counts
  // below.
  CommandLine::InitFromString(L"qirvo.exe");
  CommnadLineHelper helper(&actions);
  ASSERT_TRUE(helper.StartListening());
  EXPECT_EQ(static_cast<uint32_t>(
                reinterpret_cast<uintptr_t>(helper.listener_window())),
            DataExchange::ReadListenerWindow(helper.shared_view()));

  // The start's own file, then a forwarded one and an activation before
  // the window is shown: the files wait, the activation has nothing to do.
  EXPECT_TRUE(helper.HandleSwitch(L"own.mp3", kCommandOpen));
  // An odd byte count drops the last byte.
  std::string odd = DataExchange::EncodeForwardedPath(L"b.mp3") + "x";
  // b.mp3 takes 10 bytes and the added x makes 11, so the receiver uses 10 and still gets b.mp3.
  EXPECT_EQ(1, Deliver(&helper, kCommandOpen, odd));
  EXPECT_EQ(1, Deliver(&helper, kCommandActivate, ""));
  EXPECT_TRUE(actions.done.empty());
  // One task for each file. The early activation was answered with 1 but not kept, so it does not
  // turn up after RunDelayedTasks either.
  EXPECT_EQ(2u, helper.delayed_task_count());

  // Besides running the queue, this switches the helper to acting at once. The table below depends
  // on it: before this call the two file kinds would only be queued and |done| would stay empty.
  helper.RunDelayedTasks();
  EXPECT_EQ((std::vector<std::wstring>{L"open own.mp3", L"open b.mp3"}),
            actions.done);
  actions.done.clear();

  // The two file kinds alone are sent with bytes, so the pin kinds reach the actions with an empty
  // value. 8 lies in the gap between the switches and the activation, and 0xFFFFFFFF is far
  // outside; both are still answered with 1.
  struct {
    ULONG_PTR kind;
    const wchar_t* action;  // null: nothing happens
  } cases[] = {
      {kCommandOpen, L"open c.mp3"},
      {kCommandAddFile, L"add c.mp3"},
      {kCommandInstall, L"install"},
      {kCommandUninstall, L"uninstall"},
      {kCommandDefaultPlayer, L"default"},
      {kCommandRemoveDefaultPlayer, L"nodefault"},
      {kCommandPinToTaskbar, L"pin "},
      {kCommandUnpinToTaskbar, L"unpin "},
      {kCommandActivate, L"activate"},
      {kCommandUnknown, nullptr},
      {8, nullptr},
      {0xFFFFFFFF, nullptr},
  };
  for (const auto& c : cases) {
    actions.done.clear();
    std::string bytes = c.kind == kCommandOpen || c.kind == kCommandAddFile
                            ? DataExchange::EncodeForwardedPath(L"c.mp3")
                            : std::string();
    COPYDATASTRUCT data = {};
    data.dwData = c.kind;
    data.cbData = static_cast<DWORD>(bytes.size());
    data.lpData = bytes.empty() ? nullptr : &bytes[0];
    // Through the window, as another process's message arrives.
    EXPECT_EQ(1, SendMessageW(helper.listener_window(), WM_COPYDATA, 0,
                              reinterpret_cast<LPARAM>(&data)))
        << c.kind;
    if (c.action)
      EXPECT_EQ(std::vector<std::wstring>{c.action}, actions.done) << c.kind;
    else
      EXPECT_TRUE(actions.done.empty()) << c.kind;
  }
  // RunDelayedTasks emptied the list, and the files that came after it left no task behind.
  EXPECT_EQ(0u, helper.delayed_task_count());
}

// `--open a b c`: the first file plays, the others are added after it, in
// this process as in the running instance it is handed to; loose values
// without an open are no files.
TEST(CommandLineHelperTest, AnOpenOfSeveralFilesPlaysTheFirstAndAddsTheRest) {
  {
    RecordingActions actions;
    // What follows the bare -- is a loose value too, and the quotes keep "c d.mp3" one value in
    // spite of its space.
    CommandLine::InitFromString(L"qirvo.exe --open=a.mp3 b.mp3 -- \"c d.mp3\"");
    CommnadLineHelper helper(&actions);
    // Only the value of the switch is passed in. The helper takes b.mp3 and "c d.mp3" from the
    // process-wide command line by itself, so that has to be in place by now.
    EXPECT_TRUE(helper.HandleSwitch(L"a.mp3", kCommandOpen));
    helper.RunDelayedTasks();
    EXPECT_EQ((std::vector<std::wstring>{L"open a.mp3", L"add b.mp3",
                                         L"add c d.mp3"}),
              actions.done);
  }
  {
    RecordingActions actions;
    CommandLine::InitFromString(L"qirvo.exe --install b.mp3");
    CommnadLineHelper helper(&actions);
    EXPECT_FALSE(helper.HandleSwitch(L"", kCommandInstall));
    helper.RunDelayedTasks();
    EXPECT_EQ(std::vector<std::wstring>{L"install"}, actions.done);
  }

  const std::vector<Received> received =
      HandToRecordingFirstInstance(L"qirvo.exe --open=a.mp3 b.mp3 \"c d.mp3\"");
  // Pairs can be compared as a whole, which Received, having no operator==, cannot.
  std::vector<std::pair<ULONG_PTR, std::string>> sent;
  for (const Received& one : received)
    sent.emplace_back(one.kind, one.bytes);
  EXPECT_EQ(
      (std::vector<std::pair<ULONG_PTR, std::string>>{
          {kCommandOpen, DataExchange::EncodeForwardedPath(L"a.mp3")},
          {kCommandAddFile, DataExchange::EncodeForwardedPath(L"b.mp3")},
          {kCommandAddFile, DataExchange::EncodeForwardedPath(L"c d.mp3")},
          {kCommandActivate, ""}}),
      sent);
}

// A second start from a shell names files relative to its own folder; the
// running instance, started elsewhere, gets them whole. Names that are no
// file here go as they were given.
TEST(CommandLineHelperTest, RelativeFilesAreMadeWholeByEitherStart) {
  test_support::TempFolder folder;
  ASSERT_EQ(0, mkdir(folder.Path("sub dir").c_str(), 0700));
  ASSERT_TRUE(test_support::WriteFileBytes(folder.Path("a.wav"), "a"));
  ASSERT_TRUE(test_support::WriteFileBytes(folder.Path("sub dir/b.wav"), "b"));
  // Given a null buffer, getcwd allocates the result, so it has to be freed here. The working
  // folder belongs to the whole process and must be put back, or later tests would run from inside
  // this test's temporary folder.
  char* previous = getcwd(nullptr, 0);
  ASSERT_NE(nullptr, previous);
  ASSERT_EQ(0, chdir(folder.Path("sub dir").c_str()));
  const std::vector<Received> received = HandToRecordingFirstInstance(
      L"qirvo.exe --open=../a.wav b.wav /elsewhere/c.wav missing.wav");
  // Declared outside the block because the helper only points to it, and because its record is
  // compared after the helper is gone.
  RecordingActions first_start;
  {
    CommandLine::InitFromString(
        L"qirvo.exe --open=../a.wav b.wav /elsewhere/c.wav missing.wav");
    CommnadLineHelper helper(&first_start);
    EXPECT_TRUE(helper.HandleSwitch(L"../a.wav", kCommandOpen));
    helper.RunDelayedTasks();
  }
  EXPECT_EQ(0, chdir(previous));
  free(previous);
  const std::wstring here = folder.WidePath("sub dir");
  // The two names that exist from here get the folder put in front, and the ".." is left as it is
  // rather than resolved. The absolute path stays unchanged, and so does missing.wav, which is not
  // in this folder.
  EXPECT_EQ((std::vector<std::wstring>{
                L"open " + here + L"/../a.wav", L"add " + here + L"/b.wav",
                L"add /elsewhere/c.wav", L"add missing.wav"}),
            first_start.done);
  std::vector<std::pair<ULONG_PTR, std::string>> sent;
  for (const Received& one : received)
    sent.emplace_back(one.kind, one.bytes);
  EXPECT_EQ(
      (std::vector<std::pair<ULONG_PTR, std::string>>{
          {kCommandOpen, DataExchange::EncodeForwardedPath(
                             folder.WidePath("sub dir") + L"/../a.wav")},
          {kCommandAddFile, DataExchange::EncodeForwardedPath(
                                folder.WidePath("sub dir") + L"/b.wav")},
          {kCommandAddFile,
           DataExchange::EncodeForwardedPath(L"/elsewhere/c.wav")},
          {kCommandAddFile, DataExchange::EncodeForwardedPath(L"missing.wav")},
          {kCommandActivate, ""}}),
      sent);
}

TEST(CommandLineHelperTest, OwnSwitchesKeepRunningOnlyForOpen) {
  RecordingActions actions;
  CommandLine::InitFromString(L"qirvo.exe");
  CommnadLineHelper helper(&actions);
  // This open is only queued. RunDelayedTasks is not called in this test, so |done| holds the
  // install and the pin but no open, and the waiting task is dropped with the helper.
  EXPECT_TRUE(helper.HandleSwitch(L"a.mp3", kCommandOpen));
  EXPECT_FALSE(helper.HandleSwitch(L"", kCommandInstall));
  EXPECT_FALSE(helper.HandleSwitch(L"C:\\old.exe", kCommandPinToTaskbar));
  // 42 is no known kind: it causes no action and gives no reason to go on to the window.
  EXPECT_FALSE(helper.HandleSwitch(L"", 42));
  EXPECT_EQ((std::vector<std::wstring>{L"install", L"pin C:\\old.exe"}),
            actions.done);
  EXPECT_EQ(kCommandRemoveDefaultPlayer,
            CommnadLineHelper::KindOfSwitch("removedefaultplayer"));
  // Names are matched with their case, so "Open" is not "open".
  EXPECT_EQ(kCommandUnknown, CommnadLineHelper::KindOfSwitch("Open"));
}

// Two starts at the same moment: the one that gets the instance mutex
// keeps running and plays both files; the other forwards and ends. The
// first publishes its listener only after a delay (its settings loading),
// so the second has to wait for it.
TEST(CommandLineHelperTest, TwoInstancesStartedAtOnce) {
  test_support::TempFolder temp;
  // Has to be set before the spawns, since a child gets its copy of the environment when it is
  // started.
  test_support::ScopedEnvironment delay("QIRVO_TEST_LISTEN_DELAY_MS", "300");
  const std::string program =
      std::string(QIRVO_BINARY_DIR) + "/bin/forwarding_instance";
  const char* const kFiles[] = {"C:\\Music\\one.mp3", "C:\\Music\\two.mp3"};
  pid_t pids[2];
  std::string results[2];
  for (int i = 0; i < 2; ++i) {
    results[i] = temp.path() + "/result" + std::to_string(i);
    std::vector<std::string> args = {program, "--result=" + results[i],
                                     std::string("--open=") + kFiles[i]};
    // Holds pointers into |args|, which therefore must not change or go away before the spawn.
    // posix_spawn finds the end of the list by the closing null.
    std::vector<char*> argv;
    for (auto& arg : args)
      argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    ASSERT_EQ(0, posix_spawn(&pids[i], program.c_str(), nullptr, nullptr,
                             argv.data(), environ));
  }
  // Waiting begins only after both have been started, because the test needs them to run side by
  // side. Both roles have to end with exit code 0.
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
  }
  std::string texts[2] = {test_support::ReadFileString(results[0]),
                          test_support::ReadFileString(results[1])};
  // Either process may get the mutex, so the roles are read from the results. If neither text
  // begins with "first", index 1 is taken and the comparisons below fail.
  int first = texts[0].compare(0, 6, "first\n") == 0 ? 0 : 1;
  int second = 1 - first;
  EXPECT_EQ("second\ndelivered\n", texts[second]);
  EXPECT_EQ(std::string("first\nopen ") + kFiles[first] + "\nopen " +
                kFiles[second] + "\nactivate\n",
            texts[first]);
}

// A start right after the running instance was ended, while that instance
// is still going (a SIGTERM it takes a while to die of) or just gone, and
// whether it had its listener or was still starting: the start becomes the
// first instance as soon as the other is gone, rather than take the ending
// one for a healthy instance, wait out the listener time and end unstarted.
TEST(CommandLineHelperTest, AStartAfterAnEndedInstanceBecomesTheFirst) {
  struct Case {
    int signal_number;
    bool listening;
  };
  // SIGKILL cannot be caught, so that instance has no chance to withdraw a listener it has
  // published.
  const Case cases[] = {
      {SIGTERM, true}, {SIGTERM, false}, {SIGKILL, true}, {SIGKILL, false}};
  test_support::TempFolder temp;
  test_support::ScopedEnvironment slow("QIRVO_TEST_SLOW_END_MS", "400");
  const std::string program =
      std::string(QIRVO_BINARY_DIR) + "/bin/forwarding_instance";
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << "signal " << test.signal_number
                                    << " listening " << test.listening);
    // With 20000 ms the child is still short of listening when the signal reaches it. |next|
    // inherits the same delay, which does no harm, as it is awaited only up to "first".
    test_support::ScopedEnvironment delay("QIRVO_TEST_LISTEN_DELAY_MS",
                                          test.listening ? "0" : "20000");
    std::vector<std::string> said;
    test_support::ReportingChild ended(
        [&said](const std::string& line) { said.push_back(line); });
    ASSERT_TRUE(ended.Start({program, "--result=" + temp.path() + "/ended"}));
    const std::string stage = test.listening ? "listening" : "first";
    // The signal must not go out before the child reports its stage, or the case would test an
    // earlier state than the one it names.
    ASSERT_TRUE(ended.ReadUntil(
        [&] { return !said.empty() && said.back() == stage; }, 20000));
    ended.Signal(test.signal_number);

    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> next_said;
    test_support::ReportingChild next(
        [&next_said](const std::string& line) { next_said.push_back(line); });
    ASSERT_TRUE(next.Start({program, "--result=" + temp.path() + "/next"}));
    EXPECT_TRUE(next.ReadUntil(
        [&] { return !next_said.empty() && next_said.back() == "first"; },
        20000));
    // Well before the 10 s a forwarding start waits for a listener, with
    // room for a loaded machine's slow process start.
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::seconds(9));
    // |next| is now the running first instance and would go on. Both processes have to be gone
    // before the next case, whose own first start would otherwise find one of them.
    next.EndWith(SIGKILL);
    ended.EndWith(SIGKILL);
  }
}

}  // namespace
