// Fans the play events out to the play manager's observers on the main
// loop: called on the main loop it walks the list at once; called on any
// other thread it posts itself there first, so events posted from one
// thread arrive in that order. A posted event is dropped when the notifier
// is gone by the time it runs.

#ifndef CORE_PLAYCONTROL_PLAY_EVENT_NOTIFIER_H_
#define CORE_PLAYCONTROL_PLAY_EVENT_NOTIFIER_H_

#include <stdint.h>

#include <memory>

#include "base/observer_list.h"
#include "base/tracked.h"
#include "core/playcontrol/play_event_observer.h"

class PlayEventNotifier
    : public std::enable_shared_from_this<PlayEventNotifier> {
 public:
  // |observers| outlives the notifier and is touched on the main loop only.
  explicit PlayEventNotifier(ObserverList<PlayEventObserver>* observers);
  PlayEventNotifier(const PlayEventNotifier&) = delete;
  PlayEventNotifier& operator=(const PlayEventNotifier&) = delete;

  void NotifyWillPlaySongChanged(long new_song_id, long old_song_id);
  void NotifyPlayQueueChanged(long queue_id, int queue_type);
  void NotifyWillPlayFile(long song_id);
  void NotifyWillPlayStream(long song_id);
  void NotifyStarted(long song_id);
  void NotifyOpened(long song_id);
  void NotifyPaused(long song_id);
  void NotifyPlaying(long song_id);
  void NotifyStopped(long song_id);
  void NotifyFinished(long song_id);
  void NotifyBufferingStarted(long song_id);
  void NotifyBufferingTimeOut(long song_id);
  void NotifyBufferingUpdate(long song_id, int64_t value);
  void NotifyBufferingDone(long song_id);
  void NotifyProgressUpdate(long song_id, int64_t position);
  void NotifyDurationUpdate(long song_id, int64_t duration);
  void NotifyGeneralError(long cookie, unsigned code, SystemErrorType type);
  void NotifyDeviceError();
  void NotifyUnrecognizedMedia(long cookie);
  void NotifyVolumeChanged(int volume);
  void NotifyMutingChanged(bool muted);

 private:
  template <typename... Args>
  void Deliver(const tracked_objects::Location& from_here,
               void (PlayEventObserver::*event)(Args...),
               Args... args);

  ObserverList<PlayEventObserver>* const observers_;
};

#endif  // CORE_PLAYCONTROL_PLAY_EVENT_NOTIFIER_H_
