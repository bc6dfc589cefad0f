// A named thread with its own message loop. Start returns once the loop
// exists and Init has run on the new thread; Stop lets the loop run the
// work already queued, then waits for the thread to end.
//
//   base::Thread thread("PlayManager");
//   thread.Start();
//   thread.message_loop()->PostTask(FROM_HERE, task);
//   thread.Stop();

#ifndef BASE_THREADING_THREAD_H_
#define BASE_THREADING_THREAD_H_

#include <string>

#include "base/base_variant.h"
#include "base/basictypes.h"
#include "base/message_loop.h"
#include "base/threading/platform_thread.h"

BASE_VARIANT_BEGIN

namespace base {

class MessageLoopProxy;

class Thread : PlatformThread::Delegate {
 public:
  struct Options {
    Options() : message_loop_type(MessageLoop::TYPE_DEFAULT), stack_size(0) {}
    Options(MessageLoop::Type type, size_t size)
        : message_loop_type(type), stack_size(size) {}

    MessageLoop::Type message_loop_type;
    // 0: the system default.
    size_t stack_size;
  };

  explicit Thread(const char* name);
  // Stops the thread.
  ~Thread() override;

  bool Start();
  // False when the system thread could not be made.
  bool StartWithOptions(const Options& options);

  // Ends the thread after the work already queued and waits for it. Not on
  // the thread itself. Harmless when not started.
  void Stop();
  // Asks the loop to quit without waiting.
  void StopSoon();

  // The thread's loop while it runs (between Start and Stop), else null.
  MessageLoop* message_loop() const { return message_loop_; }
#if !defined(BASE_KESTREL_VARIANT)
  scoped_refptr<MessageLoopProxy> message_loop_proxy();
#endif

  const std::string& thread_name() {
    return name_;
  }
  PlatformThreadHandle thread_handle() {
    return thread_;
  }
  PlatformThreadId thread_id() const {
    return thread_id_;
  }
  bool IsRunning() const {
    return thread_id_ != 0;
  }

 protected:
  // On the new thread, before Start returns.
  virtual void Init() {}
  // Runs the loop until it quits.
  virtual void Run(MessageLoop* message_loop);
  // On the thread, after the loop's run returned.
  virtual void CleanUp() {}
  // After the loop is destroyed (called in the player core's variant).
  virtual void CleanUpAfterMessageLoopDestruction() {}

  void set_message_loop(MessageLoop* message_loop) {
    message_loop_ = message_loop;
  }

 private:
  // After the loop is destroyed: the core's variant calls
  // CleanUpAfterMessageLoopDestruction (thread_kestrel.cc), the program's
  // does nothing (thread_program.cc).
  void AfterMessageLoopDestroyed();

  // PlatformThread::Delegate:
  void ThreadMain() override;

  struct StartupData;

  bool started_;
  bool stopping_;
  // Valid only during the start handshake.
  StartupData* startup_data_;
  PlatformThreadHandle thread_;
  MessageLoop* message_loop_;
  PlatformThreadId thread_id_;
  std::string name_;

  friend class ThreadQuitTask;

  DISALLOW_COPY_AND_ASSIGN(Thread);
};

}  // namespace base

BASE_VARIANT_END

#endif  // BASE_THREADING_THREAD_H_
