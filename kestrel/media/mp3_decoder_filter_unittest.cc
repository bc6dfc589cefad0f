// The MP3 decoder filter fed frame by frame by hand, rendering into a
// recorder: the times its output samples carry.

#include "kestrel/media/mp3_decoder_filter.h"

#include <vector>

#include "dshow_filters/test_filters.h"
#include "gtest/gtest.h"
#include "kestrel/foundation/fake_media_sample.h"
#include "kestrel/media/mp3_fixtures_test_util.h"
#include "kestrel/media/stub_output_pin_test_util.h"

namespace {

using dshow_test::FindPin;
using dshow_test::RecordingRenderer;
using Event = RecordingRenderer::Event;

// The division truncates 261224.49 to 261224 units of 100 ns. The LL keeps the product,
// 11520000000, from overflowing 32 bits.
constexpr REFERENCE_TIME kMp3Frame = 1152LL * 10000000 / 44100;
constexpr int64_t kBytesPerSecond = 44100 * 2 * 2;

CMediaType Layer3Type() {
  CMediaType type(&MEDIATYPE_Audio);
  GUID subtype = MEDIASUBTYPE_PCM;
  subtype.Data1 = 0x55;
  type.SetSubtype(&subtype);
  type.SetFormatType(&FORMAT_WaveFormatEx);
  WAVEFORMATEX format = {};
  format.wFormatTag = 0x55;
  format.nChannels = 2;
  format.nSamplesPerSec = 44100;
  format.nAvgBytesPerSec = 16000;
  format.nBlockAlign = 1;
  type.SetFormat(reinterpret_cast<const BYTE*>(&format), sizeof(format));
  return type;
}

// stub upstream -> decoder -> recorder, running without a clock.
class DecoderChain {
 public:
  DecoderChain() {
    HRESULT hr = S_OK;
    // The factory returns no reference of its own; this QueryInterface takes the one the
    // destructor releases.
    CreateMP3DecoderFilter(nullptr, &hr)
        ->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&decoder_));
    recorder_ = RecordingRenderer::CreateForAnyAudio();
    const CMediaType type = Layer3Type();
    EXPECT_EQ(
        S_OK,
        FindPin(decoder_, PINDIR_INPUT)->ReceiveConnection(&upstream_, &type));
    EXPECT_EQ(S_OK, FindPin(decoder_, PINDIR_OUTPUT)
                        ->Connect(recorder_->InputPin(), nullptr));
    // The downstream filter starts first, so it is running by the time the decoder can deliver.
    recorder_->Run(0);
    decoder_->Run(0);
    FindPin(decoder_, PINDIR_INPUT)
        ->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input_));
  }
  ~DecoderChain() {
    // Both filters stop before their pins part, and the input is disconnected explicitly because
    // upstream_ is a member that dies right after this body.
    input_->Release();
    decoder_->Stop();
    recorder_->Stop();
    FindPin(decoder_, PINDIR_OUTPUT)->Disconnect();
    recorder_->InputPin()->Disconnect();
    FindPin(decoder_, PINDIR_INPUT)->Disconnect();
    recorder_->Release();
    decoder_->Release();
  }

  HRESULT Push(IMediaSample* sample) { return input_->Receive(sample); }
  RecordingRenderer* recorder() { return recorder_; }

 private:
  StubOutputPin upstream_;
  IBaseFilter* decoder_ = nullptr;
  RecordingRenderer* recorder_ = nullptr;
  IMemInputPin* input_ = nullptr;
};

TEST(MP3DecoderFilterTest, OutputTimesRunOnFromEachInputSamplesStart) {
  const std::vector<uint8_t> mp3 = Mp3FixtureBytes(Mp3Kind::kCbrNoTag);
  if (mp3.empty())
    GTEST_SKIP() << "sox and lame are needed for the fixtures";
  const auto frames = WalkFrames(mp3, 0);
  ASSERT_GT(frames.size(), 20u);

  struct Case {
    const char* name;
    bool stamped;
    REFERENCE_TIME first_start;  // Of the stamped input frames.
  };
  const Case cases[] = {
      {"frames with times", true, 5 * 10000000LL},
      // Without times each call's output starts from -1.
      {"frames without times", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecoderChain chain;
    // Events() returns the whole history, so |seen| persists between pushes and the inner loop
    // looks just at what the latest push added.
    size_t seen = 0;
    int samples = 0;
    for (size_t i = 0; i < 20; ++i) {
      const auto& frame = frames[i];
      FakeMediaSample sample(std::vector<uint8_t>(
          mp3.begin() + frame.first, mp3.begin() + frame.first + frame.second));
      // Frame 1 of the stamped case starts at 50000000 + 261224 = 50261224.
      REFERENCE_TIME start =
          c.first_start + static_cast<REFERENCE_TIME>(i) * kMp3Frame;
      REFERENCE_TIME stop = start + kMp3Frame;
      if (c.stamped)
        sample.SetTime(&start, &stop);
      ASSERT_TRUE(SUCCEEDED(chain.Push(&sample)));
      // The recorder renders as it receives: what this call delivered
      // starts at its input's start (-1 without one) and runs on.
      const std::vector<Event> events = chain.recorder()->Events();
      // Set anew for each push, then moved to the end of each sample: several outputs of one input
      // must join without a gap.
      REFERENCE_TIME expected = c.stamped ? start : -1;
      for (; seen < events.size(); ++seen) {
        const Event& event = events[seen];
        if (event.kind != Event::kSample)
          continue;
        ++samples;
        ASSERT_TRUE(event.has_time);
        EXPECT_EQ(expected, event.start);
        // The same truncating division as in DeliverPcm, which is why equality can be exact.
        EXPECT_EQ(static_cast<int64_t>(event.bytes.size()) * 10000000 /
                      kBytesPerSecond,
                  event.stop - event.start);
        expected = event.stop;
      }
    }
    // A push may yield no output while the decoder gathers data, so fewer than 20 samples are
    // fine, but the checks above must not have passed on an empty list.
    EXPECT_GT(samples, 10);
  }
}

}  // namespace
