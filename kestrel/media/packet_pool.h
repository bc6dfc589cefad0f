// PacketPool: hands out packets whose storage is recycled once every other
// holder has let go, so a container reading frame after frame allocates
// nothing in the steady state. Packets go back in the order they were
// handed out (the delivery threads consume them in that order), so only the
// oldest one is checked; while it is still held the pool grows, up to a
// limit beyond which packets are plain allocations.
//
// One thread at a time calls NewPacket (the container's, i.e. the demux
// thread); any thread may hold and drop the packets.

#ifndef KESTREL_MEDIA_PACKET_POOL_H_
#define KESTREL_MEDIA_PACKET_POOL_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "kestrel/media/packet.h"

class PacketPool {
 public:
  // Beyond this many packets in flight, new ones are not kept.
  static constexpr size_t kMaxPooled = 1024;

  PacketPool() = default;
  PacketPool(const PacketPool&) = delete;
  PacketPool& operator=(const PacketPool&) = delete;

  // A packet of `length` uninitialised bytes.
  PacketRef NewPacket(int32_t track_number,
                      size_t length,
                      int64_t start,
                      int64_t stop,
                      bool sync_point,
                      bool third_flag);

  size_t pooled() const { return ring_.size(); }

 private:
  // Oldest first from `next_` on, wrapping around.
  std::vector<PacketRef> ring_;
  size_t next_ = 0;
};

#endif  // KESTREL_MEDIA_PACKET_POOL_H_
