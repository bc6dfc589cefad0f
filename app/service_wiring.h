// The core services wired to each other, before any window exists: the
// statistics, the play state and the current song's counts hear the player
// first, the radio and the lists follow the login, the downloads the
// settings and the online play the download cache. The registrations are
// made in this order and end with the object, in the reverse order. Tools
// and tests without a window build the same wiring. UI thread only.

#ifndef APP_SERVICE_WIRING_H_
#define APP_SERVICE_WIRING_H_

#include "base/observer_list.h"
#include "base/scoped_observer.h"
#include "core/Config/config_changed_observer.h"
#include "core/download/download_observers.h"
#include "core/lyric/lyric_event_observer.h"
#include "core/playcontrol/play_event_observer.h"
#include "core/user/user_observers.h"

class ConfigApply;
class CurrentSongPlayStat;
class DownloadManager;
class LyricManager;
class PlayManager;
class PlayStateHelper;
class PlaylistManager;
class RadioManager;
class StatManager;
class UserManager;

class ServiceWiring {
 public:
  // The services wired; none may be null, all outlive the wiring.
  struct Services {
    PlayManager* player;
    LyricManager* lyrics;
    UserManager* users;
    DownloadManager* downloads;
    ConfigApply* settings;
    StatManager* stats;
    PlayStateHelper* play_state;
    CurrentSongPlayStat* song_stat;
    RadioManager* radio;
    PlaylistManager* lists;
    // The program's singletons, the sources made before their observers.
    static Services Program();
  };

  explicit ServiceWiring(const Services& services = Services::Program());
  ~ServiceWiring();
  ServiceWiring(const ServiceWiring&) = delete;
  ServiceWiring& operator=(const ServiceWiring&) = delete;

  // The managers' stored data, each loaded on its manager's thread; once
  // the window hears them (their answers come through the UI loop).
  static void LoadStoredData();

 private:
  base::ScopedObserver<PlayEventObserver> stats_play_;
  base::ScopedObserver<LyricEventObserver> stats_lyrics_;
  base::ScopedObserver<LoginEventObserver> stats_logins_;
  base::ScopedObserver<DownloadTaskChangedObserver> stats_tasks_;
  base::ScopedObserver<DownloadProgressObserver> stats_progress_;
  base::ScopedObserver<PlayEventObserver> play_state_play_;
  base::ScopedObserver<PlayEventObserver> song_stat_play_;
  base::ScopedObserver<CacheProgressObserver> online_play_cache_;
  base::ScopedObserver<LoginEventObserver> radio_logins_;
  base::ScopedObserver<ConfigChangedObserver> downloads_settings_;
  base::ScopedObserver<LoginEventObserver> lists_logins_;
};

#endif  // APP_SERVICE_WIRING_H_
