// The one place that decides what plays. Windows send it commands and ask
// for the playing song and the play state; it picks songs from its play
// queue through its play order, opens them in the player core, follows the
// core's events and tells its observers every play event on the main loop.
// All state lives on its own thread "PlayManager": commands called
// elsewhere hop there, getters wait for it.
//
// Every open carries a play cookie; core events with any other cookie are
// late events of an earlier open and are dropped.

#ifndef CORE_PLAYCONTROL_PLAY_MANAGER_H_
#define CORE_PLAYCONTROL_PLAY_MANAGER_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>

#include "base/observer_list.h"
#include "base/synchronization/lock.h"
#include "common/singleton_adapter.h"
#include "common/thread_in_self.h"
#include "core/download/download_stream.h"
#include "core/playcontrol/play_event_observer.h"
#include "core/playcontrol/play_order.h"
#include "core/playcontrol/play_queue.h"
#include "core/playcontrol/progress_pace.h"
#include "core/songcenter/song_item.h"
#include "kestrel/core_player_interfaces.h"

class OnlineCache;
class OnlineListenCacheObserver;
class PlayEventNotifier;
class SongLookup;

enum PlayState {
  kPlayStateOpening = 0,
  kPlayStatePlaying = 1,
  kPlayStateStopping = 2,
  kPlayStateStopped = 3,
  kPlayStatePaused = 4,
  kPlayStateFinished = 5,
};

class PlayManager : public SingletonAdapter<PlayManager>,
                    public baseutils::ThreadInSelf {
 public:
  class CorePlayerCallback;

  // Songs failing in a row after which skipping stops.
  static constexpr int kMaxFailuresInARow = 5;
  // Cookies run 1..99999, then 0 again.
  static constexpr int32_t kCookieLimit = 100000;

  struct Setup {
    // Not owned; outlives the manager.
    SongLookup* songs = nullptr;
    // Not owned; outlives the manager. Without it a song that has no local
    // file fails as a cache that could not start.
    OnlineCache* online_cache = nullptr;
    // The player core's file; empty: "kestrel" beside the program.
    std::wstring core_path;
    // When set, makes the player instead of loading the core (tests).
    std::function<ICorePlayer*(ICorePlayEventSink* sink)> make_player;
    // Applied once the player exists.
    int volume = 100;
    bool mute = false;
  };

  explicit PlayManager(const Setup& setup);
  ~PlayManager() override;

  // The program's manager: songs from the song center, the core beside the
  // program, the saved volume and mute.
  static PlayManager* GetInstance();

  // Commands: run on the "PlayManager" thread, in the order issued.
  void SetPlayQueue(std::shared_ptr<PlayQueue> queue);
  // Plays the queue from its first song, unless it is the current queue.
  void PlayAQueue(std::shared_ptr<PlayQueue> queue);
  void SetWillPlaySong(long song_id, int64_t unused);
  void PlaySong(long song_id);
  // Resumes, or starts the will-play song (or the queue's first) when
  // stopped.
  void Play();
  void Pause();
  void Stop();
  // |manual|: the listener asked (moves on even in repeat-one mode);
  // otherwise the song finished.
  void PlayNext(bool manual);
  void PlayPrev();
  // 100-ns units from the song's start.
  void SeekPlayingPosition(int64_t position);
  // 0-100; a volume above 0 also unmutes.
  void SetVolume(int volume);
  void SetMute(bool mute);
  void SwitchToNextPlayOrderMode();
  void SetPlayOrderMode(PlayOrderMode mode);

  // Synchronous getters; never called on the "PlayManager" thread itself.
  long GetPlayingSong();
  PlayState GetPlayState();
  PlayOrderMode GetPlayOrderMode();
  int GetPlayCookie();
  // The player core's volume (0-100 on this side) and mute state.
  int GetVolume();
  bool IsMuted();
  // Read on the caller's thread.
  std::shared_ptr<PlayQueue> GetPlayQueue();

  void NotifyWillPlaySongChanged(long new_song_id, long old_song_id);
  void NotifyWillPlayFile(long song_id);
  void NotifyWillPlayStream(long song_id);

  // The core's events, from the core's threads.
  void OnStarted(int cookie);
  void OnOpened(int cookie);
  void OnPaused(int cookie);
  void OnPlaying(int cookie);
  void OnStopped(int cookie);
  void OnFinished(int cookie);
  void OnBufferingStarted(int cookie);
  void OnBufferingTimeOut(int cookie);
  void OnBufferingUpdate(int cookie, int64_t percent);
  void OnBufferingDone(int cookie);
  void OnProgressUpdate(int cookie, int64_t position);
  void OnDurationUpdate(int cookie, int64_t duration);
  void OnGeneralError(int cookie, unsigned code, SystemErrorType type);
  void OnDeviceError();
  void OnUnrecognizedMedia(int cookie);
  void OnVolumeChanged(int volume);
  void OnMutingChanged(bool muted);

  // The cache's begin (|ok|, with the song's stream) or failure for
  // |song_id|, of the fetch the start with cookie |request| asked for; from
  // the online-listen cache observer.
  void OpenCachedStream(long song_id,
                        int32_t request,
                        DownloadStreamPtr stream,
                        bool ok);

  // To be added to the cache handler's progress list on the main loop.
  std::shared_ptr<OnlineListenCacheObserver> online_listen_cache_observer() {
    return cache_observer_;
  }

  // False while the player is the do-nothing stand-in; waits for the core's
  // load, which runs on the manager's thread.
  bool core_loaded();

  // Observers add and remove themselves here, on the main thread.
  ObserverList<PlayEventObserver> observers;
  // Places that show progress say here when they are seen; main thread.
  ProgressPace progress_pace;

  // The process-wide cookie counter, so tests reach its wrap.
  static void SetCookieCounterForTesting(int32_t value);

 private:
  friend struct DefaultSingletonTraits<PlayManager>;

  PlayManager();
  static Setup ProgramSetup();
  static int32_t NewCookie();

  void LoadCorePlayer(const Setup& setup);
  void LoadCoreModule(std::wstring path);
  void ChangeQueue(const std::shared_ptr<PlayQueue>& queue);
  void SetWillPlaySongBody(long song_id);
  void StartSong(long song_id);
  void PlayLocalFile(const SongItem& song);
  void PlayOnline(const SongItem& song);
  void SkipFailedSong();
  void StoreDuration(int64_t duration);
  // Tells the core (when it takes it) how often to report progress.
  void SetProgressInterval(int interval_ms);
  void ApplyProgressInterval();

  SongLookup* const songs_;
  OnlineCache* const online_cache_;

  // Touched on the "PlayManager" thread only.
  int32_t play_cookie_ = 0;
  long will_play_song_ = -1;
  HMODULE core_module_ = nullptr;
  ICorePlayer* player_;
  std::shared_ptr<CorePlayerCallback> event_sink_;
  std::shared_ptr<PlayEventNotifier> notifier_;
  std::shared_ptr<PlayOrder> play_order_;
  PlayState play_state_ = kPlayStateStopped;
  int failure_count_ = 0;
  // 0: the core's own pace.
  int progress_interval_ms_ = 0;
  // The song whose cached stream went to the core last; -1 while an online
  // start waits for its cache.
  long cache_opened_song_ = -1;
  // The bytes behind that stream, to tell an early end from the song's end.
  DownloadStreamPtr opened_cache_;
  std::shared_ptr<OnlineListenCacheObserver> cache_observer_;

  // Replaced on the "PlayManager" thread, copied on any.
  base::Lock queue_lock_;
  std::shared_ptr<PlayQueue> queue_;  // Guarded by |queue_lock_|.
};

#endif  // CORE_PLAYCONTROL_PLAY_MANAGER_H_
