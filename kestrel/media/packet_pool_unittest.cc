/*
 * Two tests follow what a pool does with packets once they are let go. The first runs on one
 * thread and compares addresses to see one packet and its storage come back. The second joins a
 * producer and a consumer thread through a locked queue; the producer fills a payload with the low
 * byte of its start time, and the consumer recomputes that byte, so early reuse shows up as
 * mismatches.
 */
#include "kestrel/media/packet_pool.h"

#include <string.h>

#include <deque>
#include <set>
#include <thread>

#include "base/synchronization/condition_variable.h"
#include "base/synchronization/lock.h"
#include "gtest/gtest.h"

namespace {

TEST(PacketPoolTest, ReusesThePacketAndItsStorageOnceOnlyThePoolHoldsIt) {
  PacketPool pool;
  PacketRef first = pool.NewPacket(1, 400, 0, 10, true, false);
  // Set so that the check on the third packet shows that reuse clears the flag.
  first->set_discontinuity(true);
  Packet* const packet = first.get();
  const uint8_t* const storage = first->payload().data();

  // Still held: the next one is new.
  PacketRef second = pool.NewPacket(1, 300, 10, 20, true, false);
  EXPECT_NE(packet, second.get());

  first.reset();
  // 350 bytes fit in the 400 already allocated, so the vector keeps its storage.
  PacketRef third = pool.NewPacket(2, 350, 20, 30, false, true);
  EXPECT_EQ(packet, third.get());
  EXPECT_EQ(storage, third->payload().data());
  EXPECT_EQ(350u, third->payload().size());
  EXPECT_EQ(2, third->track_number());
  EXPECT_EQ(20, third->start());
  EXPECT_EQ(30, third->stop());
  EXPECT_FALSE(third->sync_point());
  EXPECT_TRUE(third->third_flag());
  EXPECT_FALSE(third->discontinuity());
  EXPECT_EQ(2u, pool.pooled());
}

// A delivery thread checks every packet's bytes after the demux side has
// moved on: a packet handed out again while still held would show another
// packet's bytes.
TEST(PacketPoolTest, APacketStillHeldElsewhereIsNeverHandedOutAgain) {
  PacketPool pool;
  base::Lock lock;
  base::ConditionVariable changed(&lock);
  std::deque<PacketRef> queue;
  bool done = false;
  int bad = 0;
  std::thread consumer([&] {
    for (;;) {
      PacketRef packet;
      {
        base::AutoLock hold(lock);
        while (!done && queue.empty())
          changed.Wait();
        // Reached empty only when done is set, so the queue is drained before the thread ends.
        if (queue.empty())
          return;
        packet = std::move(queue.front());
        queue.pop_front();
        changed.Broadcast();
      }
      std::this_thread::yield();
      const uint8_t mark = static_cast<uint8_t>(packet->start());
      for (uint8_t byte : packet->payload())
        bad += byte != mark;
    }
  });
  for (int i = 0; i < 5000; ++i) {
    PacketRef packet = pool.NewPacket(1, 100 + i % 50, i, i + 1, true, false);
    memset(packet->payload().data(), static_cast<uint8_t>(i),
           packet->payload().size());
    base::AutoLock hold(lock);
    // At most 30 in flight, as a read-ahead budget would allow.
    while (queue.size() >= 30)
      changed.Wait();
    queue.push_back(std::move(packet));
    changed.Broadcast();
  }
  {
    base::AutoLock hold(lock);
    done = true;
    changed.Broadcast();
  }
  consumer.join();
  EXPECT_EQ(0, bad);
  // The queue holds at most 30, the consumer one and the producer one: 32 packets, with some
  // slack.
  EXPECT_LE(pool.pooled(), 40u);
}

}  // namespace
