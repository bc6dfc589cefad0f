// The play bar at the bottom of the main window: previous, play/pause and
// next, the progress bar with the elapsed and total time and the cached
// part of a streamed song, the play order, the volume, the desktop-lyric
// and playing-list switches, the playing list's song count and the way back
// from a radio channel to the list. Play events become the bar's look; the
// listener's clicks and drags become play manager calls. The panel owns the
// playing list's adapter, which is also the play manager's list queue.
// UI thread only.

#ifndef APPUI_PLAYCONTROLPANEL_PLAY_CONTROL_PANEL_H_
#define APPUI_PLAYCONTROLPANEL_PLAY_CONTROL_PANEL_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>

#include "AppControl/buttons/polymorphic_button.h"
#include "AppControl/volume/volume_control.h"
#include "base/scoped_observer.h"
#include "core/download/download_observers.h"
#include "core/playcontrol/play_event_observer.h"
#include "core/playcontrol/play_queue.h"
#include "core/songcenter/song_observers.h"
#include "ui_framework/core/controls/container.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/buttons/check_box_button.h"
#include "ui_framework/widgets/label/label.h"
#include "ui_framework/widgets/track_bar/track_bar_control.h"

class PlayManager;
class PlayStateHelper;
class PlayinglistDataAdapter;
class PlaylistObserverWrapper;
class SongLookup;

class PlayControlPanel : public velk_ui::Container,
                         public PlayEventObserver,
                         public CacheProgressObserver,
                         public SongItemChangedObserver,
                         public SongInfoChangedObserver {
 public:
  // What the panel drives and asks (the program's by default). The hooks
  // belong to the main form; an empty one does nothing.
  struct Services {
    // Not owned; outlive the panel.
    PlayManager* player = nullptr;
    SongLookup* songs = nullptr;
    PlayStateHelper* state = nullptr;
    // The playing list's adapter; may be empty (a bar shown alone).
    std::shared_ptr<PlayinglistDataAdapter> adapter;
    std::function<void(const std::wstring& text, int milliseconds)> toast;
    // Keeps the play order for the next start.
    std::function<void(int mode)> save_play_order;
    // Asks the listener; 1 is OK.
    std::function<int(const std::wstring& question)> ask;
    std::function<void(bool visible)> set_desktop_lyric_visible;
    std::function<void()> show_playinglist_popup;
    // Marks the playing song as skipped by the listener.
    std::function<void()> mark_skipped;
    // Where the playing list's adds and deletes and the songs' field
    // changes are told (may be empty; held so the panel can leave it
    // whatever ends first), and the playing list's song count.
    std::shared_ptr<PlaylistObserverWrapper> list_notifier;
    std::function<int()> playing_count;
    static Services Program();
  };

  static const wchar_t kProgressTip[];
  static const wchar_t* const kPlayOrderNames[3];

  explicit PlayControlPanel(Services services = Services::Program());
  ~PlayControlPanel() override;

  std::shared_ptr<PlayinglistDataAdapter> GetPlayinglistAdapter() const;
  static std::shared_ptr<PlayQueue> PlayinglistAdapterToPlayQueue(
      const std::shared_ptr<PlayinglistDataAdapter>& adapter);

  // Shows the play manager's play order; every call but the first also
  // tells the listener with a toast.
  void UpdatePlayOrder();
  // The playing list's song count, "999+" from a thousand.
  void SetSongNum(int count);
  // Where the playing-list pop-up was when it hid, in screen coordinates.
  void set_popup_close_point(POINT point) { popup_close_point_ = point; }
  bool popup_open() const { return popup_open_; }

  // PlayEventObserver:
  void OnWillPlaySongChanged(long new_song_id, long old_song_id) override;
  void OnPlayQueueChanged(long queue_id, int queue_type) override;
  void OnWillPlayFile(long song_id) override;
  void OnWillPlayStream(long song_id) override;
  void OnPlaying(long song_id) override;
  void OnPaused(long song_id) override;
  void OnStopped(long song_id) override;
  void OnFinished(long song_id) override;
  void OnProgressUpdate(long song_id, int64_t position) override;
  void OnVolumeChanged(int volume) override;
  void OnMutingChanged(bool muted) override;

  // CacheProgressObserver: the cached part of the playing song.
  void OnCacheBegin(DownloadTaskPtr task) override {}
  void OnCaching(DownloadTaskPtr task, int percent) override;
  void OnCacheEnd(DownloadTaskPtr task, DownloadResult result) override;

  // SongItemChangedObserver: the playing list's song count; the playing
  // song leaving a list queue stops it.
  void OnSongItemLoaded(long list_id,
                        long song_id,
                        OperationStep step) override;
  void OnSongItemAdded(long list_id, long song_id, OperationStep step) override;
  void OnSongItemDeleted(long list_id,
                         long song_id,
                         OperationStep step) override;

  // SongInfoChangedObserver: a length learnt after the song became current
  // (its tags, its address's answer, the player's own).
  void OnSongItemUpdated(long song_id, SongUpdateField field) override;

  // The cached share of the playing song, in percent.
  void SetCachePercent(int percent);

  velk_ui::Button* prev_button() { return prev_; }
  velk_ui::CheckBoxButton* play_pause_button() { return play_pause_; }
  velk_ui::Button* next_button() { return next_; }
  velk_ui::Label* elapsed_label() { return elapsed_; }
  velk_ui::Label* total_label() { return total_; }
  velk_ui::TrackBarControl* progress_bar() { return progress_; }
  PolymorphicButton* play_order_button() { return play_order_; }
  VolumeControl* volume_control() { return volume_; }
  velk_ui::CheckBoxButton* desktop_lyric_switch() { return lyric_; }
  velk_ui::CheckBoxButton* playing_list_switch() { return list_switch_; }
  velk_ui::Label* song_count_label() { return song_num_; }
  velk_ui::Button* back_button() { return back_; }

 private:
  template <typename T, typename... Args>
  T* Add(const char* element_name, Args... args);
  void BindHandlers();
  void ResetProgress();
  void ShowPlayingState();
  void OnButtonClicked(velk_ui::Control* sender);
  void OnPlayPauseButton(velk_ui::Control* sender);
  void OnDesktopLyricSwitcherClicked(velk_ui::Control* sender);
  void OnPlayinglistSwitcherClicked(velk_ui::Control* sender);
  void OnMouseEnterControl(velk_ui::Control* sender);
  void OnTrackBarMouseLeave(velk_ui::Control* sender);
  void OnTrackBarPressed(velk_ui::TrackBarControl* bar);
  void OnTrackBarPosChanged(velk_ui::TrackBarControl* bar);
  void OnTrackBarReleased(velk_ui::TrackBarControl* bar);
  void OnTrackBarMouseMove(velk_ui::TrackBarControl* bar);
  void BackToPlayingList();
  // Stops a list queue's playing, leaving no current song.
  void ClearWillPlaySongOfListQueue();
  bool IsPlayingSong(const DownloadTaskPtr& task) const;

  Services services_;
  velk_ui::Button* prev_ = nullptr;
  velk_ui::CheckBoxButton* play_pause_ = nullptr;
  velk_ui::Button* next_ = nullptr;
  velk_ui::Label* elapsed_ = nullptr;
  velk_ui::Label* total_ = nullptr;
  velk_ui::TrackBarControl* progress_ = nullptr;
  PolymorphicButton* play_order_ = nullptr;
  VolumeControl* volume_ = nullptr;
  velk_ui::CheckBoxButton* lyric_ = nullptr;
  velk_ui::CheckBoxButton* list_switch_ = nullptr;
  velk_ui::Label* song_num_ = nullptr;
  velk_ui::Button* back_ = nullptr;
  bool thumb_held_ = false;
  int64_t pending_seek_ = -1;
  bool popup_open_ = false;
  POINT popup_close_point_ = {-1, -1};
  // The start-up call of UpdatePlayOrder shows no toast.
  bool suppress_order_toast_ = true;
  base::ScopedObserver<SongItemChangedObserver> observed_song_items_{this};
  base::ScopedObserver<SongInfoChangedObserver> observed_song_info_{this};
};

#endif  // APPUI_PLAYCONTROLPANEL_PLAY_CONTROL_PANEL_H_
