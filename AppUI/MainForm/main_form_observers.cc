#include "AppUI/MainForm/main_form_observers.h"

#include <utility>

#include "AppControl/play_state/play_state_helper.h"
#include "AppUI/ContentPanel/music_library_panel.h"
#include "AppUI/ContentPanel/web_interface.h"
#include "AppUI/Form/ui_toast_center.h"
#include "AppUI/MainNavPanel/main_navigation_panel.h"
#include "AppUI/PlayControlPanel/play_control_panel.h"
#include "core/Config/config_apply.h"
#include "core/Radio/radio_manager.h"
#include "core/download/download_manager.h"
#include "core/lyric/lyric_manager.h"
#include "core/photo/photo_manager.h"
#include "core/playcontrol/current_song_play_stat.h"
#include "core/playcontrol/online_listen_cache_observer.h"
#include "core/playcontrol/play_manager.h"
#include "core/playlist/playlist_manager.h"
#include "core/statistics/stat_manager.h"
#include "core/user/user_manager.h"
#include "tray_icon/tray_icon.h"

namespace {

template <typename T>
void AddPlayEvents(T* observer) {
  PlayManager::GetInstance()->observers.AddObserver(observer);
}

template <typename T>
void RemovePlayEvents(T* observer) {
  PlayManager::GetInstance()->observers.RemoveObserver(observer);
}

}  // namespace

MainFormObservers::MainFormObservers(const Parts& parts) {
  StatManager* stats = StatManager::GetInstance();
  UserManager* users = UserManager::GetInstance();
  DownloadManager* downloads = DownloadManager::GetInstance();
  PlayStateHelper* state = PlayStateHelper::GetInstance();
  CurrentSongPlayStat* song_stat = CurrentSongPlayStat::GetInstance();
  PlayControlPanel* panel = parts.play_control;
  TrayIcon* tray = parts.tray;
  UIToastCenter* toasts = parts.toasts;
  // The play state helper hears each play event before the panels read
  // it; the play manager's own cache observer feeds online play.
  entries_ = {
      {[stats] { AddPlayEvents<PlayEventObserver>(stats); },
       [stats] { RemovePlayEvents<PlayEventObserver>(stats); }},
      {[stats] { LyricManager::GetInstance()->AddObserver(stats); },
       [stats] { LyricManager::GetInstance()->RemoveObserver(stats); }},
      {[users, stats] { users->AddLoginObserver(stats); },
       [users, stats] { users->RemoveLoginObserver(stats); }},
      {[downloads, stats] { downloads->AddDownloadTaskChangedObserver(stats); },
       [downloads, stats] {
         downloads->RemoveDownloadTaskChangedObserver(stats);
       }},
      {[downloads, stats] { downloads->AddDownloadProgressObserver(stats); },
       [downloads, stats] {
         downloads->RemoveDownloadProgressObserver(stats);
       }},
      {[state] { AddPlayEvents(state); }, [state] { RemovePlayEvents(state); }},
      {[song_stat] { AddPlayEvents(song_stat); },
       [song_stat] { RemovePlayEvents(song_stat); }},
      {[panel] { AddPlayEvents(panel); }, [panel] { RemovePlayEvents(panel); }},
      {[tray] { AddPlayEvents(tray); }, [tray] { RemovePlayEvents(tray); }},
      {[downloads] {
         downloads->AddCacheProgressObserver(
             PlayManager::GetInstance()->online_listen_cache_observer().get());
       },
       [downloads] {
         downloads->RemoveCacheProgressObserver(
             PlayManager::GetInstance()->online_listen_cache_observer().get());
       }},
      {[downloads, panel] { downloads->AddCacheProgressObserver(panel); },
       [downloads, panel] { downloads->RemoveCacheProgressObserver(panel); }},
      {[users] { users->AddLoginObserver(RadioManager::GetInstance()); },
       [users] { users->RemoveLoginObserver(RadioManager::GetInstance()); }},
      {[toasts] {
         PlaylistManager::GetInstance()
             ->GetObserverWrapper()
             ->song_item_observers()
             .AddObserver(toasts);
       },
       [toasts] {
         PlaylistManager::GetInstance()
             ->GetObserverWrapper()
             ->song_item_observers()
             .RemoveObserver(toasts);
       }},
      {[downloads, toasts] {
         downloads->AddDownloadTaskChangedObserver(toasts);
       },
       [downloads, toasts] {
         downloads->RemoveDownloadTaskChangedObserver(toasts);
       }},
      {[downloads, toasts] { downloads->AddCacheCleanEventObserver(toasts); },
       [downloads, toasts] {
         downloads->RemoveCacheCleanEventObserver(toasts);
       }},
      {[users, toasts] { users->AddManagerInfoObserver(toasts); },
       [users, toasts] { users->RemoveManagerInfoObserver(toasts); }},
      {[toasts] { AddPlayEvents<PlayEventObserver>(toasts); },
       [toasts] { RemovePlayEvents<PlayEventObserver>(toasts); }},
      {[toasts] { WebInterface::GetInstance()->AddWebAction(toasts); },
       [toasts] { WebInterface::GetInstance()->RemoveWebAction(toasts); }},
      {[tray] { PhotoManager::GetInstance()->AddObserver(tray); },
       [tray] { PhotoManager::GetInstance()->RemoveObserver(tray); }},
      {[downloads] {
         ConfigApply::GetInstance()->download_observers().AddObserver(
             downloads);
         downloads->OnConfigChanged();
       },
       [downloads] {
         ConfigApply::GetInstance()->download_observers().RemoveObserver(
             downloads);
       }},
      {[users] { users->AddLoginObserver(PlaylistManager::GetInstance()); },
       [users] { users->RemoveLoginObserver(PlaylistManager::GetInstance()); }},
  };
  if (parts.library && parts.library_observer) {
    MusicLibraryPanel* library = parts.library;
    MusicLibObserver* observer = parts.library_observer;
    entries_.push_back(
        {[library, observer] { library->AddObserver(observer); },
         [library, observer] { library->RemoveObserver(observer); }});
  }
  if (MainNavigationPanel* navigation = parts.navigation) {
    entries_.push_back({[navigation] { navigation->AddObservers(); },
                        [navigation] { navigation->RemoveObservers(); }});
  }
}

MainFormObservers::~MainFormObservers() {
  RemoveAll();
}

void MainFormObservers::AddAll() {
  if (added_)
    return;
  added_ = true;
  for (const Entry& entry : entries_)
    entry.add();
}

void MainFormObservers::RemoveAll() {
  if (!added_)
    return;
  added_ = false;
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    it->remove();
}
