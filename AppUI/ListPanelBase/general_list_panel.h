// The content panel of one user playlist (the favourites and every list
// the listener made or collected): its name, song count, play-all and
// download-all buttons over the song table, and a hint while the list is
// empty. The rows come from a general list adapter; clicks, keys, the
// menu, the hover tools and the playing mark from the list mixins.

#ifndef APPUI_LISTPANELBASE_GENERAL_LIST_PANEL_H_
#define APPUI_LISTPANELBASE_GENERAL_LIST_PANEL_H_

#include <memory>
#include <string>

#include "AppUI/ListPanelBase/ListAdapter/general_playlist_data_adapter.h"
#include "AppUI/ListPanelBase/general_music_list_panel.h"
#include "AppUI/ListPanelBase/list_guid_panel.h"
#include "AppUI/ListPanelBase/play_list_panel_base.h"
#include "AppUI/ListPanelBase/play_list_panel_with_item_click.h"
#include "AppUI/ListPanelBase/play_list_panel_with_playing_item.h"
#include "AppUI/ListPanelBase/play_list_panel_with_skip_song_item.h"
#include "base/scoped_observer.h"
#include "core/playcontrol/play_event_observer.h"
#include "ui_framework/widgets/buttons/icon_button.h"
#include "ui_framework/widgets/label/label.h"

class GeneralListPanel : public PlayListPanelBase,
                         public TreeListViewChangedObserver,
                         public PlayEventObserver {
 public:
  static const wchar_t kNoFavouritesText[];
  static const wchar_t kNoSongsText[];
  // The count stands this far right of the name.
  static const int kCountGap = 8;

  explicit GeneralListPanel(SongListServices services);
  ~GeneralListPanel() override;

  // PlayListPanelBase:
  void ShowPlaylist(long list_id) override;
  long GetListId() const override { return list_id_; }
  velk_ui::ExtTreeView* GetTreeView() const override;
  NodeToIdConverter GetNodeToIdConverter() override;
  IdToNodeConverter GetIdToNodeConverter() override;
  void OnNodeHover(velk_ui::ExtTreeNode* node) override;
  void OnNodeLeave(velk_ui::ExtTreeNode* node) override;

  // PlaylistChangedObserver: the shown list's new name.
  void OnPlaylistUpdated(long list_id) override;

  // TreeListViewChangedObserver:
  void OnTreeListLoaded(velk_ui::ExtTreeView* view) override;
  void OnTreeListRowsRemoved(velk_ui::ExtTreeView* view) override;
  void OnTreeNodeCreated(velk_ui::ExtTreeView* view,
                         velk_ui::ExtTreeNode* node,
                         long song_id) override;
  void OnRowUpdated(velk_ui::ExtTreeView* view,
                    velk_ui::ExtTreeNode* node,
                    long song_id,
                    SongUpdateField fields) override;

  // PlayEventObserver:
  void OnWillPlaySongChanged(long new_song_id, long old_song_id) override;
  void OnPlaying(long song_id) override;
  void OnPaused(long song_id) override;
  void OnStopped(long song_id) override;
  void OnFinished(long song_id) override;

  // "全部播放" and "全部下载".
  void PlayAll();
  void DownloadAll();

  velk_ui::Label* name_label() const { return name_; }
  velk_ui::Label* count_label() const { return count_; }
  velk_ui::IconButton* play_all_button() const { return play_all_; }
  velk_ui::IconButton* download_all_button() const { return download_all_; }
  GeneralMusicListPanel* list_panel() const { return list_; }
  ListGuidPanel* guide() const { return guide_; }
  PlayListPanelWithSkipSongItem* hover_tools() const { return hover_.get(); }
  PlayListPanelWithPlayingItem* playing_mark() const { return mark_.get(); }
  const std::shared_ptr<GeneralPlaylistDataAdapter>& adapter() const {
    return adapter_;
  }

 private:
  void CreateHeaderControls();
  void AttachListPanel();
  void LayoutHeader();
  // The guide and the count after a batch; the playing mark after an add.
  void AfterBatch(bool added);
  void SetAnimating(bool playing);

  long list_id_ = -1;
  // Children the panel owns as their parent.
  velk_ui::Label* name_ = nullptr;
  velk_ui::IconButton* download_all_ = nullptr;
  velk_ui::Label* count_ = nullptr;
  velk_ui::IconButton* play_all_ = nullptr;
  GeneralMusicListPanel* list_ = nullptr;
  ListGuidPanel* guide_ = nullptr;
  std::shared_ptr<GeneralPlaylistDataAdapter> adapter_;
  std::unique_ptr<PlayListPanelWithItemClick> clicks_;
  std::unique_ptr<PlayListPanelWithSkipSongItem> hover_;
  std::unique_ptr<GeneralPlayListPanelWithPlayingItem> mark_;
  base::ScopedObserver<PlayEventObserver> observed_play_{this};
};

// A flat list's converters over its tree and adapter: a row's id is the
// adapter's id at the row's index; an id's row is the row at its index.
// They run at once, while the panel that owns |tree| lives.
NodeToIdConverter FlatNodeToIdConverter(
    std::shared_ptr<PlaylistDataAdapter> adapter);
IdToNodeConverter FlatIdToNodeConverter(
    velk_ui::ExtTreeView* tree,
    std::shared_ptr<PlaylistDataAdapter> adapter);

#endif  // APPUI_LISTPANELBASE_GENERAL_LIST_PANEL_H_
