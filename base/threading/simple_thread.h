// A plain worker thread without a message loop. Start returns once the
// thread runs; it must be started and joined exactly once before it is
// destroyed. Its name is the prefix, "/" and the thread id.

#ifndef BASE_THREADING_SIMPLE_THREAD_H_
#define BASE_THREADING_SIMPLE_THREAD_H_

#include <string>

#include "base/base_variant.h"
#include "base/basictypes.h"
#include "base/synchronization/waitable_event.h"
#include "base/threading/platform_thread.h"

BASE_VARIANT_BEGIN

namespace base {

class SimpleThread : public PlatformThread::Delegate {
 public:
  class Options {
   public:
    Options() : stack_size_(0) {}
    void set_stack_size(size_t size) { stack_size_ = size; }
    size_t stack_size() const { return stack_size_; }

   private:
    size_t stack_size_;
  };

  explicit SimpleThread(const std::string& name_prefix);
  SimpleThread(const std::string& name_prefix, const Options& options);
  ~SimpleThread() override;

  virtual void Start();
  virtual void Join();

  // What runs on the thread.
  virtual void Run() = 0;

  const std::string& name_prefix() const { return name_prefix_; }
  const std::string& name() const { return name_; }
  PlatformThreadId tid() const { return tid_; }
  bool HasBeenStarted() { return event_.IsSignaled(); }
  bool HasBeenJoined() const { return joined_; }

  // PlatformThread::Delegate:
  void ThreadMain() override;

 private:
  const std::string name_prefix_;
  std::string name_;
  const Options options_;
  PlatformThreadHandle thread_;
  // Signalled once the thread runs.
  WaitableEvent event_;
  PlatformThreadId tid_;
  bool joined_;

  DISALLOW_COPY_AND_ASSIGN(SimpleThread);
};

class DelegateSimpleThread : public SimpleThread {
 public:
  class Delegate {
   public:
    virtual ~Delegate() {}
    virtual void Run() = 0;
  };

  DelegateSimpleThread(Delegate* delegate, const std::string& name_prefix);
  DelegateSimpleThread(Delegate* delegate,
                       const std::string& name_prefix,
                       const Options& options);
  ~DelegateSimpleThread() override;

  void Run() override;

 private:
  Delegate* delegate_;
};

}  // namespace base

BASE_VARIANT_END

#endif  // BASE_THREADING_SIMPLE_THREAD_H_
