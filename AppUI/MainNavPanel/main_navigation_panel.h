// The left column of the main window: a tree of three sections (the online
// library, the user's radio channels, the user's playlists). Choosing a row
// tells the navigation observers (the content area) what to show; a double
// click plays the list or channel; a right click opens the row's menu;
// files and songs dropped on a playlist row go into that list. The tree
// follows the managers, so lists and channels come, go and are renamed,
// and show a download count and the favourites' synchronisation without
// the listener refreshing anything. UI thread only.

#ifndef APPUI_MAINNAVPANEL_MAIN_NAVIGATION_PANEL_H_
#define APPUI_MAINNAVPANEL_MAIN_NAVIGATION_PANEL_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppUI/ContentPanel/web_action.h"
#include "AppUI/MainNavPanel/current_song_panel.h"
#include "AppUI/MainNavPanel/main_navigation_tree_nodes.h"
#include "AppUI/MainNavPanel/navigation_item_changed_observer.h"
#include "base/observer_list.h"
#include "base/scoped_observer.h"
#include "core/Radio/radio_channel_changed_observer.h"
#include "core/download/download_observers.h"
#include "core/playcontrol/play_event_observer.h"
#include "core/playlist/playlist_observers.h"
#include "core/user/user_observers.h"
#include "ui_framework/core/controls/container.h"

class DownloadManager;
class MainNavListView;
class Menu;
class PlayManager;
class RadioChannel;
class PlayStateHelper;
class PlaylistManager;
class RadioManager;
class UserManager;
class WebInterface;

namespace velk_ui {
class AnimateImage;
class Bitmap;
class ScrollBarControl;
class Window;
}  // namespace velk_ui

// The current-song strip selects a channel's row through it.
class MainNavigationAction {
 public:
  virtual ~MainNavigationAction() = default;
  virtual void SelectItem(long channel_id) = 0;
};

class MainNavigationPanel : public velk_ui::Container,
                            public PlaylistChangedObserver,
                            public RadioChannelChangedObserver,
                            public MainNavigationTreeListHandler,
                            public WebAction,
                            public DownloadTaskChangedObserver,
                            public DownloadProgressObserver,
                            public PlayEventObserver,
                            public MainNavigationAction,
                            public PlaylistSyncObserver,
                            public LoginEventObserver {
 public:
  // Section node ids of the three roots.
  static constexpr long kLibrarySection = 0;
  static constexpr long kRadioSection = 1;
  static constexpr long kPlaylistSection = 2;
  // How long a synchronisation's success icon stays.
  static constexpr int kSyncSuccessMs = 2000;

  struct Services {
    // Not owned; outlive the panel. Null radio and downloads: no channels
    // and no download count.
    PlaylistManager* lists = nullptr;
    RadioManager* radio = nullptr;
    DownloadManager* downloads = nullptr;
    PlayManager* player = nullptr;
    UserManager* users = nullptr;
    PlayStateHelper* state = nullptr;
    // The script bridge, whose page notices the panel hears (null: none).
    WebInterface* web = nullptr;
    // The application picture of an index; null when there is none.
    std::function<const velk_ui::Bitmap*(int index)> bitmap;
    // The dialogs and song operations the panel starts.
    std::function<void(const std::wstring& name)> show_new_list;
    std::function<void(long list_id)> show_rename_list;
    std::function<void()> show_login;
    // Asks the listener; 2 is cancel.
    std::function<int(const std::wstring& question)> ask;
    std::function<void(long list_id, const std::vector<std::wstring>& paths)>
        add_song_files;
    std::function<void(long list_id, bool clear, bool play)> play_whole_list;
    // Songs dropped on a list; false when refused (online songs to the
    // favourites without a login).
    std::function<bool(const std::vector<long>& ids,
                       const SongSource& source,
                       long list_id)>
        add_songs;
    // A channel of the radio section to play or to collect.
    std::function<void(std::shared_ptr<RadioChannel> channel)> play_channel;
    std::function<void(std::shared_ptr<RadioChannel> channel)> collect_channel;
    // The list's songs in the order they are downloaded.
    std::function<void(long list_id, std::vector<long>* ids)> list_song_ids;
    // The add-files dialog; false when nothing was chosen. The main window
    // gives one it owns.
    std::function<bool(std::vector<std::wstring>* paths)> add_files;
    // The current-song strip's.
    CurrentSongPanel::Services strip;
    // Shows a context menu at a screen point; returns after its command
    // ran.
    std::function<void(Menu* menu, velk_ui::Window* owner, POINT screen_point)>
        show_menu;
    // Posted once the lists are first read: the start's upgrade check (the
    // main window's; empty: none).
    std::function<void()> start_upgrade_check;
    static Services Program();
  };

  explicit MainNavigationPanel(Services services = Services::Program());
  ~MainNavigationPanel() override;

  // Starts hearing the managers: the main form calls it after the window's
  // other observers, since the current-song strip reads the play state.
  // The registrations end with the panel, or at StopObservingManagers.
  void ObserveManagers();
  void StopObservingManagers();

  ObserverList<NavigationItemChangedObserver>& navigation_observers() {
    return navigation_observers_;
  }
  // Selects |node| alone without telling anyone (the library navigated by
  // itself).
  void SelectNodeQuietly(velk_ui::ExtTreeNode* node);
  // The content area shows a page of no row (a search's): none is lit, and
  // the lists read later no longer open the library's home over it.
  void ShowNoRowChosen();

  // The row of a list or channel; null when the section has none.
  MainNavigationIconTreeNode* FindChildNode(long id, long section) const;
  MainNavigationIconTreeNode* root(int index) const;

  MainNavListView* tree_view() const { return view_; }
  velk_ui::ScrollBarControl* scroll_bar() const { return scroll_bar_; }
  CurrentSongPanel* current_song_panel() const { return strip_; }
  bool syncing() const { return syncing_; }

  // MainNavigationAction:
  void SelectItem(long channel_id) override;
  // MainNavigationTreeListHandler:
  void OnAddPlaylist() override;

  // PlaylistChangedObserver:
  void OnPlaylistsLoaded(const std::vector<long>& list_ids) override;
  void OnPlaylistAdded(long list_id) override;
  void OnPlaylistDeleted(PlaylistPtr playlist) override;
  void OnPlaylistUpdated(long list_id) override;

  // RadioChannelChangedObserver:
  void OnRadioChannelLoaded(const std::vector<long>& channel_ids,
                            RadioChannelType type) override;
  void OnRadioChannelAdded(long channel_id, RadioChannelType type) override;
  void OnRadioChannelDeleted(long channel_id, RadioChannelType type) override;
  void OnRadioChannelClean(RadioChannelType type) override;

  // DownloadTaskChangedObserver:
  void OnDownloadTaskLoaded() override;
  void OnDownloadTaskAdded(OperationStep step, long song_id) override;
  void OnDownloadTaskDeleted(OperationStep step, long song_id) override;
  void OnDownloadTaskStatusChanged(long song_id,
                                   DownloadStatus status) override {}
  // DownloadProgressObserver:
  void DownloadBegin(DownloadTaskPtr task) override {}
  void DownloadProgress(DownloadTaskPtr task, int percent) override {}
  void DownloadEnd(DownloadTaskPtr task, DownloadResult result) override;

  // PlayEventObserver:
  void OnPlayQueueChanged(long queue_id, int queue_type) override;
  void OnPlaying(long song_id) override;
  void OnPaused(long song_id) override;

  // PlaylistSyncObserver:
  void OnSyncBegin(uint32_t user_id, long list_id) override;
  void OnSyncEnd(uint32_t user_id,
                 long list_id,
                 bool success,
                 const std::vector<long>& removed_song_ids,
                 const std::vector<long>& added_song_ids) override;

  // LoginEventObserver:
  void OnLoginResult(std::shared_ptr<UserSession> session,
                     int32_t code,
                     const std::wstring& text) override;
  void OnLogout(int32_t user_id) override;

 private:
  void BuildTree();
  const velk_ui::Bitmap* Bitmap(int index) const;
  void Notify(int type, long id);
  void NotifyChildChosen(velk_ui::ExtTreeNode* node, long section);
  void SelectAndNotify(velk_ui::ExtTreeNode* node, long section);
  long SectionOf(velk_ui::ExtTreeNode* node) const;
  void SetupPlaylistNode(MainNavigationIconTreeNode* node,
                         const PlaylistPtr& playlist);
  void SetupChannelNode(MainNavigationIconTreeNode* node,
                        long channel_id,
                        int channel_type);
  void AddAddChannelEntry();
  // History rows of channels that are collected as well go.
  void RemoveCollectedFromHistory();
  // The index of the first history row (the rows' count without one).
  int CollectedBlockEnd() const;
  void RemoveAddChannelEntry();
  void UpdateDownloadCount();
  void MarkPlayingChannel(long channel_id);
  void ShowNodeMenu(MainNavigationIconTreeNode* node,
                    POINT screen_point,
                    long section);
  void OnPlaylistMenuCommand(int command);
  void OnChannelMenuCommand(int command);
  int PlaylistType(long list_id) const;
  MainNavigationIconTreeNode* FavouritesNode() const;
  void PostFavouritesIconReset();
  void PostUpgradeCheck();

  // The view's handlers.
  void OnTreeClick(int x, int y);
  void OnTreeDoubleClick(int x, int y);
  void OnTreeRightClick(int x, int y);
  void OnSelectionChanged();
  int HitTestPart(velk_ui::ExtTreeNode* node);
  void OnNodeExpanded(velk_ui::ExtTreeNode* node);
  bool AcceptsDrop(velk_ui::ExtTreeNode* node) const;
  void OnDropData(velk_ui::ExtTreeNode* node,
                  const std::vector<std::wstring>& paths);
  void OnDropControl(velk_ui::ExtTreeNode* node, velk_ui::Control* source);

  Services services_;
  std::unique_ptr<MainNavigationTreeNodeFactory> factory_;
  // Children: the tree, its scroll bar and the song strip.
  MainNavListView* const view_;
  velk_ui::ScrollBarControl* const scroll_bar_;
  CurrentSongPanel* strip_ = nullptr;
  ObserverList<NavigationItemChangedObserver> navigation_observers_;
  long context_node_id_ = 0;
  int context_channel_type_ = 0;
  // The playing marker, held by the row of the list that plays.
  std::unique_ptr<velk_ui::AnimateImage> playing_image_;
  bool syncing_ = false;
  // Something was shown since the start: the library's home, which the
  // lists' arrival opens, no longer replaces it.
  bool page_chosen_ = false;
  bool upgrade_check_posted_ = false;
  // Tasks posted by the panel do nothing once it is gone.
  std::shared_ptr<MainNavigationPanel*> self_;
  base::ScopedObserver<PlaylistChangedObserver> observed_lists_{this};
  base::ScopedObserver<PlaylistSyncObserver> observed_sync_{this};
  // The strip's, made with the strip; goes before it.
  std::optional<base::ScopedObserver<PlayEventObserver>> strip_play_;
  base::ScopedObserver<PlayEventObserver> observed_play_{this};
  base::ScopedObserver<RadioChannelChangedObserver> observed_radio_{this};
  base::ScopedObserver<DownloadTaskChangedObserver> observed_tasks_{this};
  base::ScopedObserver<DownloadProgressObserver> observed_progress_{this};
  base::ScopedObserver<WebAction> web_actions_{this};
  base::ScopedObserver<LoginEventObserver> observed_logins_{this};
};

#endif  // APPUI_MAINNAVPANEL_MAIN_NAVIGATION_PANEL_H_
