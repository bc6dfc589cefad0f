// The mini player that takes the main window's place: a small top-most
// tool window showing the playing song and its lyric scrolling, the play
// controls while the mouse is over it, and the playing list unfolded below
// it on request. Three seconds after the mouse leaves, the lyric comes back
// and the list folds up. It remembers its place. UI thread only.

#ifndef APPUI_FORM_MINI_MINI_FORM_H_
#define APPUI_FORM_MINI_MINI_FORM_H_

#include <memory>
#include <string>
#include <vector>

#include "AppUI/Form/Mini/mini_playing_list_panel.h"
#include "AppUI/Form/lyric_painter_routines.h"
#include "AppUI/Form/magnetic_form.h"
#include "base/scoped_observer.h"
#include "base/timer.h"
#include "core/lyric/lyric_event_observer.h"
#include "core/playcontrol/play_event_observer.h"

class ConfigEx;
class LyricManager;

namespace velk_ui {
class LyricPainter;
}

class MiniForm : public MagneticForm,
                 public PlayEventObserver,
                 public LyricEventObserver {
 public:
  // Seconds after the mouse left (or after creation) until the lyric
  // returns.
  static constexpr int kSwitchBackDelay = 3;
  // The first place keeps this far from the work area's top-right corner.
  static constexpr int kCornerMargin = 50;

  MiniForm(SongListServices services,
           std::shared_ptr<PlaylistDataAdapter> playing_list,
           ConfigEx* config,
           velk_ui::LyricSources lyrics,
           MiniPlayingListPanel::Actions actions);
  ~MiniForm() override;

  // The mini player's own lyric look: white, 13 pixels, the skin's face.
  void ApplyLyricStyle();
  // Hears |lyrics|' events until StopObservingLyrics or the form's end.
  void ObserveLyrics(LyricManager* lyrics);
  void StopObservingLyrics();
  void RestorePosition();
  void OnMouseEnterWindow();
  void OnMouseLeaveWindow();
  void OnVisibilityChanged(bool visible);
  void OnSwitchBackTimer();

  MiniPlayingListPanel* panel() const { return panel_; }
  velk_ui::LyricPainter* painter() const { return painter_; }
  // How often the window needs the song's progress: a lyric is sung word by
  // word; a tip alone does not move with the song.
  int ProgressIntervalMs() const;
  bool switch_back_pending() const { return timer_.IsRunning(); }

  // MagneticForm:
  void SetVisible(bool visible) override;
  bool HandleMessage(UINT message,
                     WPARAM wparam,
                     LPARAM lparam,
                     LRESULT* result) override;
  void OnWindowCreated() override;
  void OnDeactivate() override;

  // PlayEventObserver:
  void OnWillPlaySongChanged(long new_song_id, long old_song_id) override;
  void OnWillPlayStream(long song_id) override;
  void OnPlaying(long song_id) override;
  void OnStopped(long song_id) override;
  void OnBufferingStarted(long song_id) override;
  void OnBufferingTimeOut(long song_id) override;
  void OnBufferingUpdate(long song_id, int64_t value) override;
  void OnBufferingDone(long song_id) override;
  void OnProgressUpdate(long song_id, int64_t position) override;

  // LyricEventObserver:
  void OnLyricSearchBegin(long song_id, bool manual) override;
  void OnLyricSearchEnd(long song_id,
                        const std::vector<LyricSearchItem>& hits,
                        bool manual) override;
  void OnLyricDownloadBegin(long song_id, bool manual) override {}
  void OnLyricDownloadEnd(long song_id,
                          const std::wstring& path,
                          bool manual) override;
  void OnLyricLoaded(long song_id,
                     std::shared_ptr<qirvo::Lyric> lyric,
                     bool manual) override;
  void OnOffsetChanged(long song_id, int32_t offset) override;

 private:
  bool ForPlayingSong(long song_id, bool manual) const;
  // Asks for the progress the painter's lyric (or its lack) needs.
  void FollowLyricPace();
  void ShowStateText();
  void RestartTimer();
  PlayManager* player() const;

  ConfigEx* const config_;
  velk_ui::LyricSources lyrics_;
  PlayStateHelper* const state_;
  // Children of the form, which owns them.
  MiniPlayingListPanel* const panel_;
  velk_ui::LyricPainter* painter_ = nullptr;
  base::OneShotTimer<MiniForm> timer_;
  base::ScopedObserver<PlayEventObserver> observed_play_{this};
  base::ScopedObserver<LyricEventObserver> observed_lyrics_{this};
};

#endif  // APPUI_FORM_MINI_MINI_FORM_H_
