#include "kestrel/media/packet_pool.h"

#include <string.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

#include "gtest/gtest.h"

namespace {

TEST(PacketPoolTest, ReusesThePacketAndItsStorageOnceOnlyThePoolHoldsIt) {
  PacketPool pool;
  PacketRef first = pool.NewPacket(1, 400, 0, 10, true, false);
  first->set_discontinuity(true);
  Packet* const packet = first.get();
  const uint8_t* const storage = first->payload().data();

  // Still held: the next one is new.
  PacketRef second = pool.NewPacket(1, 300, 10, 20, true, false);
  EXPECT_NE(packet, second.get());

  first.reset();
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
  std::mutex lock;
  std::condition_variable changed;
  std::deque<PacketRef> queue;
  bool done = false;
  int bad = 0;
  std::thread consumer([&] {
    for (;;) {
      PacketRef packet;
      {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return done || !queue.empty(); });
        if (queue.empty())
          return;
        packet = std::move(queue.front());
        queue.pop_front();
        changed.notify_all();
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
    std::unique_lock<std::mutex> hold(lock);
    // At most 30 in flight, as a read-ahead budget would allow.
    changed.wait(hold, [&] { return queue.size() < 30; });
    queue.push_back(std::move(packet));
    changed.notify_all();
  }
  {
    std::lock_guard<std::mutex> hold(lock);
    done = true;
    changed.notify_all();
  }
  consumer.join();
  EXPECT_EQ(0, bad);
  EXPECT_LE(pool.pooled(), 40u);
}

}  // namespace
