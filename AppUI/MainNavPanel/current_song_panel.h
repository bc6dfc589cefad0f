// The strip under the navigation tree that shows the song about to play or
// playing: the artist's or channel's picture, the title and singer, a tag
// for a radio channel, and like, download and share buttons that show over
// the strip while the mouse is on it (like also without). It follows the
// play events, the picture downloads and the favourites list, and turns
// the clicks into playlist, download and share calls. UI thread only.

#ifndef APPUI_MAINNAVPANEL_CURRENT_SONG_PANEL_H_
#define APPUI_MAINNAVPANEL_CURRENT_SONG_PANEL_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>

#include "base/scoped_observer.h"
#include "core/photo/photo_event_observer.h"
#include "core/playcontrol/play_event_observer.h"
#include "core/songcenter/song_observers.h"
#include "ui_framework/core/controls/container.h"

class DownloadManager;
class MainNavigationAction;
class PhotoManager;
class PlayManager;
class PlayStateHelper;
class PlaylistManager;
class SongLookup;
class StatManager;

namespace velk_ui {
class Button;
class CheckBoxButton;
class DefaultImage;
class Label;
}  // namespace velk_ui

class CurrentSongPanel : public velk_ui::Container,
                         public PlayEventObserver,
                         public PhotoEventObserver,
                         public SongItemChangedObserver {
 public:
  struct Services {
    // Not owned; outlive the strip. Null downloads, stats and photos: not
    // asked.
    PlayStateHelper* state = nullptr;
    SongLookup* songs = nullptr;
    PlayManager* player = nullptr;
    PlaylistManager* lists = nullptr;
    PhotoManager* photos = nullptr;
    DownloadManager* downloads = nullptr;
    StatManager* stats = nullptr;
    // True when someone is logged in, after asking.
    std::function<bool()> ensure_login;
    std::function<void(long song_id)> share_song;
    std::function<void(long song_id, long channel_id)> share_radio_song;
    // A radio channel's name; empty when the channel is unknown.
    std::function<std::wstring(long channel_id)> channel_name;
    static Services Program();
  };

  static const wchar_t kNoSongText[];
  // Statistics (type, action) of a like and of taking one back.
  static constexpr int32_t kStatLike = 508;
  static constexpr int32_t kStatUnlike = 517;
  static constexpr int32_t kStatAction = 3;
  // The like button's check states.
  static constexpr int kLiked = 2;
  static constexpr int kNotLiked = 0;

  CurrentSongPanel(MainNavigationAction* action,
                   Services services = Services::Program());
  ~CurrentSongPanel() override;

  // PlayEventObserver:
  void OnWillPlaySongChanged(long new_song_id, long old_song_id) override;
  void OnPlayQueueChanged(long queue_id, int queue_type) override;
  // PhotoEventObserver:
  void OnPhotoDownloadEnd(int64_t id,
                          const std::wstring& path,
                          bool success,
                          PhotoType type) override;
  // SongItemChangedObserver:
  void OnSongItemLoaded(long list_id,
                        long song_id,
                        OperationStep step) override;
  void OnSongItemAdded(long list_id, long song_id, OperationStep step) override;
  void OnSongItemDeleted(long list_id,
                         long song_id,
                         OperationStep step) override;

  velk_ui::DefaultImage* photo() const { return photo_; }
  velk_ui::DefaultImage* default_photo() const { return default_photo_; }
  velk_ui::DefaultImage* channel_tag() const { return channel_tag_; }
  velk_ui::Label* song_name() const { return song_name_; }
  velk_ui::Label* singer_name() const { return singer_name_; }
  velk_ui::Container* button_container() const { return buttons_; }
  velk_ui::CheckBoxButton* like_button() const { return like_; }
  velk_ui::Button* share_button() const { return share_; }
  velk_ui::Button* download_button() const { return download_; }

 private:
  void ShowSong(long song_id);
  void RefreshLikeState();
  void SetLiked(bool liked);
  // Packs the visible buttons from the container's right edge and ends the
  // singer's text left of them.
  void LayoutButtons();
  bool SongActionsAllowed() const;
  void OnLikeClicked(velk_ui::Control* control);
  void OnShareClicked(velk_ui::Control* control);
  void OnDownloadClicked(velk_ui::Control* control);
  void OnChannelTagClicked(velk_ui::Control* control);
  void OnMouseEnterStrip(velk_ui::Control* control);
  void OnMouseLeaveStrip(velk_ui::Control* control);

  Services services_;
  // Children, each added as it is made: the declaration order is the
  // z-order.
  velk_ui::DefaultImage* const photo_;
  velk_ui::DefaultImage* const default_photo_;
  velk_ui::DefaultImage* const channel_tag_;
  velk_ui::Label* const song_name_;
  velk_ui::Label* const singer_name_;
  velk_ui::Container* const buttons_;
  velk_ui::CheckBoxButton* const like_;
  velk_ui::Button* const share_;
  velk_ui::Button* const download_;
  MainNavigationAction* action_;
  base::ScopedObserver<PhotoEventObserver> observed_photos_{this};
  base::ScopedObserver<SongItemChangedObserver> observed_song_items_{this};
};

#endif  // APPUI_MAINNAVPANEL_CURRENT_SONG_PANEL_H_
