// The mini player on the headless screen with the program's skin, over a
// real song library and playing list: its first place and the place it
// keeps, the controls under the mouse and the lyric three seconds after it
// left (the list folding up, unless a row's menu is open), the list's fold
// changing the window's height, the song line and the painter's texts.

#include "AppUI/Form/Mini/mini_form.h"

#include <memory>
#include <string>
#include <vector>

#include "AppControl/play_state/play_state_helper.h"
#include "AppUI/Form/Mini/mini_playing_list_panel_with_playing_item.h"
#include "AppUI/Form/Mini/mini_playing_list_panel_with_skip_song_item.h"
#include "AppUI/Form/Mini/mini_playing_music_list_panel.h"
#include "AppUI/Form/lyric_painter.h"
#include "AppUI/ListPanelBase/ListAdapter/playinglist_data_adapter.h"
#include "AppUI/ListPanelBase/song_list_test_util.h"
#include "core/Config/config_ex.h"
#include "core/playcontrol/song_list_queue.h"
#include "core/playlist/playlist_manager.h"
#include "gtest/gtest.h"
#include "platform/headless.h"
#include "support/display_backend.h"
#include "support/file_bytes.h"
#include "support/pump_messages.h"
#include "support/screenshot.h"
#include "ui_framework/core/skin/skin_test_util.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/buttons/check_box_button.h"
#include "ui_framework/widgets/image/default_image.h"
#include "ui_framework/widgets/label/auto_size_label.h"
#include "ui_framework/widgets/label/label.h"
#include "ui_framework/widgets/list/column_head.h"
#include "ui_framework/widgets/tree/ext_tree_view.h"

namespace {

const RECT kWork = {0, 0, 1920, 1040};
// The skin's type size of the song in the mini window, above the body's.
const int kMiniSongSize = 18;

class MiniFormTest : public list_test::SongListTest {
 protected:
  MiniFormTest() {
    manager_.Load(L"" QIRVO_SKIN_PACKAGE);
    manager_.ApplyRootAttributes();
    config()->Load(folder_.WidePath("qirvo.ini"));
    songs_ = AddSongFiles({L"夏夜晚风", L"河边的小路", L"Paper Boats"});
    playing_list_ =
        std::make_shared<PlayinglistDataAdapter>(library_.services());
    sources_.playing_song = [this] { return player_->GetPlayingSong(); };
    sources_.lyric_state = [](long) { return 0; };
    sources_.lyric = [](long) { return std::shared_ptr<qirvo::Lyric>(); };
    actions_.show_normal = [this] { calls_.push_back("normal"); };
    actions_.close_main = [this] { calls_.push_back("close"); };
    actions_.close_selection = [] { return 1; };
  }
  ~MiniFormTest() override {
    form_.reset();
    Settle({playing_list_.get()});
  }

  static ConfigEx* config() { return ConfigEx::GetInstance(); }

  // As the holder makes it, then shown as the main window's switch does.
  void Make() {
    form_ = std::make_unique<MiniForm>(services_, playing_list_, config(),
                                       sources_, actions_);
    ASSERT_TRUE(form_->Create(nullptr));
    form_->ApplyLyricStyle();
    form_->ShowWindow(true, false);
    Settle({playing_list_.get()});
  }
  // The songs on the playing list, the first one current.
  void Play() {
    library_.lists()->AddSong(0, songs_, SongSource());
    Settle({playing_list_.get()});
    auto queue = std::make_shared<SongListQueue>(0);
    queue->SetSongs(songs_);
    player_->SetPlayQueue(queue);
    player_->SetWillPlaySong(songs_[0], 0);
    Settle({playing_list_.get()});
  }
  RECT WindowRect() const {
    RECT rect = {};
    GetWindowRect(form_->GetHwnd(), &rect);
    return rect;
  }
  int Height() const {
    const RECT rect = WindowRect();
    return rect.bottom - rect.top;
  }
  bool ListShown() const { return form_->panel()->list()->IsVisible(); }
  velk_ui::ExtTreeView* Tree() const {
    return form_->panel()->list()->GetTreeView();
  }
  velk_ui::ExtTreeNode* Row(int index) const {
    return Tree()->GetChildNode(nullptr, index);
  }
  // The screen's pixels of |control| (client coordinates).
  std::vector<DWORD> PixelsOf(velk_ui::Control* control, const RECT& local) {
    velk_ui::PumpMessages();
    POINT origin = {0, 0};
    control->ClientToScreen(&origin);
    const RECT area = {origin.x + local.left, origin.y + local.top,
                       origin.x + local.right, origin.y + local.bottom};
    std::vector<DWORD> pixels(static_cast<size_t>(area.right - area.left) *
                              (area.bottom - area.top));
    PlatformHeadlessReadScreen(&area, pixels.data());
    return pixels;
  }
  bool ControlsShown() const {
    return form_->panel()->prev_button()->IsVisible();
  }
  void Advance(DWORD ms) {
    PlatformAdvanceClock(ms);
    Settle({playing_list_.get()});
    library_.main_loop().RunAllPending();
    velk_ui::PumpMessages();
  }
  std::string Keep(const std::string& name) {
    velk_ui::PumpMessages();
    const RECT area = WindowRect();
    std::vector<DWORD> pixels(static_cast<size_t>(area.right - area.left) *
                              (area.bottom - area.top));
    if (!PlatformHeadlessReadScreen(&area, pixels.data()))
      return std::string();
    return test_support::KeepScreenshot(
        area, std::vector<uint32_t>(pixels.begin(), pixels.end()), name);
  }

  std::vector<long> songs_;
  std::shared_ptr<PlayinglistDataAdapter> playing_list_;
  velk_ui::LyricSources sources_;
  MiniPlayingListPanel::Actions actions_;
  std::unique_ptr<MiniForm> form_;
};

TEST_F(MiniFormTest, FirstStandsTopRightThenWhereItWasLeft) {
  Make();
  RECT rect = WindowRect();
  EXPECT_EQ(kWork.right - MiniForm::kCornerMargin, rect.right);
  EXPECT_EQ(kWork.top + MiniForm::kCornerMargin, rect.top);
  // Idle: the list folded, the controls shown, the slogan in the song line.
  EXPECT_FALSE(ListShown());
  EXPECT_TRUE(ControlsShown());
  EXPECT_EQ(L"好音质 Qirvo", form_->panel()->song_line()->GetText());
  EXPECT_FALSE(Keep("mini_idle.png").empty());

  const int width = rect.right - rect.left;
  const RECT moved = {400, 300, 400 + width, 300 + Height()};
  form_->SetBounds(&moved);
  velk_ui::PumpMessages();
  // Moves while hidden are not remembered.
  form_->SetVisible(false);
  const RECT hidden = {10, 10, 10 + width, 10 + Height()};
  form_->SetBounds(&hidden);
  velk_ui::PumpMessages();
  const ConfigRect stored = config()->GetRect(kConfigMiniWindowPosition);
  EXPECT_EQ(400, stored.left);
  EXPECT_EQ(300, stored.top);

  form_.reset();
  Make();
  rect = WindowRect();
  EXPECT_EQ(400, rect.left);
  EXPECT_EQ(300, rect.top);
}

TEST_F(MiniFormTest, UnfoldingTheListGrowsTheWindowOnce) {
  Make();
  const int folded = Height();
  const int list_height = form_->panel()->list()->GetHeight();
  ASSERT_GT(list_height, 0);
  EXPECT_TRUE(config()->GetBool(kConfigMiniWindowShowList));
  EXPECT_TRUE(form_->panel()->ShowList(true));
  velk_ui::PumpMessages();
  EXPECT_EQ(folded + list_height, Height());
  // Opened once, it no longer unfolds by itself at the next start.
  EXPECT_FALSE(config()->GetBool(kConfigMiniWindowShowList));
  EXPECT_EQ(L"隐藏播放列表", form_->panel()->show_list_box()->tooltip());
  EXPECT_FALSE(form_->panel()->ShowList(false));
  velk_ui::PumpMessages();
  EXPECT_EQ(folded, Height());
  EXPECT_EQ(L"显示播放列表", form_->panel()->show_list_box()->tooltip());
}

TEST_F(MiniFormTest, TheLyricReturnsThreeSecondsAfterTheMouseLeft) {
  Make();
  Play();
  ASSERT_NE(-1, player_->GetPlayingSong());
  EXPECT_EQ(L"夏夜晚风 - Singer", form_->panel()->song_line()->GetText());
  EXPECT_EQ(3, form_->panel()->list()->GetTreeView()->GetChildCount(nullptr));

  form_->OnMouseEnterWindow();
  EXPECT_TRUE(ControlsShown());
  EXPECT_FALSE(form_->painter()->IsVisible());
  form_->panel()->ShowList(true);
  velk_ui::PumpMessages();
  EXPECT_FALSE(Keep("mini_controls_list.png").empty());

  form_->OnMouseLeaveWindow();
  EXPECT_FALSE(ControlsShown());
  // The delay runs on the loop's clock, which also moves with real time:
  // only its end is waited for.
  EXPECT_TRUE(form_->switch_back_pending());
  EXPECT_TRUE(ListShown());
  Advance(MiniForm::kSwitchBackDelay * 1000);
  EXPECT_FALSE(ListShown());
  EXPECT_TRUE(form_->painter()->IsVisible());

  // While a row's menu runs the window keeps its list.
  form_->panel()->ShowList(true);
  form_->panel()->set_menu_open(true);
  form_->OnMouseLeaveWindow();
  Advance(3000);
  EXPECT_TRUE(ListShown());
  form_->panel()->set_menu_open(false);
}

TEST_F(MiniFormTest, ButtonsAndTexts) {
  Make();
  MiniPlayingListPanel* panel = form_->panel();
  PlatformHeadlessMouseMove(0, 0);
  velk_ui::PumpMessages();
  POINT at = {panel->close_button()->GetWidth() / 2,
              panel->close_button()->GetHeight() / 2};
  panel->close_button()->ClientToScreen(&at);
  PlatformHeadlessClick(at.x, at.y, VK_LBUTTON);
  velk_ui::PumpMessages();
  // Close selection 1 quits: the tip says so.
  EXPECT_EQ(L"退出", panel->close_button()->tooltip());
  at = POINT{panel->normal_button()->GetWidth() / 2,
             panel->normal_button()->GetHeight() / 2};
  panel->normal_button()->ClientToScreen(&at);
  PlatformHeadlessClick(at.x, at.y, VK_LBUTTON);
  velk_ui::PumpMessages();
  EXPECT_EQ((std::vector<std::string>{"close", "normal"}), Take());

  velk_ui::LyricPainter* painter = form_->painter();
  form_->OnWillPlayStream(songs_[0]);
  EXPECT_EQ(L"正在连接...", painter->tip_text());
  form_->OnBufferingTimeOut(songs_[0]);
  EXPECT_EQ(L"缓冲歌曲超时", painter->tip_text());
  // Lyric work of the search dialog or of another song is not shown.
  form_->OnLyricSearchBegin(songs_[0], false);
  EXPECT_EQ(L"缓冲歌曲超时", painter->tip_text());
  form_->OnStopped(songs_[0]);
  EXPECT_EQ(L"好音质 Qirvo", painter->tip_text());
  EXPECT_FLOAT_EQ(13, painter->played_size());
  EXPECT_TRUE(painter->plain_text());
}

// The current song is the mini window's title: written in its own size,
// its line fits its place and ends before the like box.
TEST_F(MiniFormTest, TheSongLineIsTheWindowsTitle) {
  Make();
  velk_ui::Label* line = form_->panel()->song_line();
  EXPECT_EQ(kMiniSongSize, line->text_size());
  EXPECT_LE(line->GetTextHeight(), line->GetHeight());
  const RECT text = line->GetBounds();
  const RECT like = form_->panel()->like_box()->GetBounds();
  RECT both;
  EXPECT_FALSE(IntersectRect(&both, &text, &like));
}

// Whether some pixel lies within |tolerance| of |rgb| in each channel.
bool MiniHasColour(const std::vector<DWORD>& pixels,
                   uint32_t rgb,
                   int tolerance) {
  for (DWORD pixel : pixels) {
    bool near = true;
    for (int shift : {0, 8, 16}) {
      const int a = static_cast<int>((pixel >> shift) & 0xFF);
      const int b = static_cast<int>((rgb >> shift) & 0xFF);
      near = near && std::abs(a - b) <= tolerance;
    }
    if (near)
      return true;
  }
  return false;
}

TEST(MiniSingerSplitTest, TheLastDashSplits) {
  const struct {
    const wchar_t* text;
    size_t split;
  } kCases[] = {
      {L"Paper Boats - Singer", 11},
      {L"Paper Boats", std::wstring::npos},
      // A title with a dash of its own: the singer is after the last one.
      {L"Rock - Live - Band", 11},
      {L"", std::wstring::npos},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(c.split, MiniSingerSplit(c.text)) << c.text;
}

// The playing row carries the mark (title - singer, the animation, the
// duration) and it moves with the song; the other rows draw the title in
// the text colour and the singer after it in the dim one.
TEST_F(MiniFormTest, TheListMarksThePlayingSongAndSplitsItsRows) {
  Make();
  Play();
  // The person's mouse rests on the window: left alone, the window folds
  // its list after the switch-back delay, which runs on the loop's clock
  // and so moves with a loaded machine's pauses between the steps below.
  form_->OnMouseEnterWindow();
  ASSERT_TRUE(form_->panel()->ShowList(true));
  velk_ui::PumpMessages();
  ASSERT_EQ(3, Tree()->GetChildCount(nullptr));
  MiniPlayingListPanelWithPlayingItem* mark = form_->panel()->playing_mark();
  EXPECT_EQ(Row(0), mark->GetPlayingNameLabel()->parent());
  EXPECT_EQ(L"夏夜晚风 - Singer", mark->GetPlayingNameLabel()->GetText());
  velk_ui::Label* duration = mark->GetDurationLabel();
  EXPECT_EQ(Row(0), duration->parent());
  EXPECT_FALSE(duration->GetText().empty());
  EXPECT_EQ(Tree()->RowText(Row(0), 2), duration->GetText());
  EXPECT_EQ(L"", Tree()->RowText(Row(1), 0));  // no row numbers

  player_->SetWillPlaySong(songs_[2], 0);
  Settle({playing_list_.get()});
  EXPECT_EQ(Row(2), mark->GetPlayingNameLabel()->parent());
  EXPECT_EQ(Row(2), duration->parent());
  EXPECT_EQ(L"Paper Boats - Singer", mark->GetPlayingNameLabel()->GetText());
  // The mark keeps the skin's colour as it moves, its title as its time.
  EXPECT_EQ(duration->text_color(), mark->GetPlayingNameLabel()->text_color());

  // Row 1's title cell: "河边的小路" bright, " - Singer" dim only.
  const int row_height = MiniPlayinglistTreeNode::kRowHeight;
  const int title_left = 30;
  const int title_width = Tree()->column_head()->columns()[1].width;
  RECT title = {title_left, row_height, title_left + 60, 2 * row_height};
  RECT singer = {title_left + 80, row_height, title_left + title_width - 10,
                 2 * row_height};
  const uint32_t bright = MiniPlayinglistTreeNode::kTitleColor & 0xFFFFFF;
  const uint32_t dim = MiniPlayinglistTreeNode::kSingerColor & 0xFFFFFF;
  EXPECT_TRUE(MiniHasColour(PixelsOf(Tree(), title), bright, 24));
  EXPECT_FALSE(MiniHasColour(PixelsOf(Tree(), singer), bright, 40));
  EXPECT_TRUE(MiniHasColour(PixelsOf(Tree(), singer), dim, 24));
  EXPECT_FALSE(Keep("mini_list_rows.png").empty());
}

// A long playing title is cut within the title column, never drawn over the
// duration: when the mark came before the list was laid out, and again
// after the column narrowed.
TEST_F(MiniFormTest, ALongPlayingTitleStaysInItsColumn) {
  songs_.insert(songs_.begin(),
                AddSongFiles({L"A playing title long enough to run past its "
                              L"column and over the duration number 5"})[0]);
  Make();
  Play();
  form_->OnMouseEnterWindow();
  ASSERT_TRUE(form_->panel()->ShowList(true));
  velk_ui::PumpMessages();
  MiniPlayingListPanelWithPlayingItem* mark = form_->panel()->playing_mark();
  velk_ui::AutoSizeLabel* name = mark->GetPlayingNameLabel();
  ASSERT_EQ(Row(0), name->parent());
  velk_ui::ColumnHead* head = Tree()->column_head();
  auto expect_within_title = [&](const char* when) {
    const std::vector<velk_ui::ColumnHead::Column>& columns = head->columns();
    const int title_right =
        Row(0)->GetBounds().left + columns[0].width + columns[1].width;
    EXPECT_GT(name->GetWidth(), 0) << when;
    EXPECT_LE(name->GetBounds().right, title_right) << when;
    EXPECT_LE(mark->GetPlayingImage()->GetBounds().right, title_right) << when;
    EXPECT_LE(title_right, mark->GetDurationLabel()->GetBounds().left) << when;
  };
  expect_within_title("laid out after the mark");
  EXPECT_FALSE(Keep("mini_list_long_title.png").empty());

  RECT narrower = head->GetBounds();
  narrower.right -= 60;
  head->SetBounds(&narrower);
  expect_within_title("the column narrowed");
}

// Hovering a row shows only its play box, pressed on the playing song's
// row; clicked on another song's row it plays that song.
TEST_F(MiniFormTest, TheHoveredRowsPlayBox) {
  Make();
  Play();
  player_->PlaySong(songs_[0]);  // opening: the box shows it pressed
  Settle({playing_list_.get()});
  form_->OnMouseEnterWindow();
  ASSERT_TRUE(form_->panel()->ShowList(true));
  velk_ui::PumpMessages();
  const int row_height = MiniPlayinglistTreeNode::kRowHeight;
  velk_ui::CheckBoxButton* box = form_->panel()->skip_tool()->GetPlayButton();
  Hover(Tree(), 100, row_height + row_height / 2);
  EXPECT_EQ(Row(1), box->parent());
  EXPECT_EQ(1u, Row(1)->cells(0).size());
  EXPECT_EQ(velk_ui::CheckBoxButton::kClear, box->check_state());
  Hover(Tree(), 100, row_height / 2);
  EXPECT_EQ(Row(0), box->parent());
  EXPECT_TRUE(Row(1)->cells(0).empty());
  EXPECT_EQ(velk_ui::CheckBoxButton::kFull, box->check_state());
  EXPECT_FALSE(Keep("mini_list_hover.png").empty());

  Hover(Tree(), 100, 2 * row_height + row_height / 2);
  ASSERT_EQ(Row(2), box->parent());
  POINT at = {box->GetWidth() / 2, box->GetHeight() / 2};
  box->ClientToScreen(&at);
  PlatformHeadlessClick(at.x, at.y, VK_LBUTTON);
  velk_ui::PumpMessages();
  Settle({playing_list_.get()});
  EXPECT_EQ(songs_[2], player_->GetPlayingSong());
  velk_ui::Control* holder =
      form_->panel()->playing_mark()->GetDurationLabel()->parent();
  EXPECT_EQ(Row(2), holder);
}

// The like box shows the playing song's place in the favourites, whoever
// changed it, and its clicks add or take out that song.
TEST_F(MiniFormTest, TheLikeBoxFollowsTheFavourites) {
  Make();
  Play();
  velk_ui::CheckBoxButton* like = form_->panel()->like_box();
  ASSERT_TRUE(like->IsVisible());
  EXPECT_EQ(0, like->check_state());
  library_.lists()->AddSong(3, {songs_[1]}, SongSource());
  Settle({playing_list_.get()});
  EXPECT_EQ(0, like->check_state());  // not the playing song
  library_.lists()->AddSong(3, {songs_[0]}, SongSource());
  Settle({playing_list_.get()});
  EXPECT_EQ(2, like->check_state());
  library_.lists()->DeleteSong(3, {songs_[0]}, false);
  Settle({playing_list_.get()});
  EXPECT_EQ(0, like->check_state());
  Take();

  auto click_like = [&] {
    POINT at = {like->GetWidth() / 2, like->GetHeight() / 2};
    like->ClientToScreen(&at);
    PlatformHeadlessClick(at.x, at.y, VK_LBUTTON);
    Settle({playing_list_.get()});
  };
  click_like();
  EXPECT_EQ(2, like->check_state());
  EXPECT_EQ((std::vector<std::string>{
                "list 3 " + list_test::IdsText({songs_[0]}), "stat 508"}),
            Take());
  click_like();
  EXPECT_EQ(0, like->check_state());
  EXPECT_EQ((std::vector<std::string>{"stat 517"}), Take());
  EXPECT_FALSE(library_.lists()->IsExistsSong(3, songs_[0]));
}

// The playing song's picture replaces the default one; a picture of
// another song does not.
TEST_F(MiniFormTest, ThePlayingSongsPictureShows) {
  Make();
  Play();
  MiniPlayingListPanel* panel = form_->panel();
  const std::string path = folder_.Path("artist.png");
  ASSERT_TRUE(
      test_support::WriteFileBytes(path, velk_ui::MakePng(48, 48, 0xFF3080C0)));
  panel->OnPhotoDownloadEnd(songs_[1], folder_.WidePath("artist.png"), true,
                            kPhotoArtist);
  EXPECT_FALSE(panel->photo()->IsVisible());
  panel->OnPhotoDownloadEnd(songs_[0], folder_.WidePath("artist.png"), true,
                            kPhotoArtist);
  EXPECT_TRUE(panel->photo()->IsVisible());
  EXPECT_FALSE(panel->default_photo()->IsVisible());
  EXPECT_FALSE(Keep("mini_picture.png").empty());
  // The next song starts with the default picture again.
  player_->SetWillPlaySong(songs_[1], 0);
  Settle({playing_list_.get()});
  EXPECT_TRUE(panel->default_photo()->IsVisible());
}

class MiniFormOnEachBackend
    : public MiniFormTest,
      public testing::WithParamInterface<test_support::DisplayBackend> {};

// A person's mouse over the window brings the controls; leaving it starts
// the way back to the lyric.
TEST_P(MiniFormOnEachBackend, TheMouseBringsTheControls) {
  test_support::RunOnDisplayBackend(GetParam(), {}, [this] {
    Make();
    Play();
    ASSERT_TRUE(test_support::PumpMessagesUntil(
        [this] { return IsWindowVisible(form_->GetHwnd()); }));
    form_->OnSwitchBackTimer();
    EXPECT_FALSE(ControlsShown());
    const RECT rect = WindowRect();
    test_support::Person person;
    person.MoveTo(rect.left - 40, rect.top + 20);
    person.MoveTo(rect.left + 30, rect.top + 20);
    EXPECT_TRUE(test_support::PumpMessagesUntil(
        [this] { return ControlsShown() && !form_->painter()->IsVisible(); }));
    // The unfolded list with the mouse on its second row: the play box.
    ASSERT_TRUE(form_->panel()->ShowList(true));
    velk_ui::PumpMessages();
    POINT row = {100, MiniPlayinglistTreeNode::kRowHeight * 3 / 2};
    Tree()->ClientToScreen(&row);
    person.MoveTo(row.x, row.y);
    velk_ui::CheckBoxButton* box = form_->panel()->skip_tool()->GetPlayButton();
    EXPECT_TRUE(test_support::PumpMessagesUntil(
        [this, box] { return box->parent() == Row(1); }));
    const RECT unfolded = WindowRect();
    const std::vector<uint32_t> shown = test_support::AwaitScreenArea(
        unfolded,
        [](const std::vector<uint32_t>& pixels) { return !pixels.empty(); });
    const char* name = GetParam() == test_support::DisplayBackend::kHeadless
                           ? "mini_list_headless.png"
                           : "mini_list_x11.png";
    EXPECT_FALSE(test_support::KeepScreenshot(unfolded, shown, name).empty());
    // Off to the desktop: the way back to the lyric starts.
    person.MoveTo(rect.left - 60, rect.top + 20);
    EXPECT_TRUE(test_support::PumpMessagesUntil(
        [this] { return !ControlsShown() && form_->switch_back_pending(); }));
    form_.reset();
  });
}

INSTANTIATE_TEST_SUITE_P(
    ,
    MiniFormOnEachBackend,
    testing::Values(test_support::DisplayBackend::kHeadless,
                    test_support::DisplayBackend::kX11),
    test_support::DisplayBackendName);

}  // namespace
