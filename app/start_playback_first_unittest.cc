/*
 * Drives StartPlaybackFirst through hooks that count holds and releases and keep the deadline's
 * function for the test to call. A table of event sequences is sent through an observer list, and
 * each row says whether its events end the hold. A second test covers the deadline alone,
 * destruction alone and a deadline that comes after destruction. Whatever ends the hold, the
 * release count must finish at exactly one.
 */
#include "app/start_playback_first.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace {

// Counts the holds and their ends; the deadline runs when the test says.
struct Recorder {
  int holds = 0;
  int releases = 0;
  std::function<void()> deadline;

  StartPlaybackFirst::Hooks Hooks() {
    StartPlaybackFirst::Hooks hooks;
    // The hooks capture this recorder, so it must outlive the object built from them, whose
    // destructor may still call release.
    hooks.hold = [this] { ++holds; };
    hooks.release = [this] { ++releases; };
    hooks.at_deadline = [this](std::function<void()> end) {
      deadline = std::move(end);
    };
    return hooks;
  }
};

// What the play manager does with an event: every observer hears it.
void NotifyAll(ObserverList<PlayEventObserver>* events,
               const std::function<void(PlayEventObserver*)>& event) {
  ObserverList<PlayEventObserver>::Iterator it(*events);
  while (PlayEventObserver* observer = it.GetNext())
    event(observer);
}

using Event = std::function<void(PlayEventObserver*)>;

TEST(StartPlaybackFirstTest, TheHoldEndsOnceWhenTheFileIsHeardOrCannotBe) {
  const Event will_play = [](PlayEventObserver* o) { o->OnWillPlayFile(7); };
  const Event will_stream = [](PlayEventObserver* o) {
    o->OnWillPlayStream(7);
  };
  const Event opened = [](PlayEventObserver* o) { o->OnOpened(7); };
  const Event progress = [](PlayEventObserver* o) {
    o->OnProgressUpdate(7, 5);
  };
  const Event playing = [](PlayEventObserver* o) { o->OnPlaying(7); };
  const Event stopped = [](PlayEventObserver* o) { o->OnStopped(7); };
  const Event finished = [](PlayEventObserver* o) { o->OnFinished(7); };
  const Event error = [](PlayEventObserver* o) {
    // The cookie 3 differs from song 7 on purpose: an error ends the hold without its number being
    // compared.
    o->OnGeneralError(3, 2, kSystemErrorOpenFailed);
  };
  const Event unrecognized = [](PlayEventObserver* o) {
    o->OnUnrecognizedMedia(3);
  };
  const Event device = [](PlayEventObserver* o) { o->OnDeviceError(); };
  const Event no_song_stopped = [](PlayEventObserver* o) { o->OnStopped(-1); };
  const Event other_finished = [](PlayEventObserver* o) { o->OnFinished(8); };
  struct Case {
    const char* name;
    std::vector<Event> events;
    // True when the events alone must release, before the deadline or the destructor gets a chance
    // to.
    bool ends;
  };
  const Case cases[] = {
      {"opening", {will_play, opened, progress}, false},
      {"playing", {will_play, opened, playing}, true},
      {"playing a stream", {will_stream, playing}, true},
      {"stopped", {will_play, stopped}, true},
      {"finished", {will_play, finished}, true},
      {"failed", {will_play, error}, true},
      {"unrecognized", {will_play, unrecognized}, true},
      {"device lost", {device}, true},
      // A start reports a stop of no song; an end before the opened song
      // is known, or another song's, is not the opened song's.
      {"no song stopped", {no_song_stopped, will_play, other_finished}, false},
      {"ends before a song", {stopped, finished, error, unrecognized}, false},
  };
  for (const Case& c : cases) {
    // Fresh for each case so counts do not carry over, and outside the inner block so that both
    // outlive the observer.
    ObserverList<PlayEventObserver> events;
    Recorder recorder;
    {
      StartPlaybackFirst first(&events, recorder.Hooks());
      EXPECT_EQ(1, recorder.holds) << c.name;
      EXPECT_EQ(0, recorder.releases) << c.name;
      for (const Event& event : c.events)
        NotifyAll(&events, event);
      EXPECT_EQ(c.ends ? 1 : 0, recorder.releases) << c.name;
      EXPECT_EQ(!c.ends, first.holding()) << c.name;
      // Later events and the deadline end nothing more.
      NotifyAll(&events, playing);
      // Where the row's events ended nothing, the playing event just sent made the one release;
      // elsewhere it was made earlier. The deadline must leave the count at 1.
      recorder.deadline();
      EXPECT_EQ(1, recorder.releases) << c.name;
    }
    EXPECT_EQ(1, recorder.releases) << c.name;
  }
}

TEST(StartPlaybackFirstTest, TheDeadlineOrTheEndReleasesAHoldNothingEnded) {
  ObserverList<PlayEventObserver> events;
  Recorder recorder;
  {
    StartPlaybackFirst first(&events, recorder.Hooks());
    // No event was sent, so this call alone makes the release, and the destructor must not repeat
    // it.
    recorder.deadline();
    EXPECT_EQ(1, recorder.releases);
    EXPECT_FALSE(first.holding());
  }
  EXPECT_EQ(1, recorder.releases);

  // Gone before its deadline: released once, and the late deadline finds
  // nothing to end.
  Recorder early;
  { StartPlaybackFirst first(&events, early.Hooks()); }
  EXPECT_EQ(1, early.releases);
  // The recorder still keeps the function, but its weak pointer has expired, so the count stays at
  // 1.
  early.deadline();
  EXPECT_EQ(1, early.releases);
  // Both objects shared this list, and each must have left it when destroyed.
  EXPECT_FALSE(events.might_have_observers());
}

}  // namespace
