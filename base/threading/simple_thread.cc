/*
 * Runs a subclass's Run on its own system thread. Start creates the thread and blocks on event_;
 * ThreadMain, on the new thread, sets the id and the full name, signals, and then calls Run, which
 * may still be going on when Start returns. DelegateSimpleThread hands Run to an outside object,
 * which it does not delete.
 */
#include "base/threading/simple_thread.h"

#include "base/base_variant.h"
#include "base/logging.h"
#include "base/string_number_conversions.h"

BASE_VARIANT_BEGIN

namespace base {

// The event is manual-reset and must stay so: HasBeenStarted reads it long after Start's Wait has
// returned.
SimpleThread::SimpleThread(const std::string& name_prefix)
    : name_prefix_(name_prefix),
      name_(name_prefix),
      thread_(),
      event_(true, false),
      tid_(0),
      joined_(false) {}

SimpleThread::SimpleThread(const std::string& name_prefix,
                           const Options& options)
    : name_prefix_(name_prefix),
      name_(name_prefix),
      options_(options),
      thread_(),
      event_(true, false),
      tid_(0),
      joined_(false) {}

SimpleThread::~SimpleThread() {
  DCHECK(HasBeenStarted()) << "SimpleThread was never started.";
  DCHECK(HasBeenJoined()) << "SimpleThread destroyed without being Join()ed.";
}

void SimpleThread::Start() {
  DCHECK(!HasBeenStarted()) << "Tried to Start a thread multiple times.";
  bool success = PlatformThread::Create(options_.stack_size(), this, &thread_);
  // Checked in release builds too: without a thread nobody would signal the event, and the wait
  // below would never end.
  CHECK(success);
  event_.Wait();  // Returns once the thread runs.
}

void SimpleThread::Join() {
  DCHECK(HasBeenStarted()) << "Tried to Join a never-started thread.";
  DCHECK(!HasBeenJoined()) << "Tried to Join a thread multiple times.";
  PlatformThread::Join(thread_);
  joined_ = true;
}

void SimpleThread::ThreadMain() {
  tid_ = PlatformThread::CurrentId();
  name_.push_back('/');
  name_.append(IntToString(static_cast<int>(tid_)));
  PlatformThread::SetName(name_.c_str());

  // Release the starter: from here on it may read what this thread set.
  event_.Signal();

  Run();
}

DelegateSimpleThread::DelegateSimpleThread(Delegate* delegate,
                                           const std::string& name_prefix)
    : SimpleThread(name_prefix), delegate_(delegate) {}

DelegateSimpleThread::DelegateSimpleThread(Delegate* delegate,
                                           const std::string& name_prefix,
                                           const Options& options)
    : SimpleThread(name_prefix, options), delegate_(delegate) {}

DelegateSimpleThread::~DelegateSimpleThread() {}

void DelegateSimpleThread::Run() {
  DCHECK(delegate_) << "Tried to call Run without a delegate (called twice?)";
  // Cleared before the call, so a second Run trips the check above.
  Delegate* delegate = delegate_;
  delegate_ = nullptr;
  delegate->Run();
}

}  // namespace base

BASE_VARIANT_END
