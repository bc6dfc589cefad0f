// The lyric search dialog against the lyric service's stand-in through the
// real lyric manager: hits listed, one picked and saved in the lyric
// folder, whatever names the answer carries. The dialog is kept as a
// picture (QIRVO_SCREENSHOT_DIR).

#include "AppUI/Form/search_lyric_form.h"

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>

#include "AppUI/Form/form_test_util.h"
#include "base/utf_string_conversions.h"
#include "core/lyric/lyric_manager.h"
#include "core/lyric/services_test_util.h"
#include "core/songcenter/song_item_center.h"
#include "gtest/gtest.h"
#include "support/file_bytes.h"
#include "support/no_hang.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/label/label.h"
#include "ui_framework/widgets/testing/widget_test_util.h"
#include "ui_framework/widgets/tree/ext_tree_node.h"
#include "ui_framework/widgets/tree/ext_tree_view.h"

namespace {

class SearchLyricFormTest : public testing::Test {
 protected:
  SearchLyricFormTest()
      : folder_(world_.folder.Path("lyrics")),
        lyrics_(world_.songs.get(),
                [this] { return UTF8ToWide(folder_) + L"/"; }) {
    mkdir(folder_.c_str(), 0755);
  }

  // Runs the world's tasks and the window messages in turn until done() holds, or returns false
  // after kNoHangMs. The wait ends after 10 ms or on new input, so the loop neither spins nor
  // misses tasks that bring no window message.
  bool Pump(const std::function<bool()>& done) {
    const ULONGLONG give_up = GetTickCount64() + test_support::kNoHangMs;
    while (!done()) {
      world_.RunPending();
      velk_ui::PumpMessages();
      if (GetTickCount64() >= give_up)
        return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
  }
  // A failed ASSERT inside the steps leaves only that lambda; the code after Run still goes on.
  int Run(SearchLyricForm* form, std::function<void()> steps) {
    return forms_.RunModal(form, std::move(steps));
  }
  // Rows count from 0 here, while the number column starts at 1. The old selection is cleared
  // first so that the chosen row is the only one selected.
  void SelectRow(SearchLyricForm* form, int row) {
    velk_ui::ExtTreeNode* node = form->view()->GetChildNode(nullptr, row);
    ASSERT_NE(nullptr, node);
    form->view()->DeselectAllExcept(nullptr, true);
    form->view()->SetNodeSelected(node, true);
  }
  // Takes a fresh copy of the song on each call, so Pump can poll it for a change.
  std::wstring LyricFileOf(long song_id) {
    SongItem song;
    world_.songs->GetSongItemCopy(song_id, &song);
    return song.LyricFile;
  }

  services_test::ServicesWorld world_;
  const std::string folder_;
  LyricManager lyrics_;
  form_test::FormWorld forms_;
};

// The second hit is picked because its names hold slashes and dots. The list has to show them
// unchanged, and only the file name may differ.
TEST_F(SearchLyricFormTest, APickedHitIsSavedInTheLyricFolderUnderASafeName) {
  world_.media->AddLyric({7, "Moon", "Singer", false, "[00:01.00]moon"});
  // An answer whose names would climb out of the folder.
  world_.media->AddLyric(
      {8, "../../../Moon", "Singer/..", true, "[00:01.00]<100>up"});
  const long song = world_.AddSong("Moon", "Singer");
  SearchLyricForm form(song, &lyrics_, world_.songs.get());
  std::wstring tip;
  std::vector<std::wstring> cells;
  const int code = Run(&form, [&] {
    ASSERT_TRUE(Pump([&] { return form.results().size() == 2; }));
    tip = form.tip()->GetText();
    velk_ui::ExtTreeNode* second = form.view()->GetChildNode(nullptr, 1);
    for (int column = 0; column < 5; ++column)
      cells.push_back(second->column_text(column));
    EXPECT_FALSE(forms_.Keep(form.GetHwnd(), "search_lyric_form.png").empty());
    SelectRow(&form, 1);
    form_test::ClickOrClose(form.ok_button());
  });
  EXPECT_EQ(1, code);
  // The number after the prefix is the associated lyric's id, not the count of hits: two hits give
  // 0 here, as the song has no lyric yet.
  EXPECT_EQ(std::wstring(SearchLyricForm::kHitsPrefix) + L"0", tip);
  EXPECT_EQ((std::vector<std::wstring>{L"2", L"../../../Moon", L"Singer/..",
                                       L"TRC", L"8"}),
            cells);
  // Downloaded after the dialog closed, into the folder, under a name
  // with its slashes replaced.
  ASSERT_TRUE(Pump([&] { return !LyricFileOf(song).empty(); }));
  const std::wstring saved = LyricFileOf(song);
  // The name is artist, title and id joined by dashes. "Singer/.." becomes "Singer_..",
  // "../../../Moon" becomes ".._.._.._Moon", and the id 8 follows.
  EXPECT_EQ(UTF8ToWide(folder_) + L"/Singer_..-.._.._.._Moon-8.trc", saved);
  EXPECT_FALSE(test_support::ReadFileString(WideToUTF8(saved)).empty());
  struct stat info;
  // stat has to fail: no such file may lie beside the lyrics folder.
  EXPECT_NE(0, stat((world_.folder.Path("Moon-8.trc")).c_str(), &info));
}

TEST_F(SearchLyricFormTest,
       TheSongsOwnLyricIsSelectedAndKeepingItLoadsNothing) {
  world_.media->AddLyric({3, "Sun", "Singer", false, "[00:01.00]a"});
  world_.media->AddLyric({5, "Sun", "Singer", false, "[00:01.00]b"});
  const long song =
      world_.AddSong("Sun", "Singer", 200000, L"/nowhere/Singer-Sun-5.lrc");
  SearchLyricForm form(song, &lyrics_, world_.songs.get());
  // The 5 comes from the end of the song's lyric file name and is known before any search has run.
  EXPECT_EQ(5, form.associated_id());
  std::wstring tip;
  bool second_selected = false;
  const int code = Run(&form, [&] {
    ASSERT_TRUE(Pump([&] { return form.results().size() == 2; }));
    tip = form.tip()->GetText();
    second_selected = form.view()->GetChildNode(nullptr, 1)->selected();
    // Searching again replaces the rows, numbered from 1 again.
    form_test::ClickOrClose(form.search_button());
    // Pumps window messages only, without the world's tasks, so the tip is seen while the new
    // search is still open.
    velk_ui::PumpMessages();
    EXPECT_EQ(SearchLyricForm::kSearching, form.tip()->GetText());
    ASSERT_TRUE(Pump(
        [&] { return form.tip()->GetText() != SearchLyricForm::kSearching; }));
    EXPECT_EQ(2, form.view()->GetChildCount(nullptr));
    EXPECT_EQ(L"1", form.view()->GetChildNode(nullptr, 0)->column_text(0));
    form_test::ClickOrClose(form.ok_button());
  });
  EXPECT_EQ(1, code);
  EXPECT_EQ(std::wstring(SearchLyricForm::kHitsPrefix) + L"5", tip);
  EXPECT_TRUE(second_selected);
  // Lets a download that OK might have started finish and report, since otherwise the unchanged
  // path would prove nothing.
  lyrics_.WaitForIdle();
  world_.RunPending();
  EXPECT_EQ(L"/nowhere/Singer-Sun-5.lrc", LyricFileOf(song));
}

}  // namespace
