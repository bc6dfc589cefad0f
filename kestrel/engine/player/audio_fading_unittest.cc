#include "kestrel/engine/player/audio_fading.h"

#include <string>
#include <thread>
#include <vector>

#include "base/synchronization/condition_variable.h"
#include "base/synchronization/lock.h"
#include "base/synchronization/waitable_event.h"
#include "base/time.h"
#include "gtest/gtest.h"
#include "kestrel/engine/modules/engine_test_util.h"
#include "support/no_hang.h"

namespace {

#define NOT_USED_DISPATCH                                                \
  STDMETHODIMP GetTypeInfoCount(UINT*) override {                        \
    return E_NOTIMPL;                                                    \
  }                                                                      \
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override {           \
    return E_NOTIMPL;                                                    \
  }                                                                      \
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*)     \
      override {                                                         \
    return E_NOTIMPL;                                                    \
  }                                                                      \
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, \
                      EXCEPINFO*, UINT*) override {                      \
    return E_NOTIMPL;                                                    \
  }

// A renderer volume and a graph that log what is done to them, in order.
class FakeGraph : public IBasicAudio,
                  public IMediaControl,
                  public IMediaSeeking {
 public:
  // IUnknown (the fixture owns the object).
  STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  NOT_USED_DISPATCH

  // IBasicAudio.
  STDMETHODIMP put_Volume(LONG volume) override {
    base::AutoLock lock(lock_);
    volume_ = volume;
    volumes_.push_back(volume);
    changed_.Broadcast();
    while (held_ == "volume")
      changed_.Wait();
    return S_OK;
  }
  STDMETHODIMP get_Volume(LONG* volume) override {
    base::AutoLock lock(lock_);
    *volume = volume_;
    return S_OK;
  }
  STDMETHODIMP put_Balance(LONG) override { return S_OK; }
  STDMETHODIMP get_Balance(LONG*) override { return E_NOTIMPL; }

  // IMediaControl.
  STDMETHODIMP Run() override { return Change("run"); }
  STDMETHODIMP Pause() override { return Change("pause"); }
  STDMETHODIMP Stop() override { return Change("stop"); }
  STDMETHODIMP GetState(LONG, OAFilterState*) override { return E_NOTIMPL; }
  STDMETHODIMP RenderFile(BSTR) override { return E_NOTIMPL; }
  STDMETHODIMP AddSourceFilter(BSTR, IDispatch**) override { return E_NOTIMPL; }
  STDMETHODIMP get_FilterCollection(IDispatch**) override { return E_NOTIMPL; }
  STDMETHODIMP get_RegFilterCollection(IDispatch**) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP StopWhenReady() override { return E_NOTIMPL; }

  // IMediaSeeking.
  STDMETHODIMP GetCapabilities(DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP CheckCapabilities(DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP IsFormatSupported(const GUID*) override { return E_NOTIMPL; }
  STDMETHODIMP QueryPreferredFormat(GUID*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTimeFormat(GUID*) override { return E_NOTIMPL; }
  STDMETHODIMP IsUsingTimeFormat(const GUID*) override { return E_NOTIMPL; }
  STDMETHODIMP SetTimeFormat(const GUID*) override { return E_NOTIMPL; }
  STDMETHODIMP GetDuration(LONGLONG*) override { return E_NOTIMPL; }
  STDMETHODIMP GetStopPosition(LONGLONG* stop) override {
    *stop = stop_;
    return S_OK;
  }
  STDMETHODIMP GetCurrentPosition(LONGLONG* current) override {
    *current = current_;
    return S_OK;
  }
  STDMETHODIMP ConvertTimeFormat(LONGLONG*,
                                 const GUID*,
                                 LONGLONG,
                                 const GUID*) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP SetPositions(LONGLONG* current,
                            DWORD,
                            LONGLONG*,
                            DWORD) override {
    base::AutoLock lock(lock_);
    calls_.push_back("seek " + std::to_string(*current));
    changed_.Broadcast();
    while (held_ == "seek")
      changed_.Wait();
    return S_OK;
  }
  STDMETHODIMP GetPositions(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
  STDMETHODIMP GetAvailable(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
  STDMETHODIMP SetRate(double) override { return E_NOTIMPL; }
  STDMETHODIMP GetRate(double*) override { return E_NOTIMPL; }
  STDMETHODIMP GetPreroll(LONGLONG*) override { return E_NOTIMPL; }

  // Waits until |done| holds for the log; false after kNoHangMs.
  template <typename Predicate>
  bool WaitFor(Predicate done) {
    const base::TimeTicks deadline =
        base::TimeTicks::Now() +
        base::TimeDelta::FromMilliseconds(test_support::kNoHangMs);
    base::AutoLock lock(lock_);
    while (!done(volumes_, calls_)) {
      const base::TimeDelta left = deadline - base::TimeTicks::Now();
      if (left <= base::TimeDelta())
        return false;
      changed_.TimedWait(left);
    }
    return true;
  }

  std::vector<LONG> volumes() {
    base::AutoLock lock(lock_);
    return volumes_;
  }
  std::vector<std::string> calls() {
    base::AutoLock lock(lock_);
    return calls_;
  }

  // While |call| ("seek", "run", "pause", "stop", "volume") is held, it is
  // logged as
  // it starts and returns once released (an empty |call|).
  void Hold(const std::string& call) {
    base::AutoLock lock(lock_);
    held_ = call;
    changed_.Broadcast();
  }
  // The last run, pause or stop to return.
  std::string state() {
    base::AutoLock lock(lock_);
    return state_;
  }

  LONGLONG current_ = 0;
  LONGLONG stop_ = 100;

 private:
  HRESULT Change(const std::string& call) {
    base::AutoLock lock(lock_);
    calls_.push_back(call);
    changed_.Broadcast();
    while (held_ == call)
      changed_.Wait();
    state_ = call;
    return S_OK;
  }

  base::Lock lock_;
  base::ConditionVariable changed_{&lock_};
  LONG volume_ = 0;
  std::string held_;
  std::string state_;
  std::vector<LONG> volumes_;
  std::vector<std::string> calls_;
};

using Volumes = std::vector<LONG>;

// Returns once the tasks queued on the fading thread before it have run.
void FlushFaderThread() {
  base::WaitableEvent done(true, false);
  AudioFading::PostToFadingThreadForTesting([&done] { done.Signal(); });
  done.Wait();
}
using Calls = std::vector<std::string>;

class AudioFadingTest : public ::testing::Test {
 protected:
  AudioFadingTest() : fader_(new AudioFading(&graph_, &graph_, &graph_)) {
    fader_->set_enabled(true);
    fader_->set_fade_in_step(60);
    fader_->set_fade_out_step(60);
  }
  ~AudioFadingTest() override {
    fader_ = nullptr;
    AudioFading::StopFadingThread();
  }

  // Entries |from| to |to| of the table, stepping by one.
  static Volumes Entries(int from, int to) {
    Volumes out;
    for (int i = from; from <= to ? i <= to : i >= to; i += from <= to ? 1 : -1)
      out.push_back(AudioFading::FadeTable()[i]);
    return out;
  }

  ScopedLibraryActivation activation_;
  FakeGraph graph_;
  scoped_refptr<AudioFading> fader_;
};

TEST_F(AudioFadingTest, FadeStepWalksTheTable) {
  const int* table = AudioFading::FadeTable();
  EXPECT_EQ(-10000, table[0]);
  EXPECT_EQ(-602, table[5]);
  EXPECT_EQ(0, table[10]);
  struct Case {
    int current, target, step, next, step_after;
  } const cases[] = {
      {-10000, 0, 60, table[1], 60},       // up one entry
      {table[9], 0, 60, 0, 60},            // last entry, then the target
      {0, -10000, 60, table[9], 60},       // down one entry
      {table[2], -10000, 60, -10000, 60},  // below entry 2: silence
      {-10000, 0, 20, table[2], 40},       // short steps stride further
      {-10000, 0, 3, 0, 3},                // too short: straight there
  };
  for (const Case& c : cases) {
    int step = c.step;
    EXPECT_EQ(c.next, AudioFading::FadeStep(c.current, c.target, &step))
        << c.current << " -> " << c.target << " step " << c.step;
    EXPECT_EQ(c.step_after, step);
  }
}

// The first step is made before Run returns, however late the fading
// thread comes to the rest: the graph runs next, and would play silence
// until the step came.
TEST_F(AudioFadingTest, RunFadesInFromSilence) {
  base::WaitableEvent go(true, false);
  AudioFading::PostToFadingThreadForTesting([&go] { go.Wait(); });
  fader_->Run();                // toward the initial target, full volume
  Volumes expected = {-10000};  // silence at once
  expected.push_back(Entries(1, 1)[0]);
  EXPECT_EQ(expected, graph_.volumes());
  go.Signal();
  ASSERT_TRUE(graph_.WaitFor(
      [](const Volumes& v, const Calls&) { return v.size() >= 11; }));
  for (LONG v : Entries(2, 9))
    expected.push_back(v);
  expected.push_back(0);
  EXPECT_EQ(expected, graph_.volumes());
}

// Takes the later steps of fades and runs them when the test says their
// time has come.
class DrivenSteps {
 public:
  DrivenSteps() {
    AudioFading::SetStepPosterForTesting([this](Task* step, int delay_ms) {
      base::AutoLock lock(lock_);
      pending_.push_back({step, delay_ms});
      changed_.Broadcast();
    });
  }
  ~DrivenSteps() {
    AudioFading::StopFadingThread();
    AudioFading::SetStepPosterForTesting(nullptr);
    for (const Pending& p : pending_)
      delete p.step;
  }

  // Waits for the next step and returns its delay, leaving it pending; -1
  // when none comes within kNoHangMs.
  int NextDelay() {
    const base::TimeTicks deadline =
        base::TimeTicks::Now() +
        base::TimeDelta::FromMilliseconds(test_support::kNoHangMs);
    base::AutoLock lock(lock_);
    while (pending_.empty()) {
      const base::TimeDelta left = deadline - base::TimeTicks::Now();
      if (left <= base::TimeDelta())
        return -1;
      changed_.TimedWait(left);
    }
    return pending_.front().delay_ms;
  }
  // The clock reaches the next step: it runs (here, on the test's thread).
  void RunNext() {
    Pending next;
    {
      base::AutoLock lock(lock_);
      next = pending_.front();
      pending_.erase(pending_.begin());
    }
    next.step->Run();
    delete next.step;
  }
  bool idle() {
    base::AutoLock lock(lock_);
    return pending_.empty();
  }

 private:
  struct Pending {
    Task* step;
    int delay_ms;
  };
  base::Lock lock_;
  base::ConditionVariable changed_{&lock_};
  std::vector<Pending> pending_;
};

TEST_F(AudioFadingTest, StepsAreTheFadeTimeOverTen) {
  struct Case {
    const char* name;
    int step_ms;   // The fade time / 10.
    int delay_ms;  // Between two volume changes.
    int steps;     // Delays before the fade reaches its target.
  };
  const Case cases[] = {
      {"600 ms fade", 60, 60, 9},
      {"5 s fade", 500, 500, 9},
      // A step under 40 ms is lengthened to 40, the first move striding
      // over an entry to make up for it.
      {"200 ms fade", 20, 40, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeGraph graph;
    DrivenSteps clock;
    scoped_refptr<AudioFading> fader(new AudioFading(&graph, &graph, &graph));
    fader->set_enabled(true);
    fader->set_fade_in_step(c.step_ms);
    fader->Run();
    for (int i = 0; i < c.steps; ++i) {
      ASSERT_EQ(c.delay_ms, clock.NextDelay()) << "step " << i;
      // Each step moves the volume once, when the clock reaches it.
      const size_t before = graph.volumes().size();
      clock.RunNext();
      EXPECT_EQ(before + 1, graph.volumes().size());
    }
    EXPECT_EQ(0, graph.volumes().back());
    EXPECT_TRUE(clock.idle());
    fader = nullptr;
  }
}

TEST_F(AudioFadingTest, PauseAndStopActAfterTheFadeOut) {
  for (const char* action : {"pause", "stop"}) {
    FakeGraph graph;
    scoped_refptr<AudioFading> fader(new AudioFading(&graph, &graph, &graph));
    fader->set_enabled(true);
    fader->set_fade_out_step(60);
    if (std::string(action) == "pause")
      fader->Pause();
    else
      fader->Stop();
    ASSERT_TRUE(graph.WaitFor([](const Volumes&, const Calls& c) {
      return !c.empty();
    })) << action;
    Volumes expected = Entries(9, 2);
    expected.push_back(-10000);
    EXPECT_EQ(expected, graph.volumes()) << action;
    EXPECT_EQ(Calls{action}, graph.calls());
    // The fade's last task lets go of the fader (and the graph) on the
    // fading thread; wait for that before |graph| goes.
    fader = nullptr;
    FlushFaderThread();
  }
}

TEST_F(AudioFadingTest, StopAtTheEndStopsAtOnce) {
  graph_.current_ = graph_.stop_;
  fader_->Stop();
  EXPECT_EQ(Calls{"stop"}, graph_.calls());
  EXPECT_TRUE(graph_.volumes().empty());
}

TEST_F(AudioFadingTest, SecondSeekSupersedesTheFirst) {
  // The fade's steps wait for the test: on real time a stalled test could
  // come to the second seek after the first one's fade had moved the graph.
  DrivenSteps clock;
  fader_->SetPosition(111);
  fader_->SetPosition(222);
  EXPECT_EQ(222, fader_->pending_seek_position());
  for (;;) {
    FlushFaderThread();
    if (clock.idle())
      break;
    clock.RunNext();
  }
  EXPECT_EQ(Calls{"seek 222"}, graph_.calls());
  EXPECT_EQ(0, fader_->pending_seeks());
  // Faded out before the move and back in after it.
  const Volumes volumes = graph_.volumes();
  EXPECT_EQ(-10000, *std::min_element(volumes.begin(), volumes.end()));
  EXPECT_EQ(0, volumes.back());
  fader_ = nullptr;  // Before the steps' poster goes.
}

TEST_F(AudioFadingTest, RunDuringASeekMovesBeforeTheGraphRuns) {
  fader_->SetPosition(333);
  fader_->Run();
  // Moved before Run returns (the graph runs after it), and only once: the
  // seek's own fade, when it comes to it, finds the move done.
  EXPECT_EQ(Calls{"seek 333"}, graph_.calls());
  ASSERT_TRUE(graph_.WaitFor([this](const Volumes& v, const Calls&) {
    return fader_->pending_seeks() == 0 && !v.empty() && v.back() == 0;
  }));
  EXPECT_EQ(Calls{"seek 333"}, graph_.calls());
  // A later run has no seek left to make.
  fader_->Run();
  FlushFaderThread();
  EXPECT_EQ(Calls{"seek 333"}, graph_.calls());
}

// The fade's task may be moving the graph when the run comes: the run waits
// for the move, or the graph would play from the old position until it
// landed.
TEST_F(AudioFadingTest, RunDuringTheFadesOwnMoveWaitsForIt) {
  graph_.Hold("seek");
  fader_->SetPosition(444);
  ASSERT_TRUE(graph_.WaitFor(
      [](const Volumes&, const Calls& calls) { return !calls.empty(); }));
  base::WaitableEvent returned(true, false);
  std::thread runner([this, &returned] {
    fader_->Run();
    returned.Signal();
  });
  EXPECT_FALSE(returned.TimedWait(base::TimeDelta::FromMilliseconds(200)))
      << "the run returned while the graph was still being moved";
  graph_.Hold("");
  runner.join();
  EXPECT_EQ(Calls{"seek 444"}, graph_.calls());
}

// The fading thread may come to a fade's later steps long after the
// playback thread has moved on (a starved thread on a loaded machine): each
// operation's first step runs, the rest only once all operations are made.
// A fade cancelled on the way must not then pause or stop the graph under a
// later run, pause or stop.
TEST_F(AudioFadingTest, LateFadesLeaveTheGraphAsAskedLast) {
  struct Case {
    const char* name;
    // p pause, s seek, v volume change, r run (the fader, then the graph,
    // as the playback thread does), t stop, e stop at the stream's end.
    const char* operations;
    const char* state;  // The graph's state once every step has run.
  } const cases[] = {
      {"pause, seek, run", "psr", "run"},
      {"pause, seek, seek, run", "pssr", "run"},
      {"pause, volume, run", "pvr", "run"},
      {"pause, run", "pr", "run"},
      {"pause, stop at the end", "pe", "stop"},
      {"pause, seek, stop", "pst", "stop"},
      {"pause, stop", "pt", "stop"},
      {"run, pause while fading in", "rp", "pause"},
      {"pause, seek, run, pause", "psrp", "pause"},
      {"pause, seek, pause", "psp", "pause"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeGraph graph;
    DrivenSteps clock;
    scoped_refptr<AudioFading> fader(new AudioFading(&graph, &graph, &graph));
    fader->set_enabled(true);
    fader->set_fade_in_step(60);
    fader->set_fade_out_step(60);
    for (const char* op = c.operations; *op; ++op) {
      switch (*op) {
        case 'p':
          fader->Pause();
          break;
        case 's':
          fader->SetPosition(555);
          break;
        case 'v':
          fader->SetVolume(-500);
          break;
        case 'r':
          fader->Run();
          graph.Run();
          break;
        case 't':
          fader->Stop();
          break;
        case 'e':
          graph.current_ = graph.stop_;
          fader->Stop();
          break;
      }
      FlushFaderThread();
    }
    for (;;) {
      FlushFaderThread();
      if (clock.idle())
        break;
      clock.RunNext();
    }
    EXPECT_EQ(c.state, graph.state());
    fader = nullptr;
  }
}

// A fade's pause may be under way on the fading thread when the playback
// thread runs the graph: the run waits for it, or the pause would land on a
// running graph.
TEST_F(AudioFadingTest, RunWaitsForAFadesPauseUnderWay) {
  fader_->set_fade_out_step(1);  // Straight to silence, then the pause.
  graph_.Hold("pause");
  fader_->Pause();
  ASSERT_TRUE(graph_.WaitFor([](const Volumes&, const Calls& calls) {
    return !calls.empty() && calls.back() == "pause";
  }));
  base::WaitableEvent returned(true, false);
  std::thread runner([this, &returned] {
    fader_->Run();
    graph_.Run();
    returned.Signal();
  });
  EXPECT_FALSE(returned.TimedWait(base::TimeDelta::FromMilliseconds(200)))
      << "the run went on while the fade's pause was under way";
  graph_.Hold("");
  runner.join();
  FlushFaderThread();
  EXPECT_EQ("run", graph_.state());
  EXPECT_EQ((Calls{"pause", "run"}), graph_.calls());
}

// The opened file's volume is set on a fading thread that may have only just
// started, or be setting it, when the host's play runs the fader: the
// setting must not land on the run's silence, or the start plays at full
// volume with no fade-in.
TEST_F(AudioFadingTest, AVolumeSetBeforeARunLeavesItsFadeIn) {
  const LONG kOpened = -500;
  Volumes fade_in = {AudioFading::kSilence};
  for (LONG v : Entries(1, 9)) {
    if (v < kOpened)
      fade_in.push_back(v);
  }
  fade_in.push_back(kOpened);
  for (const bool under_way : {false, true}) {
    SCOPED_TRACE(under_way ? "setting under way" : "setting queued");
    FakeGraph graph;
    DrivenSteps clock;
    scoped_refptr<AudioFading> fader(new AudioFading(&graph, &graph, &graph));
    fader->set_enabled(true);
    fader->set_fade_in_step(60);
    base::WaitableEvent go(true, false);
    Volumes expected;
    if (!under_way) {
      AudioFading::PostToFadingThreadForTesting([&go] { go.Wait(); });
      fader->SetVolume(kOpened);
      fader->Run();
      go.Signal();
    } else {
      graph.Hold("volume");
      fader->SetVolume(kOpened);
      ASSERT_TRUE(graph.WaitFor(
          [](const Volumes& v, const Calls&) { return !v.empty(); }));
      std::thread runner([&fader] { fader->Run(); });
      // The run's silence waits for the setting under way.
      go.TimedWait(base::TimeDelta::FromMilliseconds(200));
      EXPECT_EQ(Volumes{kOpened}, graph.volumes());
      graph.Hold("");
      runner.join();
      expected.push_back(kOpened);
    }
    for (;;) {
      FlushFaderThread();
      if (clock.idle())
        break;
      clock.RunNext();
    }
    expected.insert(expected.end(), fade_in.begin(), fade_in.end());
    EXPECT_EQ(expected, graph.volumes());
    fader = nullptr;
  }
}

// A task of the fading thread may post to it (a seek's fade-in) while the
// thread is being stopped, as when a player is closed during a seek.
TEST_F(AudioFadingTest, StopWhileTheRunningTaskPostsEnds) {
  base::WaitableEvent running(true, false);
  base::WaitableEvent go(true, false);
  base::WaitableEvent stopped(true, false);
  AudioFading::PostToFadingThreadForTesting([&running, &go] {
    running.Signal();
    go.Wait();
    AudioFading::PostToFadingThreadForTesting([] {});
  });
  running.Wait();
  std::thread stopper([&stopped] {
    AudioFading::StopFadingThread();
    stopped.Signal();
  });
  EXPECT_FALSE(stopped.TimedWait(base::TimeDelta::FromMilliseconds(100)))
      << "the stop returned while a task was still running";
  go.Signal();
  const bool ended = stopped.TimedWait(
      base::TimeDelta::FromMilliseconds(test_support::kNoHangMs));
  EXPECT_TRUE(ended) << "the stop and the task's post waited for each other";
  if (ended)
    stopper.join();
  else
    stopper.detach();
}

TEST_F(AudioFadingTest, DisabledFaderDoesNothing) {
  fader_->set_enabled(false);
  fader_->Run();
  fader_->Pause();
  fader_->SetVolume(-500);
  EXPECT_TRUE(graph_.volumes().empty());
  EXPECT_TRUE(graph_.calls().empty());
}

}  // namespace
