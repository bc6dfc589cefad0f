// The playback control's own rules, seen through its signals: opens that
// collapse, graph aborts that recur, and a graph that refuses to run.

#include "kestrel/engine/player/async_playback_control.h"

#include <stdlib.h>

#include <string>
#include <vector>

#include "base/synchronization/condition_variable.h"
#include "base/synchronization/lock.h"
#include "base/synchronization/waitable_event.h"
#include "base/time.h"
#include "gtest/gtest.h"
#include "kestrel/engine/modules/engine_test_util.h"
#include "kestrel/engine/player/error_modules.h"
#include "kestrel/engine/player/open_request.h"
#include "kestrel/engine/player/playback_fixtures_test_util.h"
#include "kestrel/file_stream.h"
#include "kestrel/foundation/base_classes_port.h"
#include "kestrel/foundation/function_task.h"
#include "kestrel/foundation/lock_holder.h"
#include "kestrel/media/media_source.h"
#include "platform/audio/software_mixer.h"
#include "support/no_hang.h"
#include "support/temp_folder.h"

namespace {

using playback_test::MakeMp3File;

struct State {
  int cookie;
  int state;
};

class AsyncPlaybackControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("QIRVO_AUDIO_OUTPUT", "null", 1);
    control_ = new AsyncPlaybackControl(
        [this](int cookie, int state) {
          base::AutoLock lock(lock_);
          states_.push_back({cookie, state});
          changed_.Broadcast();
        },
        [this](int cookie, int type, int64_t value) {
          base::AutoLock lock(lock_);
          if (type == kCorePlayNotificationProgress)
            progress_cookies_.push_back(cookie);
          if (type == kCorePlayNotificationSystemVolume)
            system_volumes_.push_back(value);
        });
    control_->AddRef();
    control_->Start();
    errors_ =
        modularized_error::ErrorEventSource::GetInstance()->ConnectErrorHandler(
            [this](int cookie, unsigned kind, unsigned code, int extra) {
              base::AutoLock lock(lock_);
              error_kinds_.push_back(kind);
              error_codes_.push_back(code);
              changed_.Broadcast();
            });
  }
  void TearDown() override {
    control_->Shutdown();
    control_->Release();
    if (source_)
      source_->Release();
    if (stream_)
      stream_->Release();
    errors_.disconnect();
    unsetenv("QIRVO_AUDIO_OUTPUT");
    platform::audio::SoftwareMixer::ForNullOutput()->SetLevel(1.0f);
  }

  // Returns once the tasks posted to the control so far have run.
  void Drain() {
    base::WaitableEvent drained(true, false);
    control_->thread_for_testing()->PostTask(
        FROM_HERE, new FunctionTask([&drained] { drained.Signal(); }));
    drained.Wait();
  }

  scoped_refptr<OpenRequest> FileRequest(const std::string& path, int cookie) {
    scoped_refptr<OpenRequest> request(new OpenRequest);
    FileStream* stream = new FileStream(test_support::Wide(path));
    request->byte_stream = stream;
    request->cookie = cookie;
    return request;
  }

  // Opens a 20 s MP3 through a source filter the test keeps in |source_|,
  // so that it can reach the graph. The tests act on it while it plays on
  // the null output's real time: only its length keeps a stalled test from
  // finding it played out and its graph gone.
  void OpenReadySource(const char* name, int cookie) {
    const std::string path = MakeMp3File(name, 44100, 2, 20000, 128);
    ASSERT_FALSE(path.empty());
    stream_ = new FileStream(test_support::Wide(path));
    stream_->AddRef();
    ASSERT_EQ(S_OK, CreateStreamMediaSource(stream_, &source_));
    scoped_refptr<OpenRequest> request(new OpenRequest);
    request->ready_source = source_;
    request->cookie = cookie;
    control_->Open(request.get());
    ASSERT_TRUE(WaitForState(kCorePlayStateOpened));
  }

  bool WaitForState(int state, int count = 1) {
    const base::TimeTicks deadline =
        base::TimeTicks::Now() +
        base::TimeDelta::FromMilliseconds(test_support::kNoHangMs);
    base::AutoLock lock(lock_);
    for (;;) {
      int seen = 0;
      for (const State& s : states_)
        seen += s.state == state;
      if (seen >= count)
        return true;
      const base::TimeDelta left = deadline - base::TimeTicks::Now();
      if (left <= base::TimeDelta())
        return false;
      changed_.TimedWait(left);
    }
  }

  std::vector<State> states() {
    base::AutoLock lock(lock_);
    return states_;
  }

  ScopedLibraryActivation activation_;
  AsyncPlaybackControl* control_ = nullptr;
  FileStream* stream_ = nullptr;
  IBaseFilter* source_ = nullptr;
  boost::signals2::connection errors_;
  base::Lock lock_;
  base::ConditionVariable changed_{&lock_};
  std::vector<State> states_;
  std::vector<unsigned> error_kinds_;
  std::vector<unsigned> error_codes_;
  std::vector<int> progress_cookies_;
  std::vector<int64_t> system_volumes_;
};

TEST_F(AsyncPlaybackControlTest, OnlyTheNewestPendingOpenRuns) {
  const std::string path = MakeMp3File("collapse.mp3", 44100, 2, 500, 128);
  ASSERT_FALSE(path.empty());
  // Hold the thread so both opens are queued before either runs.
  base::WaitableEvent go(true, false);
  control_->thread_for_testing()->PostTask(
      FROM_HERE, new FunctionTask([&go] { go.Wait(); }));
  control_->Open(FileRequest(path, 1).get());
  control_->Open(FileRequest(path, 2).get());
  go.Signal();
  ASSERT_TRUE(WaitForState(kCorePlayStateOpened));
  for (const State& s : states())
    EXPECT_EQ(2, s.cookie) << "state " << s.state;
}

TEST_F(AsyncPlaybackControlTest, RecurringAbortsAreGivenUp) {
  ASSERT_NO_FATAL_FAILURE(OpenReadySource("abort.mp3", 5));
  control_->Play();
  ASSERT_TRUE(WaitForState(kCorePlayStatePlaying));

  // A filter that fails on its data aborts again each time it is run.
  FILTER_INFO info = {};
  ASSERT_EQ(S_OK, source_->QueryFilterInfo(&info));
  IMediaEventSink* events = nullptr;
  ASSERT_EQ(S_OK, info.pGraph->QueryInterface(
                      IID_IMediaEventSink, reinterpret_cast<void**>(&events)));
  info.pGraph->Release();
  for (int i = 0; i <= AsyncPlaybackControl::kMaxAbortRecoveries; ++i)
    events->Notify(EC_ERRORABORT, E_FAIL, 0);
  events->Release();
  ASSERT_TRUE(WaitForState(kCorePlayStateStopped));
  {
    base::AutoLock lock(lock_);
    EXPECT_EQ(std::vector<unsigned>{modularized_error::kGeneralError},
              error_kinds_);
  }
}

// A filter without pins that refuses to run, as a renderer whose output
// cannot start does.
class RefusingFilter : public LockHolder, public base_classes_port::BaseFilter {
 public:
  static constexpr HRESULT kRefusal = VFW_E_NO_AUDIO_HARDWARE;

  RefusingFilter() : BaseFilter(L"refusing", nullptr, filter_lock()) {}

  int GetPinCount() override { return 0; }
  CBasePin* GetPin(int) override { return nullptr; }
  STDMETHODIMP Run(REFERENCE_TIME) override { return kRefusal; }
};

TEST_F(AsyncPlaybackControlTest, AGraphThatRefusesToRunIsGivenUp) {
  ASSERT_NO_FATAL_FAILURE(OpenReadySource("refusing.mp3", 7));
  FILTER_INFO info = {};
  ASSERT_EQ(S_OK, source_->QueryFilterInfo(&info));
  ComPtr<IBaseFilter> refusing(new RefusingFilter);
  ASSERT_EQ(S_OK, info.pGraph->AddFilter(refusing.get(), L"refusing"));
  info.pGraph->Release();

  // Before, the refusal was dropped: no state and no error, and the host
  // waited for ever on a medium that was neither playing nor given up.
  control_->Play();
  ASSERT_TRUE(WaitForState(kCorePlayStateStopped));
  Drain();
  {
    base::AutoLock lock(lock_);
    EXPECT_EQ(std::vector<unsigned>{modularized_error::kGeneralError},
              error_kinds_);
    EXPECT_EQ(
        std::vector<unsigned>{static_cast<unsigned>(RefusingFilter::kRefusal)},
        error_codes_);
  }
  // The medium is dropped: another play finds nothing to run and says
  // nothing more.
  control_->Play();
  Drain();
  const std::vector<State> seen = states();
  EXPECT_EQ(kCorePlayStateStopped, seen.back().state);
  for (const State& s : seen) {
    EXPECT_EQ(7, s.cookie);
    EXPECT_NE(kCorePlayStatePlaying, s.state);
  }
  {
    base::AutoLock lock(lock_);
    EXPECT_EQ(1u, error_kinds_.size());
  }
}

TEST_F(AsyncPlaybackControlTest, AbortQueuedBeforeAStopReportsNothing) {
  ASSERT_NO_FATAL_FAILURE(OpenReadySource("abort_stop.mp3", 6));
  control_->Play();
  ASSERT_TRUE(WaitForState(kCorePlayStatePlaying));
  FILTER_INFO info = {};
  ASSERT_EQ(S_OK, source_->QueryFilterInfo(&info));
  IMediaEventSink* events = nullptr;
  ASSERT_EQ(S_OK, info.pGraph->QueryInterface(
                      IID_IMediaEventSink, reinterpret_cast<void**>(&events)));
  info.pGraph->Release();

  // The abort's notice is handled in the same turn as the stop, so its
  // device task runs after the graph is gone.
  base::WaitableEvent go(true, false);
  MessageLoop* loop = control_->thread_for_testing()->message_loop();
  loop->PostTask(FROM_HERE, new FunctionTask([&go] { go.Wait(); }));
  events->Notify(EC_ERRORABORT, E_FAIL, 0);
  events->Release();
  control_->Stop();
  go.Signal();
  ASSERT_TRUE(WaitForState(kCorePlayStateStopped));
  base::WaitableEvent drained(true, false);
  loop->PostTask(FROM_HERE, new FunctionTask([&drained] { drained.Signal(); }));
  drained.Wait();
  {
    base::AutoLock lock(lock_);
    EXPECT_TRUE(error_kinds_.empty()) << error_kinds_.size() << " errors";
  }
  EXPECT_EQ(kCorePlayStateStopped, states().back().state);
}

TEST_F(AsyncPlaybackControlTest, LateBufferingEndAfterStopStartsNoProgress) {
  const std::string path = MakeMp3File("late_end.mp3", 44100, 2, 3000, 128);
  ASSERT_FALSE(path.empty());
  control_->Open(FileRequest(path, 1).get());
  ASSERT_TRUE(WaitForState(kCorePlayStateOpened));
  control_->Play();
  ASSERT_TRUE(WaitForState(kCorePlayStatePlaying));
  control_->Stop();
  ASSERT_TRUE(WaitForState(kCorePlayStateStopped));
  // The splitter's refill notice was on its way when the stop came.
  control_->OnBufferingEnd();

  // The next medium is opened, not played: it has no progress.
  control_->Open(FileRequest(path, 2).get());
  ASSERT_TRUE(WaitForState(kCorePlayStateOpened, 2));
  base::WaitableEvent ticks_passed(true, false);
  control_->thread_for_testing()->message_loop()->PostDelayedTask(
      FROM_HERE, new FunctionTask([&ticks_passed] { ticks_passed.Signal(); }),
      4 * AsyncPlaybackControl::kProgressIntervalMs);
  ticks_passed.Wait();
  base::AutoLock lock(lock_);
  for (int cookie : progress_cookies_)
    EXPECT_EQ(1, cookie) << "progress while opened";
}

TEST_F(AsyncPlaybackControlTest, OutsideMixerMovesAreFollowedNotFades) {
  platform::audio::SoftwareMixer* mixer =
      platform::audio::SoftwareMixer::ForNullOutput();
  const std::string path = MakeMp3File("mixer.mp3", 44100, 2, 3000, 128);
  ASSERT_FALSE(path.empty());
  control_->SetFadeTimes(5000, 5000);
  control_->SetFadeEnabled(true);
  control_->SetVolume(80);
  control_->Open(FileRequest(path, 1).get());
  ASSERT_TRUE(WaitForState(kCorePlayStateOpened));
  control_->Play();
  ASSERT_TRUE(WaitForState(kCorePlayStatePlaying));
  // The fade in is under way: the renderer plays far below 80. A mixer
  // moved to the host's own volume is nothing to follow.
  mixer->SetLevel(0.8f);
  Drain();
  {
    base::AutoLock lock(lock_);
    EXPECT_TRUE(system_volumes_.empty()) << system_volumes_[0];
  }
  mixer->SetLevel(0.4f);
  Drain();
  base::AutoLock lock(lock_);
  EXPECT_EQ(std::vector<int64_t>{40}, system_volumes_);
}

}  // namespace
