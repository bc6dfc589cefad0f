// Hands log records to the outside viewer window from a thread of its own,
// so that a slow or hung viewer never holds up the threads that log. Records
// wait in a bounded queue; when it is full new records are dropped. A viewer
// that does not answer is given up as CopyDataSender says: the records after
// the last are dropped.

#ifndef APP_LOG_VIEWER_SENDER_H_
#define APP_LOG_VIEWER_SENDER_H_

#include <stddef.h>

#include <deque>
#include <memory>

#include "base/basictypes.h"
#include "base/synchronization/condition_variable.h"
#include "base/synchronization/lock.h"
#include "base/threading/simple_thread.h"
#include "base/threading/thread_checker.h"
#include "common/copy_data_sender.h"
#include "common/log_output.h"
#include "platform/types.h"

class LogViewerSender : public base::DelegateSimpleThread::Delegate {
 public:
  static constexpr size_t kMaxPending = 256;
  static constexpr unsigned kSendTimeoutMs = 1000;

  // Starts the thread "RTLogSender".
  explicit LogViewerSender(HWND viewer);
  // Drops what still waits and joins the thread (at most one send time-out).
  ~LogViewerSender() override;

  // Never waits for the viewer.
  void Enqueue(const qirvo::LogRecord& record);

  // Tests: waits until every queued record was sent or dropped.
  void WaitUntilIdleForTesting();
  size_t dropped_count() const;
  bool viewer_given_up() const;

 private:
  // base::DelegateSimpleThread::Delegate:
  void Run() override;

  // Only the sending thread touches it until the thread has been joined.
  CopyDataSender viewer_;
  mutable base::Lock lock_;
  base::ConditionVariable wake_;  // Over |lock_|.
  base::ConditionVariable idle_;  // Over |lock_|.
  std::deque<std::unique_ptr<qirvo::LogRecord>> pending_;
  bool sending_;
  bool stopping_;
  bool given_up_;
  size_t dropped_;
  // "RTLogSender": the only thread that talks to the viewer.
  base::ThreadChecker sender_thread_checker_;
  base::DelegateSimpleThread thread_;

  DISALLOW_COPY_AND_ASSIGN(LogViewerSender);
};

#endif  // APP_LOG_VIEWER_SENDER_H_
