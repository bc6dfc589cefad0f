#include "kestrel/engine/asp/asp_manager.h"

#include <math.h>
#include <stdint.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "base/synchronization/lock.h"
#include "base/synchronization/waitable_event.h"
#include "base/task.h"
#include "base/threading/platform_thread.h"
#include "base/time.h"
#include "base/utf_string_conversions.h"
#include "gtest/gtest.h"
#include "kestrel/engine/asp/asp_test_util.h"
#include "kestrel/engine/asp/audio_chunk.h"
#include "kestrel/engine/asp/iir_eq.h"
#include "kestrel/engine/asp/pcm_conversion.h"
#include "kestrel/engine/asp/preamp.h"
#include "kestrel/engine/asp/spectrum.h"
#include "kestrel/engine/asp/volume_amplifier.h"
#include "kestrel/engine/encoders/recording_test_util.h"
#include "kestrel/engine/modules/engine_test_util.h"
#include "kestrel/foundation/fake_media_sample.h"
#include "kestrel/media/exception_listener_test_util.h"
#include "kestrel/pcm_sample_receiver.h"
#include "support/file_bytes.h"
#include "support/no_hang.h"
#include "support/temp_folder.h"

namespace {

constexpr int kAspRate = 44100;

WAVEFORMATEX Format(int rate, int channels, int bits) {
  WAVEFORMATEX format = {};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = static_cast<WORD>(channels);
  format.nSamplesPerSec = static_cast<DWORD>(rate);
  format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  format.nAvgBytesPerSec = format.nBlockAlign * format.nSamplesPerSec;
  format.wBitsPerSample = static_cast<WORD>(bits);
  return format;
}

// 16-bit stereo sine, starting at frame |from|.
std::vector<uint8_t> Sine(double hz,
                          int frames,
                          double amplitude,
                          int from = 0) {
  std::vector<uint8_t> pcm;
  for (int f = from; f < from + frames; ++f) {
    const int16_t v = static_cast<int16_t>(
        lrint(amplitude * 32767 * sin(2 * M_PI * hz * f / kAspRate)));
    for (int c = 0; c < 2; ++c) {
      pcm.push_back(static_cast<uint8_t>(v));
      pcm.push_back(static_cast<uint8_t>(v >> 8));
    }
  }
  return pcm;
}

// The bin (1-based, k x rate / 2048 Hz) of the largest magnitude.
int MagnitudePeakBin(const std::vector<float>& magnitudes) {
  return static_cast<int>(
             std::max_element(magnitudes.begin(), magnitudes.end()) -
             magnitudes.begin()) +
         1;
}

class SpectrumRecorder {
 public:
  void OnSpectrum(const void* data, int count) {
    base::AutoLock hold(lock_);
    const float* values = static_cast<const float*>(data);
    spectra_.emplace_back(values, values + count);
    threads_.push_back(base::PlatformThread::GetName());
    times_.push_back(base::TimeTicks::Now());
    if (spectra_.size() >= wanted_)
      enough_.Signal();
  }
  // Waits for |count| spectra in all. A signal left over from an earlier
  // wait only costs one more look.
  bool WaitFor(size_t count) {
    const base::TimeTicks deadline =
        base::TimeTicks::Now() +
        base::TimeDelta::FromMilliseconds(test_support::kNoHangMs);
    for (;;) {
      {
        base::AutoLock hold(lock_);
        wanted_ = count;
        if (spectra_.size() >= count)
          return true;
      }
      const base::TimeDelta left = deadline - base::TimeTicks::Now();
      if (left <= base::TimeDelta() || !enough_.TimedWait(left))
        return false;
    }
  }
  std::vector<std::vector<float>> spectra() {
    base::AutoLock hold(lock_);
    return spectra_;
  }
  std::vector<std::string> threads() {
    base::AutoLock hold(lock_);
    return threads_;
  }
  std::vector<base::TimeTicks> times() {
    base::AutoLock hold(lock_);
    return times_;
  }

 private:
  base::Lock lock_;
  size_t wanted_ = 0;
  base::WaitableEvent enough_{false, false};
  std::vector<std::vector<float>> spectra_;
  std::vector<std::string> threads_;
  std::vector<base::TimeTicks> times_;
};

// Holds the worker until |go_on|, having said so through |held|.
void HoldWorker(base::WaitableEvent* held, base::WaitableEvent* go_on) {
  held->Signal();
  go_on->Wait();
}

class ASPManagerTest : public testing::Test {
 protected:
  ASPManagerTest() : manager_(new ASPManager) { manager_->AddRef(); }
  ~ASPManagerTest() override { manager_->Release(); }

  // Returns the processed bytes.
  std::vector<uint8_t> Process(int generation,
                               const std::vector<uint8_t>& pcm) {
    FakeMediaSample sample(pcm);
    EXPECT_EQ(0, manager_->ProcessSample(generation, &sample));
    return sample.bytes();
  }

  // Runs everything queued on "ASPManager" so far.
  void DrainWorker() {
    base::WaitableEvent done(false, false);
    ASSERT_TRUE(manager_->PostTaskToWorkerForTesting(
        NewRunnableMethod(&done, &base::WaitableEvent::Signal)));
    done.Wait();
  }

  // One tick of the spectrum timer, on "ASPManager" where its ticks run.
  void TickOnWorker() {
    ASSERT_TRUE(manager_->PostTaskToWorkerForTesting(
        NewRunnableMethod(manager_, &ASPManager::OnChunkTimer)));
    DrainWorker();
  }

  // Outlives the manager: its thread may be inside a spectrum call when a
  // test body ends.
  SpectrumRecorder recorder_;
  ScopedLibraryActivation library_;
  ASPManager* const manager_;
};

TEST_F(ASPManagerTest, SettingsAddAndRemoveUnitsInChainOrder) {
  test_support::TempFolder folder;
  EXPECT_EQ(std::vector<int>({9}), manager_->GetChainIdsForTesting());

  manager_->StartRecording(folder.WidePath("a.wav").c_str(), 0, nullptr, 1, 1);
  manager_->EnableEqualizer(true);
  manager_->SetPreamp(3);
  EXPECT_EQ(std::vector<int>({1, 3, 4, 9}), manager_->GetChainIdsForTesting());

  // A second start under the same key replaces the recording.
  EXPECT_EQ(S_OK, manager_->StartRecording(folder.WidePath("b.wav").c_str(), 0,
                                           nullptr, 1, 1));
  EXPECT_EQ(std::vector<int>({1, 3, 4, 9}), manager_->GetChainIdsForTesting());
  EXPECT_EQ(E_FAIL, manager_->StartRecording(folder.WidePath("c").c_str(), 0,
                                             nullptr, 2, 2));
  EXPECT_EQ(S_FALSE, manager_->StopRecording(2));

  manager_->EnableEqualizer(false);
  manager_->SetPreamp(0);
  EXPECT_EQ(std::vector<int>({3, 9}), manager_->GetChainIdsForTesting());
  EXPECT_EQ(S_OK, manager_->StopRecording(1));
  EXPECT_EQ(std::vector<int>({9}), manager_->GetChainIdsForTesting());
}

TEST_F(ASPManagerTest, PreampAndGainAdjustGiveTheUnitTheirClampedSum) {
  const int generation = manager_->TakeFilterGeneration();
  manager_->SetAudioFormat(Format(kAspRate, 2, 16));
  struct Case {
    float preamp;
    float adjust;
    float stored;   // GetPreamp
    double factor;  // What the unit applied.
  } cases[] = {
      {6, 0, 6, pow(10.0, 6 / 20.0)},
      {25, 0, 20, 10},                         // Unit held at 20 dB.
      {-10, 20, -10, pow(10.0, -10 / 20.0)},   // 20 is ignored.
      {-10, -20, -10, pow(10.0, -10 / 20.0)},  // So is -20.
      {-10, 19.9f, -10, pow(10.0, 9.9 / 20.0)},
      {0, 19.9f, 0, 1},  // No unit without a preamp.
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.preamp << " " << c.adjust);
    manager_->SetGainAdjust(0);
    manager_->SetPreamp(c.preamp);
    manager_->SetGainAdjust(c.adjust);
    EXPECT_FLOAT_EQ(c.stored, manager_->GetPreamp());
    std::vector<uint8_t> pcm = {0xE8, 0x03, 0x18, 0xFC};  // 1000, -1000.
    const std::vector<uint8_t> out = Process(generation, pcm);
    const int16_t left = static_cast<int16_t>(out[0] | out[1] << 8);
    const int16_t right = static_cast<int16_t>(out[2] | out[3] << 8);
    EXPECT_NEAR(1000 * c.factor, left, 1.0);
    EXPECT_EQ(-left, right);
  }
}

TEST_F(ASPManagerTest, AmplifierAloneLeavesIntegerSamplesUnchanged) {
  const int generation = manager_->TakeFilterGeneration();
  for (int bits : {8, 16, 24}) {
    SCOPED_TRACE(bits);
    manager_->SetAudioFormat(Format(kAspRate, 2, bits));
    std::vector<uint8_t> pcm;
    for (int i = 0; i < 3 * 256 * 4; ++i)  // Every byte value, at every place.
      pcm.push_back(static_cast<uint8_t>(i * 7 + i / 256));
    pcm.resize(pcm.size() / (bits / 4) * (bits / 4));
    EXPECT_EQ(pcm, Process(generation, pcm));
  }
}

// The filter of a new graph takes over in the middle of the stream: the old
// filter's buffers pass untouched and the new one starts with a fresh
// equaliser history. Every buffer of the current filter goes through the
// units in chain order, and the recording hears the preamp.
TEST_F(ASPManagerTest, CurrentFilterBuffersRunThroughTheOrderedChain) {
  test_support::TempFolder folder;
  const std::wstring take = folder.WidePath("take.wav");
  manager_->SetPreamp(6);
  manager_->EnableEqualizer(true);
  manager_->SetEqualizerBand(5, 12);
  manager_->SetAmplifierVolume(150);
  ASSERT_EQ(S_OK, manager_->StartRecording(take.c_str(), 0, nullptr, 1, 9));

  // The same units applied by hand, in chain order.
  auto preamp = MakeUnit<Preamp>();
  preamp->SetGain(6);
  auto eq = MakeUnit<IIREq>();
  eq->SetBand(5, 12);
  auto amplifier = MakeUnit<VolumeAmplifier>();
  amplifier->SetVolume(150);
  std::vector<uint8_t> recorded_expected;
  auto by_hand = [&](std::vector<uint8_t> pcm) {
    AudioChunk chunk;
    int length = static_cast<int>(pcm.size());
    chunk.Assign(pcm.data(), length, kAspRate, 2, 16, false);
    preamp->Process(pcm.data(), &length, kAspRate, 2, 16, false, &chunk);
    std::vector<uint8_t> recorded(pcm.size());
    FloatToPcm(chunk.GetData(), chunk.GetSampleCount(), 16, recorded.data());
    recorded_expected.insert(recorded_expected.end(), recorded.begin(),
                             recorded.end());
    eq->Process(pcm.data(), &length, kAspRate, 2, 16, false, &chunk);
    amplifier->Process(pcm.data(), &length, kAspRate, 2, 16, false, &chunk);
    FloatToPcm(chunk.GetData(), chunk.GetSampleCount(), 16, pcm.data());
    return pcm;
  };

  const std::vector<uint8_t> a = Sine(1000, 1024, 0.3);
  const std::vector<uint8_t> b = Sine(1000, 1024, 0.3, 1024);
  const int old_filter = manager_->TakeFilterGeneration();
  manager_->SetAudioFormat(Format(kAspRate, 2, 16));
  EXPECT_EQ(by_hand(a), Process(old_filter, a));
  EXPECT_EQ(by_hand(b), Process(old_filter, b));

  const int new_filter = manager_->TakeFilterGeneration();
  EXPECT_FALSE(manager_->IsCurrentGeneration(old_filter));
  EXPECT_EQ(b, Process(old_filter, b));  // Dropped by the chain.
  eq->Reset();
  EXPECT_EQ(by_hand(a), Process(new_filter, a));
  EXPECT_EQ(by_hand(b), Process(new_filter, b));

  manager_->StopRecording(9);
  const std::vector<uint8_t> file =
      test_support::ReadFileBytes(WideToUTF8(take));
  ASSERT_EQ(44 + recorded_expected.size(), file.size());
  EXPECT_TRUE(std::equal(recorded_expected.begin(), recorded_expected.end(),
                         file.begin() + 44));
  EXPECT_EQ(recorded_expected.size(), Le32(file, 40));
}

class LengtheningReceiver : public IPcmSampleReceiver {
 public:
  explicit LengtheningReceiver(int change) : change_(change) {}
  STDMETHODIMP QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override { return --refs_; }
  STDMETHODIMP Flush() override {
    ++flushes;
    return S_OK;
  }
  STDMETHODIMP Process(const void*,
                       int input_length,
                       void*,
                       int* output_length,
                       int,
                       int,
                       int,
                       bool) override {
    *output_length = input_length + change_;
    return S_OK;
  }
  int flushes = 0;
  ULONG refs_ = 0;

 private:
  const int change_;
};

TEST_F(ASPManagerTest, SampleReceiverMayShortenButNotOverrunTheSample) {
  const int generation = manager_->TakeFilterGeneration();
  manager_->SetAudioFormat(Format(kAspRate, 2, 16));
  const struct {
    int change;
    size_t room;
    size_t expected;
  } cases[] = {{-400, 1000, 600}, {+4000, 1000, 1000}, {+100, 2000, 1100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    LengtheningReceiver receiver(c.change);
    manager_->SetSampleReceiver(&receiver);
    FakeMediaSample sample(Sine(440, 250, 0.5), c.room);
    manager_->ProcessSample(generation, &sample);
    EXPECT_EQ(static_cast<LONG>(c.expected), sample.GetActualDataLength());
    manager_->Flush();
    EXPECT_EQ(1, receiver.flushes);
    manager_->SetSampleReceiver(nullptr);
    EXPECT_EQ(0u, receiver.refs_);
  }
}

TEST_F(ASPManagerTest, SpectrumEvery40MsOnItsOwnThread) {
  manager_->ConnectSpectrum([this](const void* data, int count) {
    recorder_.OnSpectrum(data, count);
  });
  const int generation = manager_->TakeFilterGeneration();
  manager_->SetAudioFormat(Format(kAspRate, 2, 16));
  manager_->EnablePcmBuffer(true);
  Process(generation, Sine(1000, kAspRate, 0.5));

  ASSERT_TRUE(recorder_.WaitFor(11));
  const std::vector<base::TimeTicks> times = recorder_.times();
  // Ticks cannot come early; the first may come at any point of a period.
  // A time is taken when the spectrum arrives, which a loaded machine can
  // hold back after its tick: a period of room for one such late stamp still
  // tells a timer running too fast.
  EXPECT_GE((times[10] - times[1]).InMilliseconds(), 9 * 40 - 40);
  for (const std::string& name : recorder_.threads())
    EXPECT_EQ("ASPManager", name);
  const std::vector<float> spectrum = recorder_.spectra()[0];
  EXPECT_EQ(Spectrum::kMaxMagnitudes, static_cast<int>(spectrum.size()));
  EXPECT_NEAR(1000.0 * 2048 / kAspRate, MagnitudePeakBin(spectrum), 1.0);
}

class FakeRendererStats : public IAMAudioRendererStats {
 public:
  explicit FakeRendererStats(DWORD fullness) : fullness_(fullness) {}
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IAMAudioRendererStats)) {
      *out = static_cast<IAMAudioRendererStats*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  STDMETHODIMP_(ULONG) Release() override { return --refs; }
  STDMETHODIMP GetStatParam(DWORD param, DWORD* value, DWORD*) override {
    if (param != AM_AUDREND_STAT_PARAM_BUFFERFULLNESS)
      return E_INVALIDARG;
    *value = fullness_;
    return S_OK;
  }
  std::atomic<ULONG> refs{0};

 private:
  const DWORD fullness_;
};

// The spectrum is taken from the audio now leaving the renderer: the oldest
// 4096 frames of the renderer's queue, whose length its fullness tells.
TEST_F(ASPManagerTest, SpectrumFollowsTheRendererQueue) {
  const int generation = manager_->TakeFilterGeneration();
  manager_->SetAudioFormat(Format(kAspRate, 2, 16));
  manager_->EnablePcmBuffer(true);
  manager_->PostStreamingTask(true, generation);  // Stop the timer.
  DrainWorker();
  manager_->ConnectSpectrum([this](const void* data, int count) {
    recorder_.OnSpectrum(data, count);
  });

  // One second of 1 kHz, then the renderer's half second: 4096 frames of
  // 3 kHz followed by 1 kHz again.
  Process(generation, Sine(1000, kAspRate, 0.5));
  Process(generation, Sine(3000, 4096, 0.5));
  Process(generation, Sine(1000, kAspRate / 2 - 4096, 0.5));

  FakeRendererStats half_full(50);
  const struct {
    FakeRendererStats* stats;
    double hz;
  } cases[] = {{nullptr, 1000}, {&half_full, 3000}};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(cases[i].hz);
    manager_->AttachFilter(cases[i].stats);
    TickOnWorker();
    ASSERT_TRUE(recorder_.WaitFor(i + 1));
    EXPECT_NEAR(cases[i].hz * 2048 / kAspRate,
                MagnitudePeakBin(recorder_.spectra()[i]), 1.0);
  }
  manager_->AttachFilter(nullptr);
  EXPECT_EQ(0u, half_full.refs);

  // A flush empties the ring: nothing to analyse.
  manager_->Flush();
  EXPECT_EQ(0, manager_->RingStoredBytesForTesting());
  TickOnWorker();
  EXPECT_EQ(2u, recorder_.spectra().size());
}

// What the spectrum's receiver throws is reported from the timer's thread,
// and the next tick analyses again.
TEST_F(ASPManagerTest, AnExceptionInASpectrumTickIsReported) {
  RecordingExceptionListener listener;
  const int generation = manager_->TakeFilterGeneration();
  manager_->SetAudioFormat(Format(kAspRate, 2, 16));
  manager_->EnablePcmBuffer(true);
  manager_->PostStreamingTask(true, generation);  // Stop the timer.
  DrainWorker();
  auto thrown = std::make_shared<std::atomic<bool>>(false);
  manager_->ConnectSpectrum([this, thrown](const void* data, int count) {
    if (!thrown->exchange(true))
      throw std::bad_alloc();
    recorder_.OnSpectrum(data, count);
  });
  Process(generation, Sine(1000, kAspRate, 0.5));

  TickOnWorker();
  const std::vector<ExceptionRecord> records = listener.records();
  ASSERT_EQ(1u, records.size());
  EXPECT_EQ(std::bad_alloc().what(), records[0].what);
  EXPECT_EQ("ASPManager", records[0].thread);
  TickOnWorker();
  ASSERT_TRUE(recorder_.WaitFor(1));
  EXPECT_NEAR(1000.0 * 2048 / kAspRate,
              MagnitudePeakBin(recorder_.spectra()[0]), 1.0);
}

TEST_F(ASPManagerTest, RingIsSizedByTheFormat) {
  manager_->EnablePcmBuffer(true);
  EXPECT_EQ(0, manager_->RingCapacityForTesting());
  EXPECT_TRUE(manager_->HasSpectrumUnitForTesting());
  manager_->SetAudioFormat(Format(kAspRate, 2, 16));
  EXPECT_EQ(176440, manager_->ring_size_for_testing());
  EXPECT_EQ(176440, manager_->RingCapacityForTesting());
  manager_->EnablePcmBuffer(false);
  EXPECT_EQ(-1, manager_->RingCapacityForTesting());
  EXPECT_FALSE(manager_->HasSpectrumUnitForTesting());
}

TEST_F(ASPManagerTest, RingSizeOfADamagedFormatStaysAllocatable) {
  struct Case {
    const char* name;
    DWORD rate;
    WORD channels;
    WORD bits;
  };
  const Case cases[] = {
      {"rate of 4 GHz", 0xFFFFFFFF, 2, 16},
      {"65535 channels", kAspRate, 65535, 16},
      {"everything at its largest", 0xFFFFFFFF, 65535, 65535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = c.channels;
    format.nSamplesPerSec = c.rate;
    format.wBitsPerSample = c.bits;
    manager_->SetAudioFormat(format);
    EXPECT_GT(manager_->ring_size_for_testing(), 176440);
    EXPECT_LE(manager_->ring_size_for_testing(), 64 << 20);
  }
}

// The host may switch the ring off and on while the streaming thread
// writes to it.
TEST_F(ASPManagerTest, RingCanBeReplacedWhileStreaming) {
  const int generation = manager_->TakeFilterGeneration();
  manager_->SetAudioFormat(Format(kAspRate, 2, 16));
  std::atomic<bool> stop{false};
  std::thread streaming([&] {
    const std::vector<uint8_t> pcm = Sine(440, 256, 0.5);
    while (!stop)
      Process(generation, pcm);
  });
  for (int i = 0; i < 300; ++i)
    manager_->EnablePcmBuffer(i % 2 == 0);
  stop = true;
  streaming.join();
}

// The worker belongs to the manager, which stops it on destruction: a task
// queued there holding a reference could drop the last one on the worker,
// whose thread would then be stopped from itself. Every kind the manager
// queues is held back here, so none of them may count.
TEST_F(ASPManagerTest, QueuedWorkerTasksHoldNoReference) {
  manager_->EnablePcmBuffer(true);
  base::WaitableEvent held(false, false);
  base::WaitableEvent go_on(false, false);
  ASSERT_TRUE(manager_->PostTaskToWorkerForTesting(
      NewRunnableFunction(&HoldWorker, &held, &go_on)));
  held.Wait();
  const int generation = manager_->TakeFilterGeneration();
  manager_->EnablePcmBuffer(false);
  manager_->PostStreamingTask(false, generation);
  manager_->EnablePcmBuffer(true);
  manager_->NotifyNewSegment(0);
  manager_->PostStreamingTask(true, generation);
  Process(generation, Sine(1000, 64, 0.5));  // The new segment's tick.
  ASSERT_TRUE(manager_->PostTaskToWorkerForTesting(
      NewRunnableMethod(manager_, &ASPManager::OnChunkTimer)));
  EXPECT_EQ(1, manager_->ref_count_for_testing());
  go_on.Signal();
  DrainWorker();  // The held task is done with the events.
}

// Switching the ring off and on again while the graph runs must not freeze
// the spectrum until the next pause and run.
TEST_F(ASPManagerTest, ReenabledRingResumesTheSpectrumWhileRunning) {
  manager_->ConnectSpectrum([this](const void* data, int count) {
    recorder_.OnSpectrum(data, count);
  });
  const int generation = manager_->TakeFilterGeneration();
  manager_->SetAudioFormat(Format(kAspRate, 2, 16));
  manager_->EnablePcmBuffer(true);
  manager_->PostStreamingTask(false, generation);  // The graph runs.
  Process(generation, Sine(1000, kAspRate / 2, 0.5));
  ASSERT_TRUE(recorder_.WaitFor(1));

  manager_->EnablePcmBuffer(false);
  DrainWorker();
  const size_t before = recorder_.spectra().size();
  manager_->EnablePcmBuffer(true);
  Process(generation, Sine(1000, kAspRate / 2, 0.5));
  EXPECT_TRUE(recorder_.WaitFor(before + 2));
}

}  // namespace
