/*
 * Takes a hold on class preparations at construction and gives it back through End(), which the
 * deadline, the destructor and the ending play events share. The opening events only record a song
 * id, and later stops and finishes are compared with it. The holding flag lets the first end
 * release and makes the rest do nothing.
 */
#include "app/start_playback_first.h"

#include <utility>

#include "base/message_loop.h"
#include "common/thread_in_self.h"
#include "platform/class_prepare.h"

namespace {

// Past this the page loads even though nothing was heard: the file's song
// was never made or never reported (a slow start takes a few seconds).
const int kDeadlineMs = 10000;

}  // namespace

StartPlaybackFirst::Hooks StartPlaybackFirst::Hooks::Program() {
  Hooks hooks;
  hooks.hold = &PlatformHoldClassPreparations;
  hooks.release = &PlatformReleaseClassPreparations;
  hooks.at_deadline = [](std::function<void()> end) {
    MessageLoop::current()->PostDelayedTask(
        FROM_HERE, baseutils::NewFunctionTask(std::move(end)), kDeadlineMs);
  };
  return hooks;
}

StartPlaybackFirst::StartPlaybackFirst(
    ObserverList<PlayEventObserver>* play_events,
    Hooks hooks)
    : hooks_(std::move(hooks)),
      play_events_(this),
      self_(std::make_shared<StartPlaybackFirst*>(this)) {
  hooks_.hold();
  holding_ = true;
  play_events_.Add(play_events);
  // A strong copy in the closure would keep the pointer cell alive past the object, and lock()
  // would then yield a dangling address.
  std::weak_ptr<StartPlaybackFirst*> self = self_;
  hooks_.at_deadline([self] {
    if (std::shared_ptr<StartPlaybackFirst*> first = self.lock())
      (*first)->End();
  });
}

StartPlaybackFirst::~StartPlaybackFirst() {
  End();
}

void StartPlaybackFirst::OnWillPlayFile(long song_id) {
  song_ = song_id;
}

void StartPlaybackFirst::OnWillPlayStream(long song_id) {
  song_ = song_id;
}

void StartPlaybackFirst::OnPlaying(long) {
  End();
}

void StartPlaybackFirst::OnStopped(long song_id) {
  // After opening song 7, a stop of 8 is ignored. The -1 test keeps a stop of -1 from matching the
  // unset value.
  if (song_ != -1 && song_id == song_)
    End();
}

void StartPlaybackFirst::OnFinished(long song_id) {
  if (song_ != -1 && song_id == song_)
    End();
}

void StartPlaybackFirst::OnGeneralError(long, unsigned, SystemErrorType) {
  if (song_ != -1)
    End();
}

void StartPlaybackFirst::OnDeviceError() {
  End();
}

void StartPlaybackFirst::OnUnrecognizedMedia(long) {
  if (song_ != -1)
    End();
}

void StartPlaybackFirst::End() {
  if (!holding_)
    return;
  // Cleared before the call, so an End() reached from inside the release returns at once.
  holding_ = false;
  hooks_.release();
}
