// What the listener did with the song that plays now, for the radio
// server's reports on the song being left: who listened, how far, whether
// it was skipped. Reset by every change of the will-play song; the next and
// previous controls set |skipped| just before they move on. Written on the
// main thread, read on the threads that build radio requests, so every
// field is atomic.

#ifndef CORE_PLAYCONTROL_CURRENT_SONG_PLAY_STAT_H_
#define CORE_PLAYCONTROL_CURRENT_SONG_PLAY_STAT_H_

#include <stdint.h>

#include <atomic>
#include <functional>

#include "common/singleton_adapter.h"
#include "core/playcontrol/play_event_observer.h"

class CurrentSongPlayStat : public SingletonAdapter<CurrentSongPlayStat>,
                            public PlayEventObserver {
 public:
  // The signed-in user's id (an anonymous session has one too).
  typedef std::function<int32_t()> UserIdSource;

  static CurrentSongPlayStat* GetInstance();

  // Until the user manager answers, every song belongs to user 0.
  explicit CurrentSongPlayStat(UserIdSource user_id_source = nullptr);
  ~CurrentSongPlayStat() override;

  void SetUserIdSource(UserIdSource source);

  void OnWillPlaySongChanged(long new_song_id, long old_song_id) override;
  // Any song's progress moves the position: only the playing song reports.
  void OnProgressUpdate(long song_id, int64_t position) override;

  std::atomic<long> song_id{-1};
  std::atomic<int32_t> user_id{0};
  // Milliseconds.
  std::atomic<int64_t> played_position{0};
  std::atomic<bool> skipped{false};
  std::atomic<bool> collected{false};
  std::atomic<bool> loved{false};
  std::atomic<bool> hated{false};

 private:
  friend struct DefaultSingletonTraits<CurrentSongPlayStat>;

  CurrentSongPlayStat(const CurrentSongPlayStat&) = delete;
  CurrentSongPlayStat& operator=(const CurrentSongPlayStat&) = delete;

  // Set on the main thread before observers run.
  UserIdSource user_id_source_;
};

#endif  // CORE_PLAYCONTROL_CURRENT_SONG_PLAY_STAT_H_
