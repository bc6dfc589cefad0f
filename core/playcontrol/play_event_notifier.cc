#include "core/playcontrol/play_event_notifier.h"

#include "base/tracked.h"
#include "common/thread_in_self.h"

PlayEventNotifier::PlayEventNotifier(ObserverList<PlayEventObserver>* observers)
    : observers_(observers) {}

template <typename... Args>
void PlayEventNotifier::Deliver(const char* name,
                                void (PlayEventObserver::*event)(Args...),
                                Args... args) {
  if (!baseutils::IsOnMainLoop()) {
    std::weak_ptr<PlayEventNotifier> self = weak_from_this();
    baseutils::PostToMainLoop(
        FROM_HERE_WITH_FUNCTION(name),
        baseutils::NewFunctionTask([self, name, event, args...] {
          if (std::shared_ptr<PlayEventNotifier> notifier = self.lock())
            notifier->Deliver(name, event, args...);
        }));
    return;
  }
  ObserverList<PlayEventObserver>::Iterator it(*observers_);
  while (PlayEventObserver* observer = it.GetNext())
    (observer->*event)(args...);
}

void PlayEventNotifier::NotifyWillPlaySongChanged(long new_song_id,
                                                  long old_song_id) {
  Deliver("PlayEventNotifier::NotifyWillPlaySongChanged",
          &PlayEventObserver::OnWillPlaySongChanged, new_song_id, old_song_id);
}

void PlayEventNotifier::NotifyPlayQueueChanged(long queue_id, int queue_type) {
  Deliver("PlayEventNotifier::NotifyPlayQueueChanged",
          &PlayEventObserver::OnPlayQueueChanged, queue_id, queue_type);
}

void PlayEventNotifier::NotifyWillPlayFile(long song_id) {
  Deliver("PlayEventNotifier::NotifyWillPlayFile",
          &PlayEventObserver::OnWillPlayFile, song_id);
}

void PlayEventNotifier::NotifyWillPlayStream(long song_id) {
  Deliver("PlayEventNotifier::NotifyWillPlayStream",
          &PlayEventObserver::OnWillPlayStream, song_id);
}

void PlayEventNotifier::NotifyStarted(long song_id) {
  Deliver("PlayEventNotifier::NotifyStarted", &PlayEventObserver::OnStarted,
          song_id);
}

void PlayEventNotifier::NotifyOpened(long song_id) {
  Deliver("PlayEventNotifier::NotifyOpened", &PlayEventObserver::OnOpened,
          song_id);
}

void PlayEventNotifier::NotifyPaused(long song_id) {
  Deliver("PlayEventNotifier::NotifyPaused", &PlayEventObserver::OnPaused,
          song_id);
}

void PlayEventNotifier::NotifyPlaying(long song_id) {
  Deliver("PlayEventNotifier::NotifyPlaying", &PlayEventObserver::OnPlaying,
          song_id);
}

void PlayEventNotifier::NotifyStopped(long song_id) {
  Deliver("PlayEventNotifier::NotifyStopped", &PlayEventObserver::OnStopped,
          song_id);
}

void PlayEventNotifier::NotifyFinished(long song_id) {
  Deliver("PlayEventNotifier::NotifyFinished", &PlayEventObserver::OnFinished,
          song_id);
}

void PlayEventNotifier::NotifyBufferingStarted(long song_id) {
  Deliver("PlayEventNotifier::NotifyBufferingStarted",
          &PlayEventObserver::OnBufferingStarted, song_id);
}

void PlayEventNotifier::NotifyBufferingTimeOut(long song_id) {
  Deliver("PlayEventNotifier::NotifyBufferingTimeOut",
          &PlayEventObserver::OnBufferingTimeOut, song_id);
}

void PlayEventNotifier::NotifyBufferingUpdate(long song_id, int64_t value) {
  Deliver("PlayEventNotifier::NotifyBufferingUpdate",
          &PlayEventObserver::OnBufferingUpdate, song_id, value);
}

void PlayEventNotifier::NotifyBufferingDone(long song_id) {
  Deliver("PlayEventNotifier::NotifyBufferingDone",
          &PlayEventObserver::OnBufferingDone, song_id);
}

void PlayEventNotifier::NotifyProgressUpdate(long song_id, int64_t position) {
  Deliver("PlayEventNotifier::NotifyProgressUpdate",
          &PlayEventObserver::OnProgressUpdate, song_id, position);
}

void PlayEventNotifier::NotifyDurationUpdate(long song_id, int64_t duration) {
  Deliver("PlayEventNotifier::NotifyDurationUpdate",
          &PlayEventObserver::OnDurationUpdate, song_id, duration);
}

void PlayEventNotifier::NotifyGeneralError(long cookie,
                                           unsigned code,
                                           SystemErrorType type) {
  Deliver("PlayEventNotifier::NotifyGeneralError",
          &PlayEventObserver::OnGeneralError, cookie, code, type);
}

void PlayEventNotifier::NotifyDeviceError() {
  Deliver("PlayEventNotifier::NotifyDeviceError",
          &PlayEventObserver::OnDeviceError);
}

void PlayEventNotifier::NotifyUnrecognizedMedia(long cookie) {
  Deliver("PlayEventNotifier::NotifyUnrecognizedMedia",
          &PlayEventObserver::OnUnrecognizedMedia, cookie);
}

void PlayEventNotifier::NotifyVolumeChanged(int volume) {
  Deliver("PlayEventNotifier::NotifyVolumeChanged",
          &PlayEventObserver::OnVolumeChanged, volume);
}

void PlayEventNotifier::NotifyMutingChanged(bool muted) {
  Deliver("PlayEventNotifier::NotifyMutingChanged",
          &PlayEventObserver::OnMutingChanged, muted);
}
