/*
 * Queues copies of log records and sends them one at a time from the thread that executes Run().
 * Enqueue() and Run() meet in pending_, which lock_ guards together with the flags and the drop
 * count; wake_ announces work or the stop, idle_ a finished send.
 */
#include "app/log_viewer_sender.h"

#include <utility>

LogViewerSender::LogViewerSender(HWND viewer)
    : viewer_(viewer, kSendTimeoutMs),
      wake_(&lock_),
      idle_(&lock_),
      sending_(false),
      stopping_(false),
      given_up_(false),
      dropped_(0),
      thread_(this, "RTLogSender") {
  // The checker must bind to the thread that executes Run(), not to the constructing one, so it is
  // detached before the start.
  sender_thread_checker_.DetachFromThread();
  thread_.Start();
}

LogViewerSender::~LogViewerSender() {
  {
    base::AutoLock hold(lock_);
    stopping_ = true;
    dropped_ += pending_.size();
    pending_.clear();
  }
  wake_.Broadcast();
  thread_.Join();
}

void LogViewerSender::Enqueue(const qirvo::LogRecord& record) {
  // Copied before the lock is taken, to keep the locked part short.
  std::unique_ptr<qirvo::LogRecord> copy(new qirvo::LogRecord(record));
  {
    base::AutoLock hold(lock_);
    if (stopping_ || given_up_ || pending_.size() >= kMaxPending) {
      ++dropped_;
      return;
    }
    pending_.push_back(std::move(copy));
  }
  wake_.Signal();
}

void LogViewerSender::WaitUntilIdleForTesting() {
  base::AutoLock hold(lock_);
  while (!pending_.empty() || sending_)
    idle_.Wait();
}

size_t LogViewerSender::dropped_count() const {
  base::AutoLock hold(lock_);
  return dropped_;
}

bool LogViewerSender::viewer_given_up() const {
  base::AutoLock hold(lock_);
  return given_up_;
}

void LogViewerSender::Run() {
  DCHECK_CALLED_ON_VALID_THREAD(sender_thread_checker_);
  base::AutoLock hold(lock_);
  while (true) {
    while (!stopping_ && pending_.empty())
      wake_.Wait();
    if (stopping_)
      break;
    std::unique_ptr<qirvo::LogRecord> record = std::move(pending_.front());
    pending_.pop_front();
    // Set before the lock is released: an empty queue alone does not mean that the last record has
    // gone out.
    sending_ = true;
    bool kept;
    {
      base::AutoUnlock unhold(lock_);
      kept = viewer_.Send(0, record->bytes(), qirvo::LogRecord::kSize);
    }
    sending_ = false;
    if (!kept) {
      given_up_ = true;
      dropped_ += pending_.size();
      pending_.clear();
    }
    idle_.Broadcast();
  }
  sending_ = false;
  idle_.Broadcast();
}
