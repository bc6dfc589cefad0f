/*
 * Runs the extracter against a decoder that serves samples from memory, so that both ends of a
 * decode can be checked. The fixture owns the fake file, and each decoder that its factory makes
 * points to it. Read lengths and seek positions are logged there on the way in, while recorders at
 * the end of the chain keep what was delivered. A test therefore fills the file before it
 * extracts, and compares requests with results. The last two tests use the splitter and the sample
 * block directly, without a decoder.
 */
#include "kestrel/engine/analysis/audio_information_extracter.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "kestrel/engine/analysis/analysis_receivers_test_util.h"
#include "kestrel/engine/analysis/audio_channel_splitter.h"
#include "kestrel/engine/analysis/audio_sample.h"

namespace {

// A decoded "file" in memory, 16-bit interleaved.
struct FakeFile {
  AnalysisDecoder::Format format;
  std::vector<int16_t> pcm;
  std::vector<int> reads;  // Requested lengths, in bytes.
  bool fail_reads = false;
  // Last position passed to Seek, in units of 100 ns. It is only recorded: Read goes on from its
  // own offset.
  int64_t position = 0;
  int opens = 0;
};

// Reads start at the first sample for each new decoder, while the log in the shared file carries
// on. The file is not owned and must outlive the decoder.
class FakeDecoder : public AnalysisDecoder {
 public:
  explicit FakeDecoder(FakeFile* file) : file_(file) {}

  bool Open(const wchar_t* path) override {
    ++file_->opens;
    return std::wstring(path) == L"song.wav";
  }
  void Seek(int64_t position) override { file_->position = position; }
  // The length is logged before the failure check, so a failed read counts too. At the end of the
  // data the result is 0.
  int Read(void* buffer, int length) override {
    file_->reads.push_back(length);
    if (file_->fail_reads)
      return -1;
    const size_t bytes = file_->pcm.size() * 2;
    // 10000 stereo frames are 40000 bytes, so reads of 16000 bytes return 16000, 16000, 8000 and
    // then 0.
    const int n = static_cast<int>(std::min<size_t>(length, bytes - offset_));
    memcpy(buffer, reinterpret_cast<uint8_t*>(file_->pcm.data()) + offset_, n);
    offset_ += n;
    return n;
  }
  bool GetFormat(Format* format) override {
    *format = file_->format;
    return true;
  }

 private:
  FakeFile* const file_;
  size_t offset_ = 0;
};

class AudioInformationExtracterTest : public testing::Test {
 protected:
  // A stereo file whose left channel counts up from 0 and whose right
  // channel counts down from 0.
  void MakeFile(int rate, int channels, int frames) {
    file_.format.bits_per_sample = 16;
    file_.format.channels = channels;
    file_.format.samples_per_sec = rate;
    file_.format.bit_rate = rate * channels * 16 / 1000;
    // Duration in units of 100 ns: 441000 frames at 44100 Hz give 100000000, which is 10 seconds.
    // The product needs 64 bits.
    file_.format.duration = int64_t{frames} * 10000000 / rate;
    file_.pcm.clear();
    // The remainder keeps values within 16 bits, and in C++ it takes the sign of the dividend, so
    // the right channel stays at or below 0: frame 2999 holds 2999 and -2999.
    for (int f = 0; f < frames; ++f) {
      for (int c = 0; c < channels; ++c)
        file_.pcm.push_back(
            static_cast<int16_t>(c == 0 ? f % 30000 : -f % 30000));
    }
  }

  ComPtr<IAudioInformationExtracter> OpenExtracter() {
    IAudioInformationExtracter* raw = nullptr;
    EXPECT_EQ(
        S_OK,
        AudioInformationExtracter::Create(
            [this] { return std::make_unique<FakeDecoder>(&file_); }, &raw));
    // Create has already put one reference in the raw pointer; false makes the smart pointer take
    // that one over instead of adding another.
    ComPtr<IAudioInformationExtracter> extracter(raw, false);
    EXPECT_TRUE(extracter->Open(L"song.wav"));
    return extracter;
  }

  FakeFile file_;
};

TEST_F(AudioInformationExtracterTest, FormatAndOpen) {
  // The null result pointer is reported even though the factory is empty as well.
  EXPECT_EQ(E_POINTER, AudioInformationExtracter::Create(nullptr, nullptr));
  MakeFile(44100, 2, 441000);
  ComPtr<IAudioInformationExtracter> extracter = OpenExtracter();
  int bits = 0, channels = 0, rate = 0, bit_rate = 0;
  int64_t frames = 0;
  extracter->GetFormat(&bits, &channels, &rate, &frames, &bit_rate);
  EXPECT_EQ(16, bits);
  EXPECT_EQ(2, channels);
  EXPECT_EQ(44100, rate);
  // The decoder gives a duration and no frame count, so this number is worked out from 10 seconds
  // at 44100 Hz.
  EXPECT_EQ(441000, frames);
  // 44100 * 2 * 16 / 1000 is 1411.2, cut to whole kilobits.
  EXPECT_EQ(1411, bit_rate);
  // Each result is optional; a null pointer is skipped.
  extracter->GetFormat(nullptr, nullptr, nullptr, nullptr, nullptr);

  // A failed open keeps the file that was open.
  EXPECT_FALSE(extracter->Open(L"missing.wav"));
  EXPECT_TRUE(extracter->Seek(1.5));
  // 1.5 seconds in units of 100 ns.
  EXPECT_EQ(15000000, file_.position);

  ComPtr<IAudioInformationExtracter> unopened;
  {
    IAudioInformationExtracter* raw = nullptr;
    AudioInformationExtracter::Create(nullptr, &raw);
    unopened = ComPtr<IAudioInformationExtracter>(raw, false);
  }
  // An empty factory can make no decoder, so the extracter stays without a file and the calls
  // below have nothing to work on.
  EXPECT_FALSE(unopened->Open(L"song.wav"));
  EXPECT_FALSE(unopened->Seek(1.0));
  // A marker value: without a file, GetFormat must leave its results untouched.
  rate = 7;
  unopened->GetFormat(nullptr, nullptr, &rate, nullptr, nullptr);
  EXPECT_EQ(7, rate);
}

// 44100 Hz stereo to 11025 Hz mono for a receiver that wants multiples of
// 100 frames: factor 4, blocks of 4000 frames, 1000 frames out of each.
TEST_F(AudioInformationExtracterTest, ResamplesToMono) {
  MakeFile(44100, 2, 10000);
  ComPtr<IAudioInformationExtracter> extracter = OpenExtracter();
  ComPtr<SampleBlockRecorder> receiver(new SampleBlockRecorder(100));
  ASSERT_TRUE(extracter->ExtractResampled(16, 1, 11025, false, receiver.get()));
  // The receiver is told the rate after decimation, not the file's 44100.
  EXPECT_EQ(11025, receiver->prepared_rate);
  // The second 4 is the size of a 16-bit stereo frame in bytes, not the decimation factor.
  EXPECT_EQ(4000 * 4, file_.reads[0]);
  // Two whole blocks and the 2000-frame tail.
  ASSERT_EQ(3u, receiver->blocks.size());
  EXPECT_EQ(1000u, receiver->blocks[0].size());
  EXPECT_EQ(500u, receiver->blocks[2].size());
  // Left f and right -f average to 0 (integer division toward zero).
  for (int16_t v : receiver->blocks[1])
    EXPECT_EQ(0, v);

  MakeFile(44100, 1, 8000);
  // The samples were replaced, and opening again makes a new decoder that starts at their
  // beginning.
  extracter->Open(L"song.wav");
  ComPtr<SampleBlockRecorder> mono(new SampleBlockRecorder(100));
  ASSERT_TRUE(extracter->ExtractResampled(16, 1, 11025, false, mono.get()));
  ASSERT_EQ(2u, mono->blocks.size());
  // Block 1 starts at input frame 4000, so its second sample is input frame 4004. A mono file is
  // not mixed, so the value is the frame number itself.
  EXPECT_EQ(4004, mono->blocks[1][1]);  // Every fourth frame kept.
}

TEST_F(AudioInformationExtracterTest, RefusedResampling) {
  MakeFile(22050, 2, 10000);
  ComPtr<IAudioInformationExtracter> extracter = OpenExtracter();
  ComPtr<SampleBlockRecorder> receiver(new SampleBlockRecorder(100));
  EXPECT_FALSE(
      extracter->ExtractResampled(16, 2, 11025, false, receiver.get()));
  EXPECT_FALSE(extracter->ExtractResampled(8, 1, 11025, false, receiver.get()));
  // The output rate is above the file's.
  EXPECT_FALSE(
      extracter->ExtractResampled(16, 1, 44100, false, receiver.get()));
  EXPECT_FALSE(extracter->ExtractResampled(16, 1, 11025, false, nullptr));
  // Refusal has to come before any decoding, so that the file's position is not used up.
  EXPECT_TRUE(file_.reads.empty());
  EXPECT_TRUE(receiver->blocks.empty());
}

// The block is ten times the wish, as 512 gives 5120 frames. A wish of 0 leaves the size open, and
// a large fixed block is requested.
TEST_F(AudioInformationExtracterTest, BlockSizeFollowsTheReceiversWish) {
  const struct {
    int hint;
    int block_frames;
  } cases[] = {{512, 5120}, {0, 1048576}};
  for (const auto& c : cases) {
    MakeFile(44100, 2, 6000);
    // The log is shared by both cases, and the check below looks at its first entry.
    file_.reads.clear();
    ComPtr<IAudioInformationExtracter> extracter = OpenExtracter();
    ComPtr<SampleBlockRecorder> receiver(new SampleBlockRecorder(c.hint));
    const int map[] = {0};
    IUnknown* receivers[] = {receiver.get()};
    ASSERT_TRUE(extracter->ExtractChannel(map, 1, 0, receivers));
    ASSERT_FALSE(file_.reads.empty());
    // The full block is requested even when the file is shorter: for a wish of 0 that is 4194304
    // bytes from a file of 24000.
    EXPECT_EQ(c.block_frames * 4, file_.reads[0]) << c.hint;
  }
}

TEST_F(AudioInformationExtracterTest, ExtractsOneChannel) {
  MakeFile(44100, 2, 3000);
  ComPtr<IAudioInformationExtracter> extracter = OpenExtracter();
  ComPtr<SampleBlockRecorder> receiver(new SampleBlockRecorder(1000));
  const int map[] = {1};
  IUnknown* receivers[] = {receiver.get()};
  // Exactly one channel is accepted here; the receiver array has no second entry.
  EXPECT_FALSE(extracter->ExtractChannel(map, 2, 0, receivers));
  ASSERT_TRUE(extracter->ExtractChannel(map, 1, 0, receivers));
  // A wish of 1000 makes blocks of 10000 frames, so the whole file arrives as one short block.
  ASSERT_EQ(1u, receiver->blocks.size());
  ASSERT_EQ(3000u, receiver->blocks[0].size());
  EXPECT_EQ(-2999, receiver->blocks[0][2999]);
}

TEST_F(AudioInformationExtracterTest, FailedReadDeliversNothing) {
  MakeFile(44100, 2, 3000);
  file_.fail_reads = true;
  ComPtr<IAudioInformationExtracter> extracter = OpenExtracter();
  ComPtr<SampleBlockRecorder> receiver(new SampleBlockRecorder(100));
  const int map[] = {0};
  IUnknown* receivers[] = {receiver.get()};
  // True says that the chain was accepted, not that anything was decoded. The failed read ends the
  // run after one attempt.
  EXPECT_TRUE(extracter->ExtractChannel(map, 1, 0, receivers));
  EXPECT_EQ(1u, file_.reads.size());
  EXPECT_TRUE(receiver->blocks.empty());
}

// Each mapped channel has its own target.
TEST_F(AudioInformationExtracterTest, SpectrumPerChannel) {
  file_.format = {16, 2, 44100, 1411, 10240 * 10000000LL / 44100};
  // The tones make 64 and 200 whole cycles per 1024 samples, so each falls exactly on the bin of
  // that number.
  for (int n = 0; n < 10240; ++n) {
    file_.pcm.push_back(
        static_cast<int16_t>(lrint(8000 * sin(2 * M_PI * 64 * n / 1024))));
    file_.pcm.push_back(
        static_cast<int16_t>(lrint(8000 * sin(2 * M_PI * 200 * n / 1024))));
  }
  ComPtr<IAudioInformationExtracter> extracter = OpenExtracter();
  ComPtr<SpectrumPeakRecorder> left(new SpectrumPeakRecorder);
  ComPtr<SpectrumPeakRecorder> right(new SpectrumPeakRecorder);
  const int map[] = {0, 1};
  IUnknown* targets[] = {left.get(), right.get()};
  IUnknown* missing[] = {left.get(), nullptr};
  // One missing target refuses the whole call. It must not decode either, or the next call would
  // start at the end of the file.
  EXPECT_FALSE(extracter->ExtractSpectrum(map, 2, 1024, missing));
  ASSERT_TRUE(extracter->ExtractSpectrum(map, 2, 1024, targets));
  // 10240 frames hold ten transforms of 1024 points.
  EXPECT_EQ(10, left->count);
  EXPECT_EQ(10, right->count);
  EXPECT_EQ(64, left->peak_bins[9]);
  EXPECT_EQ(200, right->peak_bins[9]);
}

// The combined wish is the least common multiple, so 4 and 6 give 12. One receiver without a wish
// makes the result 0, one refusal makes it -1, and so does having no receivers.
TEST(AudioChannelSplitterTest, PrepareCombinesWishes) {
  const struct {
    std::vector<int> hints;
    int expected;
  } cases[] = {
      {{4, 6}, 12}, {{512, 1024}, 1024}, {{4, 0}, 0}, {{4, -1}, -1}, {{}, -1},
  };
  for (const auto& c : cases) {
    ComPtr<AudioChannelSplitter> splitter(new AudioChannelSplitter);
    const int map[] = {0, 1};
    splitter->SetChannelMap(2, map);
    for (int hint : c.hints) {
      ComPtr<SampleBlockRecorder> receiver(new SampleBlockRecorder(hint));
      EXPECT_TRUE(splitter->AddReceiver(receiver.get()));
    }
    EXPECT_EQ(c.expected, splitter->Prepare(44100));
  }
}

TEST(AudioSampleTest, InitAndShrink) {
  ComPtr<AudioSample> sample(new AudioSample);
  sample->Init(16, 2, 44100, 100);
  EXPECT_EQ(100, sample->GetFrames());
  sample->Init(0, 2, 44100, 50);  // Ignored.
  // A negative frame count is rejected like the zero bit depth above, and the earlier 100 frames
  // stay.
  sample->Init(16, 2, 44100, -1);
  EXPECT_EQ(100, sample->GetFrames());
  // The count can shrink but not grow.
  sample->SetFrames(101);
  EXPECT_EQ(100, sample->GetFrames());
  sample->SetFrames(40);
  EXPECT_EQ(40, sample->GetFrames());
}

}  // namespace
