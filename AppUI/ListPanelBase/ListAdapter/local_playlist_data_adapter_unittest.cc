/*
 * Checks the flat local list and the quick search over it with a recording panel and real files in
 * a temporary folder. Both adapters work on a worker, so expectations come after Settle, which
 * waits for what the test has set going.
 */
#include "AppUI/ListPanelBase/ListAdapter/local_playlist_data_adapter.h"

#include <stdio.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AppUI/ListPanelBase/ListAdapter/list_adapter_test_util.h"
#include "AppUI/ListPanelBase/ListAdapter/local_quick_search_data_adapter.h"
#include "core/playlist/playlist_manager.h"
#include "core/songcenter/song_item_center.h"
#include "gtest/gtest.h"
#include "support/temp_folder.h"

namespace {

using list_test::FakeView;
using list_test::RowRecorder;
using list_test::SongLibrary;
using Lines = std::vector<std::string>;

constexpr long kLocalListId = PlaylistManager::kLocalMusicListId;

class LocalAdaptersTest : public testing::Test {
 protected:
  void Settle(PlaylistDataAdapter* adapter) { library_.Settle({adapter}); }
  // Makes a file whose content is no real audio; the scan test relies on the names' types alone.
  std::wstring File(const std::string& name) {
    const std::string path = music_.Path(name);
    FILE* file = fopen(path.c_str(), "wb");
    fputs("not really music", file);
    fclose(file);
    return test_support::Wide(path);
  }
  // Returns a set, so a comparison does not depend on the order in which a scan finds the files.
  std::set<std::wstring> FilesOf(const std::vector<long>& ids) {
    std::set<std::wstring> files;
    for (long id : ids) {
      SongItem song;
      if (library_.songs()->GetSongItemCopy(id, &song))
        files.insert(song.FileName);
    }
    return files;
  }

  SongLibrary library_;
  test_support::TempFolder music_;
  RowRecorder panel_;
};

TEST_F(LocalAdaptersTest, ScannedFilesBecomeRowsAtTheTop) {
  const std::vector<long> old = library_.AddSongs(2);
  library_.AddToList(kLocalListId, old);
  LocalPlaylistDataAdapter adapter(library_.services());
  adapter.AddObserver(&panel_);
  adapter.SetActive(FakeView());
  Settle(&adapter);
  EXPECT_EQ(old, panel_.rows);

  const std::set<std::wstring> files = {File("a.mp3"), File("b.mp3"),
                                        File("c.wav")};
  // An unsupported type must give no row: two old songs and three new files make the five rows
  // expected below.
  File("notes.txt");
  library_.ScanInto(&adapter, test_support::Wide(music_.path()));
  Settle(&adapter);
  ASSERT_EQ(5u, panel_.rows.size());
  const std::vector<long> added(panel_.rows.begin(), panel_.rows.begin() + 3);
  EXPECT_EQ(files, FilesOf(added));
  EXPECT_EQ(old, std::vector<long>(panel_.rows.begin() + 3, panel_.rows.end()));
  std::vector<long> all;
  adapter.GetAllItemIds(&all);
  EXPECT_EQ(panel_.rows, all);

  // Attached again as a panel does (the old one detached first): a clear
  // and the whole list, as it is kept.
  adapter.RemoveObserver(&panel_);
  // The panel no longer listens here, so the clear sent by this detach is not among the notices
  // counted below.
  adapter.SetActive(nullptr);
  Settle(&adapter);
  panel_.Take();
  adapter.AddObserver(&panel_);
  adapter.SetActive(FakeView(1));
  Settle(&adapter);
  const Lines notices = panel_.Take();
  // One notice is the clear and the other the whole list; a song-by-song resend would show up as
  // more.
  EXPECT_EQ(2u, notices.size()) << testing::PrintToString(notices);
  EXPECT_EQ(all, panel_.rows);
}

TEST_F(LocalAdaptersTest, QuickSearchMatchesTitleOrSingerFoldingAToZ) {
  // The search text is "ab". "a b" and "b-a" do not contain it in one piece, and "ÁB" fails
  // because case folding covers A to Z and leaves the accented letter alone.
  struct Song {
    const wchar_t* title;
    const wchar_t* singer;
    bool found;
  } songs[] = {
      {L"xABx", L"", true}, {L"Ab", L"", true},
      {L"", L"crab", true}, {L"a b", L"", false},
      {L"ÁB", L"", false},  {L"ba", L"b-a", false},
      {L"", L"", false},    {L"long aB title", L"x", true},
  };
  std::vector<long> ids, expected;
  for (const Song& song : songs) {
    ids.push_back(library_.AddSong({song.title, song.singer, L"", L""}));
    if (song.found)
      expected.push_back(ids.back());
  }
  library_.AddToList(kLocalListId, ids);

  LocalQuickSearchDataAdapter search(library_.services());
  search.AddObserver(&panel_);
  search.SetActive(FakeView());
  // Typed quickly: each text is searched in turn, the last one shows.
  search.Search(L"zz");
  // An empty text is ignored by the adapter and starts no search.
  search.Search(L"");
  search.Search(L"ab");
  Settle(&search);
  EXPECT_EQ(expected, panel_.rows);
  // A flat list has no groups, so its rows are asked for with group -1.
  EXPECT_EQ(expected[1], search.GetItemAt(-1, 1));

  // Removals from the local list leave the result; additions do not join.
  panel_.Take();
  library_.lists()->DeleteSong(kLocalListId, {expected[1]}, false);
  // The new song would match "ab", yet the result is a snapshot of the last search, so the
  // deletion is the one notice expected.
  library_.AddToList(kLocalListId, {library_.AddSong({L"ab", L"", L"", L""})});
  Settle(&search);
  EXPECT_EQ(Lines({"delete 1 in -1"}), panel_.Take());
  expected.erase(expected.begin() + 1);
  EXPECT_EQ(expected, panel_.rows);
}

}  // namespace
