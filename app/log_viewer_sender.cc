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
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    dropped_ += pending_.size();
    pending_.clear();
  }
  wake_.notify_all();
  thread_.Join();
}

void LogViewerSender::Enqueue(const qirvo::LogRecord& record) {
  std::unique_ptr<Payload> payload(new Payload);
  payload->record = record;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_ || given_up_ || pending_.size() >= kMaxPending) {
      ++dropped_;
      return;
    }
    pending_.push_back(std::move(payload));
  }
  wake_.notify_one();
}

void LogViewerSender::WaitUntilIdleForTesting() {
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [this] { return pending_.empty() && !sending_; });
}

size_t LogViewerSender::dropped_count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dropped_;
}

bool LogViewerSender::viewer_given_up() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return given_up_;
}

void LogViewerSender::Run() {
  DCHECK_CALLED_ON_VALID_THREAD(sender_thread_checker_);
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
    if (stopping_)
      break;
    std::unique_ptr<Payload> payload = std::move(pending_.front());
    pending_.pop_front();
    sending_ = true;
    lock.unlock();
    bool answered = Send(std::move(payload));
    lock.lock();
    sending_ = false;
    if (!answered) {
      given_up_ = true;
      dropped_ += pending_.size();
      pending_.clear();
    }
    idle_.notify_all();
  }
  sending_ = false;
  idle_.notify_all();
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
    // (a viewer of another process got its own copy when it was sent). The
    // viewer is given up, so this happens at most once.
    unanswered_ = std::move(payload);
    return false;
  }
  // A viewer that has gone (an invalid window) fails at once; the outcome
  // of the send is otherwise not looked at.
  return true;
}
