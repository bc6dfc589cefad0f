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

// Lives on the starting thread's stack during the handshake.
struct Thread::StartupData {
  const Thread::Options& options;
  WaitableEvent event;

  explicit StartupData(const Options& opt)
      : options(opt), event(false, false) {}
};

Thread::Thread(const char* name)
    : started_(false),
      stopping_(false),
      startup_data_(nullptr),
      thread_(),
      message_loop_(nullptr),
      thread_id_(0),
      name_(name) {}

Thread::~Thread() {
  Stop();
}

bool Thread::Start() {
  return StartWithOptions(Options());
}

bool Thread::StartWithOptions(const Options& options) {
  DCHECK(!message_loop_);

  StartupData startup_data(options);
  startup_data_ = &startup_data;

  if (!PlatformThread::Create(options.stack_size, this, &thread_)) {
    DCHECK(false) << "failed to create thread";
    startup_data_ = nullptr;
    return false;
  }

  // The event also makes what the new thread set (its loop, its id, what
  // Init did) visible here.
  startup_data.event.Wait();

  startup_data_ = nullptr;
  started_ = true;

  DCHECK(message_loop_);
  return true;
}

void Thread::Stop() {
  if (!started_)
    return;

  StopSoon();

  // Waits for the thread to run its queued work and end.
  PlatformThread::Join(thread_);

  DCHECK(!message_loop_);

  started_ = false;
  stopping_ = false;
}

void Thread::StopSoon() {
  DCHECK_NE(thread_id_, PlatformThread::CurrentId());

  if (stopping_ || !message_loop_)
    return;

  stopping_ = true;
  message_loop_->PostTask(FROM_HERE, new ThreadQuitTask());
}

void Thread::Run(MessageLoop* message_loop) {
  message_loop->Run();
}

void Thread::ThreadMain() {
  {
    MessageLoop message_loop(startup_data_->options.message_loop_type);

    thread_id_ = PlatformThread::CurrentId();
    PlatformThread::SetName(name_.c_str());
    message_loop.set_thread_name(name_);
    message_loop_ = &message_loop;

    Init();

    startup_data_->event.Signal();
    // The starting thread may go on now; the start data is gone.

    Run(message_loop_);

    CleanUp();

    message_loop_ = nullptr;
  }
  AfterMessageLoopDestroyed();
  thread_id_ = 0;
}

}  // namespace base

BASE_VARIANT_END
