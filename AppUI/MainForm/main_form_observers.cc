/*
 * Connects the main window's parts to the sources whose events they want, entirely in the
 * constructor. Each member is bound to one observer taken from Parts, and the body then names the
 * source it registers with: a manager, the web interface or another panel. The object calls
 * nothing afterwards; it only has to stay alive, because its members hold the registrations and
 * drop them when it is destroyed.
 */
#include "AppUI/MainForm/main_form_observers.h"

#include "AppUI/ContentPanel/content_panel.h"
#include "AppUI/ContentPanel/music_library_panel.h"
#include "AppUI/ContentPanel/web_interface.h"
#include "AppUI/Form/ui_toast_center.h"
#include "AppUI/MainNavPanel/main_navigation_panel.h"
#include "AppUI/PlayControlPanel/play_control_panel.h"
#include "core/download/download_manager.h"
#include "core/photo/photo_manager.h"
#include "core/playcontrol/play_manager.h"
#include "core/playlist/playlist_manager.h"
#include "core/user/user_manager.h"
#include "tray_icon/tray_icon.h"

MainFormObservers::MainFormObservers(const Parts& parts)
    : content_navigation_(parts.content),
      play_control_play_(parts.play_control),
      tray_play_(parts.tray),
      play_control_cache_(parts.play_control),
      toasts_song_items_(parts.toasts),
      toasts_tasks_(parts.toasts),
      toasts_cache_clean_(parts.toasts),
      toasts_manager_info_(parts.toasts),
      toasts_play_(parts.toasts),
      toasts_web_(parts.toasts),
      tray_photos_(parts.tray),
      library_bars_(parts.library_observer) {
  UserManager* users = UserManager::GetInstance();
  DownloadManager* downloads = DownloadManager::GetInstance();
  ObserverList<PlayEventObserver>* play =
      &PlayManager::GetInstance()->observers;
  // The list belongs to the navigation panel and the listener is the content panel, so the link
  // needs both ends.
  if (parts.content && parts.navigation)
    content_navigation_.Add(&parts.navigation->navigation_observers());
  play_control_play_.Add(play);
  tray_play_.Add(play);
  // The download manager has a separate add and remove method for each kind of event. The two
  // named here must be a pair, since the second is what ends the registration later.
  play_control_cache_.Add(downloads, &DownloadManager::AddCacheProgressObserver,
                          &DownloadManager::RemoveCacheProgressObserver);
  toasts_song_items_.Add(&PlaylistManager::GetInstance()
                              ->GetObserverWrapper()
                              ->song_item_observers());
  toasts_tasks_.Add(downloads, &DownloadManager::AddDownloadTaskChangedObserver,
                    &DownloadManager::RemoveDownloadTaskChangedObserver);
  toasts_cache_clean_.Add(downloads,
                          &DownloadManager::AddCacheCleanEventObserver,
                          &DownloadManager::RemoveCacheCleanEventObserver);
  toasts_manager_info_.Add(users, &UserManager::AddManagerInfoObserver,
                           &UserManager::RemoveManagerInfoObserver);
  toasts_play_.Add(play);
  toasts_web_.Add(WebInterface::GetInstance(), &WebInterface::AddWebAction,
                  &WebInterface::RemoveWebAction);
  tray_photos_.Add(PhotoManager::GetInstance());
  if (parts.library && parts.library_observer)
    library_bars_.Add(parts.library);
  // The panel registers itself here, so no member of this class ends what it starts.
  if (parts.navigation)
    parts.navigation->ObserveManagers();
}

// Members go in reverse order of declaration: library_bars_ first, content_navigation_ last. The
// sources must still exist then.
MainFormObservers::~MainFormObservers() = default;
