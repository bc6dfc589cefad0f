#include "AppUI/ListPanelBase/ListAdapter/playinglist_data_adapter.h"

#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "AppUI/ListPanelBase/ListAdapter/list_adapter_test_util.h"
#include "core/playlist/playlist_manager.h"
#include "gtest/gtest.h"

namespace {

using list_test::FakeView;
using list_test::RowRecorder;
using list_test::SongLibrary;
using Lines = std::vector<std::string>;

class PlayinglistDataAdapterTest : public testing::Test {
 protected:
  PlayinglistDataAdapterTest() { MakeAdapter(); }

  void MakeAdapter() {
    adapter_ = std::make_shared<PlayinglistDataAdapter>(library_.services());
    adapter_->AddObserver(&panel_);
  }
  // The songs in the playing list, with a panel attached.
  std::vector<long> Fill(int count) {
    adapter_->SetActive(FakeView());
    std::vector<long> ids = library_.AddSongs(count);
    library_.AddToList(0, ids);
    Settle();
    panel_.Take();
    return ids;
  }
  void Settle() { library_.Settle({adapter_.get()}); }
  // The stored sort ids of the panel's rows, in row order.
  std::vector<long> SortIdsOfRows() {
    return library_.SortIdsOf(0, panel_.rows);
  }

  SongLibrary library_;
  RowRecorder panel_;
  std::shared_ptr<PlayinglistDataAdapter> adapter_;
};

TEST_F(PlayinglistDataAdapterTest, TheQueueWrapsAndStartsOverOnUnknownIds) {
  EXPECT_TRUE(adapter_->IsEmpty());
  for (long result : {adapter_->First(), adapter_->Last(), adapter_->Next(1),
                      adapter_->Prev(1), adapter_->Random()})
    EXPECT_EQ(-1, result);

  const std::vector<long> ids = Fill(3);
  const long a = ids[0], b = ids[1], c = ids[2], unknown = 999;
  struct Case {
    long got;
    long expected;
  } cases[] = {
      {adapter_->First(), a},       {adapter_->Last(), c},
      {adapter_->Next(a), b},       {adapter_->Next(c), a},
      {adapter_->Prev(a), c},       {adapter_->Prev(b), a},
      {adapter_->Next(unknown), a}, {adapter_->Prev(unknown), a},
  };
  for (const Case& test : cases)
    EXPECT_EQ(test.expected, test.got);
  EXPECT_FALSE(adapter_->IsEmpty());
  EXPECT_EQ(0, adapter_->GetQueueId());
  EXPECT_EQ(ids, panel_.rows);

  // A list of one song goes round to itself.
  library_.lists()->DeleteSong(0, {a, b}, false);
  Settle();
  EXPECT_EQ(c, adapter_->Next(c));
  EXPECT_EQ(c, adapter_->Prev(c));
}

TEST_F(PlayinglistDataAdapterTest, RandomDrawsEverySongOncePerRound) {
  const std::vector<long> ids = Fill(3);
  std::multiset<long> round;
  for (int i = 0; i < 3; ++i)
    round.insert(adapter_->Random());
  EXPECT_EQ(std::multiset<long>(ids.begin(), ids.end()), round);
  // The fourth draw opens a round with all three.
  EXPECT_NE(ids.end(), std::find(ids.begin(), ids.end(), adapter_->Random()));

  // A round where one song leaves and one joins half-way: the new one can
  // still be drawn, the deleted one not.
  library_.lists()->ClearPlaylist(0);
  library_.AddToList(0, ids);
  Settle();
  const long first = adapter_->Random();
  const long gone = first == ids[0] ? ids[1] : ids[0];
  const long kept = ids[0] + ids[1] + ids[2] - first - gone;
  library_.lists()->DeleteSong(0, {gone}, false);
  const long joined = library_.AddSongs(1)[0];
  library_.AddToList(0, {joined});
  Settle();
  std::set<long> rest;
  for (int i = 0; i < 2; ++i)
    rest.insert(adapter_->Random());
  EXPECT_EQ(std::set<long>({kept, joined}), rest);

  // Emptying the list empties the bag and the panel.
  library_.lists()->ClearPlaylist(0);
  Settle();
  EXPECT_EQ(-1, adapter_->Random());
  EXPECT_TRUE(panel_.rows.empty());
}

// Rows that came with the stored lists at the start and a song added after
// them make one round: each is drawn once.
TEST_F(PlayinglistDataAdapterTest, RowsLoadedAndASongAddedAfterMakeOneRound) {
  adapter_.reset();
  std::vector<long> ids = library_.AddSongs(3);
  library_.AddToList(0, ids);
  library_.Reopen(false);
  MakeAdapter();
  adapter_->SetActive(FakeView());
  Settle();
  library_.LoadLists();
  Settle();
  ids.push_back(library_.AddSongs(1)[0]);
  library_.AddToList(0, {ids.back()});
  Settle();
  std::vector<long> all;
  adapter_->GetAllItemIds(&all);
  ASSERT_EQ(std::multiset<long>(ids.begin(), ids.end()),
            std::multiset<long>(all.begin(), all.end()));
  adapter_->SeedShuffleForTesting(42);
  std::multiset<long> round;
  for (size_t i = 0; i < ids.size(); ++i)
    round.insert(adapter_->Random());
  EXPECT_EQ(std::multiset<long>(ids.begin(), ids.end()), round);
}

TEST_F(PlayinglistDataAdapterTest, TheShuffleIsTheQueuesOwnWhateverElseDraws) {
  const std::vector<long> ids = Fill(20);
  // Each round starts from the same bag (every row of the list) and seed.
  auto draw_round = [&](bool disturb) {
    library_.lists()->ClearPlaylist(0);
    library_.AddToList(0, ids);
    Settle();
    adapter_->SeedShuffleForTesting(42);
    std::vector<long> order;
    for (int i = 0; i < 10; ++i) {
      if (disturb) {
        // Someone else in the process reseeds and draws the C library's
        // one shared generator.
        srand(static_cast<unsigned>(i));
        rand();
      }
      order.push_back(adapter_->Random());
    }
    return order;
  };
  const std::vector<long> quiet = draw_round(false);
  EXPECT_EQ(quiet, draw_round(true));
}

TEST_F(PlayinglistDataAdapterTest, DeletesReportOldRowsAndRenumberTheRest) {
  const std::vector<long> ids = Fill(6);
  EXPECT_EQ(std::vector<long>({0, 1, 2, 3, 4, 5}), SortIdsOfRows());
  library_.lists()->DeleteSong(0, {ids[1], ids[4]}, false);
  Settle();
  EXPECT_EQ(Lines({"delete 4 1 in -1"}), panel_.Take());
  const std::vector<long> left = {ids[0], ids[2], ids[3], ids[5]};
  EXPECT_EQ(left, panel_.rows);
  EXPECT_EQ(std::vector<long>({0, 1, 2, 3}), SortIdsOfRows());
  int group = 0, index = 0;
  EXPECT_TRUE(adapter_->FindItemPosition(ids[5], &group, &index));
  EXPECT_EQ(-1, group);
  EXPECT_EQ(3, index);
  EXPECT_FALSE(adapter_->FindItemPosition(ids[4], &group, &index));
  EXPECT_EQ(ids[3], adapter_->GetItemAt(-1, 2));
  EXPECT_EQ(0, adapter_->GetItemAt(-1, 4));
  EXPECT_EQ(ids[2], adapter_->Next(ids[0]));
}

TEST_F(PlayinglistDataAdapterTest, AddsGoWhereTheirRequestsAsked) {
  const std::vector<long> ids = Fill(4);
  const std::vector<long> more = library_.AddSongs(3);
  // Two requests, answered by the manager's batches in order; a batch
  // nobody asked for appends.
  adapter_->AddSongs({more[0]}, SongSource(), 2);
  adapter_->AddSongs({more[1]}, SongSource(), -1);
  library_.AddToList(0, {more[2]});
  Settle();
  EXPECT_EQ(Lines({"add " + std::to_string(more[0]) + " at 2 in -1",
                   "add " + std::to_string(more[1]) + " at -1 in -1",
                   "add " + std::to_string(more[2]) + " at -1 in -1"}),
            panel_.Take());
  EXPECT_EQ(std::vector<long>(
                {ids[0], ids[1], more[0], ids[2], ids[3], more[1], more[2]}),
            panel_.rows);
  EXPECT_EQ(std::vector<long>({0, 1, 2, 3, 4, 5, 6}), SortIdsOfRows());
}

TEST_F(PlayinglistDataAdapterTest, AttachingSendsTheWholeListAfterAClear) {
  const std::vector<long> ids = Fill(3);
  RowRecorder second;
  adapter_->AddObserver(&second);
  adapter_->SetActive(FakeView(1));
  Settle();
  EXPECT_EQ(ids, second.rows);
  EXPECT_EQ(Lines({"clear", "add " + std::to_string(ids[0]) + "," +
                                std::to_string(ids[1]) + "," +
                                std::to_string(ids[2]) + " at -1 in -1"}),
            second.Take());
  // Detached: the clear reaches the panel, the reload's rows do not.
  adapter_->SetActive(nullptr);
  Settle();
  EXPECT_EQ(Lines({"clear"}), second.Take());
  adapter_->RemoveObserver(&second);
}

TEST_F(PlayinglistDataAdapterTest, SongsAddedWhileTheListLoadsAreListedOnce) {
  const std::vector<long> ids = library_.AddSongs(3);
  // The manager has the songs, but its batch has not reached the adapter
  // when the attach reads the list.
  library_.AddToList(0, ids);
  adapter_->SetActive(FakeView());
  adapter_->WaitForWorkerIdle();
  Settle();
  EXPECT_EQ(ids, panel_.rows);
  std::vector<long> all;
  adapter_->GetAllItemIds(&all);
  EXPECT_EQ(ids, all);
}

TEST_F(PlayinglistDataAdapterTest, StoredRowsLoadInSortOrderAtStart) {
  adapter_.reset();
  const std::vector<long> ids = library_.AddSongs(4);
  library_.AddToList(0, ids);
  // Stored order: the last song first.
  const int sort_ids[] = {1, 2, 3, 0};
  for (int i = 0; i < 4; ++i)
    library_.lists()->UpdateSortId(0, ids[i], sort_ids[i]);
  library_.Reopen(false);
  MakeAdapter();
  adapter_->SetActive(FakeView());
  Settle();
  panel_.Take();
  library_.LoadLists();
  Settle();
  EXPECT_EQ(std::vector<long>({ids[3], ids[0], ids[1], ids[2]}), panel_.rows);
  EXPECT_EQ(ids[3], adapter_->First());
}

}  // namespace
