// The song lists as the program's skin draws them: the general list and
// local music panels side by side in "SongListGallery" on the headless
// screen, with a playing song, a liked one, a selected row and the hover
// tools; the picture is kept for a person to look at.

#include <string>
#include <vector>

#include "AppUI/Form/form_test_util.h"
#include "AppUI/ListPanelBase/general_list_panel.h"
#include "AppUI/ListPanelBase/local_music_panel.h"
#include "AppUI/ListPanelBase/song_list_test_util.h"
#include "core/playlist/playlist_manager.h"
#include "gtest/gtest.h"
#include "ui_framework/core/windows/form.h"

namespace {

const int kPanelWidth = 779;

class SongListScreenTest : public list_test::SongListTest {
 protected:
  SongListScreenTest() {
    manager_.Load(L"" QIRVO_SKIN_PACKAGE);
    manager_.ApplyRootAttributes();
  }
  void Settle() {
    std::vector<PlaylistDataAdapter*> adapters = local_->adapters();
    adapters.push_back(general_->adapter().get());
    SongListTest::Settle(adapters);
  }

  GeneralListPanel* general_ = nullptr;  // Owned by the window.
  LocalMusicPanel* local_ = nullptr;
};

TEST_F(SongListScreenTest, BothPanelsInTheSkinsLook) {
  const std::vector<std::wstring> titles = {
      L"夏夜晚风", L"Paper Boats", L"河边的小路", L"Slow Morning",
      L"雨后的街", L"Night Drive", L"海边的信",   L"Long Way Home"};
  std::vector<long> songs;
  const wchar_t* singers[] = {L"林夕", L"Aurora Lane", L"陈小春", L"The Tides"};
  for (size_t i = 0; i < titles.size(); ++i) {
    songs.push_back(library_.AddSong({titles[i], singers[i % 4], L"", L""}));
  }
  const long list = library_.lists()->AddPlaylist(L"Road trip 公路旅行");
  library_.AddToList(list, songs);
  library_.AddToList(kLocalMusicListId, songs);
  library_.AddToList(kFavouritesListId, {songs[2]});

  window_ = std::make_unique<velk_ui::Form>();
  window_->set_element_name("SongListGallery");
  general_ = new GeneralListPanel(services_);
  local_ = new LocalMusicPanel(services_);
  window_->AddChild(general_);
  window_->AddChild(local_);
  ASSERT_TRUE(window_->Create(nullptr));
  window_->ShowWindow(true, false);
  general_->ShowPlaylist(list);
  local_->radio(1)->SetSelected(true, true);
  Settle();
  player_->SetWillPlaySong(songs[1], 0);
  Settle();
  general_->GetTreeView()->SetNodeSelected(
      general_->GetTreeView()->GetChildNode(nullptr, 4), true);
  general_->OnNodeHover(general_->GetTreeView()->GetChildNode(nullptr, 3));
  general_->GetTreeView()->ShowHotRow(
      general_->GetTreeView()->GetChildNode(nullptr, 3));
  velk_ui::PumpMessages();

  ASSERT_EQ(titles.size(), general_->GetTreeView()->roots().size());
  EXPECT_EQ(4u, local_->GetTreeView()->roots().size());
  EXPECT_EQ(L"8 首", general_->count_label()->GetText());
  EXPECT_FALSE(
      form_test::FormWorld::Keep(window_->GetHwnd(), "song_list_gallery.png")
          .empty());
  (void)kPanelWidth;
}

}  // namespace
