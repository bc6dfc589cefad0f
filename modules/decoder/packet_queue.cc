/*
 * Guards a deque with one mutex and a condition variable, so Pop sleeps until Push adds an item or
 * Close ends the wait; closed_ starts true, so Open must come first.
 */
#include "modules/decoder/packet_queue.h"

#include <utility>

namespace codec_module {

void PacketQueue::Push(QueuedItem item) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_)
    return;
  items_.push_back(std::move(item));
  changed_.notify_all();
}

bool PacketQueue::Pop(QueuedItem* item) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return closed_ || !items_.empty(); });
  if (closed_)
    return false;
  *item = std::move(items_.front());
  items_.pop_front();
  return true;
}

void PacketQueue::Close() {
  std::deque<QueuedItem> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    // Swapped out so that the dropped packets are freed after the lock is released.
    dropped.swap(items_);
    changed_.notify_all();
  }
}

void PacketQueue::Open() {
  std::lock_guard<std::mutex> lock(mutex_);
  closed_ = false;
  items_.clear();
}

}  // namespace codec_module
