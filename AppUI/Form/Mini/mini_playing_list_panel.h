// The whole content of the mini player: the playing song's line, its
// picture, the play controls shown while the mouse is over the window
// (previous, play or pause, next, volume, like, the list switch, close and
// back to the normal window) and, below them, the playing list folded away
// or unfolded, which changes the window's height. UI thread only.

#ifndef APPUI_FORM_MINI_MINI_PLAYING_LIST_PANEL_H_
#define APPUI_FORM_MINI_MINI_PLAYING_LIST_PANEL_H_

#include <functional>
#include <memory>
#include <string>

#include "AppUI/ListPanelBase/play_list_panel_base.h"
#include "AppUI/ListPanelBase/tree_list_view_changed_observer.h"
#include "base/scoped_observer.h"
#include "core/photo/photo_event_observer.h"
#include "core/playcontrol/play_event_observer.h"
#include "core/songcenter/song_observers.h"

class ConfigEx;
class MiniPlayingListPanelWithPlayingItem;
class MiniPlayingListPanelWithSkipSongItem;
class MiniPlayingMusicListPanel;
class PhotoManager;
class PlaylistDataAdapter;
class PlayListPanelWithItemClick;
class VolumeControl;

namespace velk_ui {
class Button;
class CheckBoxButton;
class DefaultImage;
class Label;
}  // namespace velk_ui

class MiniPlayingListPanel : public PlayListPanelBase,
                             public PlayEventObserver,
                             public PhotoEventObserver,
                             public TreeListViewChangedObserver,
                             public SongItemChangedObserver {
 public:
  // What the panel asks of the program beyond the song lists: the main
  // window for its own buttons, the song pictures.
  struct Actions {
    // Closes the main window as its close button does (the main window's
    // hooks: Program leaves them empty).
    std::function<void()> close_main;
    // Back to the normal window.
    std::function<void()> show_normal;
    // The close setting: 0 the tray, 1 quit.
    std::function<int()> close_selection;
    // Not owned; null: no pictures asked for or heard.
    PhotoManager* photos = nullptr;

    static Actions Program();
  };

  MiniPlayingListPanel(SongListServices services,
                       std::shared_ptr<PlaylistDataAdapter> playing_list,
                       ConfigEx* config,
                       Actions actions);
  ~MiniPlayingListPanel() override;

  // The controls; forced on while no song is current.
  void ShowControls(bool show);
  // Unfolds (the window grows by the list's height) or folds the list;
  // refused for a radio channel. Answers whether the list shows.
  bool ShowList(bool show);
  void ShowSong(long song_id);
  void UpdatePlayTip();

  bool menu_open() const { return menu_open_; }
  void set_menu_open(bool open) { menu_open_ = open; }
  velk_ui::Label* song_line() const { return song_line_; }
  velk_ui::CheckBoxButton* play_box() const { return play_; }
  velk_ui::CheckBoxButton* show_list_box() const { return show_list_; }
  velk_ui::CheckBoxButton* like_box() const { return like_; }
  velk_ui::Button* prev_button() const { return prev_; }
  velk_ui::Button* next_button() const { return next_; }
  velk_ui::Button* close_button() const { return close_; }
  velk_ui::Button* normal_button() const { return normal_; }
  MiniPlayingMusicListPanel* list() const { return list_; }
  velk_ui::DefaultImage* photo() const { return photo_; }
  velk_ui::DefaultImage* default_photo() const { return default_photo_; }
  MiniPlayingListPanelWithSkipSongItem* skip_tool() const {
    return skip_.get();
  }
  MiniPlayingListPanelWithPlayingItem* playing_mark() const {
    return playing_.get();
  }

  // PlayListPanelBase:
  void ShowPlaylist(long list_id) override {}
  long GetListId() const override { return 0; }
  velk_ui::ExtTreeView* GetTreeView() const override;
  NodeToIdConverter GetNodeToIdConverter() override;
  IdToNodeConverter GetIdToNodeConverter() override;
  void OnNodeHover(velk_ui::ExtTreeNode* node) override;
  void OnNodeLeave(velk_ui::ExtTreeNode* node) override;

  // PlayEventObserver:
  void OnWillPlaySongChanged(long new_song_id, long old_song_id) override;
  void OnPlayQueueChanged(long queue_id, int queue_type) override;
  void OnPaused(long song_id) override;
  void OnPlaying(long song_id) override;
  void OnStopped(long song_id) override;
  void OnFinished(long song_id) override;
  void OnVolumeChanged(int volume) override;
  void OnMutingChanged(bool muted) override;

  // PhotoEventObserver:
  void OnPhotoDownloadEnd(int64_t id,
                          const std::wstring& path,
                          bool success,
                          PhotoType type) override;

  // TreeListViewChangedObserver:
  void OnTreeListLoaded(velk_ui::ExtTreeView* view) override;
  void OnRowUpdated(velk_ui::ExtTreeView* view,
                    velk_ui::ExtTreeNode* node,
                    long song_id,
                    SongUpdateField fields) override;

  // SongItemChangedObserver: likes given anywhere to the playing song.
  void OnSongItemAdded(long list_id, long song_id, OperationStep step) override;
  void OnSongItemDeleted(long list_id,
                         long song_id,
                         OperationStep step) override;

 private:
  void BuildControls();
  void AttachListPanel();
  void OnPrevNextClicked(velk_ui::Control* control);
  void OnCheckClicked(velk_ui::Control* control);
  void OnCloseButtonEnter();
  void SetPlayBox(bool playing);
  void OnLikeClicked();
  void SetLiked(bool liked);
  void ShowPlayingMark();
  void UpdateLikeVisibility();
  bool PlayingRadio() const;
  long PlayingSong() const;

  std::shared_ptr<PlaylistDataAdapter> playing_list_;
  ConfigEx* const config_;
  Actions actions_;
  // Children of the panel, which owns them.
  velk_ui::Label* song_line_ = nullptr;
  velk_ui::CheckBoxButton* show_list_ = nullptr;
  velk_ui::Button* prev_ = nullptr;
  velk_ui::Button* next_ = nullptr;
  velk_ui::CheckBoxButton* play_ = nullptr;
  VolumeControl* volume_ = nullptr;
  velk_ui::CheckBoxButton* like_ = nullptr;
  velk_ui::Button* close_ = nullptr;
  velk_ui::Button* normal_ = nullptr;
  velk_ui::DefaultImage* photo_ = nullptr;
  velk_ui::DefaultImage* default_photo_ = nullptr;
  MiniPlayingMusicListPanel* list_ = nullptr;
  std::unique_ptr<MiniPlayingListPanelWithSkipSongItem> skip_;
  std::unique_ptr<PlayListPanelWithItemClick> item_click_;
  std::unique_ptr<MiniPlayingListPanelWithPlayingItem> playing_;
  bool menu_open_ = false;
  base::ScopedObserver<PlayEventObserver> observed_play_{this};
  base::ScopedObserver<PhotoEventObserver> observed_photos_{this};
  base::ScopedObserver<SongItemChangedObserver> observed_song_items_{this};
};

#endif  // APPUI_FORM_MINI_MINI_PLAYING_LIST_PANEL_H_
