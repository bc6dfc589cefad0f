/*
 * Puts the choice of thread and the walk over the observers into the single template Deliver; each
 * Notify method only pairs its arguments with the matching observer member function. Off the main
 * loop Deliver posts a call to itself and returns, so the caller never waits for the observers. On
 * the main loop they have all run by the time the Notify method returns.
 */
#include "core/playcontrol/play_event_notifier.h"

#include "base/tracked.h"
#include "common/thread_in_self.h"

PlayEventNotifier::PlayEventNotifier(ObserverList<PlayEventObserver>* observers)
    : observers_(observers) {}

// Args is deduced from the member pointer and again from the values, and the two must agree
// exactly. A Notify parameter of type int for an int64_t event would not compile, so the Notify
// signatures repeat the observer's types.
template <typename... Args>
void PlayEventNotifier::Deliver(const tracked_objects::Location& from_here,
                                void (PlayEventObserver::*event)(Args...),
                                Args... args) {
  if (!baseutils::IsOnMainLoop()) {
    // A weak pointer keeps a waiting task from prolonging the notifier's life. It also needs the
    // notifier to be owned by a shared_ptr; otherwise lock() comes back empty and the posted event
    // is lost.
    std::weak_ptr<PlayEventNotifier> self = weak_from_this();
    baseutils::PostToMainLoop(
        from_here,
        baseutils::NewFunctionTask([self, from_here, event, args...] {
          // This runs on the main loop, so the second Deliver takes the direct path. The local
          // shared_ptr keeps the notifier alive for the whole walk, even if an observer drops the
          // last other reference.
          if (std::shared_ptr<PlayEventNotifier> notifier = self.lock())
            notifier->Deliver(from_here, event, args...);
        }));
    return;
  }
  // An observer that a handler adds during this walk is still reached by it.
  ObserverList<PlayEventObserver>::Iterator it(*observers_);
  while (PlayEventObserver* observer = it.GetNext())
    (observer->*event)(args...);
}

void PlayEventNotifier::NotifyWillPlaySongChanged(long new_song_id,
                                                  long old_song_id) {
  Deliver(FROM_HERE, &PlayEventObserver::OnWillPlaySongChanged, new_song_id,
          old_song_id);
}

void PlayEventNotifier::NotifyPlayQueueChanged(long queue_id, int queue_type) {
  Deliver(FROM_HERE, &PlayEventObserver::OnPlayQueueChanged, queue_id,
          queue_type);
}

void PlayEventNotifier::NotifyWillPlayFile(long song_id) {
  Deliver(FROM_HERE, &PlayEventObserver::OnWillPlayFile, song_id);
}

void PlayEventNotifier::NotifyWillPlayStream(long song_id) {
  Deliver(FROM_HERE, &PlayEventObserver::OnWillPlayStream, song_id);
}

void PlayEventNotifier::NotifyStarted(long song_id) {
  Deliver(FROM_HERE, &PlayEventObserver::OnStarted, song_id);
}

void PlayEventNotifier::NotifyOpened(long song_id) {
  Deliver(FROM_HERE, &PlayEventObserver::OnOpened, song_id);
}

void PlayEventNotifier::NotifyPaused(long song_id) {
  Deliver(FROM_HERE, &PlayEventObserver::OnPaused, song_id);
}

void PlayEventNotifier::NotifyPlaying(long song_id) {
  Deliver(FROM_HERE, &PlayEventObserver::OnPlaying, song_id);
}

void PlayEventNotifier::NotifyStopped(long song_id) {
  Deliver(FROM_HERE, &PlayEventObserver::OnStopped, song_id);
}

void PlayEventNotifier::NotifyFinished(long song_id) {
  Deliver(FROM_HERE, &PlayEventObserver::OnFinished, song_id);
}

void PlayEventNotifier::NotifyBufferingStarted(long song_id) {
  Deliver(FROM_HERE, &PlayEventObserver::OnBufferingStarted, song_id);
}

void PlayEventNotifier::NotifyBufferingTimeOut(long song_id) {
  Deliver(FROM_HERE, &PlayEventObserver::OnBufferingTimeOut, song_id);
}

void PlayEventNotifier::NotifyBufferingUpdate(long song_id, int64_t value) {
  Deliver(FROM_HERE, &PlayEventObserver::OnBufferingUpdate, song_id, value);
}

void PlayEventNotifier::NotifyBufferingDone(long song_id) {
  Deliver(FROM_HERE, &PlayEventObserver::OnBufferingDone, song_id);
}

void PlayEventNotifier::NotifyProgressUpdate(long song_id, int64_t position) {
  Deliver(FROM_HERE, &PlayEventObserver::OnProgressUpdate, song_id, position);
}

// The duration goes through in the core's units, while the position above was already turned into
// milliseconds by the manager.
void PlayEventNotifier::NotifyDurationUpdate(long song_id, int64_t duration) {
  Deliver(FROM_HERE, &PlayEventObserver::OnDurationUpdate, song_id, duration);
}

// Identifies the failure by cookie, since the manager may already have moved on to another song
// when it calls this.
void PlayEventNotifier::NotifyGeneralError(long cookie,
                                           unsigned code,
                                           SystemErrorType type) {
  Deliver(FROM_HERE, &PlayEventObserver::OnGeneralError, cookie, code, type);
}

void PlayEventNotifier::NotifyDeviceError() {
  Deliver(FROM_HERE, &PlayEventObserver::OnDeviceError);
}

void PlayEventNotifier::NotifyUnrecognizedMedia(long cookie) {
  Deliver(FROM_HERE, &PlayEventObserver::OnUnrecognizedMedia, cookie);
}

void PlayEventNotifier::NotifyVolumeChanged(int volume) {
  Deliver(FROM_HERE, &PlayEventObserver::OnVolumeChanged, volume);
}

void PlayEventNotifier::NotifyMutingChanged(bool muted) {
  Deliver(FROM_HERE, &PlayEventObserver::OnMutingChanged, muted);
}
