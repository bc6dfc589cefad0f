/*
 * Builds the mini window's controls and its foldable playing list, and keeps them in step with the
 * player, the favourites and the picture downloads. Clicks go out to the player, the playlist
 * manager or the caller's actions, and what the panel shows follows mostly from the observer
 * callbacks. ShowSong is the central refresh for a change of song; the pause, play and like
 * callbacks then adjust single controls. The click and hover helpers must exist before the list is
 * attached, because its handlers lead into them. Folding the list also resizes the window that
 * holds the panel.
 */
#include "AppUI/Form/Mini/mini_playing_list_panel.h"

#include <memory>
#include <utility>

#include "AppControl/play_state/play_state_helper.h"
#include "AppControl/volume/volume_control.h"
#include "AppUI/Form/Mini/mini_playing_list_panel_with_playing_item.h"
#include "AppUI/Form/Mini/mini_playing_list_panel_with_skip_song_item.h"
#include "AppUI/Form/Mini/mini_playing_music_list_panel.h"
#include "AppUI/Form/lyric_painter_routines.h"
#include "AppUI/ListPanelBase/general_list_panel.h"
#include "AppUI/ListPanelBase/play_list_panel_with_item_click.h"
#include "AppUI/MainForm/song_operations.h"
#include "core/Config/config_ex.h"
#include "core/photo/photo_manager.h"
#include "core/playcontrol/current_song_play_stat.h"
#include "core/playcontrol/play_manager.h"
#include "core/playcontrol/play_queue.h"
#include "core/playlist/playlist_manager.h"
#include "core/songcenter/song_item_center.h"
#include "ui_framework/core/windows/window_container.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/buttons/check_box_button.h"
#include "ui_framework/widgets/image/default_image.h"
#include "ui_framework/widgets/label/label.h"

namespace {

// The check state of a ticked box; 0 is the clear state throughout this code.
constexpr int kChecked = 2;
// Where a liked song came from: a radio channel or a song list.
constexpr long kLikedFromRadio = 4;
constexpr long kLikedFromList = 2;

// The mini list's context menu holds the window open while it runs.
class MiniPlayingListPanelWithItemClick : public PlayListPanelWithItemClick {
 public:
  explicit MiniPlayingListPanelWithItemClick(MiniPlayingListPanel* panel)
      : PlayListPanelWithItemClick(panel), mini_(panel) {}

  bool OnBeforeItemContextMenu(velk_ui::ExtTreeNode* node) override {
    // A null node means there is no row to hold the window open for, so the flag is left as it
    // was.
    if (node)
      mini_->set_menu_open(true);
    return false;
  }
  void OnItemContextMenu(velk_ui::ExtTreeView* view, int x, int y) override {
    PlayListPanelWithItemClick::OnItemContextMenu(view, x, y);
    // Cleared only after the base handler has returned, so the flag covers a menu that runs inside
    // that call. It is cleared even when no row had raised it.
    mini_->set_menu_open(false);
  }

 private:
  MiniPlayingListPanel* const mini_;
};

}  // namespace

// static
MiniPlayingListPanel::Actions MiniPlayingListPanel::Actions::Program() {
  // Only the close selection and the photo source are filled in. The two window actions are left
  // for the caller, and their click handlers test them before calling.
  Actions actions;
  // Reads the setting at each call instead of keeping a copy, so a selection changed while the
  // mini window exists takes effect.
  actions.close_selection = [] {
    return ConfigEx::GetInstance()->GetInt(kConfigCloseSelection);
  };
  actions.photos = PhotoManager::GetInstance();
  return actions;
}

MiniPlayingListPanel::MiniPlayingListPanel(
    SongListServices services,
    std::shared_ptr<PlaylistDataAdapter> playing_list,
    ConfigEx* config,
    Actions actions)
    : PlayListPanelBase(std::move(services)),
      playing_list_(std::move(playing_list)),
      config_(config),
      actions_(std::move(actions)) {
  set_element_name("MiniPlayingListPanel");
  set_no_focus(true);
  // The parameter |services| was moved into the base and also hides the accessor's name, so
  // everything in this body has to go through this->services().
  observed_play_.Add(&this->services().adapters.player->observers);
  if (actions_.photos)
    observed_photos_.Add(actions_.photos);
  volume_ = AddChild(
      std::make_unique<VolumeControl>(this->services().adapters.player));
  volume_->set_element_name("VolumeControl");
  // Both helpers come before AttachListPanel, which attaches item_click_ to the tree and wires the
  // hover handlers to skip_.
  item_click_ = std::make_unique<MiniPlayingListPanelWithItemClick>(this);
  skip_ = std::make_unique<MiniPlayingListPanelWithSkipSongItem>(this);
  BuildControls();
  AttachListPanel();
  // Made once the list exists. ShowPlayingMark tests the pointer, so a batch of rows loaded while
  // the list is being attached does no harm.
  playing_ = std::make_unique<MiniPlayingListPanelWithPlayingItem>(this);
  // A song chosen before the panel existed sends no change event here, so its text is shown and
  // its picture requested by hand. The id -1 means no song.
  const long current = this->services().state->song_id();
  if (current != -1) {
    ShowSong(current);
    this->services().state->RequestPlayingSongPhoto(current);
  }
  // ShowSong does this too, but with no current song it has not run, and this call is what hides
  // the like box.
  UpdateLikeVisibility();
  observed_song_items_.Add(&this->services()
                                .adapters.lists->GetObserverWrapper()
                                ->song_item_observers());
}

MiniPlayingListPanel::~MiniPlayingListPanel() {
  // The list, a child, goes after the panel: nothing of it may reach back.
  if (list_) {
    list_->SetTreeListViewChangedObserver(nullptr);
    ReleaseTreeHandlers(list_->GetTreeView());
  }
}

// Asks the player itself, while ShowSong and UpdateLikeVisibility read the current song from the
// state helper. Returns -1 when there is no song.
long MiniPlayingListPanel::PlayingSong() const {
  return services().adapters.player->GetPlayingSong();
}

// A player without a queue counts as not playing radio.
bool MiniPlayingListPanel::PlayingRadio() const {
  std::shared_ptr<PlayQueue> queue = services().adapters.player->GetPlayQueue();
  return queue && queue->queue_type() == PlayStateHelper::kRadioQueue;
}

void MiniPlayingListPanel::BuildControls() {
  song_line_ = AddChild(std::make_unique<velk_ui::Label>(nullptr));
  song_line_->set_element_name("Mini_SongName");
  song_line_->set_no_focus(true);
  song_line_->SetMouseTransparent(true);
  song_line_->SetText(velk_ui::kLyricSlogan);
  song_line_->set_tooltip(velk_ui::kLyricSlogan);
  auto button = [this](const char* name, const wchar_t* tip) {
    auto* made = AddChild(std::make_unique<velk_ui::Button>());
    made->set_element_name(name);
    made->set_tooltip(tip);
    // Both buttons share one handler, which tells them apart by comparing the control's pointer
    // with prev_ and next_; the check boxes below work the same way.
    made->SetClickHandler(
        [this](velk_ui::Control* control) { OnPrevNextClicked(control); });
    return made;
  };
  prev_ = button("Mini_Pre", L"上一首");
  next_ = button("Mini_Next", L"下一首");
  auto check = [this](const char* name) {
    auto* made = AddChild(std::make_unique<velk_ui::CheckBoxButton>());
    made->set_element_name(name);
    made->SetClickHandler(
        [this](velk_ui::Control* control) { OnCheckClicked(control); });
    return made;
  };
  play_ = check("Mini_Play");
  show_list_ = check("Mini_ShowList");
  like_ = check("Mini_LikeIt");
  // A click must not tick this box by itself: SetPlayBox sets it from the player's state. The like
  // box is treated alike, so a refused song never appears liked.
  play_->set_toggle_on_click(false);
  show_list_->set_no_focus(true);
  show_list_->set_tooltip(L"显示播放列表");
  like_->set_toggle_on_click(false);
  like_->set_no_focus(true);
  SetPlayBox(services().adapters.player->GetPlayState() == kPlayStatePlaying);
  close_ = AddChild(std::make_unique<velk_ui::Button>());
  close_->set_element_name("Mini_Close");
  close_->set_no_focus(true);
  close_->SetMouseEnterHandler(
      [this](velk_ui::Control*) { OnCloseButtonEnter(); });
  close_->SetClickHandler([this](velk_ui::Control*) {
    if (actions_.close_main)
      actions_.close_main();
  });
  normal_ = AddChild(std::make_unique<velk_ui::Button>());
  normal_->set_element_name("Mini_ShowNormal");
  normal_->set_tooltip(L"正常模式");
  normal_->SetClickHandler([this](velk_ui::Control*) {
    if (actions_.show_normal)
      actions_.show_normal();
  });
  photo_ = AddChild(std::make_unique<velk_ui::DefaultImage>());
  photo_->set_element_name("Mini_Photo");
  photo_->set_no_focus(true);
  // The two images take turns: the default one shows until OnPhotoDownloadEnd has loaded a
  // picture, and ShowSong brings it back for the next song.
  photo_->SetVisible(false);
  default_photo_ = AddChild(std::make_unique<velk_ui::DefaultImage>());
  default_photo_->set_element_name("Mini_DefaultPhoto");
  default_photo_->set_no_focus(true);
}

void MiniPlayingListPanel::AttachListPanel() {
  list_ = AddChild(
      std::make_unique<MiniPlayingMusicListPanel>(services().adapters.songs));
  list_->SetDataAdapter(playing_list_);
  list_->SetTreeListViewChangedObserver(this);
  list_->GetTreeView()->SetNodeHoverHandler(
      [this](velk_ui::ExtTreeNode* node) { OnNodeHover(node); });
  list_->GetTreeView()->SetNodeLeaveHandler(
      [this](velk_ui::ExtTreeNode* node) { OnNodeLeave(node); });
  item_click_->AttachToTreeView();
}

// Null until AttachListPanel has made the list.
velk_ui::ExtTreeView* MiniPlayingListPanel::GetTreeView() const {
  return list_ ? list_->GetTreeView() : nullptr;
}

NodeToIdConverter MiniPlayingListPanel::GetNodeToIdConverter() {
  return FlatNodeToIdConverter(playing_list_);
}

IdToNodeConverter MiniPlayingListPanel::GetIdToNodeConverter() {
  return FlatIdToNodeConverter(GetTreeView(), playing_list_);
}

void MiniPlayingListPanel::OnNodeHover(velk_ui::ExtTreeNode* node) {
  skip_->ShowSkipControls(node);
}

void MiniPlayingListPanel::OnNodeLeave(velk_ui::ExtTreeNode* node) {
  skip_->RemoveSkipControls(node);
}

void MiniPlayingListPanel::ShowPlayingMark() {
  if (playing_) {
    playing_->SetPlayingItem(services().state->song_id(),
                             services().adapters.player->GetPlayState());
  }
}

void MiniPlayingListPanel::ShowControls(bool show) {
  // With no song there is no lyric to make room for, so a request to hide the controls is
  // overruled.
  if (PlayingSong() == -1)
    show = true;
  // Both are enabled first, so that what an earlier radio queue disabled comes back once another
  // queue plays.
  show_list_->SetEnabled(true);
  prev_->SetEnabled(true);
  for (velk_ui::Control* control : std::initializer_list<velk_ui::Control*>{
           prev_, play_, next_, volume_, close_, normal_, show_list_}) {
    control->SetVisible(show);
  }
  if (show && PlayingRadio()) {
    show_list_->SetEnabled(false);
    prev_->SetEnabled(false);
  }
}

// Returns whether the list is now shown, which a radio queue always refuses. The window changes
// height only when the list's visibility changes, so repeated calls do not add up. With a list 200
// high, a window whose bottom is at 150 goes to 350 on unfolding; a second show leaves it there,
// and folding returns it to 150.
bool MiniPlayingListPanel::ShowList(bool show) {
  velk_ui::WindowContainer* window = GetWindowContainer();
  const int height = list_->GetHeight();
  if (PlayingRadio() || !show) {
    if (list_->IsVisible()) {
      list_->SetVisible(false);
      if (window) {
        RECT bounds = window->GetBounds();
        bounds.bottom -= height;
        window->SetBounds(&bounds);
      }
    }
    // Set even when the list was already folded: the click may have ticked the box by itself, and
    // a refused request must clear it again.
    show_list_->SetCheckState(0);
    show_list_->set_tooltip(L"显示播放列表");
    return false;
  }
  if (!list_->IsVisible()) {
    list_->SetVisible(true);
    // The first unfolding turns the setting off, so the list no longer opens by itself at the next
    // start.
    config_->SetBool(kConfigMiniWindowShowList, false);
    if (window) {
      RECT bounds = window->GetBounds();
      bounds.bottom += height;
      window->SetBounds(&bounds);
    }
    ShowPlayingMark();
  }
  show_list_->SetCheckState(kChecked);
  show_list_->set_tooltip(L"隐藏播放列表");
  return true;
}

// Everything is first put back to the look without a song, so the early return below leaves the
// slogan and the default picture rather than the previous song's.
void MiniPlayingListPanel::ShowSong(long song_id) {
  song_line_->SetText(velk_ui::kLyricSlogan);
  song_line_->set_tooltip(velk_ui::kLyricSlogan);
  default_photo_->SetVisible(true);
  photo_->SetVisible(false);
  // The like box follows the state helper's current song, not |song_id|.
  const long current = services().state->song_id();
  like_->SetCheckState(
      current != -1 && IsSongInFavourites(services(), current) ? kChecked : 0);
  UpdateLikeVisibility();
  SongItem song;
  if (song_id == -1 ||
      !services().adapters.songs->GetSongItemCopy(song_id, &song)) {
    return;
  }
  song_line_->SetText(MiniSongText(song));
  song_line_->set_tooltip(MiniSongText(song));
  const PlayState state = services().adapters.player->GetPlayState();
  // Opening counts as playing here, so the box already offers pause while the song is still being
  // opened.
  SetPlayBox(state == kPlayStateOpening || state == kPlayStatePlaying);
  if (playing_)
    playing_->SetPlayingItem(song_id, kPlayStateOpening);
}

void MiniPlayingListPanel::UpdateLikeVisibility() {
  like_->SetVisible(services().state->like_allowed() &&
                    services().state->song_id() != -1);
}

void MiniPlayingListPanel::SetPlayBox(bool playing) {
  // The state is written only when it differs, but the tip is refreshed in either case. At
  // construction with nothing playing the box is already 0, and this call still gives it its first
  // tip.
  if (play_->check_state() != (playing ? kChecked : 0))
    play_->SetCheckState(playing ? kChecked : 0);
  UpdatePlayTip();
}

void MiniPlayingListPanel::UpdatePlayTip() {
  // The tip names what a click would do, not the present state: a ticked box offers pause.
  play_->set_tooltip(play_->check_state() == kChecked ? L"暂停" : L"播放");
}

void MiniPlayingListPanel::OnPrevNextClicked(velk_ui::Control* control) {
  PlayManager* player = services().adapters.player;
  if (control == prev_) {
    // ShowControls disables this button for radio as well, but only when it last ran with the
    // controls shown, so the queue is checked again at the click.
    if (services().state->queue_type() == PlayStateHelper::kRadioQueue)
      return;
    // Raised before the player is told to move, so whatever runs during the change already finds
    // it set.
    CurrentSongPlayStat::GetInstance()->skipped = true;
    player->PlayPrev();
  } else if (control == next_) {
    CurrentSongPlayStat::GetInstance()->skipped = true;
    player->PlayNext(true);
  }
}

void MiniPlayingListPanel::OnCheckClicked(velk_ui::Control* control) {
  if (control == show_list_) {
    // Goes by the list's own visibility, since the box may have flipped its state before this
    // handler runs.
    ShowList(!list_->IsVisible());
  } else if (control == play_) {
    // The play bar's, the tray's and the hot key's toggle.
    TogglePlayPause(play_);
  } else if (control == like_) {
    OnLikeClicked();
  }
}

void MiniPlayingListPanel::SetLiked(bool liked) {
  const int state = liked ? kChecked : 0;
  // A click and the favourites event it causes can both arrive here; the second finds the state
  // already right and does not repaint.
  if (like_->check_state() == state)
    return;
  like_->SetCheckState(state);
  like_->Invalidate(nullptr);
}

void MiniPlayingListPanel::OnLikeClicked() {
  const SongListServices& s = services();
  const long song = PlayingSong();
  if (song == -1)
    return;
  // The box's shown state decides between taking out and adding; the favourites list is not looked
  // up again.
  if (like_->check_state() != 0) {
    s.adapters.lists->DeleteSong(kFavouritesListId, {song}, false);
    SetLiked(false);
    if (s.stat_count)
      s.stat_count(kStatUnliked);
    return;
  }
  std::shared_ptr<PlayQueue> queue = s.adapters.player->GetPlayQueue();
  SongSource source;
  // The source records the queue the song was playing from, or -1 without a queue.
  source.SourceListId = queue ? queue->GetQueueId() : -1;
  source.SourceType = PlayingRadio() ? kLikedFromRadio : kLikedFromList;
  // An online song without a user who is or becomes logged in is refused.
  if (s.add_to_playlist && s.add_to_playlist({song}, source, kFavouritesListId))
    SetLiked(true);
  if (s.stat_count)
    s.stat_count(kStatLiked);
}

void MiniPlayingListPanel::OnCloseButtonEnter() {
  // Asked each time the mouse enters, so the tip matches the current setting. Any value but 0 or
  // 1, including the -1 used when no source is set, leaves the tip as it was.
  const int selection =
      actions_.close_selection ? actions_.close_selection() : -1;
  if (selection == 0)
    close_->set_tooltip(L"关闭");
  else if (selection == 1)
    close_->set_tooltip(L"退出");
}

void MiniPlayingListPanel::OnWillPlaySongChanged(long new_song_id, long) {
  ShowSong(new_song_id);
}

void MiniPlayingListPanel::OnPlayQueueChanged(long, int) {
  UpdateLikeVisibility();
}

void MiniPlayingListPanel::OnPaused(long) {
  // Pausing, stopping and finishing look the same here: the box offers play again and the mark's
  // animation stops, while the song line keeps its text.
  SetPlayBox(false);
  playing_->SetAnimating(false);
}
void MiniPlayingListPanel::OnStopped(long) {
  SetPlayBox(false);
  playing_->SetAnimating(false);
}
void MiniPlayingListPanel::OnFinished(long) {
  SetPlayBox(false);
  playing_->SetAnimating(false);
}
void MiniPlayingListPanel::OnPlaying(long) {
  SetPlayBox(true);
  // ShowSong gives the mark the opening state; the animation is started here, once the song really
  // plays.
  playing_->SetAnimating(true);
}

void MiniPlayingListPanel::OnVolumeChanged(int volume) {
  volume_->SetVolume(volume);
}

void MiniPlayingListPanel::OnMutingChanged(bool muted) {
  volume_->SetMute(muted);
}

void MiniPlayingListPanel::OnPhotoDownloadEnd(int64_t id,
                                              const std::wstring& path,
                                              bool,
                                              PhotoType type) {
  // The state helper gets the picture's id and type and decides whether it belongs here. When it
  // declines, as for another song's picture, both images stay as they are.
  if (services().state->LoadPhotoIntoImage(path, id, type, photo_)) {
    default_photo_->SetVisible(false);
    photo_->SetVisible(true);
  }
}

void MiniPlayingListPanel::OnTreeListLoaded(velk_ui::ExtTreeView*) {
  // The mark comes back after every batch of rows.
  ShowPlayingMark();
}

void MiniPlayingListPanel::OnRowUpdated(velk_ui::ExtTreeView*,
                                        velk_ui::ExtTreeNode*,
                                        long song_id,
                                        SongUpdateField fields) {
  playing_->OnSongUpdated(song_id, fields);
}

void MiniPlayingListPanel::OnSongItemAdded(long list_id,
                                           long song_id,
                                           OperationStep step) {
  // The event comes for every list and song, so only a single-item step on the favourites with the
  // playing song counts. Adding a different song to the favourites leaves the box alone.
  if (list_id == kFavouritesListId && step == kOperationItem &&
      song_id == PlayingSong()) {
    SetLiked(true);
  }
}

void MiniPlayingListPanel::OnSongItemDeleted(long list_id,
                                             long song_id,
                                             OperationStep step) {
  // The same three conditions as for adding, so a song taken out elsewhere in the program also
  // clears the box.
  if (list_id == kFavouritesListId && step == kOperationItem &&
      song_id == PlayingSong()) {
    SetLiked(false);
  }
}
