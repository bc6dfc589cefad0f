// The download view: the control row over two song lists, the finished
// downloads and the running ones, one shown at a time by the control row's
// radio buttons, with a hint in place of an empty list. Rows follow the
// download manager: a task's row shows its status, speed and progress
// while it runs and moves to the finished list (and the song into local
// music) when its transfer completes. Finished rows play, like and menu as
// every song list does; running rows start, pause and go through their own
// hover buttons, menu, double click and Delete key. The panel registers
// itself with the download manager, the playlists' notifier and the play
// manager for its lifetime. UI thread only.

#ifndef APPUI_CONTENTPANEL_DOWNLOAD_LIST_PANEL_H_
#define APPUI_CONTENTPANEL_DOWNLOAD_LIST_PANEL_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "AppUI/ContentPanel/download_control_panel.h"
#include "AppUI/ContentPanel/download_tree_list.h"
#include "AppUI/ListPanelBase/play_list_panel_base.h"
#include "base/scoped_observer.h"
#include "core/download/download_observers.h"
#include "core/playcontrol/play_event_observer.h"
#include "core/songcenter/song_observers.h"

class DownloadListPanelWithDownloadedItemClick;
class DownloadListPanelWithDownloadingItemClick;
class DownloadListPanelWithSkipDownloadedItem;
class DownloadListPanelWithSkipDownloadingItem;
class DownloadManager;
class GeneralPlayListPanelWithPlayingItem;
class ListGuidPanel;
template <typename T>
class ObserverList;
class ConfigChangedObserver;

class DownloadListPanel : public PlayListPanelBase,
                          public DownloadTaskChangedObserver,
                          public DownloadProgressObserver,
                          public SongItemChangedObserver,
                          public PlayEventObserver,
                          public SongInfoChangedObserver,
                          public DownloadControlPanel::Owner {
 public:
  struct Services {
    DownloadManager* downloads = nullptr;
    DownloadControlPanel::Services control;
    // Stores the download folder the listener chose and tells those that
    // follow the download settings (the download manager among them).
    std::function<void(const std::wstring& folder)> save_folder;
    // The followers of the download settings; the control row joins them.
    ObserverList<ConfigChangedObserver>* settings_observers = nullptr;
    static Services Program();
  };

  static const wchar_t kNoDownloadedText[];
  static const wchar_t kNoDownloadingText[];
  static const wchar_t kUnknownSize[];
  static const wchar_t kFailedSuffix[];

  DownloadListPanel(SongListServices songs, Services services);
  // The program's.
  DownloadListPanel();
  ~DownloadListPanel() override;
  DownloadListPanel(const DownloadListPanel&) = delete;
  DownloadListPanel& operator=(const DownloadListPanel&) = delete;

  // The status text of a running download (statuses 0-5; empty for any
  // other), with "失败" after it when the transfer failed.
  static std::wstring StatusText(int status, bool failed);

  // PlayListPanelBase:
  void ShowPlaylist(long list_id) override {}
  long GetListId() const override;
  velk_ui::ExtTreeView* GetTreeView() const override;
  NodeToIdConverter GetNodeToIdConverter() override;
  IdToNodeConverter GetIdToNodeConverter() override;
  void OnNodeHover(velk_ui::ExtTreeNode* node) override;
  void OnNodeLeave(velk_ui::ExtTreeNode* node) override;

  // DownloadTaskChangedObserver:
  void OnDownloadTaskLoaded() override;
  void OnDownloadTaskAdded(OperationStep step, long song_id) override;
  void OnDownloadTaskDeleted(OperationStep step, long song_id) override;
  void OnDownloadTaskStatusChanged(long song_id,
                                   DownloadStatus status) override;
  // DownloadProgressObserver:
  void DownloadBegin(DownloadTaskPtr task) override;
  void DownloadProgress(DownloadTaskPtr task, int percent) override;
  void DownloadEnd(DownloadTaskPtr task, DownloadResult result) override;
  // SongItemChangedObserver: the favourites marks.
  void OnSongItemLoaded(long list_id,
                        long song_id,
                        OperationStep step) override;
  void OnSongItemAdded(long list_id, long song_id, OperationStep step) override;
  void OnSongItemDeleted(long list_id,
                         long song_id,
                         OperationStep step) override;
  // PlayEventObserver:
  void OnWillPlaySongChanged(long new_song_id, long old_song_id) override;
  void OnPaused(long song_id) override;
  void OnPlaying(long song_id) override;
  void OnStopped(long song_id) override;
  void OnFinished(long song_id) override;
  // SongInfoChangedObserver:
  void OnSongItemUpdated(long song_id, SongUpdateField field) override;

  // DownloadControlPanel::Owner:
  void OnStatusRadioSelected(velk_ui::RadioBoxButton* button) override;
  void OnDownloadAllClicked(velk_ui::Control* sender) override;
  void OnPauseAllClicked(velk_ui::Control* sender) override;
  void OnChangeDirectoryClicked(velk_ui::Control* sender) override;

  // The double click of both lists (the finished list's behaviour takes
  // its own over): starts a paused download, pauses a running one. |x|,
  // |y| in the window's client coordinates.
  void OnListDoubleClick(velk_ui::ExtTreeView* view, int x, int y);

  DownloadManager* downloads() const { return download_services_.downloads; }
  DownloadControlPanel* control_panel() const { return control_; }
  ListGuidPanel* guide() const { return guide_; }
  DownloadTreeList* downloaded_list() const { return downloaded_; }
  DownloadTreeList* downloading_list() const { return downloading_; }
  // Null with neither radio button selected.
  DownloadTreeList* shown_list() const;
  DownloadListPanelWithSkipDownloadingItem* downloading_tools() const {
    return downloading_tools_.get();
  }
  GeneralPlayListPanelWithPlayingItem* playing_mark() const {
    return playing_.get();
  }

 private:
  void BindList(DownloadTreeList* list);
  void AddTaskRow(const DownloadTaskPtr& task);
  void AddTaskRowById(long song_id);
  void RemoveTaskRow(long song_id);
  void SetDownloadingRowStatus(int status, long song_id, bool failed);
  void SetFavouriteMark(long song_id, bool liked);
  // Shows the hint with |text| when |list| is the shown one and empty.
  void UpdateHint(DownloadTreeList* list, const wchar_t* text);
  void SetAnimating(bool animating);

  const Services download_services_;
  // Children of the panel.
  DownloadControlPanel* control_ = nullptr;
  ListGuidPanel* guide_ = nullptr;
  DownloadTreeList* downloaded_ = nullptr;
  DownloadTreeList* downloading_ = nullptr;
  std::unique_ptr<DownloadListPanelWithSkipDownloadedItem> downloaded_tools_;
  std::unique_ptr<DownloadListPanelWithDownloadedItemClick> downloaded_click_;
  std::unique_ptr<DownloadListPanelWithSkipDownloadingItem> downloading_tools_;
  std::unique_ptr<DownloadListPanelWithDownloadingItemClick> downloading_click_;
  std::unique_ptr<GeneralPlayListPanelWithPlayingItem> playing_;
  base::ScopedObserver<PlayEventObserver> observed_play_{this};
  base::ScopedObserver<DownloadTaskChangedObserver> observed_tasks_{this};
  base::ScopedObserver<DownloadProgressObserver> observed_progress_{this};
  base::ScopedObserver<SongItemChangedObserver> observed_song_items_{this};
  base::ScopedObserver<SongInfoChangedObserver> observed_song_info_{this};
  // The control panel follows the settings while it is shown here.
  std::optional<base::ScopedObserver<ConfigChangedObserver>> observed_settings_;
};

#endif  // APPUI_CONTENTPANEL_DOWNLOAD_LIST_PANEL_H_
