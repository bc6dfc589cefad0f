/*
 * Pins down how Playlist keeps its items, its song-to-position index and its sort ids in step
 * through adding, batch appending, removal and clearing. The helpers build a list from song ids
 * and read it back through the iterator, so the expectations compare plain id vectors.
 */
#include "core/playlist/playlist.h"

#include <memory>
#include <vector>

#include "gtest/gtest.h"

namespace {

PlaylistItemPtr Item(long song_id) {
  auto item = std::make_shared<PlaylistItem>();
  item->SongId = song_id;
  return item;
}

std::vector<long> Songs(Playlist* playlist) {
  std::vector<long> ids;
  auto it = playlist->CreateIterator();
  for (it->First(); !it->IsDone(); it->Next())
    ids.push_back(it->CurrentItem()->SongId);
  return ids;
}

// Every id must be new to the list: a repeated one makes AddItem return false and fails the
// calling test here.
std::unique_ptr<Playlist> PlaylistOf(const std::vector<long>& song_ids) {
  auto playlist = std::make_unique<Playlist>(7, L"l", kPlaylistUser, -1);
  for (long id : song_ids)
    EXPECT_TRUE(playlist->AddItem(Item(id)));
  return playlist;
}

TEST(PlaylistTest, AddingASongTwiceLeavesListAndItemAlone) {
  auto playlist = PlaylistOf({10});
  PlaylistItemPtr again = Item(10);
  again->ListId = 99;
  EXPECT_FALSE(playlist->AddItem(again));
  // The refused item keeps its own 99, while the stored one carries the list's id 7, which Item()
  // never set: only an accepted item is stamped.
  EXPECT_EQ(99, again->ListId);
  EXPECT_EQ(std::vector<long>({10}), Songs(playlist.get()));
  EXPECT_EQ(7, playlist->GetItem(10)->ListId);
}

// A batch is judged item by item: against the list and against itself.
TEST(PlaylistTest, AppendingABatchRefusesSongsAlreadyThere) {
  auto playlist = PlaylistOf({10});
  std::vector<bool> appended;
  playlist->AppendItems({Item(11), Item(10), Item(12), Item(11), nullptr},
                        &appended);
  // The second 11 is refused because the first one in the same batch was just accepted. The flags
  // line up with the batch, null entry included, while positions count accepted songs only, so 12
  // lands at 2.
  EXPECT_EQ(std::vector<bool>({true, false, true, false, false}), appended);
  EXPECT_EQ(std::vector<long>({10, 11, 12}), Songs(playlist.get()));
  EXPECT_EQ(2, playlist->IndexOf(12));
}

TEST(PlaylistTest, RemovalGoesFromTheBackAndRenumbersTheIndex) {
  auto playlist = PlaylistOf({10, 11, 12, 13, 14, 15, 16});
  auto before = playlist->CreateIterator();
  std::vector<long> seen;
  // 99 is not in the list; 15 is named twice.
  playlist->RemoveItems({12, 15, 99, 15}, [&](const PlaylistItemPtr& item) {
    seen.push_back(item->SongId);
  });
  // 15 stood at position 5 and 12 at 2, so the higher position goes first. The unknown 99 and the
  // repeated 15 cause no callback.
  EXPECT_EQ(std::vector<long>({15, 12}), seen);
  EXPECT_EQ(std::vector<long>({10, 11, 13, 14, 16}), Songs(playlist.get()));
  // Songs behind a gap move up: 13 from 3 to 2, 14 from 4 to 3, 16 from 6 to 4.
  const long expected[] = {10, 11, 13, 14, 16};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(i, playlist->IndexOf(expected[i]));
  EXPECT_EQ(-1, playlist->IndexOf(12));
  // The iterator taken before still walks the old seven.
  int count = 0;
  for (before->First(); !before->IsDone(); before->Next())
    ++count;
  EXPECT_EQ(7, count);

  bool called = false;
  playlist->RemoveItems({}, [&](const PlaylistItemPtr&) { called = true; });
  EXPECT_FALSE(called);
}

TEST(PlaylistTest, ClearAndSortIds) {
  auto playlist = PlaylistOf({});
  std::vector<PlaylistItemPtr> out = {Item(1)};
  playlist->Clear(&out);
  ASSERT_EQ(1u, out.size());  // Untouched by clearing an empty list.

  playlist = PlaylistOf({4, 5, 6});
  EXPECT_FALSE(playlist->SetItemSortId(9, 3));
  EXPECT_FALSE(playlist->GetItem(9));
  EXPECT_EQ(2, playlist->SetItemSortId(5, 2)->SortId);
  // Copies and lookups read the sort ids under the list's lock.
  long sort_id = 0;
  EXPECT_TRUE(playlist->GetItemSortId(5, &sort_id));
  EXPECT_EQ(2, sort_id);
  EXPECT_FALSE(playlist->GetItemSortId(9, &sort_id));
  std::vector<PlaylistItem> copies = playlist->CopyItems();
  ASSERT_EQ(3u, copies.size());
  EXPECT_EQ(5, copies[1].SongId);
  EXPECT_EQ(2, copies[1].SortId);
  EXPECT_EQ(-1, copies[2].SortId);
  playlist->Clear(&out);
  // The earlier Item(1) is gone: clearing a filled list replaces the contents of |out| instead of
  // appending.
  ASSERT_EQ(3u, out.size());
  EXPECT_EQ(4, out[0]->SongId);
  EXPECT_EQ(6, out[2]->SongId);
  EXPECT_EQ(0u, playlist->GetItemCount());
  EXPECT_EQ(-1, playlist->IndexOf(4));
  // Song 4 is accepted again, so clearing also forgets which songs were present.
  EXPECT_TRUE(playlist->AddItem(Item(4)));
}

}  // namespace
