// File analysis as a host gets it: export ordinal 7 of kestrel.so, which
// decodes through the library's decoder object. On a sox-made WAVE file,
// blocks follow the receivers' wishes and carry the file's own samples.

#include "kestrel/engine/analysis/decoder_ex_analysis_decoder.h"

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "kestrel/audio_analysis_interfaces.h"
#include "kestrel/engine/analysis/analysis_receivers_test_util.h"
#include "kestrel/engine/decoding/decoder_test_util.h"
#include "kestrel/foundation/com_ptr.h"
#include "support/temp_folder.h"

namespace {

using decoder_test::LoadedCore;

typedef HRESULT(STDAPICALLTYPE* CreateExtracterFunction)(
    IAudioInformationExtracter**);

class AnalysisThroughDecoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!decoder_test::HaveSox())
      GTEST_SKIP() << "sox is not installed";
    ASSERT_TRUE(core_.loaded()) << "kestrel.so was not found";
    create_ = reinterpret_cast<CreateExtracterFunction>(core_.Ordinal(7));
    ASSERT_TRUE(create_);
  }

  // One second of 16-bit stereo at |rate| and its samples.
  std::string MakeFile(int rate, std::vector<int16_t>* samples) {
    const std::string path = folder_.Path("analysis.wav");
    EXPECT_TRUE(
        decoder_test::MakeWithSox("-r " + std::to_string(rate) + " -c 2 -b 16",
                                  path, "synth 1 sine 200 sine 3000"));
    std::vector<uint8_t> pcm;
    EXPECT_TRUE(decoder_test::ReadWaveData(path, &pcm));
    samples->resize(pcm.size() / 2);
    memcpy(samples->data(), pcm.data(), samples->size() * 2);
    return path;
  }

  ComPtr<IAudioInformationExtracter> Open(const std::string& path) {
    IAudioInformationExtracter* raw = nullptr;
    EXPECT_EQ(S_OK, create_(&raw));
    ComPtr<IAudioInformationExtracter> extracter(raw, false);
    EXPECT_TRUE(extracter->Open(test_support::Wide(path).c_str()));
    return extracter;
  }

  test_support::TempFolder folder_;
  LoadedCore core_;
  CreateExtracterFunction create_ = nullptr;
};

TEST_F(AnalysisThroughDecoderTest, ResampledBlocks) {
  EXPECT_EQ(E_POINTER, create_(nullptr));
  std::vector<int16_t> pcm;
  const std::string path = MakeFile(44100, &pcm);
  const size_t frames = pcm.size() / 2;
  ASSERT_EQ(44100u, frames);
  ComPtr<IAudioInformationExtracter> extracter = Open(path);
  int bits = 0, channels = 0, rate = 0;
  int64_t total_frames = 0;
  extracter->GetFormat(&bits, &channels, &rate, &total_frames, nullptr);
  EXPECT_EQ(16, bits);
  EXPECT_EQ(2, channels);
  EXPECT_EQ(44100, rate);
  EXPECT_EQ(44100, total_frames);

  ComPtr<SampleBlockRecorder> stereo(new SampleBlockRecorder(100));
  EXPECT_FALSE(extracter->ExtractResampled(16, 2, 11025, false, stereo.get()));
  EXPECT_TRUE(stereo->blocks.empty());

  // Every fourth frame, left and right averaged, from 4,000-frame blocks:
  // eleven blocks of 1,000 frames, and the last 100 input frames as a
  // short block of 25.
  ComPtr<SampleBlockRecorder> receiver(new SampleBlockRecorder(100));
  ASSERT_TRUE(extracter->ExtractResampled(16, 1, 11025, false, receiver.get()));
  EXPECT_EQ(11025, receiver->prepared_rate);
  ASSERT_EQ(12u, receiver->blocks.size());
  for (size_t b = 0; b < receiver->blocks.size(); ++b) {
    ASSERT_EQ(b < 11 ? 1000u : 25u, receiver->blocks[b].size());
    for (size_t i = 0; i < receiver->blocks[b].size(); ++i) {
      const size_t frame = b * 4000 + i * 4;
      const int want = (pcm[2 * frame] + pcm[2 * frame + 1]) / 2;
      ASSERT_EQ(want, receiver->blocks[b][i]) << "block " << b << " " << i;
    }
  }

  // A 22.05 kHz file cannot be brought up to 44.1 kHz.
  extracter = Open(MakeFile(22050, &pcm));
  ComPtr<SampleBlockRecorder> up(new SampleBlockRecorder(0));
  EXPECT_FALSE(extracter->ExtractResampled(16, 1, 44100, false, up.get()));
  EXPECT_TRUE(up->blocks.empty());
}

TEST_F(AnalysisThroughDecoderTest, ChannelBlocksFollowTheHint) {
  std::vector<int16_t> pcm;
  const std::string path = MakeFile(44100, &pcm);
  const size_t frames = pcm.size() / 2;
  ComPtr<IAudioInformationExtracter> extracter = Open(path);
  const int right[] = {1};

  // Eight 5,120-frame blocks, the last 3,140 frames in a block of their
  // own.
  ComPtr<SampleBlockRecorder> receiver(new SampleBlockRecorder(512));
  IUnknown* receivers[] = {receiver.get()};
  ASSERT_TRUE(extracter->ExtractChannel(right, 1, 0, receivers));
  ASSERT_EQ(9u, receiver->blocks.size());
  std::vector<int16_t> joined;
  for (size_t b = 0; b < receiver->blocks.size(); ++b) {
    EXPECT_EQ(b < 8 ? 5120u : 3140u, receiver->blocks[b].size());
    joined.insert(joined.end(), receiver->blocks[b].begin(),
                  receiver->blocks[b].end());
  }
  ASSERT_EQ(frames, joined.size());
  for (size_t i = 0; i < joined.size(); ++i)
    ASSERT_EQ(pcm[2 * i + 1], joined[i]) << "frame " << i;

  // The decoder stands at the end until it is moved back; no wish means
  // one block as large as the decoder gives.
  ComPtr<SampleBlockRecorder> again(new SampleBlockRecorder(0));
  IUnknown* again_receivers[] = {again.get()};
  ASSERT_TRUE(extracter->Seek(0));
  ASSERT_TRUE(extracter->ExtractChannel(right, 1, 0, again_receivers));
  ASSERT_EQ(1u, again->blocks.size());
  EXPECT_EQ(frames, again->blocks[0].size());
}

TEST_F(AnalysisThroughDecoderTest, SpectraOfTheLeftChannel) {
  std::vector<int16_t> pcm;
  ComPtr<IAudioInformationExtracter> extracter = Open(MakeFile(44100, &pcm));
  // 10,240-frame blocks of ten 1,024-point spectra each; the last 3,140
  // frames hold three more.
  ComPtr<SpectrumPeakRecorder> target(new SpectrumPeakRecorder);
  IUnknown* targets[] = {target.get()};
  const int left[] = {0};
  ASSERT_TRUE(extracter->ExtractSpectrum(left, 1, 1024, targets));
  ASSERT_EQ(43u, target->peak_bins.size());
  // 200 Hz lies between bins 4 and 5 (43 Hz each).
  for (int bin : target->peak_bins) {
    EXPECT_GE(bin, 4);
    EXPECT_LE(bin, 5);
  }
}

}  // namespace
