// A counted, thread-safe handle to a thread's message loop. Managers keep
// one for their thread: posting through it fails (and deletes a Task) once
// the loop is gone, and BelongsToCurrentThread tells whether work may be
// done at once instead of posted.

#ifndef BASE_MESSAGE_LOOP_PROXY_H_
#define BASE_MESSAGE_LOOP_PROXY_H_

#include "base/base_variant.h"
#include "base/basictypes.h"
#include "base/callback.h"
#include "base/ref_counted.h"
#include "base/task.h"
#include "base/tracked.h"

BASE_VARIANT_BEGIN

namespace base {

struct MessageLoopProxyTraits;

class MessageLoopProxy
    : public RefCountedThreadSafe<MessageLoopProxy, MessageLoopProxyTraits> {
 public:
  // Each answers whether the task was handed to the loop.
  virtual bool PostTask(const tracked_objects::Location& from_here,
                        const Closure& task) = 0;
  virtual bool PostTask(const tracked_objects::Location& from_here,
                        Task* task) = 0;
  virtual bool PostDelayedTask(const tracked_objects::Location& from_here,
                               const Closure& task,
                               int64 delay_ms) = 0;
  virtual bool PostDelayedTask(const tracked_objects::Location& from_here,
                               Task* task,
                               int64 delay_ms) = 0;
  virtual bool PostNonNestableTask(const tracked_objects::Location& from_here,
                                   const Closure& task) = 0;
  virtual bool PostNonNestableTask(const tracked_objects::Location& from_here,
                                   Task* task) = 0;
  virtual bool PostNonNestableDelayedTask(
      const tracked_objects::Location& from_here,
      const Closure& task,
      int64 delay_ms) = 0;
  virtual bool PostNonNestableDelayedTask(
      const tracked_objects::Location& from_here,
      Task* task,
      int64 delay_ms) = 0;

  // True when the loop still exists and is the calling thread's loop.
  virtual bool BelongsToCurrentThread() = 0;

  // The calling thread's loop's proxy (null without a loop).
  static scoped_refptr<MessageLoopProxy> CreateForCurrentThread();

 protected:
  friend struct MessageLoopProxyTraits;

  MessageLoopProxy();
  virtual ~MessageLoopProxy();

  // Runs when the last reference is released, instead of deleting.
  virtual void OnDestruct() const = 0;
};

struct MessageLoopProxyTraits {
  static void Destruct(const MessageLoopProxy* proxy) { proxy->OnDestruct(); }
};

}  // namespace base

BASE_VARIANT_END

#endif  // BASE_MESSAGE_LOOP_PROXY_H_
