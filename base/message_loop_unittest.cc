#include "base/message_loop.h"

#include <string>
#include <thread>
#include <vector>

#include "base/synchronization/waitable_event.h"
#include "base/task.h"
#include "gtest/gtest.h"

#if !defined(BASE_KESTREL_VARIANT)
#include "base/message_loop_proxy.h"
#endif

namespace {

// Appends its name to a log when run, and records its deletion.
class RecordTask : public Task {
 public:
  RecordTask(std::string* log, const std::string& name, bool* deleted = nullptr)
      : log_(log), name_(name), deleted_(deleted) {}
  ~RecordTask() override {
    if (deleted_)
      *deleted_ = true;
  }
  void Run() override { *log_ += name_; }

 private:
  std::string* log_;
  std::string name_;
  bool* deleted_;
};

// Exposes the steps the pump calls, and a quit that ends the run at once.
class TestLoop : public MessageLoop {
 public:
  using MessageLoop::DoWork;
  void QuitNow() { pump_->Quit(); }
};

void Append(std::string* log, std::string text) {
  *log += text;
}

void QuitCurrent() {
  MessageLoop::current()->Quit();
}

TEST(MessageLoopTest, ImmediateTasksRunInOrderOnePerDoWork) {
  TestLoop loop;
  EXPECT_EQ(&loop, MessageLoop::current());
  std::string log;
  loop.PostTask(FROM_HERE, new RecordTask(&log, "a"));
  loop.PostTask(FROM_HERE, NewRunnableFunction(&Append, &log, "b"));
  loop.PostTask(FROM_HERE, new RecordTask(&log, "c"));
  EXPECT_TRUE(loop.DoWork());
  EXPECT_EQ("a", log);  // At most one immediate task per call.
  EXPECT_TRUE(loop.DoWork());
  EXPECT_EQ("ab", log);
  loop.RunAllPending();
  EXPECT_EQ("abc", log);
}

TEST(MessageLoopTest, TaskPostedFromTheLoopRunsAfterQueuedOnes) {
  MessageLoop loop;
  std::string log;
  loop.PostTask(FROM_HERE, NewRunnableFunction(
                               +[](std::string* out) {
                                 *out += "1";
                                 MessageLoop::current()->PostTask(
                                     FROM_HERE,
                                     NewRunnableFunction(&Append, out, "3"));
                               },
                               &log));
  loop.PostTask(FROM_HERE, NewRunnableFunction(&Append, &log, "2"));
  loop.RunAllPending();
  EXPECT_EQ("123", log);
}

TEST(MessageLoopTest, DelayedTasksRunByDueTimeThenPostingOrder) {
  // Due times come from the clock at each post, so "late" is due after the
  // others only when the posts take under 30 ms; a round that a loaded
  // machine stalled longer is tried again.
  for (int attempt = 0; attempt < 50; ++attempt) {
    MessageLoop loop;
    std::string log;
    base::TimeTicks start = base::TimeTicks::Now();
    loop.PostDelayedTask(FROM_HERE, new RecordTask(&log, "late"), 40);
    loop.PostDelayedTask(FROM_HERE, new RecordTask(&log, "1"), 10);
    loop.PostDelayedTask(FROM_HERE, new RecordTask(&log, "2"), 10);
    loop.PostDelayedTask(FROM_HERE, new RecordTask(&log, "3"), 10);
    if ((base::TimeTicks::Now() - start).InMilliseconds() >= 29)
      continue;
    loop.PostTask(FROM_HERE, new RecordTask(&log, "now"));
    loop.PostDelayedTask(FROM_HERE, NewRunnableFunction(&QuitCurrent), 50);
    loop.Run();
    EXPECT_EQ("now123late", log);
    EXPECT_GE((base::TimeTicks::Now() - start).InMilliseconds(), 49);
    return;
  }
  FAIL() << "the posts never took under 29 ms";
}

TEST(MessageLoopTest, QuitRunsQueuedWorkButNotFutureDelayedTasks) {
  // The loop's end deletes the future task, which writes here: these
  // outlive it.
  std::string log;
  bool future_deleted = false;
  MessageLoop loop;
  loop.PostDelayedTask(FROM_HERE,
                       new RecordTask(&log, "future", &future_deleted),
                       60 * 60 * 1000);
  loop.PostTask(FROM_HERE, NewRunnableFunction(&QuitCurrent));
  loop.PostTask(FROM_HERE, new RecordTask(&log, "after-quit"));
  loop.Run();
  EXPECT_EQ("after-quit", log);
  EXPECT_FALSE(future_deleted);
}

// Runs a nested loop from inside a task, optionally allowing nestable tasks
// and posting a non-nestable one first.
void NestedRun(std::string* log, bool allow_nestable) {
  MessageLoop* loop = MessageLoop::current();
  *log += "[";
  loop->PostTask(FROM_HERE, NewRunnableFunction(&Append, log, "n"));
#if !defined(BASE_KESTREL_VARIANT)
  loop->PostNonNestableTask(FROM_HERE, NewRunnableFunction(&Append, log, "N"));
#endif
  if (allow_nestable) {
    MessageLoop::ScopedNestableTaskAllower allow(loop);
    loop->RunAllPending();
  } else {
    loop->RunAllPending();
  }
  *log += "]";
}

TEST(MessageLoopTest, NestedRuns) {
  MessageLoop loop;
  std::string log;
  // Without the allower nothing runs inside the task's nested run.
  loop.PostTask(FROM_HERE, NewRunnableFunction(&NestedRun, &log, false));
  loop.RunAllPending();
#if defined(BASE_KESTREL_VARIANT)
  EXPECT_EQ("[]n", log);
#else
  EXPECT_EQ("[]nN", log);
#endif

  // With it nestable tasks run inside; the non-nestable one waits for the
  // outermost run.
  log.clear();
  loop.PostTask(FROM_HERE, NewRunnableFunction(&NestedRun, &log, true));
  loop.RunAllPending();
#if defined(BASE_KESTREL_VARIANT)
  EXPECT_EQ("[n]", log);
#else
  EXPECT_EQ("[n]N", log);
#endif
}

// Leaves a non-nestable task deferred and ends the outer run at once.
void DeferAndStop(TestLoop* loop, Task* non_nestable) {
  MessageLoop::ScopedNestableTaskAllower allow(loop);
#if defined(BASE_KESTREL_VARIANT)
  // The player core's loop has no non-nestable tasks; keep it queued.
  loop->PostDelayedTask(FROM_HERE, non_nestable, 60 * 60 * 1000);
#else
  loop->PostNonNestableTask(FROM_HERE, non_nestable);
  loop->RunAllPending();  // Depth 2: the task is deferred.
#endif
  loop->QuitNow();
}

TEST(MessageLoopTest, DestroyedWithQueuedTasks) {
  std::string log;
  bool immediate_deleted = false;
  bool deferred_deleted = false;
  bool delayed_deleted = false;
  Task* immediate = new RecordTask(&log, "i", &immediate_deleted);
  Task* deferred = new RecordTask(&log, "d", &deferred_deleted);
  {
    TestLoop loop;
    loop.PostTask(FROM_HERE,
                  NewRunnableFunction(&DeferAndStop, &loop, deferred));
    loop.Run();
    loop.PostTask(FROM_HERE, immediate);
    loop.PostDelayedTask(FROM_HERE, new RecordTask(&log, "D", &delayed_deleted),
                         60 * 60 * 1000);
  }
  EXPECT_EQ("", log);
  EXPECT_EQ(nullptr, MessageLoop::current());
  // Only the delayed task is deleted: the others may refer to objects that
  // are already gone, so they are left alone.
  EXPECT_TRUE(delayed_deleted);
  EXPECT_FALSE(immediate_deleted);
#if defined(BASE_KESTREL_VARIANT)
  EXPECT_TRUE(deferred_deleted);  // Queued as a delayed task here.
#else
  EXPECT_FALSE(deferred_deleted);
  delete deferred;
#endif
  delete immediate;
}

TEST(MessageLoopTest, PostsFromManyThreadsKeepEachSendersOrder) {
  MessageLoop loop;
  const int kThreads = 4;
  const int kPerThread = 500;
  std::vector<std::vector<int>> seen(kThreads);
  struct Recorder {
    static void Record(std::vector<int>* seen, int value) {
      seen->push_back(value);
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&loop, &seen, t] {
      for (int i = 0; i < kPerThread; ++i) {
        loop.PostTask(FROM_HERE,
                      NewRunnableFunction(&Recorder::Record, &seen[t], i));
      }
    });
  }
  for (auto& thread : threads)
    thread.join();
  loop.RunAllPending();
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(static_cast<size_t>(kPerThread), seen[t].size());
    for (int i = 0; i < kPerThread; ++i)
      EXPECT_EQ(i, seen[t][i]);
  }
}

TEST(MessageLoopTest, WakesForATaskFromAnotherThread) {
  MessageLoop loop;
  std::string log;
  std::thread poster([&loop, &log] {
    Sleep(20);  // The loop is asleep by now.
    loop.PostTask(FROM_HERE, new RecordTask(&log, "x"));
    loop.PostTask(FROM_HERE, NewRunnableFunction(&QuitCurrent));
  });
  loop.Run();
  poster.join();
  EXPECT_EQ("x", log);
}

#if !defined(BASE_KESTREL_VARIANT)
TEST(MessageLoopTest, ClosuresAndScopedFactory) {
  MessageLoop loop;
  std::string log;
  loop.PostTask(FROM_HERE, base::Bind(&Append, &log, std::string("c")));

  struct Owner {
    explicit Owner(std::string* out) : log(out), factory(this) {}
    void Say(const std::string& text) { *log += text; }
    std::string* log;
    ScopedRunnableMethodFactory<Owner> factory;
  };
  Owner* owner = new Owner(&log);
  loop.PostTask(FROM_HERE, owner->factory.NewRunnableMethod(&Owner::Say,
                                                            std::string("1")));
  loop.RunAllPending();
  loop.PostTask(FROM_HERE, owner->factory.NewRunnableMethod(&Owner::Say,
                                                            std::string("2")));
  delete owner;  // The queued task does nothing now.
  loop.RunAllPending();
  EXPECT_EQ("c1", log);
}

TEST(MessageLoopProxyTest, FailsAndDeletesAfterTheLoopIsGone) {
  scoped_refptr<base::MessageLoopProxy> proxy;
  std::string log;
  {
    MessageLoop loop;
    proxy = loop.message_loop_proxy();
    EXPECT_TRUE(proxy->BelongsToCurrentThread());
    EXPECT_TRUE(proxy->PostTask(FROM_HERE, new RecordTask(&log, "ran")));
    loop.RunAllPending();
  }
  EXPECT_EQ("ran", log);
  EXPECT_FALSE(proxy->BelongsToCurrentThread());
  bool deleted = false;
  EXPECT_FALSE(proxy->PostTask(FROM_HERE, new RecordTask(&log, "x", &deleted)));
  EXPECT_TRUE(deleted);
  EXPECT_FALSE(proxy->PostDelayedTask(
      FROM_HERE, base::Bind(&Append, &log, std::string("y")), 10));
}
#endif

}  // namespace
