/*
 * Turns play, cache and playlist events into the look of the bar's controls, and clicks and drags
 * into calls on the play manager. A song change sets the progress bar's range to the song's length
 * in milliseconds, and progress events, cached percents and seeks all work within that range. The
 * play button's look follows the play events, not the click. A drag runs through pressed, position
 * changed and released, which share thumb_held_ and pending_seek_; the seek is sent at the
 * release.
 */
#include "AppUI/PlayControlPanel/play_control_panel.h"

#include <utility>

#include "AppControl/play_state/play_state_helper.h"
#include "AppUI/ListPanelBase/ListAdapter/list_adapter_services.h"
#include "AppUI/ListPanelBase/ListAdapter/playinglist_data_adapter.h"
#include "AppUI/MainForm/song_operations.h"
#include "common/auto_save_file.h"
#include "common/format_util.h"
#include "core/Config/config_ex.h"
#include "core/playcontrol/current_song_play_stat.h"
#include "core/playcontrol/play_manager.h"
#include "core/playcontrol/song_center_lookup.h"
#include "core/playlist/playlist.h"
#include "core/playlist/playlist_manager.h"
#include "core/playlist/playlist_observer_wrapper.h"
#include "core/songcenter/song_item_center.h"
#include "platform/input.h"
#include "platform/window_manager.h"

namespace {

const int kPlayingLook = velk_ui::CheckBoxButton::kFull;
const int kToastMilliseconds = 1500;
// Progress events move the bar and the elapsed time once the position
// enters a later whole second than the bar's: stepping by this much from
// wherever the last event landed would drift behind the shown seconds (an
// event 40 ms past one second leaves the next at 40 ms past or later).
const int64_t kProgressStep = 1000;

// Milliseconds between the song's two marks: 60000 to 245000 gives 185000. The bar's range runs
// from 0 to this, so it is also what a cached percent is measured against.
int Duration(const SongItem& song) {
  return song.EndTime - song.StartTime;
}

}  // namespace

const wchar_t PlayControlPanel::kProgressTip[] = L"调整播放进度";
// The index is the play manager's order mode and also the button's look number, so the names, the
// modes and the looks must keep the same order.
const wchar_t* const PlayControlPanel::kPlayOrderNames[3] = {
    L"列表循环", L"单曲循环", L"随机播放"};

PlayControlPanel::Services PlayControlPanel::Services::Program() {
  // Made once and never deleted, since Services carries a bare pointer that has to outlive the
  // panel. Later calls share it, while each call makes a new adapter.
  static SongCenterLookup* lookup =
      new SongCenterLookup(SongItemCenter::GetInstance());
  Services services;
  services.player = PlayManager::GetInstance();
  services.songs = lookup;
  services.state = PlayStateHelper::GetInstance();
  services.adapter =
      std::make_shared<PlayinglistDataAdapter>(ListAdapterServices::Program());
  services.save_play_order = [](int mode) {
    ConfigEx::GetInstance()->settings_file()->WriteInt(L"QirvoConfig",
                                                       L"PlayMode", mode);
  };
  services.mark_skipped = [] {
    CurrentSongPlayStat::GetInstance()->skipped = true;
  };
  services.list_notifier = PlaylistManager::GetInstance()->GetObserverWrapper();
  // Looks the playing list up anew at each call instead of holding it; no list counts as 0.
  services.playing_count = [] {
    PlaylistPtr list = PlaylistManager::GetInstance()->GetPlaylist(
        PlaylistManager::kPlayingListId);
    return list ? static_cast<int>(list->GetItemCount()) : 0;
  };
  return services;
}

template <typename T, typename... Args>
T* PlayControlPanel::Add(const char* element_name, Args... args) {
  // The panel owns the control once AddChild has it. The pointer returned is borrowed, and the
  // members that keep it are good for as long as the child stays in the panel.
  auto control = std::make_unique<T>(args...);
  control->set_element_name(element_name);
  return AddChild(std::move(control));
}

PlayControlPanel::PlayControlPanel(Services services)
    : services_(std::move(services)) {
  set_no_focus(true);
  prev_ = Add<velk_ui::Button>("PlayPrevButton");
  play_pause_ = Add<velk_ui::CheckBoxButton>("PlayPauseButton");
  // A click must not flip the look by itself: ShowPlayingState, OnPaused and ResetProgress set it
  // when the play events arrive. The list switch below is kept from toggling too, while the lyric
  // switch toggles.
  play_pause_->set_toggle_on_click(false);
  next_ = Add<velk_ui::Button>("PlayNextButton");
  elapsed_ = Add<velk_ui::Label>("CurrentProgress", nullptr);
  total_ = Add<velk_ui::Label>("MaxProgress", nullptr);
  progress_ = Add<velk_ui::TrackBarControl>("PlayTrackBar");
  progress_->SetTrackInset(true);
  // A stand-by range for the time before a song is known; OnWillPlaySongChanged puts the song's
  // length in its place and enables the bar.
  progress_->SetRange(0, 1000);
  progress_->SetThumbVisible(false);
  progress_->SetEnabled(false);
  progress_->set_show_cache(true);
  progress_->SetCachePos(0);
  progress_->set_tooltip(kProgressTip);
  play_order_ = Add<PolymorphicButton>("PlayOrderButton");
  play_order_->set_look_count(3);
  play_order_->set_current_look(0);
  play_order_->set_tooltip(kPlayOrderNames[0]);
  volume_ = Add<VolumeControl>("VolumeControl", services_.player);
  lyric_ = Add<velk_ui::CheckBoxButton>("DestopLyricSwitcher");
  list_switch_ = Add<velk_ui::CheckBoxButton>("PlayinglistSwitcher");
  list_switch_->SetText(L"播放列表");
  list_switch_->set_toggle_on_click(false);
  song_num_ = Add<velk_ui::Label>("SongNum", nullptr);
  song_num_->SetText(L"0");
  // Lets the mouse through to whatever lies beneath the number.
  song_num_->SetMouseTransparent(true);
  song_num_->set_no_focus(true);
  song_num_->set_horizontal_alignment(1);
  back_ = Add<velk_ui::Button>("BackPlayinglistButton");
  back_->SetVisible(false);
  back_->set_tooltip(L"返回播放列表");
  // Comes after the last Add, because the handlers and ResetProgress use the control pointers
  // without a null check.
  BindHandlers();
  ResetProgress();
  if (services_.state && services_.adapter)
    services_.state->SetPlayinglistQueue(
        PlayinglistAdapterToPlayQueue(services_.adapter));
  if (services_.list_notifier) {
    // Both scoped observers are declared after services_, so they are destroyed first and leave
    // these lists while services_ still holds the notifier.
    observed_song_items_.Add(&services_.list_notifier->song_item_observers());
    observed_song_info_.Add(&services_.list_notifier->song_info_observers());
  }
}

PlayControlPanel::~PlayControlPanel() = default;

void PlayControlPanel::BindHandlers() {
  // One handler serves four buttons; OnButtonClicked tells them apart by the sender's pointer.
  auto clicked = [this](velk_ui::Control* sender) { OnButtonClicked(sender); };
  prev_->SetClickHandler(clicked);
  next_->SetClickHandler(clicked);
  play_order_->SetClickHandler(clicked);
  back_->SetClickHandler(clicked);
  play_pause_->SetClickHandler(
      [this](velk_ui::Control* sender) { OnPlayPauseButton(sender); });
  lyric_->SetClickHandler([this](velk_ui::Control* sender) {
    OnDesktopLyricSwitcherClicked(sender);
  });
  lyric_->SetMouseEnterHandler(
      [this](velk_ui::Control* sender) { OnMouseEnterControl(sender); });
  list_switch_->SetClickHandler([this](velk_ui::Control* sender) {
    OnPlayinglistSwitcherClicked(sender);
  });
  progress_->SetPosChangedHandler(
      [this](velk_ui::TrackBarControl* bar) { OnTrackBarPosChanged(bar); });
  progress_->SetReleasedHandler(
      [this](velk_ui::TrackBarControl* bar) { OnTrackBarReleased(bar); });
  progress_->SetPressedHandler(
      [this](velk_ui::TrackBarControl* bar) { OnTrackBarPressed(bar); });
  progress_->SetMouseMoveHandler(
      [this](velk_ui::TrackBarControl* bar) { OnTrackBarMouseMove(bar); });
  progress_->SetMouseEnterHandler(
      [this](velk_ui::Control* sender) { OnMouseEnterControl(sender); });
  progress_->SetMouseLeaveHandler(
      [this](velk_ui::Control* sender) { OnTrackBarMouseLeave(sender); });
}

std::shared_ptr<PlayinglistDataAdapter>
PlayControlPanel::GetPlayinglistAdapter() const {
  return services_.adapter;
}

std::shared_ptr<PlayQueue> PlayControlPanel::PlayinglistAdapterToPlayQueue(
    const std::shared_ptr<PlayinglistDataAdapter>& adapter) {
  // Shares the adapter's reference count while pointing at its PlayQueue side, so whoever holds
  // the queue keeps the whole adapter alive.
  return std::shared_ptr<PlayQueue>(adapter, adapter.get());
}

// Leaves the range as it was. Disabling the bar also makes SetCachePercent ignore percents until a
// song is set again.
void PlayControlPanel::ResetProgress() {
  elapsed_->SetText(L"00:00");
  total_->SetText(L"00:00");
  progress_->SetCachePos(0);
  progress_->SetPos(0);
  progress_->SetEnabled(false);
  if (play_pause_->check_state() != 0) {
    play_pause_->SetCheckState(0);
    play_pause_->Invalidate(nullptr);
  }
}

void PlayControlPanel::ShowPlayingState() {
  if (play_pause_->check_state() == kPlayingLook)
    return;
  play_pause_->SetCheckState(kPlayingLook);
  play_pause_->Invalidate(nullptr);
}

void PlayControlPanel::OnWillPlaySongChanged(long new_song_id,
                                             long old_song_id) {
  // Runs before the lookup, so that a song that is not found leaves the bar at zero and disabled,
  // not showing the previous song.
  ResetProgress();
  SongItemPtr song =
      services_.songs ? services_.songs->FindSongItem(new_song_id) : nullptr;
  if (!song)
    return;
  const int duration = Duration(*song);
  total_->SetText(MillisecondsToTimeText(duration));
  // The range goes in before the bar is enabled, since SetCachePercent accepts percents from then
  // on and takes its share of the maximum.
  progress_->SetRange(0, duration);
  progress_->SetEnabled(true);
  progress_->SetCachePos(0);
  progress_->SetPos(0);
}

// Swaps the controls of a list queue for the way back to it. The next button is left alone, as it
// serves both kinds of queue.
void PlayControlPanel::OnPlayQueueChanged(long queue_id, int queue_type) {
  const bool list = queue_type == PlayStateHelper::kListQueue;
  prev_->SetEnabled(list);
  play_order_->SetEnabled(list);
  list_switch_->SetVisible(list);
  song_num_->SetVisible(list);
  back_->SetVisible(!list);
}

void PlayControlPanel::OnWillPlayFile(long song_id) {
  ShowPlayingState();
}

void PlayControlPanel::OnWillPlayStream(long song_id) {
  ShowPlayingState();
}

void PlayControlPanel::OnPlaying(long song_id) {
  ShowPlayingState();
}

void PlayControlPanel::OnPaused(long song_id) {
  if (play_pause_->check_state() == 0)
    return;
  play_pause_->SetCheckState(0);
  play_pause_->Invalidate(nullptr);
}

void PlayControlPanel::OnStopped(long song_id) {
  ResetProgress();
}

void PlayControlPanel::OnFinished(long song_id) {
  ResetProgress();
  // The play manager does not move on by itself when a song ends.
  services_.player->PlayNext(false);
}

void PlayControlPanel::OnProgressUpdate(long song_id, int64_t position) {
  const int64_t bar = progress_->position();
  // With the bar at 2040, an event at 2900 is dropped (second 2 again) and one at 3010 moves it.
  // An event behind the bar is dropped too, so a late one from before a forward seek cannot pull
  // the bar back.
  if (position < bar || position / kProgressStep <= bar / kProgressStep)
    return;
  // While the thumb is held the bar's position belongs to the listener.
  if (!thumb_held_)
    progress_->SetPos(static_cast<int>(position));
  elapsed_->SetText(MillisecondsToTimeText(static_cast<int>(position)));
}

void PlayControlPanel::OnVolumeChanged(int volume) {
  volume_->SetVolume(volume);
}

void PlayControlPanel::OnMutingChanged(bool muted) {
  volume_->SetMute(muted);
}

void PlayControlPanel::SetCachePercent(int percent) {
  // As unsigned, a negative percent becomes a huge number, so one comparison refuses both -1 and
  // 101.
  if (!progress_->IsEnabled(false) || static_cast<unsigned>(percent) > 100)
    return;
  // Dividing by 100.0 keeps the fraction, which whole numbers would cut to 0: 50 percent of 185000
  // gives 92500.
  progress_->SetCachePos(
      static_cast<int>(percent / 100.0 * progress_->maximum()));
}

void PlayControlPanel::OnSongItemLoaded(long list_id,
                                        long song_id,
                                        OperationStep step) {
  OnSongItemAdded(list_id, song_id, step);
}

void PlayControlPanel::OnSongItemAdded(long list_id, long, OperationStep step) {
  // Waits for the end step, so a batch of songs costs one update. The count is asked of the list,
  // not added up from the events.
  if (list_id == PlaylistManager::kPlayingListId && step == kOperationEnd &&
      services_.playing_count) {
    SetSongNum(services_.playing_count());
  }
}

void PlayControlPanel::OnSongItemDeleted(long list_id,
                                         long song_id,
                                         OperationStep step) {
  if (list_id != PlaylistManager::kPlayingListId)
    return;
  // The steps for single songs just check whether the current song was the one deleted; the count
  // waits for the end or cleared step.
  if (step == kOperationItem) {
    if (services_.state && song_id == services_.state->song_id())
      ClearWillPlaySongOfListQueue();
    return;
  }
  if ((step != kOperationEnd && step != kOperationCleared) ||
      !services_.playing_count) {
    return;
  }
  const int count = services_.playing_count();
  SetSongNum(count);
  // An empty list can hold no current song, so this also covers a list emptied without a step
  // naming that song.
  if (count == 0)
    ClearWillPlaySongOfListQueue();
}

void PlayControlPanel::ClearWillPlaySongOfListQueue() {
  std::shared_ptr<PlayQueue> queue = services_.player->GetPlayQueue();
  // A radio channel plays on whatever the list lost.
  if (queue && queue->queue_type() == PlayStateHelper::kListQueue)
    services_.player->SetWillPlaySong(-1, 0);
}

void PlayControlPanel::OnSongItemUpdated(long, SongUpdateField field) {
  // Whichever song's length changed, the playing one's is read again.
  if (field != kSongFieldEndTime || !services_.songs)
    return;
  SongItemPtr song =
      services_.songs->FindSongItem(services_.player->GetPlayingSong());
  if (!song)
    return;
  // Renews just the range and the total time. ResetProgress would be wrong here: it would send a
  // song already playing back to zero and disable its bar.
  const int duration = Duration(*song);
  progress_->SetRange(0, duration);
  total_->SetText(MillisecondsToTimeText(duration));
  total_->Invalidate(nullptr);
}

// Cache events can concern songs other than the playing one; those, and an empty task, are turned
// away here.
bool PlayControlPanel::IsPlayingSong(const DownloadTaskPtr& task) const {
  return task && task->SongId == services_.player->GetPlayingSong();
}

void PlayControlPanel::OnCaching(DownloadTaskPtr task, int percent) {
  if (IsPlayingSong(task))
    SetCachePercent(percent);
}

void PlayControlPanel::OnCacheEnd(DownloadTaskPtr task, DownloadResult result) {
  // Takes the task's own final figure, as the last OnCaching may have reported less.
  if (result == kDownloadSucceeded && IsPlayingSong(task))
    SetCachePercent(static_cast<int>(task->Percent()));
}

void PlayControlPanel::SetSongNum(int count) {
  const std::wstring text =
      count < 1000 ? std::to_wstring(count) : std::wstring(L"999+");
  // Compares the text, not the count: going from 1000 to 1001 leaves "999+" and needs no repaint.
  if (text == song_num_->GetText())
    return;
  song_num_->SetText(text);
  song_num_->Invalidate(nullptr);
}

void PlayControlPanel::OnButtonClicked(velk_ui::Control* sender) {
  if (sender == prev_) {
    // OnPlayQueueChanged disables this button on a radio channel, and a click that still arrives
    // ends here, before the song is marked as skipped.
    if (services_.state &&
        services_.state->queue_type() == PlayStateHelper::kRadioQueue) {
      return;
    }
    if (services_.mark_skipped)
      services_.mark_skipped();
    services_.player->PlayPrev();
  } else if (sender == next_) {
    // Marked before the move, while the song being left is still the current one. OnFinished marks
    // nothing, as that song was heard to its end.
    if (services_.mark_skipped)
      services_.mark_skipped();
    services_.player->PlayNext(true);
  } else if (sender == play_order_) {
    // The manager picks the new mode first; UpdatePlayOrder then reads it back, saves it and shows
    // it.
    services_.player->SwitchToNextPlayOrderMode();
    UpdatePlayOrder();
  } else if (sender == back_) {
    BackToPlayingList();
  }
}

void PlayControlPanel::BackToPlayingList() {
  // The question is put before anything changes; without an ask hook, or with an answer other than
  // 1, the channel plays on.
  if (!services_.ask ||
      services_.ask(L"返回播放列表会中断当前电台播放，是否继续？") != 1 ||
      !services_.state) {
    return;
  }
  // The same way back as a start that finds no channel to restore.
  services_.state->RestorePlaylistQueue();
  std::shared_ptr<PlayQueue> queue = services_.state->playing_list_queue();
  // With no queue or no first song this is -1: the list queue is back, but nothing starts.
  const long first = queue ? queue->First() : -1;
  if (first != -1)
    services_.player->PlaySong(first);
}

void PlayControlPanel::OnPlayPauseButton(velk_ui::Control* sender) {
  // The tray, the hot key, the mini player and the desktop lyric's bar
  // toggle the same way.
  TogglePlayPause(play_pause_);
}

void PlayControlPanel::OnDesktopLyricSwitcherClicked(velk_ui::Control* sender) {
  // This switch toggles on its click, so the state read here is the one just chosen; 2 means
  // shown, as in the tooltip of OnMouseEnterControl.
  if (services_.set_desktop_lyric_visible)
    services_.set_desktop_lyric_visible(lyric_->check_state() == 2);
}

void PlayControlPanel::OnPlayinglistSwitcherClicked(velk_ui::Control* sender) {
  RECT bounds = list_switch_->GetLocalRect();
  // Moves the button's rectangle to screen coordinates, the ones popup_close_point_ is in: a local
  // corner of (0, 0) lying at (500, 600) on the screen shifts it by (500, 600).
  POINT corner = {bounds.left, bounds.top};
  list_switch_->ClientToScreen(&corner);
  OffsetRect(&bounds, corner.x - bounds.left, corner.y - bounds.top);
  // The click that dismissed the pop-up does not open it again.
  if (PtInRect(&bounds, popup_close_point_) && popup_open_) {
    // Forgets the closing point, so the next click opens the pop-up. A pop-up dismissed by a click
    // elsewhere has its point outside the button and is opened by the first click.
    popup_close_point_ = {-1, -1};
    popup_open_ = false;
    return;
  }
  popup_open_ = true;
  if (services_.show_playinglist_popup)
    services_.show_playinglist_popup();
}

void PlayControlPanel::OnMouseEnterControl(velk_ui::Control* sender) {
  if (sender == progress_) {
    // The thumb appears under the mouse while there is a song to seek in.
    if (progress_->IsEnabled(false))
      progress_->SetThumbVisible(true);
  } else if (sender == lyric_) {
    // Chosen on entering, so that the tip names what a click would do from the present state.
    lyric_->set_tooltip(lyric_->check_state() == 2 ? L"关闭桌面歌词"
                                                   : L"显示桌面歌词");
  }
}

void PlayControlPanel::OnTrackBarMouseLeave(velk_ui::Control* sender) {
  if (progress_->IsEnabled(false))
    progress_->SetThumbVisible(false);
}

void PlayControlPanel::OnTrackBarPressed(velk_ui::TrackBarControl* bar) {
  thumb_held_ = true;
}

void PlayControlPanel::OnTrackBarPosChanged(velk_ui::TrackBarControl* bar) {
  // Each move overwrites the last, and nothing is sent to the player until the release.
  pending_seek_ = bar->position();
  if (thumb_held_)
    bar->set_tooltip(MillisecondsToTimeText(bar->position()));
}

void PlayControlPanel::OnTrackBarReleased(velk_ui::TrackBarControl* bar) {
  bar->set_tooltip(kProgressTip);
  thumb_held_ = false;
  // Still -1 when no position change came since the last release; such a release seeks nothing.
  if (pending_seek_ != -1) {
    const int64_t target = pending_seek_;
    const PlayState state = services_.player->GetPlayState();
    // Stopping counts as stopped, as it does for the manager's own play.
    if (state == kPlayStateStopped || state == kPlayStateStopping) {
      // Open the song first: a seek before the open would be lost to it.
      const long song = services_.state ? services_.state->song_id()
                                        : services_.player->GetPlayingSong();
      services_.player->PlaySong(song);
      services_.player->SeekPlayingPosition(target * 10000);
    } else {
      // The player counts 10000 units to a millisecond. The target is 64 bits wide because five
      // minutes, 300000 ms, already gives 3000000000, too much for a 32-bit int.
      services_.player->SeekPlayingPosition(target * 10000);
      // Letting go of the thumb on a paused song also resumes it, from the new place.
      if (state == kPlayStatePaused)
        services_.player->Play();
    }
  }
  pending_seek_ = -1;
}

void PlayControlPanel::OnTrackBarMouseMove(velk_ui::TrackBarControl* bar) {
  // The tip shows the time under the cursor, not the bar's own position, so a listener can read a
  // place before pressing there.
  POINT cursor = {0, 0};
  GetCursorPos(&cursor);
  bar->set_tooltip(MillisecondsToTimeText(TrackBarValueFromPoint(cursor, bar)));
}

void PlayControlPanel::UpdatePlayOrder() {
  const int mode = services_.player->GetPlayOrderMode();
  if (services_.save_play_order)
    services_.save_play_order(mode);
  // The mode indexes kPlayOrderNames below, so a value outside 0 to 2 must stop here. The look,
  // the tip and suppress_order_toast_ then stay as they were.
  if (mode < 0 || mode > 2)
    return;
  const std::wstring name = kPlayOrderNames[mode];
  // Repaints just for a new look, and never picks one beyond those the button has.
  if (play_order_->current_look() != mode && play_order_->look_count() > mode) {
    play_order_->set_current_look(mode);
    play_order_->Invalidate(nullptr);
  }
  play_order_->set_tooltip(name);
  if (!suppress_order_toast_ && services_.toast)
    services_.toast(L"已切换至 " + name + L" 模式", kToastMilliseconds);
  suppress_order_toast_ = false;
}
