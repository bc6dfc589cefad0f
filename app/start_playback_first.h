// The file given on the command line plays before the large modules load.
// Loading a module that brings a web engine and its toolkit holds the
// dynamic loader for a long while, and the player core needs the loader to
// build its first graph: the web page shown at the start waits, so the
// file is heard first. The hold ends at the first of: a song playing, the
// opened song's play ending or failing (a stop of no song, as a start may
// report, is not one), or the deadline. UI thread only.

#ifndef APP_START_PLAYBACK_FIRST_H_
#define APP_START_PLAYBACK_FIRST_H_

#include <functional>
#include <memory>

#include "base/observer_list.h"
#include "base/scoped_observer.h"
#include "core/playcontrol/play_event_observer.h"

class StartPlaybackFirst final : public PlayEventObserver {
 public:
  struct Hooks {
    std::function<void()> hold;
    std::function<void()> release;
    // Calls its function once when the longest wait is over (not after
    // the object is gone).
    std::function<void(std::function<void()>)> at_deadline;
    // The layer's preparations, and a delayed task on this thread's loop.
    static Hooks Program();
  };

  // Holds at once; |play_events| outlives the object.
  StartPlaybackFirst(ObserverList<PlayEventObserver>* play_events,
                     Hooks hooks = Hooks::Program());
  // Ends the hold still under way.
  ~StartPlaybackFirst();
  StartPlaybackFirst(const StartPlaybackFirst&) = delete;
  StartPlaybackFirst& operator=(const StartPlaybackFirst&) = delete;

  bool holding() const { return holding_; }

  // PlayEventObserver:
  void OnWillPlayFile(long song_id) override;
  void OnWillPlayStream(long song_id) override;
  void OnPlaying(long song_id) override;
  void OnStopped(long song_id) override;
  void OnFinished(long song_id) override;
  void OnGeneralError(long cookie,
                      unsigned code,
                      SystemErrorType type) override;
  void OnDeviceError() override;
  void OnUnrecognizedMedia(long cookie) override;

 private:
  void End();

  Hooks hooks_;
  bool holding_ = false;
  // The song being opened; -1 before one is.
  long song_ = -1;
  base::ScopedObserver<PlayEventObserver> play_events_;
  // The deadline's function reaches the object only while it lives.
  std::shared_ptr<StartPlaybackFirst*> self_;
};

#endif  // APP_START_PLAYBACK_FIRST_H_
