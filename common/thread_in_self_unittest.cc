#include "common/thread_in_self.h"

#include <dirent.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/message_loop.h"
#include "base/observer_list.h"
#include "common/main_message_loop.h"
#include "gtest/gtest.h"

namespace {

class Observer {
 public:
  virtual ~Observer() {}
  virtual void OnValue(int value) = 0;
};

// A small manager following the three rules: commands hop, the getter
// waits, notifications go to the main loop.
class Counter : public baseutils::ThreadInSelf {
 public:
  Counter() : baseutils::ThreadInSelf("CounterThread") {}
  ~Counter() override { StopThread(); }

  void Add(int amount) {
    if (!BelongsToSelfThread()) {
      PostToSelf(FROM_HERE, NewRunnableMethod(this, &Counter::Add, amount));
      return;
    }
    DCHECK_CALLED_ON_VALID_THREAD(self_thread_checker());
    value_ = value_ * 10 + amount;
    NotifyValue(value_);
  }

  int GetValue() {
    int result = -1;
    RunAndWait(FROM_HERE, [this, &result] { result = value_; });
    return result;
  }

  // The value, read only once the thread ever started; -2 before.
  int GetValueIfStarted() {
    int result = -2;
    RunAndWaitIfStarted(FROM_HERE, [this, &result] { result = value_; });
    return result;
  }

  // Runs |amount| through Add on the counter's own thread, and reads the
  // value right after, from there.
  int AddFromOwnThread(int amount) {
    int seen = -1;
    RunAndWait(FROM_HERE, [this, amount, &seen] {
      Add(amount);
      seen = GetValue();
    });
    return seen;
  }

  void NotifyValue(int value) {
    if (!baseutils::IsOnMainLoop()) {
      baseutils::PostToMainLoop(
          FROM_HERE, NewRunnableMethod(this, &Counter::NotifyValue, value));
      return;
    }
    FOR_EACH_OBSERVER(Observer, observers, OnValue(value));
  }

  void Stop() { StopThread(); }

  // What the thread checker answers on the calling thread, and on the
  // counter's own.
  bool CheckerAcceptsCaller() const {
    return self_thread_checker().CalledOnValidThread();
  }
  bool CheckerAcceptsOwnThread() {
    bool accepted = false;
    RunAndWait(FROM_HERE,
               [this, &accepted] { accepted = CheckerAcceptsCaller(); });
    return accepted;
  }

  ObserverList<Observer> observers;

 private:
  int value_ = 0;
};

class Recorder : public Observer {
 public:
  Recorder(Counter* counter, bool remove_self)
      : counter_(counter), remove_self_(remove_self) {}
  void OnValue(int value) override {
    values.push_back(value);
    if (remove_self_)
      counter_->observers.RemoveObserver(this);
  }
  std::vector<int> values;

 private:
  Counter* counter_;
  bool remove_self_;
};

// Threads of this process named |name|.
int ThreadsNamed(const std::string& name) {
  int count = 0;
  DIR* tasks = opendir("/proc/self/task");
  while (dirent* entry = tasks ? readdir(tasks) : nullptr) {
    std::ifstream comm(std::string("/proc/self/task/") + entry->d_name +
                       "/comm");
    std::string thread;
    if (std::getline(comm, thread) && thread == name)
      ++count;
  }
  if (tasks)
    closedir(tasks);
  return count;
}

class ThreadInSelfTest : public testing::Test {
 protected:
  void SetUp() override { qirvo::SetMainMessageLoop(&main_loop_); }
  void TearDown() override {
    // Notifications left in the queue are run, so none leaks.
    counter.Stop();
    main_loop_.RunAllPending();
    qirvo::SetMainMessageLoop(nullptr);
  }

  MessageLoop main_loop_;
  Counter counter;
};

TEST_F(ThreadInSelfTest, CommandsRunInOrderAndGetterSeesThem) {
  counter.Add(1);
  counter.Add(2);
  counter.Add(3);
  EXPECT_EQ(123, counter.GetValue());
}

TEST_F(ThreadInSelfTest, OnOwnThreadCommandsAndGettersRunAtOnce) {
  counter.Add(4);
  // A getter on the manager's own thread must not wait for itself.
  EXPECT_EQ(45, counter.AddFromOwnThread(5));
}

TEST_F(ThreadInSelfTest, ThreadCheckerIsBoundToTheOwnThreadFromTheStart) {
  // The constructing thread asks first, yet the checker is already bound.
  EXPECT_FALSE(counter.CheckerAcceptsCaller());
  EXPECT_TRUE(counter.CheckerAcceptsOwnThread());
  EXPECT_FALSE(counter.CheckerAcceptsCaller());
}

TEST_F(ThreadInSelfTest, NotificationsReachObserversOnTheMainLoopInOrder) {
  Recorder leaving(&counter, true);
  Recorder staying(&counter, false);
  counter.observers.AddObserver(&leaving);
  counter.observers.AddObserver(&staying);

  counter.NotifyValue(7);  // On the main loop: delivered before returning.
  EXPECT_EQ(std::vector<int>({7}), leaving.values);
  EXPECT_EQ(std::vector<int>({7}), staying.values);

  counter.Add(1);
  counter.Add(2);
  EXPECT_EQ(12, counter.GetValue());
  // Posted from the manager's thread: nothing arrives until the loop runs.
  EXPECT_EQ(std::vector<int>({7}), staying.values);
  main_loop_.RunAllPending();
  EXPECT_EQ(std::vector<int>({7}), leaving.values);
  EXPECT_EQ(std::vector<int>({7, 1, 12}), staying.values);
}

TEST_F(ThreadInSelfTest, AfterTheThreadStoppedCommandsAndGettersDoNothing) {
  counter.Add(1);
  counter.Stop();
  counter.Add(2);  // Dropped without an error.
  EXPECT_EQ(-1, counter.GetValue());
}

TEST_F(ThreadInSelfTest, TheThreadStartsWithTheFirstTaskOnly) {
  // The fixture's counter was asked nothing yet.
  EXPECT_EQ(0, ThreadsNamed("CounterThread"));
  counter.Add(3);
  EXPECT_EQ(3, counter.GetValue());
  EXPECT_EQ(1, ThreadsNamed("CounterThread"));

  // Stopped before it ever ran: nothing starts it afterwards.
  Counter never_asked;
  never_asked.Stop();
  never_asked.Add(1);
  EXPECT_EQ(-1, never_asked.GetValue());
  EXPECT_EQ(1, ThreadsNamed("CounterThread"));
}

// A getter whose answer before any work is known starts no thread; once
// the thread ran work, it reads the state there.
TEST_F(ThreadInSelfTest, AGetterThatNeedsNoThreadStartsNone) {
  EXPECT_EQ(-2, counter.GetValueIfStarted());
  EXPECT_EQ(0, ThreadsNamed("CounterThread"));
  counter.Add(4);
  EXPECT_EQ(4, counter.GetValueIfStarted());
  EXPECT_EQ(1, ThreadsNamed("CounterThread"));
}

}  // namespace
