#include "common/single_app.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/utf_string_conversions.h"
#include "gtest/gtest.h"
#include "support/temp_folder.h"

extern char** environ;

namespace {

const std::string kBinDir = std::string(QIRVO_BINARY_DIR) + "/bin";

// A helper process with its standard input and output on pipes.
class Child {
 public:
  // |environment| entries ("NAME=value") replace the test's own.
  Child(const std::string& program,
        const std::vector<std::string>& args,
        const std::vector<std::string>& environment = {}) {
    int in[2], out[2];
    EXPECT_EQ(0, pipe(in));
    EXPECT_EQ(0, pipe(out));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // Copies outside the build folder find the layer library there.
    std::vector<std::string> env_text = environment;
    env_text.push_back("LD_LIBRARY_PATH=" + kBinDir);
    for (char** e = environ; *e; ++e) {
      const char* equals = strchr(*e, '=');
      std::string name(*e, equals ? equals - *e + 1 : strlen(*e));
      bool replaced = false;
      for (const std::string& given : env_text)
        replaced = replaced || given.compare(0, name.size(), name) == 0;
      if (!replaced)
        env_text.push_back(*e);
    }
    std::vector<char*> env;
    for (std::string& e : env_text)
      env.push_back(&e[0]);
    env.push_back(nullptr);
    EXPECT_EQ(0, posix_spawn(&pid_, program.c_str(), &actions, nullptr,
                             argv.data(), env.data()));
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
  }
  ~Child() {
    CloseStdin();
    close(stdout_);
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  pid_t pid() const { return pid_; }

  // The next line of output, empty after 20 s or at the end; PeekLine
  // leaves it to be read again.
  std::string PeekLine() {
    while (buffer_.find('\n') == std::string::npos) {
      pollfd p = {stdout_, POLLIN, 0};
      if (poll(&p, 1, 20000) <= 0)
        return std::string();
      char chunk[256];
      ssize_t n = read(stdout_, chunk, sizeof(chunk));
      if (n <= 0)
        return std::string();
      buffer_.append(chunk, static_cast<size_t>(n));
    }
    return buffer_.substr(0, buffer_.find('\n'));
  }
  std::string ReadLine() {
    std::string line = PeekLine();
    size_t end = buffer_.find('\n');
    if (end != std::string::npos)
      buffer_.erase(0, end + 1);
    return line;
  }

  void CloseStdin() {
    if (stdin_ >= 0)
      close(stdin_);
    stdin_ = -1;
  }

  bool Running() { return !reaped_ && waitpid(pid_, nullptr, WNOHANG) == 0; }

  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    reaped_ = true;
    return status;
  }

 private:
  pid_t pid_ = 0;
  int stdin_ = -1;
  int stdout_ = -1;
  bool reaped_ = false;
  std::string buffer_;
};

std::string CopyProgram(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  out << in.rdbuf();
  out.close();
  chmod(to.c_str(), 0755);
  return to;
}

// Reads the "terminate <pid> <code>" lines a probing helper reports, up to
// the next line of another kind (left unread): there must be some, each for
// |pid| with the kill code. (A killed instance that has not ended by the
// guard's next look is asked to end again.)
void ExpectOnlyEnded(Child* starter, pid_t pid) {
  size_t asked = 0;
  for (std::string line = starter->PeekLine();
       line.compare(0, 10, "terminate ") == 0; line = starter->PeekLine()) {
    EXPECT_EQ(std::to_string(pid) + " 57005", line.substr(10));
    ++asked;
    starter->ReadLine();
  }
  EXPECT_NE(0u, asked);
}

// Waits until |pid| has ended, without reaping it: it stays a zombie, as a
// launcher that has not looked yet leaves it.
void WaitUntilGone(pid_t pid) {
  siginfo_t info = {};
  EXPECT_EQ(0, waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT));
}

class SingleAppTest : public testing::Test {
 protected:
  void SetUp() override {
    // Fixed names per test (named objects outlive the processes here, so
    // names that changed every run would pile up), distinct between tests
    // that may run side by side.
    std::string prefix =
        std::string("QirvoTest_") +
        testing::UnitTest::GetInstance()->current_test_info()->name() + "_";
    names_ = {prefix + "MainForm", prefix + "Instance", prefix + "Destroying"};
    ASSERT_FALSE(temp_dir_.empty());
  }

  std::unique_ptr<SingleApp> MakeGuard() {
    return std::unique_ptr<SingleApp>(new SingleApp(
        UTF8ToWide(names_[0]).c_str(), UTF8ToWide(names_[1]).c_str(),
        UTF8ToWide(names_[2]).c_str()));
  }
  std::vector<std::string> Args(std::vector<std::string> tail) {
    std::vector<std::string> args = names_;
    args.insert(args.end(), tail.begin(), tail.end());
    return args;
  }

  std::vector<std::string> names_;
  test_support::TempFolder folder_;
  const std::string temp_dir_ = folder_.path();
  const std::string helper_ = kBinDir + "/single_app_child";
};

TEST_F(SingleAppTest, AloneIsTheFirstInstanceAtOnce) {
  // A guard that polled first would never answer under 50 ms; a loaded
  // machine may stall a quick answer now and then, so the fastest of a few
  // tries counts.
  bool quick = false;
  for (int attempt = 0; attempt < 20 && !quick; ++attempt) {
    std::unique_ptr<SingleApp> guard = MakeGuard();
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(guard->WaitForInstanceMutex());
    quick = std::chrono::steady_clock::now() - start <
            std::chrono::milliseconds(50);
  }
  EXPECT_TRUE(quick);
}

// All the cross-process cases in one test, so that no other test's helper
// is around while a guard looks for processes to end.
TEST_F(SingleAppTest, OtherProcessesSeeTheFirstInstance) {
  {
    Child first(helper_, Args({"hold"}));
    ASSERT_EQ("first", first.ReadLine());

    // This process and a third one both find the healthy first instance.
    std::unique_ptr<SingleApp> guard = MakeGuard();
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(guard->WaitForInstanceMutex());
    EXPECT_GE(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(90));
    Child third(helper_, Args({"probe", temp_dir_ + "/debug.log", "300"}));
    EXPECT_EQ("second", third.ReadLine());
    EXPECT_EQ(0, third.Wait());

    first.CloseStdin();
    EXPECT_EQ(0, first.Wait());
    EXPECT_TRUE(guard->WaitForInstanceMutex());
  }

  // A first instance stuck with the main-window mutex is ended; a process
  // of the same name but another executable, and one of another name, are
  // left alone.
  mkdir((temp_dir_ + "/elsewhere").c_str(), 0700);
  Child hung(helper_, Args({"hold", "main-form"}));
  ASSERT_EQ("first", hung.ReadLine());
  Child same_name(
      CopyProgram(helper_, temp_dir_ + "/elsewhere/single_app_child"),
      {"idle"});
  ASSERT_EQ("idle", same_name.ReadLine());
  Child other_name(CopyProgram(helper_, temp_dir_ + "/other_program"),
                   {"idle"});
  ASSERT_EQ("idle", other_name.ReadLine());

  std::string log = temp_dir_ + "/debug.log";
  Child starter(helper_, Args({"probe", log, "200", std::to_string(hung.pid()),
                               std::to_string(same_name.pid()),
                               std::to_string(other_name.pid())}));
  // Helpers of this executable that tests run beside this one start live in
  // other sessions: the guard asks to end this test's hung one only.
  ExpectOnlyEnded(&starter, hung.pid());
  EXPECT_EQ("first", starter.ReadLine());
  EXPECT_EQ(0, starter.Wait());
  int status = hung.Wait();
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(same_name.Running());
  EXPECT_TRUE(other_name.Running());

  std::ifstream log_file(log);
  std::stringstream text;
  text << log_file.rdbuf();
  EXPECT_NE(std::string::npos, text.str().find(":ERROR:single_app.cpp(69)] "))
      << text.str();
  EXPECT_NE(
      std::string::npos,
      text.str().find(" KillInstance! Access to create a semaphore timeout"));

  // A killed instance that ends only a while later (a loaded machine) may
  // die between the guard's wait for the instance mutex and its probes:
  // the mutexes it leaves abandoned are no healthy instance, and the start
  // becomes the first. Around the wait's end, so that some deaths fall in.
  for (int late_ms : {95, 100, 105, 110, 115, 120}) {
    SCOPED_TRACE(late_ms);
    Child slow(helper_, Args({"hold", "main-form"}));
    ASSERT_EQ("first", slow.ReadLine());
    Child late_starter(helper_,
                       Args({"probe-late", log, "200", std::to_string(late_ms),
                             std::to_string(slow.pid())}));
    ExpectOnlyEnded(&late_starter, slow.pid());
    EXPECT_EQ("first", late_starter.ReadLine());
    EXPECT_EQ(0, late_starter.Wait());
    EXPECT_TRUE(WIFSIGNALED(slow.Wait()));
  }
}

// An instance ended by a signal, whether it had its main window or was
// still making it, reaped or not yet, holds no later start: that start is
// the first at once, without waiting out the busy-mutex times or ending
// anyone.
TEST_F(SingleAppTest, AnInstanceEndedByASignalHoldsNoLaterStart) {
  struct Case {
    int signal_number;
    bool mid_start;
    bool reaped;
  };
  const Case cases[] = {
      {SIGTERM, false, true}, {SIGTERM, true, true},  {SIGKILL, false, true},
      {SIGKILL, true, true},  {SIGTERM, true, false}, {SIGKILL, false, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message()
                 << "signal " << test.signal_number << " mid-start "
                 << test.mid_start << " reaped " << test.reaped);
    Child ended(
        helper_,
        Args(test.mid_start ? std::vector<std::string>{"hold", "main-form"}
                            : std::vector<std::string>{"hold"}));
    ASSERT_EQ("first", ended.ReadLine());
    ASSERT_EQ(0, kill(ended.pid(), test.signal_number));
    if (test.reaped)
      EXPECT_TRUE(WIFSIGNALED(ended.Wait()));
    else
      WaitUntilGone(ended.pid());

    auto start = std::chrono::steady_clock::now();
    Child next(helper_,
               Args({"probe", temp_dir_ + "/debug.log", "10000", "0"}));
    EXPECT_EQ("first", next.ReadLine());
    EXPECT_EQ(0, next.Wait());
    // Well before the 10 s busy-mutex wait the probe was given.
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::seconds(9));
  }
}

// Two worlds at once, as tests running side by side are: each with a first
// instance hung while making its main window, and a start that finds it.
// Each start ends the hung instance of its own world only.
TEST_F(SingleAppTest, AGuardEndsTheHungInstanceOfItsOwnSessionOnly) {
  const char* own_prefix = getenv("PLATFORM_SHM_PREFIX");
  const std::vector<std::string> other_world = {
      std::string("PLATFORM_SHM_PREFIX=") + (own_prefix ? own_prefix : "") +
          "other-",
      "XDG_RUNTIME_DIR=" + temp_dir_};
  Child hung(helper_, Args({"hold", "main-form"}));
  ASSERT_EQ("first", hung.ReadLine());
  Child hung_elsewhere(helper_, Args({"hold", "main-form"}), other_world);
  ASSERT_EQ("first", hung_elsewhere.ReadLine());

  // Either start may end either hung instance if it asks for it.
  const std::string both[] = {std::to_string(hung.pid()),
                              std::to_string(hung_elsewhere.pid())};
  Child starter(helper_, Args({"probe", temp_dir_ + "/here.log", "200", both[0],
                               both[1]}));
  Child starter_elsewhere(
      helper_,
      Args({"probe", temp_dir_ + "/elsewhere.log", "200", both[0], both[1]}),
      other_world);
  ExpectOnlyEnded(&starter, hung.pid());
  ExpectOnlyEnded(&starter_elsewhere, hung_elsewhere.pid());
  EXPECT_EQ("first", starter.ReadLine());
  EXPECT_EQ("first", starter_elsewhere.ReadLine());
  EXPECT_TRUE(WIFSIGNALED(hung.Wait()));
  EXPECT_TRUE(WIFSIGNALED(hung_elsewhere.Wait()));
}

}  // namespace
