/*
 * Runs PlayOrder against a real SongListQueue and against a stub channel that only counts upwards.
 * The table of cases sets a current song, asks for a neighbour and checks both the returned id and
 * the queue's current song, since a pick has to reach both. The shuffle test draws whole rounds
 * and relies on the bag rules of SongListQueue, not on a fixed random seed. The last test calls
 * the list queue directly.
 */
#include "core/playcontrol/play_order.h"

#include <memory>
#include <set>
#include <vector>

#include "core/playcontrol/song_list_queue.h"
#include "gtest/gtest.h"

namespace {

// A channel whose server hands out 100, 101, ... and has no way back.
class ForwardOnlyQueue : public PlayQueue {
 public:
  ForwardOnlyQueue() : PlayQueue(kPlayQueueForwardOnly) {}
  long GetQueueId() override { return 7; }
  bool IsEmpty() override { return false; }
  // First and Next share one counter, so each call uses up an id and a needless extra call would
  // show as a skipped number.
  long First() override { return next_++; }
  long Next(long) override { return next_++; }
  long Prev(long) override { return -1; }
  long Last() override { return -1; }
  long Random() override { return -1; }

 private:
  long next_ = 100;
};

std::shared_ptr<SongListQueue> QueueOf(std::vector<long> ids) {
  auto queue = std::make_shared<SongListQueue>(1);
  queue->SetSongs(ids);
  return queue;
}

TEST(PlayOrderTest, EmptyOrMissingQueueGivesNothingAndTouchesNothing) {
  PlayOrder order;
  EXPECT_EQ(-1, order.GetNext(-1));
  EXPECT_EQ(-1, order.GetPrev());

  auto queue = QueueOf({});
  // 5 is not in the empty list; it is a marker that a stray SetCurrent would overwrite.
  queue->SetCurrent(5);
  order.SetPlayQueue(queue);
  for (PlayOrderMode mode :
       {kPlayOrderListLoop, kPlayOrderRepeatOne, kPlayOrderRandom}) {
    order.SetMode(mode);
    EXPECT_EQ(-1, order.GetNext(-1));
    EXPECT_EQ(-1, order.GetPrev());
    EXPECT_EQ(5, queue->current_song_id());
  }
}

TEST(PlayOrderTest, ChoosesByModeAndMakesTheChoiceCurrent) {
  struct Case {
    PlayOrderMode mode;
    long current;
    int override_mode;
    long next;
    long prev;
  } cases[] = {
      // List loop wraps at both ends; no current song starts at the first.
      {kPlayOrderListLoop, 3, -1, 1, 2},
      {kPlayOrderListLoop, 1, -1, 2, 3},
      {kPlayOrderListLoop, -1, -1, 1, 1},
      // Repeat one stays, but steps back like list loop.
      {kPlayOrderRepeatOne, 2, -1, 2, 1},
      {kPlayOrderRepeatOne, -1, -1, 1, 1},
      // The listener's "next" in repeat one moves on (override 0).
      {kPlayOrderRepeatOne, 2, kPlayOrderListLoop, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "mode " << c.mode << " current " << c.current);
    auto queue = QueueOf({1, 2, 3});
    PlayOrder order;
    order.SetPlayQueue(queue);
    order.SetMode(c.mode);
    queue->SetCurrent(c.current);
    EXPECT_EQ(c.next, order.GetNext(c.override_mode));
    EXPECT_EQ(c.next, queue->current_song_id());
    // GetNext has moved the current song, so it is put back before the backward step.
    queue->SetCurrent(c.current);
    // With no current song, Prev(-1) finds no match and gives the first song, 1, so the Last()
    // fallback is not reached.
    EXPECT_EQ(c.prev, order.GetPrev());
    EXPECT_EQ(c.prev, queue->current_song_id());
  }
}

TEST(PlayOrderTest, ForwardOnlyQueueIgnoresTheModeAndHasNoWayBack) {
  auto queue = std::make_shared<ForwardOnlyQueue>();
  PlayOrder order;
  order.SetPlayQueue(queue);
  // The stub's Random gives -1, so getting 100 shows that the mode was passed over.
  order.SetMode(kPlayOrderRandom);
  EXPECT_EQ(100, order.GetNext(-1));
  EXPECT_EQ(101, order.GetNext(-1));
  // GetPrev does follow the mode: Random gives -1, which also becomes the current song.
  EXPECT_EQ(-1, order.GetPrev());
  EXPECT_EQ(-1, queue->current_song_id());
}

TEST(PlayOrderTest, SwitchToNextModeCycles) {
  PlayOrder order;
  EXPECT_EQ(kPlayOrderRepeatOne, order.SwitchToNextMode());
  EXPECT_EQ(kPlayOrderRandom, order.SwitchToNextMode());
  EXPECT_EQ(kPlayOrderListLoop, order.SwitchToNextMode());
}

TEST(PlayOrderTest, RandomPlaysEverySongOnceBeforeAnyRepeats) {
  std::vector<long> ids;
  for (long id = 10; id < 27; ++id)
    ids.push_back(id);
  auto queue = QueueOf(ids);
  PlayOrder order;
  order.SetPlayQueue(queue);
  order.SetMode(kPlayOrderRandom);
  long previous = -1;
  for (int round = 0; round < 20; ++round) {
    std::set<long> seen;
    for (size_t i = 0; i < ids.size(); ++i) {
      // Random already marks its draw as played, so the SetCurrent inside GetNext leaves the round
      // alone and 17 calls use up the bag exactly once.
      const long id = order.GetNext(-1);
      EXPECT_TRUE(seen.insert(id).second) << "repeated " << id;
      // Not even across the end of a round.
      EXPECT_NE(previous, id);
      previous = id;
    }
    EXPECT_EQ(std::set<long>(ids.begin(), ids.end()), seen);
  }
}

TEST(SongListQueueTest, IdsNotInTheListStartAtTheFirst) {
  auto queue = QueueOf({4, 5, 6});
  EXPECT_EQ(4, queue->Next(99));
  EXPECT_EQ(4, queue->Prev(99));
  queue->SetSongs({});
  EXPECT_TRUE(queue->IsEmpty());
  EXPECT_EQ(-1, queue->First());
  EXPECT_EQ(-1, queue->Random());
}

}  // namespace
