// File analysis as a host gets it: export ordinal 7 of kestrel.so, which
// decodes through the library's decoder object. Blocks follow the
// receivers' wishes and carry what the decoder object (ordinal 2) decodes
// from the same file.

#include "kestrel/engine/decoder_ex_analysis_decoder.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "kestrel/engine/audio_analysis_interfaces.h"
#include "kestrel/engine/com_ptr.h"
#include "kestrel/engine/decoder_test_util.h"
#include "kestrel/engine/velk_unknown.h"

namespace {

using decoder_test::LoadedCore;
using decoder_test::TempFolder;
using decoder_test::Wide;

// Both types must match the signatures the library exports under the ordinals used in SetUp. The
// casts there hide a mismatch from the compiler.
typedef HRESULT(STDAPICALLTYPE* CreateExtracterFunction)(
    IAudioInformationExtracter**);
typedef HRESULT(STDAPICALLTYPE* CreateDecoderExFunction)(IDecoderEx**);

// Keeps its own copy of each block, so the test can compare contents after the extraction has
// returned. One class serves every case because its answer to Prepare is simply the hint the test
// chose.
class BlockRecorder : public velk::Unknown, public IAudioSampleReceiver {
 public:
  // The tests expect blocks of ten times the hint in output frames: 512 gives 5,120, and 100 gives
  // 1,000, which at a quarter of the rate come from 4,000 source frames. A hint of 0 expresses no
  // wish.
  explicit BlockRecorder(int hint) : hint_(hint) {}

  VELK_DECLARE_IUNKNOWN

  int STDMETHODCALLTYPE Prepare(int samples_per_sec) override {
    prepared_rate = samples_per_sec;
    return hint_;
  }
  bool STDMETHODCALLTYPE Receive(IAudioSample* sample) override {
    const int16_t* data = static_cast<const int16_t*>(sample->GetData());
    // Counts values, not frames: the size of an entry equals the frame count only for
    // single-channel output. The cast above holds for 16-bit samples alone.
    blocks.emplace_back(data,
                        data + sample->GetFrames() * sample->GetChannels());
    return true;
  }

  int prepared_rate = 0;
  std::vector<std::vector<int16_t>> blocks;

 private:
  const int hint_;
};

class AnalysisThroughDecoderTest : public ::testing::Test {
 protected:
  // A missing tool skips the test, while a missing library fails it. Either way the test body does
  // not run, so it can use both creation functions unchecked.
  void SetUp() override {
    if (!decoder_test::HaveSox() ||
        system("command -v lame >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "sox or lame is not installed";
    }
    ASSERT_TRUE(core_.loaded()) << "kestrel.so was not found";
    create_ = reinterpret_cast<CreateExtracterFunction>(core_.Ordinal(7));
    create_decoder_ =
        reinterpret_cast<CreateDecoderExFunction>(core_.Ordinal(2));
    ASSERT_TRUE(create_);
    ASSERT_TRUE(create_decoder_);
  }

  // One second of 16-bit stereo at |rate| as MP3, and the samples the
  // decoder object makes of it.
  std::string MakeFile(int rate, std::vector<int16_t>* samples) {
    // The names are fixed, so a second call within a test writes over the files of the first.
    const std::string wave = folder_.Path("analysis.wav");
    const std::string mp3 = folder_.Path("analysis.mp3");
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
    // returns void.
    EXPECT_TRUE(
        decoder_test::MakeWithSox("-r " + std::to_string(rate) + " -c 2 -b 16",
                                  wave, "synth 1 sine 200 sine 3000"));
    EXPECT_EQ(
        0,
        system(("lame --quiet -b 128 '" + wave + "' '" + mp3 + "'").c_str()));
    IDecoderEx* raw = nullptr;
    EXPECT_EQ(S_OK, create_decoder_(&raw));
    // With false the pointer takes over the reference that creation returned instead of adding
    // one.
    ComPtr<IDecoderEx> decoder(raw, false);
    EXPECT_TRUE(decoder->Open(Wide(mp3).c_str()));
    samples->clear();
    std::vector<int16_t> buffer(4096);
    int n = 0;
    // Read counts bytes while the vectors count 16-bit values: a full read of 8,192 bytes adds
    // 4,096 values, or 2,048 stereo frames.
    while ((n = decoder->Read(buffer.data(), 8192)) > 0)
      samples->insert(samples->end(), buffer.begin(), buffer.begin() + n / 2);
    return mp3;
  }

  ComPtr<IAudioInformationExtracter> Open(const std::string& path) {
    IAudioInformationExtracter* raw = nullptr;
    EXPECT_EQ(S_OK, create_(&raw));
    ComPtr<IAudioInformationExtracter> extracter(raw, false);
    EXPECT_TRUE(extracter->Open(Wide(path).c_str()));
    return extracter;
  }

  // The extracters are locals of the test bodies and so are released before these members; core_
  // in turn goes before folder_.
  TempFolder folder_;
  LoadedCore core_;
  CreateExtracterFunction create_ = nullptr;
  CreateDecoderExFunction create_decoder_ = nullptr;
};

TEST_F(AnalysisThroughDecoderTest, ResampledBlocks) {
  EXPECT_EQ(E_POINTER, create_(nullptr));
  std::vector<int16_t> pcm;
  const std::string path = MakeFile(44100, &pcm);
  // The length is taken from the decoder, since MP3 coding does not keep the exact 44,100 frames.
  // All expected block counts below derive from it.
  const size_t frames = pcm.size() / 2;
  ASSERT_GT(frames, 40000u);
  ComPtr<IAudioInformationExtracter> extracter = Open(path);
  int bits = 0, channels = 0, rate = 0, bit_rate = 0;
  extracter->GetFormat(&bits, &channels, &rate, nullptr, &bit_rate);
  EXPECT_EQ(16, bits);
  EXPECT_EQ(2, channels);
  EXPECT_EQ(44100, rate);
  EXPECT_EQ(128, bit_rate);

  ComPtr<BlockRecorder> stereo(new BlockRecorder(100));
  // Differs from the accepted request below only in asking for two channels.
  EXPECT_FALSE(extracter->ExtractResampled(16, 2, 11025, false, stereo.get()));
  EXPECT_TRUE(stereo->blocks.empty());

  // Every fourth frame, left and right averaged, from 4,000-frame blocks;
  // what is left at the end comes as a short block.
  ComPtr<BlockRecorder> receiver(new BlockRecorder(100));
  ASSERT_TRUE(extracter->ExtractResampled(16, 1, 11025, false, receiver.get()));
  EXPECT_EQ(11025, receiver->prepared_rate);
  const size_t full = frames / 4000;
  const size_t tail = frames % 4000;
  ASSERT_EQ(full + (tail ? 1 : 0), receiver->blocks.size());
  for (size_t b = 0; b < receiver->blocks.size(); ++b) {
    // The tail rounds up because its first frame is always taken: 5 frames left give frames 0 and
    // 4, and (5 + 3) / 4 = 2.
    ASSERT_EQ(b < full ? 1000u : (tail + 3) / 4, receiver->blocks[b].size());
    for (size_t i = 0; i < receiver->blocks[b].size(); ++i) {
      // 4,000 is a multiple of 4, so the choice of every fourth frame runs on unbroken from block
      // to block.
      const size_t frame = b * 4000 + i * 4;
      // The sum is formed as int and cannot overflow. Division rounds toward zero, so -1 and -2
      // average to -1, where a shift would give -2.
      const int want = (pcm[2 * frame] + pcm[2 * frame + 1]) / 2;
      ASSERT_EQ(want, receiver->blocks[b][i]) << "block " << b << " " << i;
    }
  }

  // A 22.05 kHz file cannot be brought up to 44.1 kHz.
  extracter = Open(MakeFile(22050, &pcm));
  ComPtr<BlockRecorder> up(new BlockRecorder(0));
  EXPECT_FALSE(extracter->ExtractResampled(16, 1, 44100, false, up.get()));
  EXPECT_TRUE(up->blocks.empty());
}

TEST_F(AnalysisThroughDecoderTest, ChannelBlocksFollowTheHint) {
  std::vector<int16_t> pcm;
  const std::string path = MakeFile(44100, &pcm);
  const size_t frames = pcm.size() / 2;
  ComPtr<IAudioInformationExtracter> extracter = Open(path);
  const int right[] = {1};

  // 5,120-frame blocks, the tail in a block of its own.
  ComPtr<BlockRecorder> receiver(new BlockRecorder(512));
  IUnknown* receivers[] = {receiver.get()};
  ASSERT_TRUE(extracter->ExtractChannel(right, 1, 0, receivers));
  // With 44,100 frames, for example, this would be 8 full blocks (40,960 frames) and a tail of
  // 3,140.
  const size_t full = frames / 5120;
  ASSERT_EQ(full + (frames % 5120 ? 1 : 0), receiver->blocks.size());
  std::vector<int16_t> joined;
  for (size_t b = 0; b < receiver->blocks.size(); ++b) {
    if (b < full)
      EXPECT_EQ(5120u, receiver->blocks[b].size());
    joined.insert(joined.end(), receiver->blocks[b].begin(),
                  receiver->blocks[b].end());
  }
  // Must hold before the loop, which indexes pcm by the length of joined.
  ASSERT_EQ(frames, joined.size());
  for (size_t i = 0; i < joined.size(); ++i)
    ASSERT_EQ(pcm[2 * i + 1], joined[i]) << "frame " << i;

  // The decoder stands at the end until it is moved back; no wish means
  // one block as large as the decoder gives.
  ComPtr<BlockRecorder> again(new BlockRecorder(0));
  IUnknown* again_receivers[] = {again.get()};
  ASSERT_TRUE(extracter->Seek(0));
  ASSERT_TRUE(extracter->ExtractChannel(right, 1, 0, again_receivers));
  ASSERT_EQ(1u, again->blocks.size());
  EXPECT_EQ(frames, again->blocks[0].size());
}

}  // namespace
