// The playback control over a real graph for a small WAVE file, rendering
// to the null output: how its volume, balance and fade settings reach the
// audio renderer and the fader.

#include "kestrel/engine/player/playback_control.h"

#include <stdlib.h>

#include "base/synchronization/waitable_event.h"
#include "gtest/gtest.h"
#include "kestrel/engine/modules/engine_test_util.h"
#include "kestrel/engine/player/playback_fixtures_test_util.h"
#include "kestrel/media/media_source.h"
#include "support/temp_folder.h"

namespace {

// The graph's filter that answers IBasicAudio (the audio renderer).
ComPtr<IBasicAudio> RendererAudio(IFilterGraph* graph) {
  // A null graph, or one whose filters cannot be listed, gives a null pointer, the same answer as
  // a graph without an audio renderer. SetUp turns either into a failed assertion.
  IEnumFilters* filters = nullptr;
  if (!graph || FAILED(graph->EnumFilters(&filters)))
    return nullptr;
  ComPtr<IBasicAudio> found;
  IBaseFilter* filter = nullptr;
  // Ends at the first filter that answers, or when Next has no further filter to give, so later
  // filters are not asked once one is found.
  while (!found && filters->Next(1, &filter, nullptr) == S_OK) {
    IBasicAudio* audio = nullptr;
    if (SUCCEEDED(filter->QueryInterface(IID_IBasicAudio,
                                         reinterpret_cast<void**>(&audio)))) {
      found = ComPtr<IBasicAudio>(audio, false);
    }
    // Next hands over a reference with the filter, which is dropped here whether or not the filter
    // answered. The audio interface found above holds a reference of its own.
    filter->Release();
  }
  filters->Release();
  return found;
}

// Returns once the tasks queued on the fading thread before it have run.
void FlushPlaybackFading() {
  base::WaitableEvent ran(true, false);
  // The task refers to a local of this frame, so the function must not return before Wait has seen
  // the signal.
  AudioFading::PostToFadingThreadForTesting([&ran] { ran.Signal(); });
  ran.Wait();
}

class PlaybackControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to be set before the graph is opened, so that its renderer picks the null output rather
    // than a sound card.
    setenv("QIRVO_AUDIO_OUTPUT", "null", 1);
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    const std::string path =
        playback_test::MakeWaveFile("control.wav", 44100, 2, 300);
    IBaseFilter* source = nullptr;
    ASSERT_EQ(S_OK, CreateMediaSourceForPath(test_support::Wide(path).c_str(),
                                             &source));
    control_ = new PlaybackControl;
    ASSERT_EQ(S_OK, control_->OpenGraph(source));
    source->Release();
    audio_ = RendererAudio(control_->graph());
    ASSERT_TRUE(audio_);
  }
  void TearDown() override {
    // Runs even when an assertion stopped SetUp early, hence the check of the control. The COM
    // objects are let go before CoUninitialize, because none may be used after it.
    audio_.reset();
    if (control_)
      control_->StopGraph();
    control_ = nullptr;
    CoUninitialize();
    unsetenv("QIRVO_AUDIO_OUTPUT");
  }

  // Declared first, so it is constructed before the control and the audio pointer and destroyed
  // after them.
  ScopedLibraryActivation activation_;
  scoped_refptr<PlaybackControl> control_;
  ComPtr<IBasicAudio> audio_;
};

// The renderer counts volume in hundredths of a decibel: half amplitude is 2000 * log10(0.5),
// about -602, and -10000 stands for silence. Balance runs from -10000 through 0 to 10000.
TEST_F(PlaybackControlTest, VolumeAndBalanceMapToTheRenderersUnits) {
  struct Case {
    const char* name;
    int value;  // 0..100.
    LONG renderer;
  };
  const Case volumes[] = {
      {"silent", 0, -10000},
      {"half", 50, -602},
      {"full", 100, 0},
  };
  for (const Case& c : volumes) {
    SCOPED_TRACE(c.name);
    control_->SetVolume(c.value);
    EXPECT_EQ(c.renderer, control_->renderer_volume());
    // A fader takes the volume as its target and sets it on its thread.
    if (AudioFading* fader = control_->fader()) {
      EXPECT_EQ(c.renderer, fader->target_volume());
      // Without this wait, get_Volume below could read the renderer before the fader's thread has
      // set the new volume.
      FlushPlaybackFading();
    }
    // Starts at a value that none of the cases expects, so a call that leaves it alone fails the
    // comparison.
    LONG volume = 1;
    ASSERT_EQ(S_OK, audio_->get_Volume(&volume));
    EXPECT_EQ(c.renderer, volume);
  }
  const Case balances[] = {
      {"left", 0, -10000},
      {"centre", 50, 0},
      {"right", 100, 10000},
  };
  for (const Case& c : balances) {
    SCOPED_TRACE(c.name);
    control_->SetBalance(c.value);
    LONG balance = 1;
    ASSERT_EQ(S_OK, audio_->get_Balance(&balance));
    EXPECT_EQ(c.renderer, balance);
  }
}

// A fade of 100 ms is stored as 600, and with fading on each step is a tenth of the stored time:
// 600 gives 60 and 5000 gives 500. With fading off the times are kept, but both steps become 60.
TEST_F(PlaybackControlTest, FadeTimesHaveAFloorAndSetTheFadersSteps) {
  AudioFading* fader = control_->fader();
  ASSERT_TRUE(fader) << "the graph's renderer fades";
  struct Case {
    const char* name;
    int fade_in, fade_out;
    bool enabled;
    int stored_in, stored_out;
    int step_in, step_out;
  };
  const Case cases[] = {
      {"short in, long out", 100, 5000, true, 600, 5000, 60, 500},
      {"fading off", 2000, 3000, false, 2000, 3000, 60, 60},
      {"fading on again", 2000, 3000, true, 2000, 3000, 200, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    control_->SetFadeTimes(c.fade_in, c.fade_out);
    control_->SetFadeEnabled(c.enabled);
    EXPECT_EQ(c.stored_in, control_->fade_in_time());
    EXPECT_EQ(c.stored_out, control_->fade_out_time());
    EXPECT_EQ(c.step_in, fader->fade_in_step());
    EXPECT_EQ(c.step_out, fader->fade_out_step());
  }
}

}  // namespace
