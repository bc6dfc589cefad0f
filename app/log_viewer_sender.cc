#include "app/log_viewer_sender.h"

#include <utility>

#include "platform/copydata.h"
#include "platform/user.h"

struct LogViewerSender::Payload {
  COPYDATASTRUCT copy_data;
  qirvo::LogRecord record;
};

LogViewerSender::LogViewerSender(HWND viewer)
    : viewer_(viewer),
      wake_(&lock_),
      idle_(&lock_),
      sending_(false),
      stopping_(false),
      given_up_(false),
      dropped_(0),
      thread_(this, "RTLogSender") {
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
  std::unique_ptr<Payload> payload(new Payload);
  payload->record = record;
  {
    base::AutoLock hold(lock_);
    if (stopping_ || given_up_ || pending_.size() >= kMaxPending) {
      ++dropped_;
      return;
    }
    pending_.push_back(std::move(payload));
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
    std::unique_ptr<Payload> payload = std::move(pending_.front());
    pending_.pop_front();
    sending_ = true;
    bool answered;
    {
      base::AutoUnlock unhold(lock_);
      answered = Send(std::move(payload));
    }
    sending_ = false;
    if (!answered) {
      given_up_ = true;
      dropped_ += pending_.size();
      pending_.clear();
    }
    idle_.Broadcast();
  }
  sending_ = false;
  idle_.Broadcast();
}

bool LogViewerSender::Send(std::unique_ptr<Payload> payload) {
  DCHECK_CALLED_ON_VALID_THREAD(sender_thread_checker_);
  payload->copy_data.dwData = 0;
  payload->copy_data.cbData = qirvo::LogRecord::kSize;
  payload->copy_data.lpData = const_cast<uint8_t*>(payload->record.bytes());
  DWORD_PTR result = 0;
  LRESULT sent = SendMessageTimeoutW(
      viewer_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&payload->copy_data),
      SMTO_BLOCK | SMTO_ABORTIFHUNG, kSendTimeoutMs, &result);
  if (sent == 0 && GetLastError() == ERROR_TIMEOUT) {
    // The message may still be delivered later with this payload's address
    // (a viewer of another process got its own copy when it was sent), so
    // it is kept; a bounded number of times, as the viewer is given up then.
    unanswered_.push_back(std::move(payload));
    return unanswered_.size() < kMaxUnanswered;
  }
  // A viewer that has gone (an invalid window) fails at once; the outcome
  // of the send is otherwise not looked at.
  return true;
}
