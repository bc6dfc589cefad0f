/*
 * Drives the filter through real pin connections, with a stub pin upstream and a recording
 * renderer downstream, and checks what the renderer received. Chain owns one such graph and takes
 * it from connection to teardown; the fixture owns the manager, which two chains share in the last
 * test. Tests connect or run a chain, push hand-made samples into its input and compare the
 * recorded bytes, times and flags with values worked out from frame counts. The format checks call
 * the filter directly.
 */
#include "kestrel/engine/asp/audio_signal_processing_filter.h"

#include <string.h>

#include <vector>

#include "dshow_filters/test_filters.h"
#include "gtest/gtest.h"
#include "kestrel/engine/asp/asp_manager.h"
#include "kestrel/engine/modules/engine_test_util.h"
#include "kestrel/foundation/fake_media_sample.h"
#include "kestrel/media/stub_output_pin_test_util.h"
#include "kestrel/pcm_sample_receiver.h"

namespace {

constexpr int kFilterRate = 44100;
constexpr LONG kFrame = 4;  // 16-bit stereo.
// 8 buffers of a fifteenth of a second; each output sample is half of one.
constexpr LONG kBufferBytes = kFilterRate / 15 * kFrame;
// The buffer is 2940 frames of 4 bytes, or 11760 bytes, so a piece is 5880 bytes or 1470 frames.
constexpr LONG kChunkBytes = kBufferBytes / 2;

// The defaults describe a format the filter accepts. Tests change one or more arguments to reach a
// limit or to imitate a damaged header.
CMediaType PcmType(int channels = 2, int bits = 16, DWORD rate = kFilterRate) {
  CMediaType type(&MEDIATYPE_Audio);
  type.SetSubtype(&MEDIASUBTYPE_PCM);
  type.SetFormatType(&FORMAT_WaveFormatEx);
  WAVEFORMATEX format = {};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = static_cast<WORD>(channels);
  format.nSamplesPerSec = rate;
  format.wBitsPerSample = static_cast<WORD>(bits);
  format.nBlockAlign = 0;  // Recomputed by the filter.
  type.SetFormat(reinterpret_cast<const BYTE*>(&format), sizeof(format));
  return type;
}

// i * 13 alone would repeat every 256 bytes. The i / 251 term shifts the pattern as it goes, so
// lost, repeated or swapped pieces show up in a comparison.
std::vector<uint8_t> Ramp(size_t bytes) {
  std::vector<uint8_t> data(bytes);
  for (size_t i = 0; i < bytes; ++i)
    data[i] = static_cast<uint8_t>(i * 13 + i / 251);
  return data;
}

using dshow_test::RecordingRenderer;
using Sample = RecordingRenderer::Event;

// The samples the renderer got, in order.
std::vector<Sample> Samples(RecordingRenderer* renderer) {
  // The renderer records other kinds of event as well, and these are left out so that indexes
  // count audio samples only.
  std::vector<Sample> samples;
  for (const Sample& event : renderer->Events()) {
    if (event.kind == Sample::kSample)
      samples.push_back(event);
  }
  return samples;
}

// Shortens every buffer by one frame, as a host's sample receiver may.
class ShorteningReceiver : public IPcmSampleReceiver {
 public:
  STDMETHODIMP QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The counts are constants because the receiver lives on the test's stack: references taken and
  // released must not delete it.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP Flush() override { return S_OK; }
  // Reports a new length and leaves the audio and the output buffer untouched. The filter then has
  // to take its times from the reported length.
  STDMETHODIMP Process(const void*,
                       int length,
                       void*,
                       int* out_length,
                       int,
                       int,
                       int,
                       bool) override {
    *out_length = length - kFrame;
    return S_OK;
  }
};

// One filter wired between a stub upstream pin and a renderer.
class Chain {
 public:
  explicit Chain(ASPManager* manager) {
    HRESULT hr = E_FAIL;
    filter_ = new AudioSignalProcessingFilter(manager, &hr);
    EXPECT_EQ(S_OK, hr);
    // Takes the reference that the destructor gives back.
    filter_->NonDelegatingAddRef();
    // Answers the renderer statistics, as the audio renderer would.
    renderer_ = RecordingRenderer::CreateWithRendererStats(10);
  }
  // Both filters stop before any pin is disconnected, since DirectShow pins refuse to disconnect
  // while their filter is active. The references go last, because the pins belong to the filters.
  ~Chain() {
    filter_->Stop();
    renderer_->Stop();
    filter_->GetPin(1)->Disconnect();
    renderer_->GetPin(0)->Disconnect();
    filter_->GetPin(0)->Disconnect();
    renderer_->NonDelegatingRelease();
    filter_->NonDelegatingRelease();
  }

  // The input goes first: the filter offers its output the input's type and has none to offer
  // before that.
  HRESULT Connect(const CMediaType& type = PcmType()) {
    HRESULT hr = filter_->GetPin(0)->ReceiveConnection(&upstream_, &type);
    if (FAILED(hr))
      return hr;
    return filter_->GetPin(1)->Connect(renderer_->GetPin(0), nullptr);
  }
  void Run(const CMediaType& type = PcmType()) {
    ASSERT_EQ(S_OK, Connect(type));
    // The renderer starts before the filter that feeds it, so it is ready when the first sample
    // arrives.
    renderer_->Run(0);
    filter_->Run(0);
  }
  // Hands the sample over through IMemInputPin, as an upstream filter would, and returns what
  // Receive answered. The call goes through the pin, so the pin's own checks run too.
  HRESULT Push(IMediaSample* sample) {
    IMemInputPin* input = nullptr;
    filter_->GetPin(0)->QueryInterface(IID_IMemInputPin,
                                       reinterpret_cast<void**>(&input));
    const HRESULT hr = input->Receive(sample);
    input->Release();
    return hr;
  }

  AudioSignalProcessingFilter* filter() { return filter_; }
  RecordingRenderer* renderer() { return renderer_; }

 private:
  // A member, so it is still alive while the destructor body disconnects the input pin from it.
  StubOutputPin upstream_;
  AudioSignalProcessingFilter* filter_;
  RecordingRenderer* renderer_;
};

class AudioSignalProcessingFilterTest : public testing::Test {
 protected:
  AudioSignalProcessingFilterTest() : manager_(new ASPManager) {
    // The fixture's own reference keeps the manager alive after the chains in a test body are
    // gone.
    manager_->AddRef();
  }
  ~AudioSignalProcessingFilterTest() override { manager_->Release(); }

  // Declared before manager_, and so constructed before the manager is created and destroyed after
  // it is released.
  ScopedLibraryActivation library_;
  ASPManager* const manager_;
};

TEST_F(AudioSignalProcessingFilterTest, AcceptsIntegerPcmOnly) {
  Chain chain(manager_);
  AudioSignalProcessingFilter* filter = chain.filter();
  CMediaType float_type = PcmType();
  float_type.SetSubtype(&MEDIASUBTYPE_IEEE_FLOAT);
  CMediaType no_format = PcmType();
  no_format.SetFormatType(&GUID_NULL);
  CMediaType cut_short = PcmType();
  // Copied out first, because SetFormat replaces the block these bytes come from. Eight bytes end
  // after the sample rate, before the bit depth, and are fewer than the 16 the filter requires.
  const std::vector<BYTE> head(cut_short.Format(), cut_short.Format() + 8);
  cut_short.SetFormat(head.data(), 8);
  struct Case {
    const char* name;
    CMediaType type;
    HRESULT expected;
  };
  // Limits are tested from both sides where it matters: 768000 Hz passes and 768001 fails, and 33
  // channels is one more than allowed.
  const Case cases[] = {
      {"16-bit stereo", PcmType(), S_OK},
      {"32-bit, 8 channels, 768 kHz", PcmType(8, 32, 768000), S_OK},
      {"float", float_type, E_FAIL},
      {"no format block", no_format, E_FAIL},
      {"format cut short", cut_short, E_FAIL},
      {"no channels", PcmType(0, 16), E_FAIL},
      {"4 bits", PcmType(2, 4), E_FAIL},
      // Headers no real file has; their sizes overflow later arithmetic.
      {"rate of 4 GHz", PcmType(2, 16, 0xFFFFFFFF), E_FAIL},
      {"rate above 768 kHz", PcmType(2, 16, 768001), E_FAIL},
      {"65535 channels", PcmType(65535, 16), E_FAIL},
      {"33 channels", PcmType(33, 16), E_FAIL},
      {"64-bit integers", PcmType(2, 64), E_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, filter->CheckInputType(&c.type));
  }
  CMediaType types[2] = {PcmType(), float_type};
  // Names only the major type. Subtype and format type stay GUID_NULL, which the filter takes as
  // open.
  CMediaType any_output(&MEDIATYPE_Audio);
  EXPECT_EQ(S_OK, filter->CheckTransform(&types[0], &any_output));
  // The output is the same as in the line above, so the refusal comes from the float input.
  EXPECT_EQ(S_FALSE, filter->CheckTransform(&types[1], &any_output));

  CMediaType offered;
  EXPECT_EQ(E_UNEXPECTED, filter->GetMediaType(0, &offered));
  ASSERT_EQ(S_OK, chain.Connect());
  EXPECT_EQ(E_INVALIDARG, filter->GetMediaType(-1, &offered));
  EXPECT_EQ(VFW_S_NO_MORE_ITEMS, filter->GetMediaType(1, &offered));
  EXPECT_EQ(S_OK, filter->GetMediaType(0, &offered));
  // The type comes back as the input pin received it, including the block size of 0; the filter
  // corrects only its own copy.
  EXPECT_TRUE(offered == PcmType());
}

TEST_F(AudioSignalProcessingFilterTest, ConnectingAsksForEightFifteenths) {
  Chain chain(manager_);
  ASSERT_EQ(S_OK, chain.Connect());
  // The sizes the two pins agreed on are read back from the allocator the renderer's input pin
  // ended up with.
  IMemAllocator* allocator = chain.renderer()->InputPin()->Allocator();
  ALLOCATOR_PROPERTIES props = {};
  ASSERT_EQ(S_OK, allocator->GetProperties(&props));
  EXPECT_EQ(8, props.cBuffers);
  EXPECT_EQ(kBufferBytes, props.cbBuffer);
  // The manager learnt the format: its ring is sized by it.
  EXPECT_EQ(2 * (16 * (kFilterRate + 10) / 8),
            manager_->ring_size_for_testing());
}

// Below 15 Hz a fifteenth of a second holds no whole frame: the buffers
// still take one, and the audio passes.
TEST_F(AudioSignalProcessingFilterTest, RatesBelowFifteenHertzStillPlay) {
  // Each of these rates divided by 15 gives 0 in integer arithmetic, which the filter raises to
  // one frame.
  for (DWORD rate : {1u, 8u, 14u}) {
    SCOPED_TRACE(rate);
    Chain chain(manager_);
    chain.Run(PcmType(2, 16, rate));
    ALLOCATOR_PROPERTIES props = {};
    ASSERT_EQ(S_OK,
              chain.renderer()->InputPin()->Allocator()->GetProperties(&props));
    EXPECT_EQ(kFrame, props.cbBuffer);
    const std::vector<uint8_t> pcm = Ramp(3 * kFrame);
    FakeMediaSample input(pcm);
    REFERENCE_TIME start = 0, stop = 3 * UNITS / rate;
    input.SetTime(&start, &stop);
    ASSERT_EQ(S_OK, chain.Push(&input));
    const std::vector<Sample> out = Samples(chain.renderer());
    // A buffer holds one frame and half of it rounds up to one, so three frames leave as three
    // samples. At 8 Hz the third runs from 2500000 to 3750000.
    ASSERT_EQ(3u, out.size());
    EXPECT_EQ(2 * UNITS / rate, out[2].start);
    EXPECT_EQ(3 * UNITS / rate, out[2].stop);
  }
}

TEST_F(AudioSignalProcessingFilterTest, RepacksIntoHalfBuffersStampedByCount) {
  Chain chain(manager_);
  chain.Run();
  const std::vector<uint8_t> pcm = Ramp(kFilterRate * kFrame / 2);  // 0.5 s.
  FakeMediaSample input(pcm);
  REFERENCE_TIME start = 20000000, stop = 25000000;
  input.SetTime(&start, &stop);
  // The mark makes the filter take this sample's start, 2 seconds, as the base of its times.
  input.SetDiscontinuity(TRUE);
  ASSERT_EQ(S_OK, chain.Push(&input));

  const std::vector<Sample> out = Samples(chain.renderer());
  // Half a second is 88200 bytes, which makes 15 pieces of 5880 bytes with nothing left over.
  ASSERT_EQ(static_cast<size_t>((pcm.size() + kChunkBytes - 1) / kChunkBytes),
            out.size());
  std::vector<uint8_t> joined;
  int64_t frames = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_LE(out[i].bytes.size(), static_cast<size_t>(kChunkBytes));
    // Expected times are worked out from the running frame total, as the filter does it. Adding up
    // rounded durations would drift by a unit now and then.
    EXPECT_EQ(start + frames * UNITS / kFilterRate, out[i].start);
    frames += out[i].bytes.size() / kFrame;
    EXPECT_EQ(start + frames * UNITS / kFilterRate, out[i].stop);
    // One input discontinuity must mark one output sample, not every piece cut from it.
    EXPECT_EQ(i == 0, out[i].discontinuity);
    joined.insert(joined.end(), out[i].bytes.begin(), out[i].bytes.end());
  }
  EXPECT_EQ(pcm, joined);  // At volume 100 the chain leaves it as it was.
}

TEST_F(AudioSignalProcessingFilterTest, AudioBeforeTheSegmentStartIsDropped) {
  Chain chain(manager_);
  chain.Run();
  // A seek landed 0.1 s into this sample: it starts at -0.1 s.
  const std::vector<uint8_t> pcm = Ramp(kFilterRate * kFrame / 4);
  FakeMediaSample input(pcm);
  // A quarter of a second, from -0.1 s to 0.15 s, in units of 100 ns.
  REFERENCE_TIME start = -1000000, stop = 1500000;
  input.SetTime(&start, &stop);
  input.SetDiscontinuity(TRUE);
  ASSERT_EQ(S_OK, chain.Push(&input));

  const std::vector<Sample> out = Samples(chain.renderer());
  ASSERT_FALSE(out.empty());
  // Whole chunks ending at or before 0 are gone; the first one kept
  // straddles 0 and carries the discontinuity.
  EXPECT_LE(out[0].start, 0);
  EXPECT_GT(out[0].stop, 0);
  EXPECT_TRUE(out[0].discontinuity);
  size_t kept = 0;
  for (const Sample& s : out)
    kept += s.bytes.size();
  // Here 3 * 5880 = 17640 bytes are dropped. The remainder check proves that no piece was trimmed,
  // and the comparison after it that the kept audio resumes at the right byte.
  const size_t dropped = pcm.size() - kept;
  EXPECT_EQ(0u, dropped % kChunkBytes);
  EXPECT_TRUE(std::equal(out[0].bytes.begin(), out[0].bytes.end(),
                         pcm.begin() + dropped));
}

TEST_F(AudioSignalProcessingFilterTest, ShortenedSamplesMoveTheTimes) {
  Chain chain(manager_);
  ShorteningReceiver receiver;
  manager_->SetSampleReceiver(&receiver);
  chain.Run();
  // The input carries no time, so the new segment sets the clock to 0.
  chain.filter()->NewSegment(0, 50000000, 1.0);
  FakeMediaSample input(Ramp(2 * kChunkBytes));
  ASSERT_EQ(S_OK, chain.Push(&input));
  // Taken out before the receiver goes out of scope, since the fixture's manager outlives it.
  manager_->SetSampleReceiver(nullptr);

  const std::vector<Sample> out = Samples(chain.renderer());
  ASSERT_EQ(2u, out.size());
  // Each piece of 1470 frames comes back as 1469. The first sample ends at 333106 and the second
  // at 666213, so the times close up over the removed frames.
  const int64_t frames = kChunkBytes / kFrame - 1;
  EXPECT_EQ(frames * kFrame, static_cast<int64_t>(out[0].bytes.size()));
  EXPECT_EQ(0, out[0].start);
  EXPECT_EQ(frames * UNITS / kFilterRate, out[0].stop);
  EXPECT_EQ(out[0].stop, out[1].start);
  EXPECT_EQ(2 * frames * UNITS / kFilterRate, out[1].stop);
}

// A graph being torn down must not disturb the one that replaced it.
TEST_F(AudioSignalProcessingFilterTest, OnlyTheNewestFilterTalksToTheManager) {
  // Turned on so that the ring's byte count can show whose audio was taken in.
  manager_->EnablePcmBuffer(true);
  Chain old_graph(manager_);
  // Built second, so it holds the newer generation. The order of these two declarations decides
  // which graph is current.
  Chain new_graph(manager_);
  EXPECT_FALSE(old_graph.filter()->IsCurrent());
  EXPECT_TRUE(new_graph.filter()->IsCurrent());

  old_graph.Run();  // Streaming starts: the old filter attaches nothing.
  EXPECT_FALSE(manager_->HasRendererStatsForTesting());
  new_graph.Run();
  EXPECT_TRUE(manager_->HasRendererStatsForTesting());

  // Audio of the old graph passes unprocessed and stays out of the ring.
  manager_->SetAmplifierVolume(200);
  // Every sample is 0x0101, small but not zero: silence would look the same after amplification
  // and prove nothing.
  const std::vector<uint8_t> quiet(kChunkBytes, 0x01);
  FakeMediaSample old_sample(quiet);
  ASSERT_EQ(S_OK, old_graph.Push(&old_sample));
  EXPECT_EQ(quiet, Samples(old_graph.renderer()).at(0).bytes);
  EXPECT_EQ(0, manager_->RingStoredBytesForTesting());
  FakeMediaSample new_sample(quiet);
  ASSERT_EQ(S_OK, new_graph.Push(&new_sample));
  EXPECT_NE(quiet, Samples(new_graph.renderer()).at(0).bytes);
  // One piece is stored, although both graphs have now pushed one.
  EXPECT_EQ(kChunkBytes, manager_->RingStoredBytesForTesting());

  // Only the current filter's flush reaches the manager.
  old_graph.filter()->BeginFlush();
  old_graph.filter()->EndFlush();
  EXPECT_EQ(kChunkBytes, manager_->RingStoredBytesForTesting());
  new_graph.filter()->BeginFlush();
  new_graph.filter()->EndFlush();
  EXPECT_EQ(0, manager_->RingStoredBytesForTesting());

  // Disconnecting goes through BreakConnect, which detaches the statistics only for the current
  // filter. The old graph's teardown must therefore leave the new renderer's in place.
  old_graph.filter()->Stop();
  old_graph.filter()->GetPin(1)->Disconnect();
  EXPECT_TRUE(manager_->HasRendererStatsForTesting());
  new_graph.filter()->Stop();
  new_graph.filter()->GetPin(1)->Disconnect();
  EXPECT_FALSE(manager_->HasRendererStatsForTesting());
}

}  // namespace
