/*
 * Connects the core services through scoped observers: each member is built with the side that
 * listens, and the constructor body then adds it to the side that speaks. No event is handled
 * here; once wired, the services call each other directly until the members are destroyed. Loading
 * the stored data is a separate static step, which works on the program's singletons whatever
 * services the wiring was given.
 */
#include "app/service_wiring.h"

#include "AppControl/play_state/play_state_helper.h"
#include "common/thread_in_self.h"
#include "core/Config/config_apply.h"
#include "core/Radio/radio_manager.h"
#include "core/download/download_manager.h"
#include "core/lyric/lyric_manager.h"
#include "core/playcontrol/current_song_play_stat.h"
#include "core/playcontrol/online_listen_cache_observer.h"
#include "core/playcontrol/play_manager.h"
#include "core/playlist/playlist_manager.h"
#include "core/search/search_history_manager.h"
#include "core/songcenter/song_item_center.h"
#include "core/songurl/song_url_center.h"
#include "core/statistics/stat_manager.h"
#include "core/user/user_manager.h"

ServiceWiring::Services ServiceWiring::Services::Program() {
  Services services;
  services.player = PlayManager::GetInstance();
  services.lyrics = LyricManager::GetInstance();
  services.users = UserManager::GetInstance();
  services.downloads = DownloadManager::GetInstance();
  services.settings = ConfigApply::GetInstance();
  services.stats = StatManager::GetInstance();
  services.play_state = PlayStateHelper::GetInstance();
  services.song_stat = CurrentSongPlayStat::GetInstance();
  services.radio = RadioManager::GetInstance();
  services.lists = PlaylistManager::GetInstance();
  return services;
}

// Only the listening side is set here; nothing is heard until the body adds it. |player| is
// already dereferenced in this list, so it has to be valid before the body runs.
ServiceWiring::ServiceWiring(const Services& services)
    : stats_play_(services.stats),
      stats_lyrics_(services.stats),
      stats_logins_(services.stats),
      stats_tasks_(services.stats),
      stats_progress_(services.stats),
      play_state_play_(services.play_state),
      song_stat_play_(services.song_stat),
      online_play_cache_(services.player->online_listen_cache_observer().get()),
      radio_logins_(services.radio),
      downloads_settings_(services.downloads),
      lists_logins_(services.lists) {
  UserManager* users = services.users;
  DownloadManager* downloads = services.downloads;
  // An ObserverList notifies in the order of addition, so the order of the three Add(play) calls
  // below is the order in which the statistics, the play state and the song's counts hear an
  // event.
  ObserverList<PlayEventObserver>* play = &services.player->observers;
  // The statistics and the play state hear each play event before the
  // panels read them.
  stats_play_.Add(play);
  stats_lyrics_.Add(services.lyrics);
  // Where the source has add and remove methods instead of an open list, both are passed: one is
  // called now, the other when the scoped observer ends.
  stats_logins_.Add(users, &UserManager::AddLoginObserver,
                    &UserManager::RemoveLoginObserver);
  stats_tasks_.Add(downloads, &DownloadManager::AddDownloadTaskChangedObserver,
                   &DownloadManager::RemoveDownloadTaskChangedObserver);
  stats_progress_.Add(downloads, &DownloadManager::AddDownloadProgressObserver,
                      &DownloadManager::RemoveDownloadProgressObserver);
  play_state_play_.Add(play);
  song_stat_play_.Add(play);
  // The player's own cache observer feeds online play.
  online_play_cache_.Add(downloads, &DownloadManager::AddCacheProgressObserver,
                         &DownloadManager::RemoveCacheProgressObserver);
  radio_logins_.Add(users, &UserManager::AddLoginObserver,
                    &UserManager::RemoveLoginObserver);
  downloads_settings_.Add(&services.settings->download_observers());
  // Registration brings only later changes, so the downloads are told once to take in the settings
  // as they stand.
  downloads->OnConfigChanged();
  lists_logins_.Add(users, &UserManager::AddLoginObserver,
                    &UserManager::RemoveLoginObserver);
  // A timed stop of the settings pauses the player.
  PlayManager* player = services.player;
  // The lambda captures the player and not |this|, so it does not depend on the wiring's lifetime,
  // only on the player's.
  services.settings->set_pause_playback([player] { player->Pause(); });
}

ServiceWiring::~ServiceWiring() = default;

void ServiceWiring::LoadStoredData() {
  SongItemCenter::GetInstance()->LoadData();
  SongUrlCenter::GetInstance()->LoadData();
  PlaylistManager::GetInstance()->LoadPlaylists();
  UserManager::GetInstance()->LoadUserHistory();
  DownloadManager::GetInstance()->LoadData();
  RadioManager::GetInstance()->LoadData();
  // Read once the UI loop runs: the window is not held back by a read the
  // search box needs only when typed in.
  Task* load_search_history = baseutils::NewFunctionTask(
      [] { SearchHistoryManager::GetInstance()->Load(); });
  // A refused post falls back to loading on the spot.
  if (!baseutils::PostToMainLoop(FROM_HERE, load_search_history))
    SearchHistoryManager::GetInstance()->Load();
}
