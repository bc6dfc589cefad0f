// The loop's own proxy: holds the loop pointer under a lock until the loop
// tells it that it is being destroyed.

#ifndef BASE_MESSAGE_LOOP_PROXY_IMPL_H_
#define BASE_MESSAGE_LOOP_PROXY_IMPL_H_

#include "base/base_variant.h"
#include "base/message_loop_proxy.h"
#include "base/synchronization/lock.h"

BASE_VARIANT_BEGIN

class MessageLoop;

namespace base {

class MessageLoopProxyImpl : public MessageLoopProxy {
 public:
  bool PostTask(const tracked_objects::Location& from_here,
                const Closure& task) override;
  bool PostTask(const tracked_objects::Location& from_here,
                Task* task) override;
  bool PostDelayedTask(const tracked_objects::Location& from_here,
                       const Closure& task,
                       int64 delay_ms) override;
  bool PostDelayedTask(const tracked_objects::Location& from_here,
                       Task* task,
                       int64 delay_ms) override;
  bool PostNonNestableTask(const tracked_objects::Location& from_here,
                           const Closure& task) override;
  bool PostNonNestableTask(const tracked_objects::Location& from_here,
                           Task* task) override;
  bool PostNonNestableDelayedTask(const tracked_objects::Location& from_here,
                                  const Closure& task,
                                  int64 delay_ms) override;
  bool PostNonNestableDelayedTask(const tracked_objects::Location& from_here,
                                  Task* task,
                                  int64 delay_ms) override;
  bool BelongsToCurrentThread() override;

  // Called by the loop as it is destroyed: later posts fail.
  void WillDestroyCurrentMessageLoop();

 protected:
  ~MessageLoopProxyImpl() override;

  // Deletes the proxy on the loop's thread when the loop still exists and
  // this is another thread; at once otherwise.
  void OnDestruct() const override;

 private:
  friend class ::MessageLoop;
  friend class DeleteTask<MessageLoopProxyImpl>;

  // Made by the loop, on its thread, for itself.
  MessageLoopProxyImpl();

  bool PostTaskHelper(const tracked_objects::Location& from_here,
                      Task* task,
                      int64 delay_ms,
                      bool nestable);
  bool PostClosureHelper(const tracked_objects::Location& from_here,
                         const Closure& task,
                         int64 delay_ms,
                         bool nestable);

  mutable Lock message_loop_lock_;
  MessageLoop* target_message_loop_;

  DISALLOW_COPY_AND_ASSIGN(MessageLoopProxyImpl);
};

}  // namespace base

BASE_VARIANT_END

#endif  // BASE_MESSAGE_LOOP_PROXY_IMPL_H_
