#include "base/threading/thread.h"

#include "base/base_variant.h"
#include "base/logging.h"
#include "base/synchronization/waitable_event.h"

BASE_VARIANT_BEGIN

namespace base {

// Quits the loop of the thread it runs on, once that loop is idle.
class ThreadQuitTask : public Task {
 public:
  void Run() override { MessageLoop::current()->Quit(); }
};

namespace {

std::atomic<Thread::StartProbe> g_start_probe{nullptr};

void Probe(Thread::StartPoint point) {
  if (Thread::StartProbe probe = g_start_probe.load(std::memory_order_acquire))
    probe(point);
}

}  // namespace

// Lives on the starting thread's stack during the handshake.
struct Thread::StartupData {
  WaitableEvent event{false, false};
};

Thread::Thread(const char* name)
    : started_(false),
      stopping_(false),
      startup_data_(nullptr),
      thread_(),
      message_loop_(nullptr),
      name_(name) {}

Thread::~Thread() {
  Stop();
}

bool Thread::Start() {
  return StartWithOptions(Options());
}

bool Thread::StartWithOptions(const Options& options) {
  return StartThread(options, /*wait=*/true);
}

bool Thread::StartWithoutWaiting(const Options& options) {
  return StartThread(options, /*wait=*/false);
}

bool Thread::StartThread(const Options& options, bool wait) {
  DCHECK(!message_loop_);

  options_ = options;
  StartupData startup_data;
  startup_data_ = wait ? &startup_data : nullptr;
  starting_.store(!wait, std::memory_order_release);

  if (!PlatformThread::Create(options.stack_size, this, &thread_)) {
    DCHECK(false) << "failed to create thread";
    startup_data_ = nullptr;
    starting_.store(false, std::memory_order_release);
    return false;
  }

  if (wait) {
    // The event also makes what the new thread set (its loop, its id, what
    // Init did) visible here.
    startup_data.event.Wait();
    startup_data_ = nullptr;
    DCHECK(message_loop_);
  }
  started_ = true;
  return true;
}

bool Thread::IsRunning() const {
  // The flag first: the new thread sets its id before it clears the flag, so
  // a reader that finds the flag clear finds the id. The id first, a reader
  // held between the reads while the whole start happened saw neither.
  if (starting_.load(std::memory_order_acquire))
    return true;
  Probe(StartPoint::kBetweenRunningReads);
  return thread_id_.load(std::memory_order_acquire) != 0;
}

// static
void Thread::SetStartProbeForTesting(StartProbe probe) {
  g_start_probe.store(probe, std::memory_order_release);
}

bool Thread::PostTask(const tracked_objects::Location& from_here, Task* task) {
  base::AutoLock lock(loop_lock_);
  if (message_loop_) {
    message_loop_->PostTask(from_here, task);
    return true;
  }
  if (!IsRunning()) {
    delete task;
    return false;
  }
  kept_tasks_.emplace_back(from_here, task);
  return true;
}

void Thread::PublishMessageLoop(MessageLoop* message_loop) {
  base::AutoLock lock(loop_lock_);
  for (auto& kept : kept_tasks_)
    message_loop->PostTask(kept.first, kept.second);
  kept_tasks_.clear();
  message_loop_ = message_loop;
  starting_.store(false, std::memory_order_release);
}

void Thread::DropKeptTasks() {
  std::vector<std::pair<tracked_objects::Location, Task*>> kept;
  {
    base::AutoLock lock(loop_lock_);
    kept.swap(kept_tasks_);
  }
  for (auto& entry : kept)
    delete entry.second;
}

void Thread::Stop() {
  if (!started_)
    return;

  StopSoon();

  // Waits for the thread to run its queued work and end.
  PlatformThread::Join(thread_);
  DropKeptTasks();

  DCHECK(!message_loop_);

  started_ = false;
  stopping_ = false;
}

void Thread::StopSoon() {
  DCHECK_NE(thread_id(), PlatformThread::CurrentId());

  if (stopping_ || !started_)
    return;

  // Kept after the work posted before it when the loop does not exist yet.
  if (PostTask(FROM_HERE, new ThreadQuitTask()))
    stopping_ = true;
}

void Thread::Run(MessageLoop* message_loop) {
  message_loop->Run();
}

void Thread::ThreadMain() {
  // Null for a start nobody waits for.
  StartupData* const startup_data = startup_data_;
  Probe(StartPoint::kThreadBegins);
  {
    MessageLoop message_loop(options_.message_loop_type);

    thread_id_.store(PlatformThread::CurrentId(), std::memory_order_release);
    PlatformThread::SetName(name_.c_str());
    message_loop.set_thread_name(name_);
    // Tasks reach the loop from here on, kept ones first; none runs before
    // Init.
    PublishMessageLoop(&message_loop);

    Init();

    if (startup_data)
      startup_data->event.Signal();
    // The starting thread may go on now; the start data is gone.

    Run(message_loop_);

    CleanUp();

    base::AutoLock lock(loop_lock_);
    message_loop_ = nullptr;
  }
  AfterMessageLoopDestroyed();
  thread_id_.store(0, std::memory_order_release);
}

}  // namespace base

BASE_VARIANT_END
