#include "base/threading/thread.h"

#include <atomic>
#include <string>

#include "base/message_loop_proxy.h"
#include "base/string_number_conversions.h"
#include "base/synchronization/waitable_event.h"
#include "base/threading/se_translated_thread.h"
#include "base/threading/simple_thread.h"
#include "gtest/gtest.h"

namespace base {
namespace {

// Records what its hooks saw.
class HookThread : public Thread {
 public:
  explicit HookThread(const char* name) : Thread(name) {}
  ~HookThread() override { Stop(); }

  std::atomic<bool> init_ran{false};
  std::atomic<bool> cleanup_ran{false};
  std::string name_seen_in_init;
  std::string loop_name_seen_in_init;

 protected:
  void Init() override {
    Sleep(20);  // Start must still wait for this.
    const char* name = PlatformThread::GetName();
    name_seen_in_init = name ? name : "";
    loop_name_seen_in_init = MessageLoop::current()->thread_name();
    init_ran = true;
  }
  void CleanUp() override { cleanup_ran = true; }
};

void AppendLine(std::string* log, std::string text) {
  *log += text;
}

class DeletionRecorder : public Task {
 public:
  DeletionRecorder(bool* ran, bool* deleted) : ran_(ran), deleted_(deleted) {}
  ~DeletionRecorder() override { *deleted_ = true; }
  void Run() override { *ran_ = true; }

 private:
  bool* ran_;
  bool* deleted_;
};

TEST(ThreadTest, StartAndStopHandshakes) {
  HookThread thread("PlaylistManagerThread");
  EXPECT_FALSE(thread.IsRunning());
  thread.Stop();  // Never started: returns at once.

  ASSERT_TRUE(thread.Start());
  // Start returned only after Init ran on the new thread.
  EXPECT_TRUE(thread.init_ran);
  EXPECT_TRUE(thread.IsRunning());
  ASSERT_NE(nullptr, thread.message_loop());
  EXPECT_NE(PlatformThread::CurrentId(), thread.thread_id());
  // The whole name, past the system's 15 characters.
  EXPECT_EQ("PlaylistManagerThread", thread.name_seen_in_init);
  EXPECT_EQ("PlaylistManagerThread", thread.loop_name_seen_in_init);

  std::string log;
  bool delayed_ran = false;
  bool delayed_deleted = false;
  thread.message_loop()->PostTask(FROM_HERE,
                                  NewRunnableFunction(&AppendLine, &log, "a"));
  thread.message_loop()->PostDelayedTask(
      FROM_HERE, new DeletionRecorder(&delayed_ran, &delayed_deleted),
      60 * 60 * 1000);
  thread.message_loop()->PostTask(FROM_HERE,
                                  NewRunnableFunction(&AppendLine, &log, "b"));
  thread.Stop();
  // Work queued before the stop ran; the delayed task that was not due did
  // not, and was deleted with the loop.
  EXPECT_EQ("ab", log);
  EXPECT_FALSE(delayed_ran);
  EXPECT_TRUE(delayed_deleted);
  EXPECT_TRUE(thread.cleanup_ran);
  EXPECT_EQ(nullptr, thread.message_loop());
  EXPECT_FALSE(thread.IsRunning());
  thread.Stop();  // Twice is harmless.

  // It can be started again.
  ASSERT_TRUE(thread.Start());
  thread.message_loop()->PostTask(FROM_HERE,
                                  NewRunnableFunction(&AppendLine, &log, "c"));
  thread.Stop();
  EXPECT_EQ("abc", log);
}

// Init waits at a gate the test opens: a start that waited for it would
// never return, and nothing posted runs before it opens.
class GatedInitThread : public Thread {
 public:
  explicit GatedInitThread(std::string* log)
      : Thread("AudioFading"), log_(log), gate_(true, false) {}
  ~GatedInitThread() override { Stop(); }

  void Open() { gate_.Signal(); }

 protected:
  void Init() override {
    gate_.Wait();
    *log_ += "i";
  }

 private:
  std::string* log_;
  WaitableEvent gate_;
};

TEST(ThreadTest, StartWithoutWaitingKeepsTasksUntilTheLoopExists) {
  std::string log;
  GatedInitThread thread(&log);
  bool ran = false;
  bool deleted = false;
  // Not started: refused and deleted.
  EXPECT_FALSE(
      thread.PostTask(FROM_HERE, new DeletionRecorder(&ran, &deleted)));
  EXPECT_TRUE(deleted);

  // Returns with Init still held at its gate.
  ASSERT_TRUE(thread.StartWithoutWaiting());
  EXPECT_TRUE(thread.IsRunning());
  EXPECT_TRUE(
      thread.PostTask(FROM_HERE, NewRunnableFunction(&AppendLine, &log, "a")));
  EXPECT_TRUE(
      thread.PostTask(FROM_HERE, NewRunnableFunction(&AppendLine, &log, "b")));
  // The stop is kept behind them.
  thread.StopSoon();
  EXPECT_EQ("", log);
  thread.Open();
  thread.Stop();
  EXPECT_EQ("iab", log);
  EXPECT_FALSE(thread.IsRunning());

  // Started again, waited for this time; tasks go straight to the loop.
  ASSERT_TRUE(thread.Start());
  ASSERT_NE(nullptr, thread.message_loop());
  EXPECT_TRUE(
      thread.PostTask(FROM_HERE, NewRunnableFunction(&AppendLine, &log, "c")));
  thread.Stop();
  EXPECT_EQ("iabic", log);
}

// Holds a start at its points: the new thread before it does anything until
// a reader has made its first read, and that reader between its reads until
// the new thread's loop is up.
struct HeldStart {
  WaitableEvent first_read{true, false};
  WaitableEvent loop_up{true, false};
};

std::atomic<HeldStart*> g_held_start{nullptr};

void HoldStart(Thread::StartPoint point) {
  HeldStart* held = g_held_start.load();
  if (!held)
    return;
  const TimeDelta bound = TimeDelta::FromSeconds(60);
  if (point == Thread::StartPoint::kThreadBegins) {
    held->first_read.TimedWait(bound);
    return;
  }
  held->first_read.Signal();
  held->loop_up.TimedWait(bound);
}

class LoopUpThread : public Thread {
 public:
  explicit LoopUpThread(WaitableEvent* up) : Thread("MPEG Splitter"), up_(up) {}
  ~LoopUpThread() override { Stop(); }

 protected:
  void Init() override { up_->Signal(); }

 private:
  WaitableEvent* up_;
};

// Whoever posts only to a running thread (a splitter's start) must see a
// thread started without waiting as running even when it is preempted while
// the whole start happens; else its first task is dropped and nothing ever
// runs on the thread.
TEST(ThreadTest, AReaderHeldWhileTheThreadComesUpSeesItRunning) {
  HeldStart held;
  LoopUpThread thread(&held.loop_up);
  g_held_start = &held;
  Thread::SetStartProbeForTesting(&HoldStart);
  ASSERT_TRUE(thread.StartWithoutWaiting());
  const bool running = thread.IsRunning();
  // Lets the new thread go on when the read above did not hold it.
  held.first_read.Signal();
  Thread::SetStartProbeForTesting(nullptr);
  g_held_start = nullptr;
  EXPECT_TRUE(running);

  std::string log;
  EXPECT_TRUE(
      thread.PostTask(FROM_HERE, NewRunnableFunction(&AppendLine, &log, "a")));
  thread.Stop();
  EXPECT_EQ("a", log);
}

TEST(ThreadTest, StopSoonDoesNotWait) {
  Thread thread("StatManagerThread");
  ASSERT_TRUE(thread.Start());
  WaitableEvent release(true, false);
  WaitableEvent finished(true, false);
  thread.message_loop()->PostTask(
      FROM_HERE, NewRunnableFunction(
                     +[](WaitableEvent* go, WaitableEvent* ended) {
                       go->Wait();
                       ended->Signal();
                     },
                     &release, &finished));
  thread.StopSoon();
  EXPECT_FALSE(finished.IsSignaled());  // Still blocked in its task.
  release.Signal();
  thread.Stop();
  EXPECT_TRUE(finished.IsSignaled());
}

#if !defined(BASE_KESTREL_VARIANT)
TEST(ThreadTest, ProxyBelongsToTheThread) {
  Thread thread("DatabaseManagement");
  ASSERT_TRUE(thread.Start());
  scoped_refptr<MessageLoopProxy> proxy = thread.message_loop_proxy();
  EXPECT_FALSE(proxy->BelongsToCurrentThread());
  bool belongs = false;
  WaitableEvent done(false, false);
  proxy->PostTask(FROM_HERE, Bind(
                                 [](MessageLoopProxy* target, bool* on_it,
                                    WaitableEvent* ran) {
                                   *on_it = target->BelongsToCurrentThread();
                                   ran->Signal();
                                 },
                                 proxy.get(), &belongs, &done));
  done.Wait();
  EXPECT_TRUE(belongs);
  thread.Stop();
  EXPECT_FALSE(proxy->PostTask(FROM_HERE, new MessageLoop::QuitTask));
}

class NameRecorder : public DelegateSimpleThread::Delegate {
 public:
  void Run() override {
    const char* name = PlatformThread::GetName();
    seen_name = name ? name : "";
    seen_id = PlatformThread::CurrentId();
  }
  std::string seen_name;
  PlatformThreadId seen_id = 0;
};

TEST(SimpleThreadTest, NamedAfterPrefixAndId) {
  NameRecorder recorder;
  DelegateSimpleThread thread(&recorder, "listDataAdapter");
  EXPECT_FALSE(thread.HasBeenStarted());
  thread.Start();
  EXPECT_TRUE(thread.HasBeenStarted());
  thread.Join();
  EXPECT_TRUE(thread.HasBeenJoined());
  std::string expected =
      "listDataAdapter/" + IntToString(static_cast<int>(recorder.seen_id));
  EXPECT_EQ(expected, thread.name());
  EXPECT_EQ(expected, recorder.seen_name);
  EXPECT_EQ(recorder.seen_id, thread.tid());
}
#endif

TEST(SETranslatedThreadTest, ThrownExceptionsReachTheTasksOwnHandler) {
  SETranslatedThread thread("DatabaseManagement");
  ASSERT_TRUE(thread.Start());
  std::string caught;
  WaitableEvent done(false, false);
  thread.message_loop()->PostTask(
      FROM_HERE, NewRunnableFunction(
                     +[](std::string* what, WaitableEvent* ran) {
                       try {
                         throw std::runtime_error("statement failed");
                       } catch (const std::exception& e) {
                         *what = e.what();
                       }
                       ran->Signal();
                     },
                     &caught, &done));
  done.Wait();
  EXPECT_EQ("statement failed", caught);
  thread.Stop();

  SEExceptionRecord record = {};
  record.code = 0xC0000005;
  record.address = &record;
  StructuredException fault(record, "ctx", 3);
  StructuredException copy = fault;
  EXPECT_EQ(0xC0000005u, copy.code());
  EXPECT_EQ(&record, copy.address());
}

}  // namespace
}  // namespace base
