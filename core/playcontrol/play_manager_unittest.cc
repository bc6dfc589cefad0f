/*
 * Drives a PlayManager through whole scenarios and checks three things: the calls the core
 * receives, the events observers see, and the resulting state or song fields. A test calls Start,
 * usually MakeQueue, then issues commands and calls Settle before it compares, because the work
 * crosses the manager's thread, the core's thread and the main loop. Reading a log also empties
 * it, so each comparison covers the stretch since the last one. Cookies tie an event to the start
 * it belongs to, and many tests send events with an outdated cookie to see them ignored.
 */
#include "core/playcontrol/play_manager.h"

#include <stdio.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/message_loop.h"
#include "common/main_message_loop.h"
#include "core/playcontrol/online_cache.h"
#include "core/playcontrol/online_listen_cache_observer.h"
#include "core/playcontrol/play_manager_test_util.h"
#include "core/playcontrol/song_list_queue.h"
#include "gtest/gtest.h"
#include "support/temp_folder.h"

namespace {

using play_test::EventLog;
using play_test::FakeCorePlayer;
using play_test::MemorySongs;
typedef std::vector<std::string> Lines;

// Records "cache ID" and "position ID POSITION", from any thread.
class RecordingCache : public OnlineCache {
 public:
  // The request number isn't recorded; tests get the cookie from the manager instead.
  void DownloadForPlayOnline(long song_id, int32_t request) override {
    Add("cache " + std::to_string(song_id));
  }
  void SetCachePosition(long song_id, uint32_t position) override {
    Add("position " + std::to_string(song_id) + " " + std::to_string(position));
  }
  Lines TakeCalls() {
    base::AutoLock lock(lock_);
    return std::move(calls_);
  }

 private:
  void Add(const std::string& call) {
    base::AutoLock lock(lock_);
    calls_.push_back(call);
  }
  base::Lock lock_;
  Lines calls_;
};

// Holds one manager with its fake core, songs, log and main loop. Start must come first, since
// Settle and the other helpers use core_, which is null until the manager has asked for its
// player. The main loop is declared first and so is destroyed last.
class PlayManagerTest : public testing::Test {
 protected:
  PlayManagerTest() { qirvo::SetMainMessageLoop(&main_loop_); }
  ~PlayManagerTest() override {
    // The manager is destroyed while the log, the songs and the registered main loop still exist;
    // what it left on the loop runs before the loop is unregistered.
    manager_.reset();
    main_loop_.RunAllPending();
    qirvo::SetMainMessageLoop(nullptr);
  }

  // Brings up a manager with a known cookie counter and empty logs. With auto_answer false the
  // core stays silent after open, play, pause and stop, so a test can send those events itself and
  // look at the states in between.
  void Start(bool auto_answer,
             int volume = 100,
             bool mute = false,
             OnlineCache* cache = nullptr) {
    // The counter outlives a single manager, so without this reset the cookie numbers that tests
    // expect would depend on which tests ran before.
    PlayManager::SetCookieCounterForTesting(0);
    PlayManager::Setup setup;
    setup.songs = &songs_;
    setup.online_cache = cache;
    setup.volume = volume;
    setup.mute = mute;
    setup.make_player = [this, auto_answer](ICorePlayEventSink* sink) {
      core_ = new FakeCorePlayer(sink);
      core_->set_auto_answer(auto_answer);
      return core_;
    };
    manager_ = std::make_unique<PlayManager>(setup);
    manager_->observers.AddObserver(&log_);
    Settle();
    // Drops the calls that apply the initial volume and mute, so that tests see just what they
    // cause.
    core_->TakeCalls();
    log_.Take();
  }

  // Songs 1..count in one queue; a song in |bad| has a file that fails.
  void MakeQueue(int count, const std::vector<long>& bad = {}) {
    std::vector<long> ids;
    for (long id = 1; id <= count; ++id) {
      const std::string name = "song" + std::to_string(id);
      FILE* file = fopen(folder_.Path(name).c_str(), "wb");
      const bool broken = std::find(bad.begin(), bad.end(), id) != bad.end();
      // The fake core looks at the first three bytes when it answers automatically: "bad" is
      // reported as unrecognised, while "goo" opens.
      fputs(broken ? "bad" : "good", file);
      fclose(file);
      songs_.Add(id, folder_.WidePath(name));
      ids.push_back(id);
    }
    queue_ = std::make_shared<SongListQueue>(42);
    queue_->SetSongs(ids);
    manager_->SetPlayQueue(queue_);
    Settle();
    // The event for the new queue is dropped here, so logs in the tests begin with the first
    // command.
    log_.Take();
    core_->TakeCalls();
  }

  // Waits until the core's thread, the manager's thread and the main loop
  // have nothing left to do.
  void Settle() {
    // With automatic answers, an opened event makes the manager send "play", and the core answers
    // that with a playing event on its own thread. Each such step needs another round, and the
    // loop ends when Flush finds nothing new.
    do {
      manager_->GetPlayState();
      main_loop_.RunAllPending();
    } while (core_->Flush());
    manager_->GetPlayState();
    main_loop_.RunAllPending();
  }

  void Fire(std::function<void(ICorePlayEventSink*)> event) {
    core_->Fire(event);
    Settle();
  }

  // The "open COOKIE" calls only.
  Lines Opens() {
    Lines opens;
    for (const std::string& call : core_->TakeCalls()) {
      if (call.compare(0, 5, "open ") == 0)
        opens.push_back(call);
    }
    return opens;
  }

  // An online-listen task of |song_id| for the start with cookie |request|,
  // with a stream when |with_stream|.
  static DownloadTaskPtr Task(long song_id, int request, bool with_stream) {
    auto task = std::make_shared<DownloadTask>(
        song_id, kDownloadTaskOnlineListen, nullptr, nullptr);
    // The manager matches a task to a waiting start by this number as well as by the song id.
    task->PlayRequest = request;
    if (with_stream)
      task->SetStream(0, std::make_shared<DownloadStream>(song_id));
    return task;
  }

  MessageLoop main_loop_;
  test_support::TempFolder folder_;
  RecordingCache cache_;
  MemorySongs songs_;
  FakeCorePlayer* core_ = nullptr;
  EventLog log_;
  std::unique_ptr<PlayManager> manager_;
  std::shared_ptr<SongListQueue> queue_;
};

TEST_F(PlayManagerTest, StartingASongOpensItWithTheCurrentCookie) {
  Start(false);
  MakeQueue(3);
  manager_->PlaySong(2);
  Settle();
  // One cookie for the will-play song, one for the open.
  EXPECT_EQ(2, manager_->GetPlayCookie());
  // The core is told to stop before an open even when nothing was playing.
  EXPECT_EQ(Lines({"stop", "open 2"}), core_->TakeCalls());
  // The -1 means that there was no will-play song before.
  EXPECT_EQ(Lines({"will_play 2 -1", "file 2"}), log_.Take());
  EXPECT_EQ(kPlayStateOpening, manager_->GetPlayState());
  EXPECT_EQ(2, manager_->GetPlayingSong());
  EXPECT_EQ(2, queue_->current_song_id());

  // The core's times are divided by 10000 for progress, dropping the fraction toward zero:
  // 123456789 becomes 12345 and -123456789 becomes -12345. Observers get the duration undivided,
  // while the song's EndTime stores 1812345678 / 10000 = 181234.
  Fire([](ICorePlayEventSink* sink) {
    sink->OnStarted(2);
    sink->OnOpened(2);
    sink->OnPlaying(2);
    sink->OnProgressUpdate(2, 123456789);
    sink->OnProgressUpdate(2, -123456789);
    sink->OnDurationUpdate(2, 1812345678);
  });
  // This call is the manager's reaction to the events, as the test itself gave no play command.
  EXPECT_EQ(Lines({"play"}), core_->TakeCalls());
  EXPECT_EQ(Lines({"started 2", "opened 2", "playing 2", "progress 12345",
                   "progress -12345", "duration 1812345678"}),
            log_.Take());
  EXPECT_EQ(181234, songs_.FindSongItem(2)->EndTime);
}

TEST_F(PlayManagerTest, StateMachineFollowsCurrentCookieEventsOnly) {
  Start(false);
  MakeQueue(1);
  manager_->PlaySong(1);
  Settle();
  // This is 2 here, so the outdated events below carry 1.
  const int cookie = manager_->GetPlayCookie();
  log_.Take();
  struct Step {
    const char* name;
    std::function<void(ICorePlayEventSink*, int)> event;
    PlayState state;
    // The steps run in order, each from the state the last one left. The final one returns to
    // playing so that the Stop after the loop has a playing song to act on.
    const char* notified;
  } steps[] = {
      {"playing", [](ICorePlayEventSink* s, int c) { s->OnPlaying(c); },
       kPlayStatePlaying, "playing 1"},
      {"paused", [](ICorePlayEventSink* s, int c) { s->OnPaused(c); },
       kPlayStatePaused, "paused 1"},
      {"finished", [](ICorePlayEventSink* s, int c) { s->OnFinished(c); },
       kPlayStateFinished, "finished 1"},
      {"stopped", [](ICorePlayEventSink* s, int c) { s->OnStopped(c); },
       kPlayStateStopped, "stopped 1"},
      {"playing", [](ICorePlayEventSink* s, int c) { s->OnPlaying(c); },
       kPlayStatePlaying, "playing 1"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const PlayState before = manager_->GetPlayState();
    // A late event of an earlier open changes nothing and tells nobody.
    Fire([&step, cookie](ICorePlayEventSink* s) { step.event(s, cookie - 1); });
    // The outdated event is checked first; sent after the valid one, it would ask for a state
    // already reached and prove nothing.
    EXPECT_EQ(before, manager_->GetPlayState());
    EXPECT_TRUE(log_.Take().empty());
    Fire([&step, cookie](ICorePlayEventSink* s) { step.event(s, cookie); });
    EXPECT_EQ(step.state, manager_->GetPlayState());
    EXPECT_EQ(Lines({step.notified}), log_.Take());
  }
  manager_->Stop();
  // The core gives no answer by itself here, so the state stays at stopping until the stopped
  // event is sent.
  EXPECT_EQ(kPlayStateStopping, manager_->GetPlayState());
  Fire([cookie](ICorePlayEventSink* s) { s->OnStopped(cookie); });
  EXPECT_EQ(kPlayStateStopped, manager_->GetPlayState());
}

TEST_F(PlayManagerTest, CookiesWrapAfter99999) {
  Start(false);
  MakeQueue(2);
  // Set after Start, which resets the counter. The will-play song takes 99999 and the open then
  // wraps to 0.
  PlayManager::SetCookieCounterForTesting(99998);
  manager_->PlaySong(1);
  Settle();
  EXPECT_EQ(0, manager_->GetPlayCookie());
  EXPECT_EQ(Lines({"open 0"}), Opens());
  // 99999 belongs to the will-play step just before. It is larger than the current 0 and still
  // ignored, so a cookie has to be equal, not merely newer.
  Fire([](ICorePlayEventSink* s) { s->OnPlaying(99999); });
  EXPECT_EQ(kPlayStateOpening, manager_->GetPlayState());
  Fire([](ICorePlayEventSink* s) { s->OnPlaying(0); });
  EXPECT_EQ(kPlayStatePlaying, manager_->GetPlayState());
}

TEST_F(PlayManagerTest, StopInsideAStartIsAnsweredWithTheOldCookie) {
  Start(true);
  MakeQueue(2);
  manager_->PlaySong(1);
  Settle();
  EXPECT_EQ(kPlayStatePlaying, manager_->GetPlayState());
  log_.Take();
  // Starting song 2 first stops the core, which answers with the cookie of song 1's open. By then
  // the manager has moved on to a new cookie, so no "stopped" line may appear.
  manager_->PlayNext(true);
  Settle();
  // The stopped event of song 1 was dropped; song 2 opened and plays.
  EXPECT_EQ(
      Lines({"will_play 2 1", "file 2", "started 2", "opened 2", "playing 2"}),
      log_.Take());
}

TEST_F(PlayManagerTest, CommandsFollowThePlayState) {
  Start(true);
  MakeQueue(3);
  // Stopped without a will-play song: play starts the first song.
  manager_->Play();
  Settle();
  EXPECT_EQ(1, manager_->GetPlayingSong());
  EXPECT_EQ(kPlayStatePlaying, manager_->GetPlayState());
  // Clears the calls of the start, so the next comparison sees just the pause and the resume.
  core_->TakeCalls();

  manager_->Pause();
  Settle();
  EXPECT_EQ(kPlayStatePaused, manager_->GetPlayState());
  manager_->Pause();  // Paused: nothing.
  manager_->Play();   // Resumes through the core.
  Settle();
  EXPECT_EQ(Lines({"pause", "play"}), core_->TakeCalls());
  // The position goes to the core unscaled, and the fake core sends no event for a seek.
  manager_->SeekPlayingPosition(15000000);
  Settle();
  EXPECT_EQ(Lines({"seek 15000000"}), core_->TakeCalls());

  manager_->Stop();
  Settle();
  EXPECT_EQ(kPlayStateStopped, manager_->GetPlayState());
  manager_->PlayNext(false);  // An end while stopped: nothing.
  Settle();
  // Opens also throws away the "stop" recorded just before.
  EXPECT_TRUE(Opens().empty());
  manager_->PlayNext(true);  // The listener's next: the next song.
  Settle();
  EXPECT_EQ(2, manager_->GetPlayingSong());
  // From song 2 the first step back gives 1 and the second wraps round to 3, the end of the list.
  manager_->PlayPrev();
  manager_->PlayPrev();
  Settle();
  EXPECT_EQ(3, manager_->GetPlayingSong());

  log_.Take();
  // Clearing the will-play song stops the core. Unlike a stop inside a new start, this one is
  // reported, but under the id -1 that has already replaced 3.
  manager_->SetWillPlaySong(-1, 0);
  Settle();
  EXPECT_EQ(Lines({"will_play -1 3", "stopped -1"}), log_.Take());
}

TEST_F(PlayManagerTest, PauseWhileOpeningDoesNothing) {
  Start(false);
  MakeQueue(1);
  manager_->PlaySong(1);
  // Sent without a Settle in between. With the core silent the song can't get past opening, so no
  // "pause" may reach the core.
  manager_->Pause();
  Settle();
  EXPECT_EQ(Lines({"stop", "open 2"}), core_->TakeCalls());
}

TEST_F(PlayManagerTest, RepeatOneRepeatsAtTheEndButNotOnNext) {
  Start(true);
  MakeQueue(3);
  manager_->SetPlayOrderMode(kPlayOrderRepeatOne);
  EXPECT_EQ(kPlayOrderRepeatOne, manager_->GetPlayOrderMode());
  manager_->PlaySong(2);
  Settle();
  int cookie = manager_->GetPlayCookie();
  // The finished event starts nothing by itself; PlayNext(false) stands for the end of a song and
  // PlayNext(true) for the listener's own command.
  Fire([cookie](ICorePlayEventSink* s) { s->OnFinished(cookie); });
  manager_->PlayNext(false);
  Settle();
  EXPECT_EQ(2, manager_->GetPlayingSong());
  manager_->PlayNext(true);
  Settle();
  EXPECT_EQ(3, manager_->GetPlayingSong());
  manager_->SwitchToNextPlayOrderMode();
  EXPECT_EQ(kPlayOrderRandom, manager_->GetPlayOrderMode());
}

TEST_F(PlayManagerTest, RandomOrderPlaysTheWholeListBeforeRepeating) {
  Start(true);
  MakeQueue(7);
  manager_->SetPlayOrderMode(kPlayOrderRandom);
  // The listener's pick opens the round and is not drawn again in it.
  manager_->PlaySong(3);
  Settle();
  // Together with the pick this makes 21 entries, three rounds of seven. Odd steps end a song and
  // even steps ask for the next, so both ways must draw from the same round.
  std::vector<long> played = {manager_->GetPlayingSong()};
  for (int i = 1; i < 21; ++i) {
    if (i % 2 == 0) {
      manager_->PlayNext(true);
    } else {
      // An end of song, as the main window passes it on.
      const int cookie = manager_->GetPlayCookie();
      Fire([cookie](ICorePlayEventSink* s) { s->OnFinished(cookie); });
      manager_->PlayNext(false);
    }
    Settle();
    played.push_back(manager_->GetPlayingSong());
  }
  // The windows start at 0, 7 and 14; a set of seven entries holds seven ids only if no song
  // repeated within the round.
  for (size_t round = 0; round + 7 <= played.size(); round += 7) {
    std::set<long> seen(played.begin() + round, played.begin() + round + 7);
    EXPECT_EQ(7u, seen.size()) << "round " << round / 7;
  }
  // Within a round this already follows from the check above. It adds the borders, such as entries
  // 6 and 7, where a new round could begin with the song that ended the last.
  for (size_t i = 1; i < played.size(); ++i)
    EXPECT_NE(played[i - 1], played[i]);
}

TEST_F(PlayManagerTest, FailingSongsAreSkippedUntilFiveInARow) {
  Start(true);
  // 1-4 fail, 5 plays (and resets the count), 6-10 fail.
  MakeQueue(10, {1, 2, 3, 4, 6, 7, 8, 9, 10});
  // Each failure starts the next song by itself, and Settle follows the whole chain.
  manager_->PlaySong(1);
  Settle();
  EXPECT_EQ(5, manager_->GetPlayingSong());
  EXPECT_EQ(kPlayStatePlaying, manager_->GetPlayState());
  EXPECT_FALSE(songs_.FindSongItem(4)->Playable);
  EXPECT_TRUE(songs_.FindSongItem(5)->Playable);
  // Songs 1 to 4 were opened and failed, then 5 opened: five opens for one command.
  EXPECT_EQ(5u, Opens().size());

  manager_->PlayNext(true);
  Settle();
  // The fifth failure in a row starts nothing and stays the will-play song.
  EXPECT_EQ(5u, Opens().size());
  EXPECT_EQ(10, manager_->GetPlayingSong());
  int unrecognized = 0;
  for (const std::string& event : log_.Take())
    unrecognized += event.compare(0, 12, "unrecognized") == 0;
  // Four failures before song 5 and five after it; the log wasn't emptied in between.
  EXPECT_EQ(9, unrecognized);

  // The count starts over: a later failure is skipped again.
  manager_->PlaySong(6);
  Settle();
  // Songs 6 to 10 are opened once more although they are already marked unplayable, so the mark
  // alone doesn't keep a song from being tried.
  EXPECT_EQ(5u, Opens().size());
  EXPECT_EQ(10, manager_->GetPlayingSong());
}

TEST_F(PlayManagerTest, OneFailingSongIsNotRestartedByItself) {
  Start(true);
  MakeQueue(1, {1});
  manager_->PlaySong(1);
  Settle();
  // In a queue of one the next song is the failed song itself; it isn't tried again up to the
  // limit of five.
  EXPECT_EQ(1u, Opens().size());
  // A song that opens again becomes playable again.
  FILE* file = fopen(folder_.Path("song1").c_str(), "wb");
  fputs("good", file);
  fclose(file);
  manager_->PlaySong(1);
  Settle();
  EXPECT_TRUE(songs_.FindSongItem(1)->Playable);
}

TEST_F(PlayManagerTest, UnknownSongStopsAndOpensNothing) {
  Start(true);
  MakeQueue(2);
  // The id is neither in the song table nor in the queue. It still becomes the will-play song, and
  // unlike a failing file it isn't skipped.
  manager_->PlaySong(7);
  Settle();
  EXPECT_TRUE(Opens().empty());
  EXPECT_EQ(7, manager_->GetPlayingSong());
}

TEST_F(PlayManagerTest, SongWithoutALocalFileIsSkipped) {
  Start(true);
  MakeQueue(2);
  // The item is shared with the table, so the manager finds the changed name. The failure comes
  // from the missing file and not from the core.
  songs_.FindSongItem(1)->FileName = L"/no/such/file.mp3";
  manager_->PlaySong(1);
  Settle();
  EXPECT_EQ(2, manager_->GetPlayingSong());
  EXPECT_FALSE(songs_.FindSongItem(1)->Playable);

  // An online song without a music id cannot be fetched either.
  songs_.Add(3, L"");
  // Song 3 has neither file nor music id and song 1 still points at the missing file, so two skips
  // in a row lead to song 2.
  queue_->SetSongs({3, 1, 2});
  manager_->PlaySong(3);
  Settle();
  EXPECT_EQ(2, manager_->GetPlayingSong());
  EXPECT_FALSE(songs_.FindSongItem(3)->Playable);
  EXPECT_EQ(Lines(), cache_.TakeCalls());
}

TEST_F(PlayManagerTest, OnlineSongOpensTheCoreOnItsCacheOnceItBegins) {
  Start(true, 100, false, &cache_);
  MakeQueue(2);
  SongItemPtr online = songs_.Add(3, L"");
  online->MusicId = 777;
  // Starts out false so that the check after the opened event shows that playing set it.
  online->Playable = false;
  queue_->SetSongs({3, 1, 2});
  manager_->PlaySong(3);
  Settle();
  EXPECT_EQ(Lines({"will_play 3 -1", "stream 3"}), log_.Take());
  EXPECT_EQ(Lines({"cache 3"}), cache_.TakeCalls());
  // Nothing opens before the cache begins.
  EXPECT_EQ(Lines({"stop"}), core_->TakeCalls());
  EXPECT_EQ(kPlayStateOpening, manager_->GetPlayState());

  const int cookie = manager_->GetPlayCookie();
  std::shared_ptr<OnlineListenCacheObserver> observer =
      manager_->online_listen_cache_observer();
  // Another song's late failure changes nothing.
  observer->OnCacheEnd(Task(1, cookie, false), kDownloadFailed);
  Settle();
  EXPECT_EQ(Lines(), core_->TakeCalls());

  DownloadTaskPtr task = Task(3, cookie, true);
  // The task now carries a stream, which is what the manager passes to the core in place of a file
  // source.
  observer->OnCacheBegin(task);
  Settle();
  const std::string open = "open_stream " + std::to_string(cookie);
  EXPECT_EQ(Lines({open, "play"}), core_->TakeCalls());
  EXPECT_EQ(Lines({"started 3", "opened 3", "playing 3"}), log_.Take());
  EXPECT_EQ(kPlayStatePlaying, manager_->GetPlayState());
  EXPECT_TRUE(online->Playable);

  // Again for the open song, a completed or even failed end: the open
  // stream keeps serving what the cache holds.
  observer->OnCacheBegin(task);
  // Neither progress nor the end of the fetch may reopen the core or skip the song, since it is
  // already open on the stream.
  observer->OnCaching(task, 50);
  observer->OnCacheEnd(task, kDownloadSucceeded);
  observer->OnCacheEnd(task, kDownloadFailed);
  Settle();
  EXPECT_EQ(Lines(), core_->TakeCalls());
  EXPECT_EQ(Lines(), log_.Take());
  EXPECT_EQ(3, manager_->GetPlayingSong());

  // The core's seek beyond the cached bytes moves the fetch.
  core_->RestartLastStreamAt(123456);
  // The request passes straight from the stream to the cache on this thread, so no Settle is
  // needed, and the position arrives unscaled.
  EXPECT_EQ(Lines({"position 3 123456"}), cache_.TakeCalls());
}

TEST_F(PlayManagerTest, FailedCacheSkipsTheSongWithAnError) {
  Start(true, 100, false, &cache_);
  MakeQueue(2);
  SongItemPtr online = songs_.Add(3, L"");
  // This second id is enough on its own for the song to be fetched.
  online->MusicId2 = 9;
  queue_->SetSongs({3, 1, 2});
  manager_->PlaySong(3);
  Settle();
  const int cookie = manager_->GetPlayCookie();
  log_.Take();
  std::shared_ptr<OnlineListenCacheObserver> observer =
      manager_->online_listen_cache_observer();
  // The song started again: the failure of the fetch its first start asked
  // for arrives late and belongs to no start that waits.
  manager_->PlaySong(3);
  Settle();
  const int again = manager_->GetPlayCookie();
  // The rest of the test means nothing if both starts share a cookie, so it ends here in that
  // case.
  ASSERT_NE(cookie, again);
  log_.Take();
  observer->OnCacheEnd(Task(3, cookie, false), kDownloadFailed);
  Settle();
  EXPECT_EQ(Lines(), log_.Take());
  EXPECT_EQ(3, manager_->GetPlayingSong());

  // The same song and the same failure, now with the cookie of the start that waits: the song is
  // marked unplayable and song 1 starts.
  observer->OnCacheEnd(Task(3, again, false), kDownloadFailed);
  Settle();
  // Song 1's start adds lines of its own, so the error is searched for instead of comparing the
  // whole log.
  const Lines events = log_.Take();
  // Reported with the cookie of the failed start, after the skip.
  EXPECT_NE(events.end(), std::find(events.begin(), events.end(),
                                    "error " + std::to_string(again)));
  EXPECT_EQ(1, manager_->GetPlayingSong());
  EXPECT_FALSE(online->Playable);
}

TEST_F(PlayManagerTest, QueueWithTheSameIdChangesNothing) {
  Start(true);
  MakeQueue(2);
  manager_->PlaySong(2);
  Settle();
  log_.Take();
  // Has the id of the current queue but other songs, which shows that queues are compared by id
  // and not by content.
  auto same = std::make_shared<SongListQueue>(42);
  same->SetSongs({5});
  manager_->SetPlayQueue(same);
  manager_->PlayAQueue(same);
  Settle();
  EXPECT_TRUE(log_.Take().empty());
  // Compares the pointers, so the first queue object must still be the one in use.
  EXPECT_EQ(queue_, manager_->GetPlayQueue());

  auto other = std::make_shared<SongListQueue>(43);
  songs_.Add(5, folder_.WidePath("song1"));
  other->SetSongs({5});
  // A new id replaces the queue and starts its first song at once. Song 5 borrows the file of song
  // 1, so it opens; the 2 in "will_play 5 2" is the song that was playing.
  manager_->PlayAQueue(other);
  Settle();
  EXPECT_EQ(Lines({"queue 43 0", "will_play 5 2", "file 5", "started 5",
                   "opened 5", "playing 5"}),
            log_.Take());
}

TEST_F(PlayManagerTest, VolumeAboveZeroUnmutes) {
  Start(false, 70, true);
  EXPECT_TRUE(core_->IsMuted());
  // A volume of zero leaves the mute as it is; just the volume call is sent.
  manager_->SetVolume(0);
  Settle();
  EXPECT_EQ(Lines({"volume 0"}), core_->TakeCalls());
  EXPECT_EQ(Lines({"volume 0"}), log_.Take());
  manager_->SetVolume(30);
  Settle();
  // The volume is set before the mute is lifted. Both events arrive although automatic answers are
  // off.
  EXPECT_EQ(Lines({"volume 30", "unmute"}), core_->TakeCalls());
  EXPECT_EQ(Lines({"volume 30", "muted 0"}), log_.Take());
}

TEST_F(PlayManagerTest, DurationIsStoredUnlessACueTrackKnowsItsLength) {
  Start(false);
  MakeQueue(1);
  // Song times are the core's divided by 10000. Without a track the duration replaces the end:
  // 1812345678 gives 181234 in place of 180000. A track with an end after its start keeps 120000.
  // A track whose end equals its start has no known length, so the end becomes 60000 + 300000000 /
  // 10000 = 90000.
  struct Case {
    int32_t start, end, track;
    int64_t duration;
    int32_t stored_end;
  } cases[] = {
      {0, 180000, 0, 1812345678, 181234},
      {0, 0, 0, 1000000000, 100000},
      {60000, 120000, 3, 1812345678, 120000},
      {60000, 60000, 3, 300000000, 90000},
  };
  for (const Case& c : cases) {
    SongItemPtr song = songs_.FindSongItem(1);
    song->StartTime = c.start;
    song->EndTime = c.end;
    song->TrackIndex = c.track;
    manager_->PlaySong(1);
    Settle();
    // Read again for each case, because every start takes new cookies and an event with an old one
    // would be ignored.
    const int cookie = manager_->GetPlayCookie();
    const int64_t duration = c.duration;
    Fire([cookie, duration](ICorePlayEventSink* s) {
      s->OnDurationUpdate(cookie, duration);
    });
    EXPECT_EQ(c.stored_end, song->EndTime) << c.start << " " << c.end;
  }
}

TEST_F(PlayManagerTest, CueTrackOpensWithItsStartAndEnd) {
  Start(false);
  MakeQueue(1);
  SongItemPtr song = songs_.FindSongItem(1);
  song->StartTime = 60000;
  song->EndTime = 120000;
  song->TrackIndex = 2;
  manager_->PlaySong(1);
  Settle();
  // The song's times are multiplied by 10000 for the core: 60000 becomes 600000000 and 120000
  // becomes 1200000000. An ordinary song opens without these numbers.
  EXPECT_EQ(Lines({"open 2 600000000 1200000000"}), Opens());
}

// Runs outside the fixture, whose Settle needs a fake core. No make_player is set and core_path
// names a file that doesn't exist, so the manager has no core, yet it must still accept commands.
TEST(PlayManagerWithoutCoreTest, PlayOnlyReachesOpening) {
  MessageLoop main_loop;
  qirvo::SetMainMessageLoop(&main_loop);
  MemorySongs songs;
  test_support::TempFolder folder;
  FILE* file = fopen(folder.Path("a.mp3").c_str(), "wb");
  // The file stays empty; it has to exist so that the song isn't skipped for lack of a local file.
  fclose(file);
  songs.Add(1, folder.WidePath("a.mp3"));
  {
    PlayManager::Setup setup;
    setup.songs = &songs;
    setup.core_path = folder.WidePath("no_core.so");
    PlayManager manager(setup);
    EXPECT_FALSE(manager.core_loaded());
    auto queue = std::make_shared<SongListQueue>(1);
    queue->SetSongs({1});
    manager.SetPlayQueue(queue);
    manager.Play();
    EXPECT_EQ(kPlayStateOpening, manager.GetPlayState());
  }
  // The inner scope has destroyed the manager by now, so what it left on the loop runs before the
  // loop is unregistered.
  main_loop.RunAllPending();
  qirvo::SetMainMessageLoop(nullptr);
}

}  // namespace
