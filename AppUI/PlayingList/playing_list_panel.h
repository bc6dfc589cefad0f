// What the listener sees of the play queue, in the pop-up over the play
// bar: the title "播放列表" with three list-wide buttons (add every song to
// another list, empty the list, download every song) over the song table
// of the playing list. The song that plays is marked with its title, an
// animation, its singer and its duration; the row under the mouse shows a
// play button over its number and add-to, like and menu buttons in its
// duration column. A double click plays the row's song in place, Return
// plays or pauses, Delete takes the selected songs out without asking.
// UI thread only.

#ifndef APPUI_PLAYINGLIST_PLAYING_LIST_PANEL_H_
#define APPUI_PLAYINGLIST_PLAYING_LIST_PANEL_H_

#include <functional>
#include <memory>

#include "AppUI/ListPanelBase/play_list_panel_base.h"
#include "AppUI/ListPanelBase/play_list_panel_with_item_click.h"
#include "AppUI/ListPanelBase/play_list_panel_with_playing_item.h"
#include "AppUI/ListPanelBase/play_list_panel_with_skip_song_item.h"
#include "AppUI/ListPanelBase/tree_list_view_changed_observer.h"
#include "AppUI/PlayingList/playing_music_list_panel.h"
#include "base/scoped_observer.h"
#include "core/playcontrol/play_event_observer.h"

class PlayinglistDataAdapter;

namespace velk_ui {
class Button;
class Label;
}  // namespace velk_ui

// The hover tools of the playing list: no title label; the play button
// over the row number, add-to, the like box "PlayingList_LikeItBtn" and the
// menu button in the duration column.
class PlayingListPanelWithSkipSongItem : public PlayListPanelWithSkipSongItem {
 public:
  explicit PlayingListPanelWithSkipSongItem(PlayListPanelBase* panel);
  ~PlayingListPanelWithSkipSongItem() override;

  void ShowSkipControls(velk_ui::ExtTreeNode* row) override;
  void RemoveSkipControls(velk_ui::ExtTreeNode* row) override;

  velk_ui::CheckBoxButton* GetLikeButton();

 private:
  // Held by the row it stands in.
  std::unique_ptr<velk_ui::CheckBoxButton> like_;
};

// The playing mark with the row's singer ("Artist") and duration
// ("Duration") in their columns; the duration gives way to the hover tools.
class PlayingListPanelWithPlayingItem : public PlayListPanelWithPlayingItem {
 public:
  static const uint32_t kMarkColor = 0xFF43B1E0;

  explicit PlayingListPanelWithPlayingItem(PlayListPanelBase* panel);
  ~PlayingListPanelWithPlayingItem() override;

  velk_ui::ExtTreeNode* SetPlayingItem(long song_id, int play_state) override;
  void OnHoverRowChanged(velk_ui::ExtTreeNode* row, bool entered) override;
  void ClearPlayingItem() override;

  velk_ui::Label* GetArtistLabel();
  velk_ui::Label* GetDurationLabel();

 private:
  // Held by the playing row.
  std::unique_ptr<velk_ui::Label> artist_;
  std::unique_ptr<velk_ui::Label> duration_;
  long song_id_ = -1;
};

class PlayingListPanel : public PlayListPanelBase,
                         public PlayEventObserver,
                         public TreeListViewChangedObserver {
 public:
  typedef std::function<std::shared_ptr<PlayinglistDataAdapter>()>
      AdapterSource;

  PlayingListPanel(SongListServices services, AdapterSource adapter);
  ~PlayingListPanel() override;
  PlayingListPanel(const PlayingListPanel&) = delete;
  PlayingListPanel& operator=(const PlayingListPanel&) = delete;

  // PlayListPanelBase: the list id is ignored, the panel always shows the
  // playing list.
  void ShowPlaylist(long list_id) override;
  long GetListId() const override;
  velk_ui::ExtTreeView* GetTreeView() const override;
  NodeToIdConverter GetNodeToIdConverter() override;
  IdToNodeConverter GetIdToNodeConverter() override;
  void OnNodeHover(velk_ui::ExtTreeNode* node) override;
  void OnNodeLeave(velk_ui::ExtTreeNode* node) override;

  // PlayEventObserver:
  void OnWillPlaySongChanged(long new_song_id, long old_song_id) override;
  void OnPaused(long song_id) override;
  void OnPlaying(long song_id) override;
  void OnStopped(long song_id) override;
  void OnFinished(long song_id) override;

  // TreeListViewChangedObserver:
  void OnTreeListLoaded(velk_ui::ExtTreeView* view) override;
  void OnRowUpdated(velk_ui::ExtTreeView* view,
                    velk_ui::ExtTreeNode* node,
                    long song_id,
                    SongUpdateField fields) override;

  void OnAddAllToClicked(velk_ui::Control* sender);
  void OnAddAllToCommand(int command);
  void OnDeleteAllClicked(velk_ui::Control* sender);
  void OnDownloadAllClicked(velk_ui::Control* sender);

  PlayingMusicListPanel* list_panel() const { return list_; }
  velk_ui::Label* title_label() const { return title_; }
  velk_ui::Button* add_all_to_button() const { return add_all_to_; }
  velk_ui::Button* delete_all_button() const { return delete_all_; }
  velk_ui::Button* download_all_button() const { return download_all_; }
  PlayingListPanelWithSkipSongItem* skip_tools() const { return skip_.get(); }
  PlayingListPanelWithPlayingItem* playing_mark() const {
    return playing_.get();
  }

 private:
  void CreateTitleControls();
  void AttachListPanel();
  void StopAnimation();

  const AdapterSource adapter_;
  // Children the panel owns as their parent.
  velk_ui::Label* title_ = nullptr;
  velk_ui::Button* download_all_ = nullptr;
  velk_ui::Button* add_all_to_ = nullptr;
  velk_ui::Button* delete_all_ = nullptr;
  PlayingMusicListPanel* list_ = nullptr;
  std::unique_ptr<PlayingListPanelWithSkipSongItem> skip_;
  std::unique_ptr<PlayListPanelWithItemClick> click_;
  std::unique_ptr<PlayingListPanelWithPlayingItem> playing_;
  base::ScopedObserver<PlayEventObserver> observed_play_{this};
};

#endif  // APPUI_PLAYINGLIST_PLAYING_LIST_PANEL_H_
