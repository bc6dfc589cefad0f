// The main window's observers of the managers, in one place: made with the
// window, after the core services were wired to each other (the play state
// hears each play event before the panels read it), and ended with it, in
// the reverse order. UI thread only.

#ifndef APPUI_MAINFORM_MAIN_FORM_OBSERVERS_H_
#define APPUI_MAINFORM_MAIN_FORM_OBSERVERS_H_

#include "AppUI/ContentPanel/music_lib_observer.h"
#include "AppUI/ContentPanel/web_action.h"
#include "AppUI/MainNavPanel/navigation_item_changed_observer.h"
#include "base/scoped_observer.h"
#include "core/download/download_observers.h"
#include "core/photo/photo_event_observer.h"
#include "core/playcontrol/play_event_observer.h"
#include "core/songcenter/song_observers.h"
#include "core/user/user_observers.h"

class ContentPanel;
class MainNavigationPanel;
class MusicLibraryPanel;
class PlayControlPanel;
class TrayIcon;
class UIToastCenter;

class MainFormObservers {
 public:
  // The window's parts that observe; not owned, outlive this object.
  struct Parts {
    PlayControlPanel* play_control = nullptr;
    TrayIcon* tray = nullptr;
    UIToastCenter* toasts = nullptr;
    // Follows the navigation's choice (null: none).
    ContentPanel* content = nullptr;
    // The online library and who follows its bars (null: none).
    MusicLibraryPanel* library = nullptr;
    MusicLibObserver* library_observer = nullptr;
    // Starts hearing the managers last: its current-song strip reads the
    // play state, which must have heard each play event first.
    MainNavigationPanel* navigation = nullptr;
  };

  explicit MainFormObservers(const Parts& parts);
  ~MainFormObservers();
  MainFormObservers(const MainFormObservers&) = delete;
  MainFormObservers& operator=(const MainFormObservers&) = delete;

 private:
  base::ScopedObserver<NavigationItemChangedObserver> content_navigation_;
  base::ScopedObserver<PlayEventObserver> play_control_play_;
  base::ScopedObserver<PlayEventObserver> tray_play_;
  base::ScopedObserver<CacheProgressObserver> play_control_cache_;
  base::ScopedObserver<SongItemChangedObserver> toasts_song_items_;
  base::ScopedObserver<DownloadTaskChangedObserver> toasts_tasks_;
  base::ScopedObserver<CacheCleanEventObserver> toasts_cache_clean_;
  base::ScopedObserver<UserManagerInfoObserver> toasts_manager_info_;
  base::ScopedObserver<PlayEventObserver> toasts_play_;
  base::ScopedObserver<WebAction> toasts_web_;
  base::ScopedObserver<PhotoEventObserver> tray_photos_;
  base::ScopedObserver<MusicLibObserver> library_bars_;
};

#endif  // APPUI_MAINFORM_MAIN_FORM_OBSERVERS_H_
