/*
 * Runs the grouping adapter against a song library and checks both the notices a recording panel
 * receives and the adapter's own lookups. Show attaches a panel, waits for the load and drops its
 * notices, so a test sees just what its later changes cause. Changes are handled on a worker,
 * which is why each one is followed by Settle before anything is expected.
 */
#include "AppUI/ListPanelBase/ListAdapter/local_classifylist_data_adapter.h"

#include <stdio.h>

#include <memory>
#include <string>
#include <vector>

#include "AppUI/ListPanelBase/ListAdapter/list_adapter_test_util.h"
#include "core/playlist/playlist_manager.h"
#include "gtest/gtest.h"
#include "support/temp_folder.h"

namespace {

using list_test::FakeView;
using list_test::RowRecorder;
using list_test::SongFields;
using list_test::SongLibrary;
using Lines = std::vector<std::string>;
using Groups = std::vector<std::vector<long>>;
typedef LocalClassifylistDataAdapter Adapter;

constexpr long kLocal = PlaylistManager::kLocalMusicListId;

class LocalClassifylistDataAdapterTest : public testing::Test {
 protected:
  // Songs in the local list, in this order.
  std::vector<long> AddLocal(const std::vector<SongFields>& songs) {
    std::vector<long> ids;
    for (const SongFields& song : songs)
      ids.push_back(library_.AddSong(song));
    library_.AddToList(kLocal, ids);
    return ids;
  }
  // An adapter of |kind| with the panel attached and loaded.
  std::unique_ptr<Adapter> Show(Adapter::ClassifyKind kind) {
    auto adapter = std::make_unique<Adapter>(kind, library_.services());
    adapter->AddObserver(&panel_);
    adapter->SetActive(FakeView());
    Settle(adapter.get());
    // Drops the notices of the attach and load; the rows in panel_.groups stay for comparison.
    panel_.Take();
    return adapter;
  }
  // Asks for as many names as the panel has groups, so the panel must be up to date.
  std::vector<std::wstring> Names(Adapter* adapter) {
    std::vector<std::wstring> names;
    for (size_t i = 0; i < panel_.groups.size(); ++i)
      names.push_back(adapter->GetGroupName(static_cast<int>(i)));
    return names;
  }
  void Settle(Adapter* adapter) { library_.Settle({adapter}); }

  // The adapters are locals of the tests and so are destroyed before the library and the panel
  // they use.
  SongLibrary library_;
  RowRecorder panel_;
};

TEST_F(LocalClassifylistDataAdapterTest, GroupsBySingerAlbumAndFolder) {
  // Songs 2 and 6 have singers that differ in case, songs 5 and 6 such albums. The earlier song's
  // spelling has to name the shared group.
  const std::vector<long> ids = AddLocal({
      {L"1", L"张三", L"白", L"/music/cn/1.mp3"},
      {L"2", L"abc", L"", L"/music/en/2.mp3"},
      {L"3", L"", L"阿", L"/music/en/3.mp3"},
      {L"4", L"Abd", L"白", L"/music/cn/4.mp3"},
      {L"5", L"李四", L"Zoo", L"/music/5.mp3"},
      {L"6", L"ABC", L"zoo", L"/music/en/6.mp3"},
  });
  struct Case {
    Adapter::ClassifyKind kind;
    std::vector<std::wstring> names;
    Groups groups;
  } cases[] = {
      // Letters first, case folded (ABC joins abc), then ideographs in the
      // code page's order (li before zhang), the empty name last.
      {Adapter::kBySinger,
       {L"abc", L"Abd", L"李四", L"张三", L""},
       {{ids[1], ids[5]}, {ids[3]}, {ids[4]}, {ids[0]}, {ids[2]}}},
      {Adapter::kByAlbum,
       {L"Zoo", L"阿", L"白", L""},
       {{ids[4], ids[5]}, {ids[2]}, {ids[0], ids[3]}, {ids[1]}}},
      {Adapter::kByFolder,
       {L"/music", L"/music/cn", L"/music/en"},
       {{ids[4]}, {ids[0], ids[3]}, {ids[1], ids[2], ids[5]}}},
  };
  for (const Case& test : cases) {
    std::unique_ptr<Adapter> adapter = Show(test.kind);
    EXPECT_EQ(test.groups, panel_.groups) << test.kind;
    EXPECT_EQ(test.names, Names(adapter.get())) << test.kind;
    // The last song of the first group must be found at that group's size minus one, and the group
    // number just past the end must give no song.
    int group = 0, index = 0;
    ASSERT_TRUE(
        adapter->FindItemPosition(test.groups[0].back(), &group, &index));
    EXPECT_EQ(0, group);
    EXPECT_EQ(static_cast<int>(test.groups[0].size()) - 1, index);
    EXPECT_EQ(-1, adapter->GetItemAt(static_cast<int>(test.groups.size()), 0));
    // One panel serves the three kinds in turn, so it leaves this adapter before the next one is
    // shown.
    adapter->RemoveObserver(&panel_);
  }
}

TEST_F(LocalClassifylistDataAdapterTest, NewSingersTakeTheirSortedPlace) {
  const std::vector<long> ids =
      AddLocal({{L"1", L"adam", L"", L""}, {L"2", L"carl", L"", L""}});
  std::unique_ptr<Adapter> adapter = Show(Adapter::kBySinger);
  const long bob = library_.AddSong({L"3", L"bob", L"", L""});
  const long more = library_.AddSong({L"4", L"carl", L"", L""});
  library_.AddToList(kLocal, {bob, more});
  Settle(adapter.get());
  // "bob" falls between "adam" and "carl" and takes index 1, moving "carl" to 2. The group notice
  // comes at the item step, ahead of the rows sent at the batch's end, so those rows already carry
  // the new numbers.
  EXPECT_EQ(
      Lines({"group add 1 bob", "add " + std::to_string(bob) + " at -1 in 1",
             "add " + std::to_string(more) + " at -1 in 2"}),
      panel_.Take());
  EXPECT_EQ(Groups({{ids[0]}, {bob}, {ids[1], more}}), panel_.groups);
}

TEST_F(LocalClassifylistDataAdapterTest, OneBatchDeletesFromSeveralGroups) {
  const std::vector<long> ids = AddLocal({
      {L"1", L"a", L"", L""},
      {L"2", L"b", L"", L""},
      {L"3", L"b", L"", L""},
      {L"4", L"b", L"", L""},
      {L"5", L"b", L"", L""},
      {L"6", L"c", L"", L""},
  });
  std::unique_ptr<Adapter> adapter = Show(Adapter::kBySinger);
  // Two songs of group b (the first and the third of it) and all of group
  // c, in one batch.
  library_.lists()->DeleteSong(kLocal, {ids[1], ids[3], ids[5]}, false);
  Settle(adapter.get());
  // The higher group is reported first, and within group 1 the larger index first, so that each
  // number still holds when its notice is applied.
  EXPECT_EQ(Lines({"group delete 2", "delete 2 0 in 1"}), panel_.Take());
  EXPECT_EQ(Groups({{ids[0]}, {ids[2], ids[4]}}), panel_.groups);
  int group = 0, index = 0;
  // This song was at index 3 of its group; the two taken out before it bring it to 1.
  ASSERT_TRUE(adapter->FindItemPosition(ids[4], &group, &index));
  EXPECT_EQ(1, group);
  EXPECT_EQ(1, index);
  EXPECT_FALSE(adapter->FindItemPosition(ids[5], &group, &index));
  EXPECT_EQ(ids[2], adapter->GetItemAt(1, 0));
  std::vector<long> all;
  adapter->GetAllItemIds(&all);
  EXPECT_EQ(std::vector<long>({ids[0], ids[2], ids[4]}), all);

  // The manager reports a batch from the list's end; in the other order the
  // indexes recorded for the batch must hold just as well.
  const long more = library_.AddSong({L"7", L"b", L"", L""});
  // Group b now holds ids[2], ids[4] and the new song at indexes 0, 1 and 2.
  library_.AddToList(kLocal, {more});
  Settle(adapter.get());
  panel_.Take();
  // The adapter is told directly, so index 0 is recorded before index 2. If 0 were erased at once,
  // the new song would slide to 1 and the recorded 2 would point past the end.
  adapter->OnSongItemDeleted(kLocal, -1, kOperationBegin);
  adapter->OnSongItemDeleted(kLocal, ids[2], kOperationItem);
  adapter->OnSongItemDeleted(kLocal, more, kOperationItem);
  adapter->OnSongItemDeleted(kLocal, -1, kOperationEnd);
  Settle(adapter.get());
  EXPECT_EQ(Lines({"delete 2 0 in 1"}), panel_.Take());
  EXPECT_EQ(Groups({{ids[0]}, {ids[4]}}), panel_.groups);

  // The favourites mark reaches the song's row in its group.
  library_.lists()->AddSong(PlaylistManager::kFavouritesListId, {ids[4]},
                            SongSource());
  Settle(adapter.get());
  // After the last batch ids[4] is the one song left in group 1, hence row 0.
  EXPECT_EQ(Lines({"favourite " + std::to_string(ids[4]) + " row 0 in 1 on"}),
            panel_.Take());
}

TEST_F(LocalClassifylistDataAdapterTest, ScannedFilesGroupUnderTheirFolder) {
  test_support::TempFolder music;
  // The files differ in type but share a folder, so they must end up in a single group named by
  // its full path.
  for (const char* name : {"x.mp3", "y.mp3", "z.wav"}) {
    FILE* file = fopen(music.Path(name).c_str(), "wb");
    fputs("not really music", file);
    fclose(file);
  }
  std::unique_ptr<Adapter> adapter = Show(Adapter::kByFolder);
  library_.ScanInto(adapter.get(), test_support::Wide(music.path()));
  Settle(adapter.get());
  ASSERT_EQ(1u, panel_.groups.size());
  EXPECT_EQ(3u, panel_.groups[0].size());
  EXPECT_EQ(test_support::Wide(music.path()), adapter->GetGroupName(0));
}

}  // namespace
