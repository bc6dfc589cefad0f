#include "AppUI/ListPanelBase/ListAdapter/general_playlist_data_adapter.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AppUI/ListPanelBase/ListAdapter/list_adapter_test_util.h"
#include "AppUI/ListPanelBase/ListAdapter/ordered_id_list.h"
#include "base/synchronization/waitable_event.h"
#include "core/playlist/playlist_manager.h"
#include "gtest/gtest.h"

namespace {

using list_test::FakeView;
using list_test::RowRecorder;
using list_test::SongLibrary;
using Lines = std::vector<std::string>;

std::string Ids(const std::vector<long>& ids) {
  std::string text;
  for (long id : ids)
    text += (text.empty() ? "" : ",") + std::to_string(id);
  return text;
}

class GeneralPlaylistDataAdapterTest : public testing::Test {
 protected:
  GeneralPlaylistDataAdapterTest()
      : adapter_(
            std::make_unique<GeneralPlaylistDataAdapter>(library_.services())) {
    adapter_->AddObserver(&panel_);
    adapter_->SetActive(FakeView());
    list_ = library_.lists()->AddPlaylist(L"evening");
  }

  // List |list_id| with |count| new songs, shown.
  std::vector<long> Show(long list_id, int count) {
    std::vector<long> ids = library_.AddSongs(count);
    library_.AddToList(list_id, ids);
    adapter_->LoadList(list_id);
    Settle();
    panel_.Take();
    return ids;
  }
  void Settle() { library_.Settle({adapter_.get()}); }
  std::vector<long> SortIdsOfRows(long list_id) {
    return library_.SortIdsOf(list_id, panel_.rows);
  }

  SongLibrary library_;
  RowRecorder panel_;
  std::unique_ptr<GeneralPlaylistDataAdapter> adapter_;
  long list_ = -1;
};

TEST_F(GeneralPlaylistDataAdapterTest, RequestedRowsAndSortIdsFollowTheAdds) {
  const std::vector<long> ids = Show(list_, 5);
  EXPECT_EQ(std::vector<long>({0, 1, 2, 3, 4}), SortIdsOfRows(list_));

  // Three songs asked for at the top, then two more at the end; the
  // manager's batches answer the requests in order.
  const std::vector<long> top = library_.AddSongs(3);
  const std::vector<long> end = library_.AddSongs(2);
  adapter_->AddSongs(top, SongSource(), 0);
  adapter_->AddSongs(end, SongSource(), -1);
  Settle();
  EXPECT_EQ(Lines({"add " + Ids(top) + " at 0 in -1",
                   "add " + Ids(end) + " at -1 in -1"}),
            panel_.Take());
  std::vector<long> rows = top;
  rows.insert(rows.end(), ids.begin(), ids.end());
  rows.insert(rows.end(), end.begin(), end.end());
  EXPECT_EQ(rows, panel_.rows);
  EXPECT_EQ(std::vector<long>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}),
            SortIdsOfRows(list_));

  // Songs added elsewhere (no request) go to the top.
  const long other = library_.AddSongs(1)[0];
  library_.AddToList(list_, {other});
  Settle();
  EXPECT_EQ(other, panel_.rows.front());
  EXPECT_EQ(other, adapter_->GetItemAt(-1, 0));
  EXPECT_EQ(0, adapter_->GetItemAt(-1, 11));
}

// Batches asked for at the top one after another, as an import brings
// them, and a row deleted between them: after a restart the stored sort
// ids give the rows in the order they were shown, numbered from 0.
TEST_F(GeneralPlaylistDataAdapterTest, BatchesAtTheTopAreStoredInShownOrder) {
  Show(list_, 5);
  for (int batch = 0; batch < 4; ++batch) {
    adapter_->AddSongs(library_.AddSongs(3), SongSource(), 0);
    Settle();
    if (batch == 1) {
      library_.lists()->DeleteSong(list_, {panel_.rows[4]}, false);
      Settle();
    }
  }
  const std::vector<long> shown = panel_.rows;
  ASSERT_EQ(16u, shown.size());
  adapter_.reset();
  library_.Reopen(true);
  PlaylistPtr playlist = library_.lists()->GetPlaylist(list_);
  ASSERT_TRUE(playlist);
  EXPECT_EQ(shown, SongIdsInSortOrder(playlist->CopySlots()));
  std::vector<long> numbers(shown.size());
  for (size_t i = 0; i < numbers.size(); ++i)
    numbers[i] = static_cast<long>(i);
  EXPECT_EQ(numbers, library_.SortIdsOf(list_, shown));
}

TEST_F(GeneralPlaylistDataAdapterTest, DeletesReportDescendingRows) {
  const std::vector<long> ids = Show(list_, 7);
  library_.lists()->DeleteSong(list_, {ids[2], ids[5]}, false);
  Settle();
  EXPECT_EQ(Lines({"delete 5 2 in -1"}), panel_.Take());
  EXPECT_EQ(std::vector<long>({ids[0], ids[1], ids[3], ids[4], ids[6]}),
            panel_.rows);
  EXPECT_EQ(std::vector<long>({0, 1, 2, 3, 4}), SortIdsOfRows(list_));
  int group = 0, index = 0;
  EXPECT_TRUE(adapter_->FindItemPosition(ids[6], &group, &index));
  EXPECT_EQ(4, index);
}

TEST_F(GeneralPlaylistDataAdapterTest, FavouritesMarkRowsOfTheShownList) {
  const std::vector<long> ids = Show(list_, 3);
  library_.lists()->AddSong(PlaylistManager::kFavouritesListId, {ids[1]},
                            SongSource());
  library_.lists()->DeleteSong(PlaylistManager::kFavouritesListId, {ids[1]},
                               false);
  Settle();
  const std::string song = std::to_string(ids[1]);
  EXPECT_EQ(Lines({"favourite " + song + " row 1 in -1 on",
                   "favourite " + song + " row 1 in -1 off"}),
            panel_.Take());
  EXPECT_EQ(ids, panel_.rows);
}

TEST_F(GeneralPlaylistDataAdapterTest, TheFavouritesShowTheNewestFirst) {
  const std::vector<long> ids = Show(PlaylistManager::kFavouritesListId, 3);
  EXPECT_EQ(std::vector<long>({ids[2], ids[1], ids[0]}), panel_.rows);
  // Their sort ids are left as the manager keeps them.
  EXPECT_EQ(std::vector<long>({-1, -1, -1}),
            SortIdsOfRows(PlaylistManager::kFavouritesListId));
}

TEST_F(GeneralPlaylistDataAdapterTest, ALoadCancelledHalfWayLeavesNoRows) {
  const std::vector<long> first = library_.AddSongs(200);
  library_.AddToList(list_, first);
  const long second = library_.lists()->AddPlaylist(L"short");
  const std::vector<long> other = library_.AddSongs(2);
  library_.AddToList(second, other);

  // The load of the first list stops at its 100th song until the switch
  // to the second list is under way.
  base::WaitableEvent half_way(true, false);
  int read = 0;
  adapter_->SetReadItemHookForTesting([&](const DataAdapterThread& worker) {
    if (++read != 100)
      return;
    half_way.Signal();
    while (!worker.IsCancelled())
      std::this_thread::yield();
  });
  panel_.Take();
  adapter_->LoadList(list_);
  half_way.Wait();
  adapter_->LoadList(second);
  Settle();
  // Taken away only once the worker is idle: it reads the hook.
  adapter_->SetReadItemHookForTesting(nullptr);

  // 100 songs of the first list, then the second list's two.
  EXPECT_EQ(102, read);
  EXPECT_EQ(Lines({"clear", "clear", "add " + Ids(other) + " at -1 in -1"}),
            panel_.Take());
  EXPECT_EQ(other, panel_.rows);
  std::vector<long> all;
  adapter_->GetAllItemIds(&all);
  EXPECT_EQ(other, all);
}

}  // namespace
