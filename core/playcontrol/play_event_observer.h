// Everything that shows or reacts to playback learns about it here. Called
// on the main (UI) thread only; every event does nothing by default, so an
// observer overrides the ones it needs. Song ids are -1 for no song.

#ifndef CORE_PLAYCONTROL_PLAY_EVENT_OBSERVER_H_
#define CORE_PLAYCONTROL_PLAY_EVENT_OBSERVER_H_

#include <stdint.h>

#include "kestrel/core_player_interfaces.h"

class PlayEventObserver {
 public:
  // The song the play manager is about to play changed (-1: none).
  virtual void OnWillPlaySongChanged(long new_song_id, long old_song_id) {}
  virtual void OnPlayQueueChanged(long queue_id, int queue_type) {}
  // A local file is being opened for the song.
  virtual void OnWillPlayFile(long song_id) {}
  // The song is being cached from the network for playing.
  virtual void OnWillPlayStream(long song_id) {}
  virtual void OnStarted(long song_id) {}
  virtual void OnOpened(long song_id) {}
  virtual void OnPaused(long song_id) {}
  virtual void OnPlaying(long song_id) {}
  virtual void OnStopped(long song_id) {}
  virtual void OnFinished(long song_id) {}
  virtual void OnBufferingStarted(long song_id) {}
  virtual void OnBufferingTimeOut(long song_id) {}
  // Percent, 0-100.
  virtual void OnBufferingUpdate(long song_id, int64_t value) {}
  virtual void OnBufferingDone(long song_id) {}
  // Milliseconds.
  virtual void OnProgressUpdate(long song_id, int64_t position) {}
  // 100-ns units, as the player core reports it.
  virtual void OnDurationUpdate(long song_id, int64_t duration) {}
  // |cookie| is the play cookie of the failed open.
  virtual void OnGeneralError(long cookie,
                              unsigned code,
                              SystemErrorType type) {}
  virtual void OnDeviceError() {}
  virtual void OnUnrecognizedMedia(long cookie) {}
  virtual void OnVolumeChanged(int volume) {}
  virtual void OnMutingChanged(bool muted) {}

 protected:
  // Observers are never deleted through this interface.
  ~PlayEventObserver() = default;
};

#endif  // CORE_PLAYCONTROL_PLAY_EVENT_OBSERVER_H_
