// The current-song strip on a headless window over a real song library and
// a play manager without a core: what it shows for no song, a local and an
// online song and a radio song, how its buttons pack while the mouse is
// over it, and what liking and sharing do.

#include "AppUI/MainNavPanel/current_song_panel.h"

#include <stdio.h>

#include <memory>
#include <string>
#include <vector>

#include "AppControl/play_state/play_state_helper.h"
#include "AppUI/ListPanelBase/ListAdapter/list_adapter_test_util.h"
#include "AppUI/MainNavPanel/main_navigation_panel.h"
#include "common/path_util.h"
#include "core/playcontrol/play_manager.h"
#include "core/playcontrol/song_center_lookup.h"
#include "core/playcontrol/song_list_queue.h"
#include "core/playlist/playlist_manager.h"
#include "core/songcenter/song_item_center.h"
#include "gtest/gtest.h"
#include "platform/headless.h"
#include "support/player_without_core.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/buttons/check_box_button.h"
#include "ui_framework/widgets/image/default_image.h"
#include "ui_framework/widgets/label/label.h"
#include "ui_framework/widgets/testing/widget_test_util.h"

namespace {

// A radio channel's queue.
class ChannelQueue : public PlayQueue {
 public:
  explicit ChannelQueue(long id) : PlayQueue(1), id_(id) {}
  long GetQueueId() override { return id_; }
  long First() override { return -1; }
  long Next(long) override { return -1; }
  long Prev(long) override { return -1; }
  long Last() override { return -1; }
  long Random() override { return -1; }

 private:
  const long id_;
};

class Selections : public MainNavigationAction {
 public:
  void SelectItem(long channel_id) override { selected.push_back(channel_id); }
  std::vector<long> selected;
};

class CurrentSongPanelTest : public velk_ui::WidgetTest {
 protected:
  CurrentSongPanelTest() : lookup_(library_.songs()) {
    velk_ui::WidgetSkin skin;
    skin.elements =
        "<CurrentSongPanel Name=\"CurrentSongPanel\" Position=\"0,0,220,80\">"
        "<DefaultImage Name=\"CurrentSong_Photo\" Position=\"8,8,72,72\"/>"
        "<DefaultImage Name=\"CurrentSong_DefaultPhoto\""
        " Position=\"8,8,72,72\"/>"
        "<DefaultImage Name=\"CurrentSong_ChannelTag\" Position=\"8,8,36,22\"/>"
        "<Label Name=\"CurrentSong_SongName\" Position=\"80,14,210,34\"/>"
        "<Label Name=\"CurrentSong_SingerName\" Position=\"80,40,210,58\"/>"
        "<Container Name=\"CurrentSong_BtnContainer\""
        " Position=\"80,40,210,60\">"
        "<CheckBoxButton Name=\"CurrentSong_LikeIt\" Position=\"4,0,20,20\"/>"
        "<Button Name=\"CurrentSong_Download\" Position=\"4,0,20,20\"/>"
        "<Button Name=\"CurrentSong_Share\" Position=\"4,0,20,20\"/>"
        "</Container></CurrentSongPanel>";
    LoadSkin(skin);
    PlayStateHelper::Services state;
    state.file_exists = [](const std::wstring& path) {
      return FileExists(path);
    };
    playing_ =
        std::make_unique<test_support::PlayerWithoutCore>(&lookup_, state);
    player_ = playing_->player();
    state_ = playing_->state();
    library_.set_player(player_);

    CurrentSongPanel::Services services;
    services.state = state_;
    services.songs = &lookup_;
    services.player = player_;
    services.lists = library_.lists();
    services.ensure_login = [this] { return login_; };
    services.share_song = [this](long id) { shared_.push_back(id); };
    services.share_radio_song = [this](long id, long channel) {
      shared_.push_back(id);
      shared_.push_back(channel);
    };
    services.channel_name = [](long id) {
      return id == 70 ? std::wstring(L"Evening FM") : std::wstring();
    };
    strip_ = new CurrentSongPanel(&selections_, services);
    player_->observers.AddObserver(strip_);
    ShowWindowWith({strip_});

    FILE* file = fopen(library_.folder().Path("here.mp3").c_str(), "wb");
    fclose(file);
    local_ = library_.AddSong(
        {L"Here", L"Ann", L"", library_.folder().WidePath("here.mp3")});
    online_ = library_.AddSong({L"Far", L"Bob", L"", L""});
    library_.songs()->FindSongItem(online_)->MusicId = 900;
  }
  ~CurrentSongPanelTest() override {
    player_->observers.RemoveObserver(strip_);
    window_.reset();
    playing_.reset();
  }

  void Play(std::shared_ptr<PlayQueue> queue, long song_id) {
    player_->SetPlayQueue(queue);
    player_->SetWillPlaySong(song_id, 0);
    Settle();
  }
  void Settle() {
    library_.Settle({});
    velk_ui::PumpMessages();
  }
  void Hover() {
    strip_->OnMouseEnter(1, 1);
    velk_ui::PumpMessages();
  }
  // The visible buttons from right to left.
  std::vector<std::string> Buttons() {
    struct {
      velk_ui::Control* button;
      const char* name;
    } const all[] = {{strip_->like_button(), "like"},
                     {strip_->download_button(), "download"},
                     {strip_->share_button(), "share"}};
    std::vector<std::pair<int, std::string>> shown;
    for (const auto& entry : all) {
      if (entry.button->IsVisible())
        shown.emplace_back(-entry.button->GetBounds().left, entry.name);
    }
    std::sort(shown.begin(), shown.end());
    std::vector<std::string> names;
    for (const auto& entry : shown)
      names.push_back(entry.second);
    return names;
  }
  typedef std::vector<std::string> Names;

  list_test::SongLibrary library_;
  SongCenterLookup lookup_;
  std::unique_ptr<test_support::PlayerWithoutCore> playing_;
  PlayManager* player_ = nullptr;     // The player's.
  PlayStateHelper* state_ = nullptr;  // The player's.
  Selections selections_;
  CurrentSongPanel* strip_ = nullptr;  // Owned by the window.
  long local_ = -1;
  long online_ = -1;
  bool login_ = true;
  std::vector<long> shared_;
};

TEST_F(CurrentSongPanelTest, WhatTheStripShowsForEachSong) {
  EXPECT_EQ(CurrentSongPanel::kNoSongText, strip_->song_name()->GetText());
  EXPECT_TRUE(Buttons().empty());

  // A local song on the disc: liked and shared, not downloaded.
  Play(std::make_shared<SongListQueue>(0), local_);
  EXPECT_EQ(L"Here", strip_->song_name()->GetText());
  EXPECT_EQ(L"Ann", strip_->singer_name()->GetText());
  EXPECT_EQ(L"Ann", strip_->singer_name()->tooltip());
  EXPECT_EQ(Names{"like"}, Buttons());
  Hover();
  EXPECT_EQ((Names{"like", "share"}), Buttons());

  // An online song offers all three, like at the right; the singer's text
  // ends 3 pixels left of the last button.
  Play(std::make_shared<SongListQueue>(0), online_);
  Hover();
  EXPECT_EQ((Names{"like", "download", "share"}), Buttons());
  const RECT container = strip_->button_container()->GetBounds();
  EXPECT_EQ(container.right - container.left,
            strip_->like_button()->GetBounds().right);
  EXPECT_EQ(container.left + strip_->share_button()->GetBounds().left - 3,
            strip_->singer_name()->GetBounds().right);

  // Sharing hides share and download until the mouse comes back.
  strip_->share_button()->OnClick(2, 2);
  EXPECT_EQ(std::vector<long>{online_}, shared_);
  EXPECT_EQ(Names{"like"}, Buttons());
  strip_->OnMouseLeave();
  Hover();
  EXPECT_EQ((Names{"like", "download", "share"}), Buttons());

  // A channel whose type offers no song actions: share only, and the tag
  // that leads to the channel's row.
  Play(std::make_shared<ChannelQueue>(70), online_);
  Hover();
  EXPECT_EQ(Names{"share"}, Buttons());
  EXPECT_TRUE(strip_->channel_tag()->IsVisible());
  EXPECT_EQ(L"Evening FM", strip_->channel_tag()->tooltip());
  strip_->channel_tag()->OnClick(2, 2);
  EXPECT_EQ(std::vector<long>{70}, selections_.selected);

  // No song again.
  Play(std::make_shared<SongListQueue>(0), -1);
  strip_->OnMouseLeave();
  EXPECT_EQ(CurrentSongPanel::kNoSongText, strip_->song_name()->GetText());
  EXPECT_EQ(L"", strip_->song_name()->tooltip());
  EXPECT_EQ(L"", strip_->singer_name()->GetText());
  EXPECT_TRUE(Buttons().empty());
}

TEST_F(CurrentSongPanelTest, LikingFollowsTheFavourites) {
  Play(std::make_shared<SongListQueue>(0), local_);
  velk_ui::CheckBoxButton* like = strip_->like_button();
  EXPECT_EQ(CurrentSongPanel::kNotLiked, like->check_state());
  like->OnClick(2, 2);
  // Marked at once, and in the list once the manager has run.
  EXPECT_EQ(CurrentSongPanel::kLiked, like->check_state());
  Settle();
  EXPECT_TRUE(library_.lists()->IsExistsSong(3, local_));
  // Removed elsewhere: the mark goes.
  library_.lists()->DeleteSong(3, {local_}, false);
  Settle();
  EXPECT_EQ(CurrentSongPanel::kNotLiked, like->check_state());

  // An online song while the listener refuses to log in: nothing added.
  Play(std::make_shared<SongListQueue>(0), online_);
  login_ = false;
  like->OnClick(2, 2);
  Settle();
  EXPECT_EQ(CurrentSongPanel::kNotLiked, like->check_state());
  EXPECT_FALSE(library_.lists()->IsExistsSong(3, online_));
}

// A person's pointer, not a call: the strip's buttons come wherever the
// pointer enters it (its margin, its texts, its picture) and go once it
// leaves. The strip is a container, which the pointer passes through to
// what lies under it, so it never heard the pointer come.
TEST_F(CurrentSongPanelTest, ThePointerOverAnyPartOfTheStripShowsItsButtons) {
  Play(std::make_shared<SongListQueue>(0), online_);
  const POINT away = ScreenPoint(strip_, 400, 400);
  const struct {
    const char* part;
    int x, y;
  } parts[] = {{"margin", 4, 4}, {"title", 100, 20}, {"picture", 40, 40}};
  for (const auto& part : parts) {
    SCOPED_TRACE(part.part);
    PlatformHeadlessMouseMove(away.x, away.y);
    velk_ui::PumpMessages();
    EXPECT_EQ(Names{"like"}, Buttons());
    const POINT at = ScreenPoint(strip_, part.x, part.y);
    PlatformHeadlessMouseMove(at.x, at.y);
    velk_ui::PumpMessages();
    EXPECT_EQ((Names{"like", "download", "share"}), Buttons());
  }
  // The title keeps its tooltip under the pointer.
  EXPECT_EQ(L"Far", strip_->song_name()->tooltip());
}

}  // namespace
