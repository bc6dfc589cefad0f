#include "kestrel/media/packet_pool.h"

#include <atomic>
#include <memory>

PacketRef PacketPool::NewPacket(int32_t track_number,
                                size_t length,
                                int64_t start,
                                int64_t stop,
                                bool sync_point,
                                bool third_flag) {
  if (!ring_.empty()) {
    PacketRef& oldest = ring_[next_];
    // Only the pool holds it, and nobody can take a new reference from the
    // pool's own: it is free. The fence orders the last holder's use before
    // the reuse (its release was a release operation).
    if (oldest.use_count() == 1) {
      std::atomic_thread_fence(std::memory_order_acquire);
      oldest->Reuse(track_number, length, start, stop, sync_point, third_flag);
      next_ = (next_ + 1) % ring_.size();
      return oldest;
    }
  }
  PacketRef packet = std::make_shared<Packet>(
      track_number, nullptr, length, start, stop, sync_point, third_flag);
  if (ring_.size() < kMaxPooled) {
    // The newest goes just before the oldest.
    ring_.insert(ring_.begin() + next_, packet);
    next_ = (next_ + 1) % ring_.size();
  }
  return packet;
}
