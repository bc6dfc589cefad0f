// The content panel of local music: a quick search, the add button with
// its menu (files, a folder, a scan of every drive), the count, play-all
// and four radio buttons choosing the view (the plain list, or grouped by
// singer, album or folder) over the local song table, and a guide with a
// scan and a folder button while the list is empty. It owns the adapters
// of the views and attaches the one the listener chose.

#ifndef APPUI_LISTPANELBASE_LOCAL_MUSIC_PANEL_H_
#define APPUI_LISTPANELBASE_LOCAL_MUSIC_PANEL_H_

#include <memory>
#include <string>
#include <vector>

#include "AppUI/ListPanelBase/ListAdapter/local_classifylist_data_adapter.h"
#include "AppUI/ListPanelBase/ListAdapter/local_playlist_data_adapter.h"
#include "AppUI/ListPanelBase/ListAdapter/local_quick_search_data_adapter.h"
#include "AppUI/ListPanelBase/found_files_hand_over.h"
#include "AppUI/ListPanelBase/list_guid_panel.h"
#include "AppUI/ListPanelBase/local_music_list_panel.h"
#include "AppUI/ListPanelBase/play_list_panel_base.h"
#include "AppUI/ListPanelBase/play_list_panel_with_item_click.h"
#include "AppUI/ListPanelBase/play_list_panel_with_playing_item.h"
#include "AppUI/ListPanelBase/play_list_panel_with_skip_song_item.h"
#include "base/scoped_observer.h"
#include "base/synchronization/lock.h"
#include "core/playcontrol/play_event_observer.h"
#include "ui_framework/widgets/buttons/button.h"
#include "ui_framework/widgets/buttons/icon_button.h"
#include "ui_framework/widgets/buttons/radio_box_button.h"
#include "ui_framework/widgets/buttons/radio_group.h"
#include "ui_framework/widgets/edit/edit_box.h"
#include "ui_framework/widgets/edit/tx_notify_handler.h"
#include "ui_framework/widgets/image/default_image.h"
#include "ui_framework/widgets/label/label.h"

// Group rows play nothing and show no menu; a right click selects the
// group row alone when no more than one row is selected.
class LocalPlayListPanelWithItemClick : public PlayListPanelWithItemClick {
 public:
  explicit LocalPlayListPanelWithItemClick(PlayListPanelBase* panel);

  bool OnBeforeItemContextMenu(velk_ui::ExtTreeNode* node) override;
  bool OnBeforeItemDoubleClick(velk_ui::ExtTreeNode* node) override;
};

class LocalMusicGuidPanel : public ListGuidPanel {
 public:
  static const wchar_t kText[];

  LocalMusicGuidPanel();
  ~LocalMusicGuidPanel() override;

  velk_ui::Button* scan_button() const { return scan_; }
  velk_ui::Button* add_folder_button() const { return add_folder_; }

 private:
  velk_ui::Button* scan_ = nullptr;
  velk_ui::Button* add_folder_ = nullptr;
};

class LocalMusicPanel : public PlayListPanelBase,
                        public TreeListViewChangedObserver,
                        public PlayEventObserver,
                        public velk_ui::TxNotifyHandler {
 public:
  explicit LocalMusicPanel(SongListServices services);
  ~LocalMusicPanel() override;

  // PlayListPanelBase: the panel always shows local music.
  void ShowPlaylist(long list_id) override {}
  long GetListId() const override { return kLocalMusicListId; }
  velk_ui::ExtTreeView* GetTreeView() const override;
  NodeToIdConverter GetNodeToIdConverter() override;
  IdToNodeConverter GetIdToNodeConverter() override;
  void OnNodeHover(velk_ui::ExtTreeNode* node) override;
  void OnNodeLeave(velk_ui::ExtTreeNode* node) override;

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

  // TxNotifyHandler: the quick search runs on every change.
  void OnTextChanged(velk_ui::EditBox* box) override;

  // The radio buttons' choice.
  void OnClassifyChanged(velk_ui::RadioBoxButton* button);
  // The add menu's commands (AddLocalFileMenu's ids).
  void OnAddMenuCommand(int command);
  // Asks for a folder and scans it; its files join the list.
  void AddFolder();
  // UI thread: files a folder scan found, in the order found; false when
  // no list took them.
  bool AddFoundFiles(const std::vector<std::wstring>& paths);
  void PlayAll();

  velk_ui::EditBox* search_box() const { return search_; }
  velk_ui::IconButton* add_button() const { return add_; }
  velk_ui::Label* count_label() const { return count_; }
  velk_ui::IconButton* play_all_button() const { return play_all_; }
  velk_ui::RadioGroup* classify_group() const { return classify_; }
  velk_ui::RadioBoxButton* radio(int index) const {
    return radios_[index].get();
  }
  LocalMusicListPanel* list_panel() const { return list_; }
  LocalMusicGuidPanel* guide() const { return guide_; }
  PlayListPanelWithSkipSongItem* hover_tools() const { return hover_.get(); }
  PlayListPanelWithPlayingItem* playing_mark() const { return mark_.get(); }
  // The adapter attached now, and every adapter made so far.
  std::shared_ptr<PlaylistDataAdapter> current_adapter() const {
    return list_->GetDataAdapter();
  }
  std::vector<PlaylistDataAdapter*> adapters() const;

 private:
  void CreateHeaderControls();
  void CreateClassifyControls();
  void ActivateClassifyAdapter(
      std::shared_ptr<LocalClassifylistDataAdapter>* slot,
      LocalClassifylistDataAdapter::ClassifyKind kind);
  void UpdateCount();
  void SetAnimating(bool playing);
  void ScanFolder(const std::wstring& folder);

  // What a folder scan finds, handed to the list a batch at a time.
  std::unique_ptr<FoundFilesHandOver> found_;
  std::shared_ptr<LocalPlaylistDataAdapter> plain_;
  std::shared_ptr<LocalClassifylistDataAdapter> by_singer_;
  std::shared_ptr<LocalClassifylistDataAdapter> by_album_;
  std::shared_ptr<LocalClassifylistDataAdapter> by_folder_;
  std::shared_ptr<LocalQuickSearchDataAdapter> search_adapter_;
  // Children the panel owns as their parent.
  velk_ui::EditBox* search_ = nullptr;
  velk_ui::IconButton* add_ = nullptr;
  velk_ui::Label* count_ = nullptr;
  velk_ui::IconButton* play_all_ = nullptr;
  velk_ui::RadioGroup* classify_ = nullptr;
  // Made in the group, which lists them; held here and gone before it.
  std::unique_ptr<velk_ui::RadioBoxButton> radios_[4];
  LocalMusicListPanel* list_ = nullptr;
  LocalMusicGuidPanel* guide_ = nullptr;
  std::unique_ptr<LocalPlayListPanelWithItemClick> clicks_;
  std::unique_ptr<PlayListPanelWithSkipSongItem> hover_;
  std::unique_ptr<GeneralPlayListPanelWithPlayingItem> mark_;
  base::ScopedObserver<PlayEventObserver> observed_play_{this};
};

#endif  // APPUI_LISTPANELBASE_LOCAL_MUSIC_PANEL_H_
