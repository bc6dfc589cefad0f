// The decoder object as a host gets it: export ordinal 2 of kestrel.so. WAVE
// files made by sox decode to exactly their PCM, whatever the read sizes;
// seeks restart from the new position; compressed streams go through a
// decoder; files that cannot be decoded leave no graph behind.

#include "kestrel/decoder_ex_interface.h"

#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "kestrel/engine/decoding/decoder_test_util.h"
#include "kestrel/foundation/com_ptr.h"
#include "support/temp_folder.h"

namespace {

using decoder_test::LoadedCore;

// Has to match the export's real signature: Ordinal returns an untyped pointer, and the cast to
// this type checks nothing.
typedef HRESULT(STDAPICALLTYPE* CreateDecoderExFunction)(IDecoderEx**);

class DecoderExTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!decoder_test::HaveSox())
      GTEST_SKIP() << "sox is not installed";
    ASSERT_TRUE(core_.loaded()) << "kestrel.so was not found";
    create_ = reinterpret_cast<CreateDecoderExFunction>(core_.Ordinal(2));
    ASSERT_TRUE(create_);
  }

  ComPtr<IDecoderEx> NewDecoder() {
    IDecoderEx* decoder = nullptr;
    EXPECT_EQ(S_OK, create_(&decoder));
    // The export already took the caller's reference; a second one here would keep the decoder
    // alive past the test.
    return ComPtr<IDecoderEx>(decoder, false);
  }

  // Reads until a short read, in pieces of |piece| bytes.
  static std::vector<uint8_t> ReadAll(IDecoderEx* decoder, int piece) {
    std::vector<uint8_t> all;
    std::vector<uint8_t> buffer(piece);
    while (true) {
      const int n = decoder->Read(buffer.data(), piece);
      EXPECT_GE(n, 0);
      if (n <= 0)
        break;
      all.insert(all.end(), buffer.begin(), buffer.begin() + n);
      // A short read means the end. When the length is an exact multiple of |piece|, no read comes
      // up short, and one further read returning 0 ends the loop instead.
      if (n < piece)
        break;
    }
    return all;
  }

  // |seconds| of a 44.1 kHz stereo tone at 128 kbit/s; empty without lame.
  std::string MakeMp3(const std::string& name, int seconds) {
    if (system("command -v lame >/dev/null 2>&1") != 0)
      return std::string();
    const std::string wave = folder_.Path(name + ".wav");
    const std::string mp3 = folder_.Path(name + ".mp3");
    // A failed encode gives the same empty path as a missing lame, so the callers skip on both.
    if (!decoder_test::MakeWithSox(
            "-r 44100 -c 2 -b 16", wave,
            "synth " + std::to_string(seconds) + " sine 440 sine 660") ||
        system(("lame --quiet -b 128 '" + wave + "' '" + mp3 + "'").c_str()) !=
            0) {
      return std::string();
    }
    return mp3;
  }

  // Members go in reverse order, so the library is unloaded before the folder object is destroyed.
  // Decoders are locals of the test bodies and are released earlier still, while their code is
  // loaded.
  test_support::TempFolder folder_;
  LoadedCore core_;
  CreateDecoderExFunction create_ = nullptr;
};

// The piece sizes reach the end in different ways. 123,480 bytes in thousands finish with a short
// read of 480, 5,600 bytes in sevens make 800 full reads and then a 0, and the 201,600 bytes of
// the 24-bit file fit into one read.
TEST_F(DecoderExTest, WaveDecodesToItsPcm) {
  struct Case {
    const char* options;
    int bits;
    int channels;
    int rate;
    int piece;  // Bytes per read.
  } cases[] = {
      {"-r 44100 -c 2 -b 16 -e signed-integer", 16, 2, 44100, 1000},
      {"-r 8000 -c 1 -b 8 -e unsigned-integer", 8, 1, 8000, 7},
      {"-r 48000 -c 2 -b 24 -e signed-integer", 24, 2, 48000, 1 << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    // The cases share one file name. The decoder is a local of the loop body, so it is released
    // before sox writes the next tone.wav.
    const std::string path = folder_.Path("tone.wav");
    ASSERT_TRUE(decoder_test::MakeWithSox(c.options, path,
                                          "synth 0.7 sine 440 sine 660"));
    std::vector<uint8_t> pcm;
    ASSERT_TRUE(decoder_test::ReadWaveData(path, &pcm));

    ComPtr<IDecoderEx> decoder = NewDecoder();
    ASSERT_TRUE(decoder->Open(test_support::Wide(path).c_str()));
    CoreMediaInfo info = {};
    decoder->GetFormat(&info);
    EXPECT_EQ(c.bits, info.bits_per_sample);
    EXPECT_EQ(c.channels, info.channels);
    EXPECT_EQ(c.rate, info.sample_rate);
    EXPECT_EQ(0, info.is_float);
    // 0.7 seconds in units of 100 nanoseconds.
    EXPECT_EQ(7000000, info.duration);

    EXPECT_EQ(pcm, ReadAll(decoder.get(), c.piece));
    // The end stays the end.
    uint8_t byte = 0;
    EXPECT_EQ(0, decoder->Read(&byte, 1));
  }
}

TEST_F(DecoderExTest, SeekRestartsFromTheNewPosition) {
  const std::string path = folder_.Path("seek.wav");
  // The tone sweeps from 300 to 900 Hz, so the bytes differ along the file and a seek to the wrong
  // place shows in the comparison.
  ASSERT_TRUE(decoder_test::MakeWithSox("-r 8000 -c 2 -b 16", path,
                                        "synth 1 sine 300-900"));
  std::vector<uint8_t> pcm;
  ASSERT_TRUE(decoder_test::ReadWaveData(path, &pcm));
  ComPtr<IDecoderEx> decoder = NewDecoder();
  ASSERT_TRUE(decoder->Open(test_support::Wide(path).c_str()));

  // A partly read sample is dropped by the seek.
  std::vector<uint8_t> buffer(100);
  ASSERT_EQ(100, decoder->Read(buffer.data(), 100));
  // Forward to 0.5 s, back to 0.2 s, then on to 0.8 s. From the second pass on, each seek also has
  // to revive a stream that was read to its end.
  for (int64_t seconds_x10 : {5, 2, 8}) {
    SCOPED_TRACE(seconds_x10);
    decoder->Seek(seconds_x10 * 1000000);
    // A tenth of a second is 800 frames, so 5 gives 5 * 800 * 4 = 16,000, which leaves 16,000 of
    // the file's 32,000 bytes.
    const size_t offset = seconds_x10 * 800 * 4;  // 4-byte frames.
    const std::vector<uint8_t> rest = ReadAll(decoder.get(), 333);
    // Fatal on a mismatch, because std::equal below takes its length from |rest| alone and would
    // run past |pcm| if |rest| were longer.
    ASSERT_EQ(pcm.size() - offset, rest.size());
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), pcm.begin() + offset));
    // Reading has moved the position on since the seek, so only a lower bound is checked.
    EXPECT_GE(decoder->GetPosition(), seconds_x10 * 1000000);
  }
}

TEST_F(DecoderExTest, CompressedWaveGoesThroughADecoder) {
  const std::string path = folder_.Path("adpcm.wav");
  const std::string reference = folder_.Path("reference.wav");
  ASSERT_TRUE(decoder_test::MakeWithSox("-r 11025 -c 1 -e ima-adpcm", path,
                                        "synth 0.5 sine 500"));
  // sox decodes the same ADPCM file, which gives a reference for the decoder's output; the
  // original tone would not do, as the coding loses detail.
  ASSERT_TRUE(
      decoder_test::ConvertWithSox(path, "-e signed-integer -b 16", reference));
  std::vector<uint8_t> pcm;
  ASSERT_TRUE(decoder_test::ReadWaveData(reference, &pcm));

  ComPtr<IDecoderEx> decoder = NewDecoder();
  ASSERT_TRUE(decoder->Open(test_support::Wide(path).c_str()));
  CoreMediaInfo info = {};
  decoder->GetFormat(&info);
  EXPECT_EQ(16, info.bits_per_sample);
  EXPECT_EQ(1, info.channels);
  EXPECT_EQ(11025, info.sample_rate);
  const std::vector<uint8_t> decoded = ReadAll(decoder.get(), 4096);
  ASSERT_EQ(pcm.size(), decoded.size());
  for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
    // Joined low byte first; the cast restores the sign, so FF FF becomes 65,535 and then -1.
    const int16_t want = static_cast<int16_t>(pcm[i] | (pcm[i + 1] << 8));
    const int16_t got =
        static_cast<int16_t>(decoded[i] | (decoded[i + 1] << 8));
    // Two ADPCM decoders may round differently, so one step of the 16-bit scale is allowed.
    ASSERT_NEAR(want, got, 1) << "sample " << i / 2;
  }
}

TEST_F(DecoderExTest, TruncatedFileEndsTheRead) {
  const std::string whole = folder_.Path("whole.wav");
  const std::string cut = folder_.Path("cut.wav");
  ASSERT_TRUE(decoder_test::MakeWithSox("-r 8000 -c 1 -b 16", whole,
                                        "synth 1 sine 440"));
  // The header still promises 16,000 bytes of data.
  ASSERT_EQ(0,
            system(("head -c 6044 '" + whole + "' > '" + cut + "'").c_str()));
  ComPtr<IDecoderEx> decoder = NewDecoder();
  ASSERT_TRUE(decoder->Open(test_support::Wide(cut).c_str()));
  std::vector<uint8_t> buffer(16000);
  const int n = decoder->Read(buffer.data(), 16000);
  // With a 44-byte header the cut file keeps 6,000 bytes of samples. Only an upper bound is asked
  // for: the read may stop before the cut but must not add bytes beyond it.
  EXPECT_LE(n, 6000);
}

TEST_F(DecoderExTest, Mp3GoesThroughADecoder) {
  const std::string mp3 = MakeMp3("song", 2);
  if (mp3.empty())
    GTEST_SKIP() << "lame is not installed";

  ComPtr<IDecoderEx> decoder = NewDecoder();
  ASSERT_TRUE(decoder->Open(test_support::Wide(mp3).c_str()));
  CoreMediaInfo info = {};
  decoder->GetFormat(&info);
  EXPECT_EQ(16, info.bits_per_sample);
  EXPECT_EQ(2, info.channels);
  EXPECT_EQ(44100, info.sample_rate);
  // In kbit/s here, whereas GetInstantMediaInfoFromSource gives bits per second.
  EXPECT_EQ(128, info.bit_rate);
  EXPECT_EQ(0, info.is_float);
  // The tolerance of 500,000 units is 50 ms, a little under two MP3 frames of 1,152 samples at
  // 44.1 kHz.
  EXPECT_NEAR(20000000, info.duration, 500000);
  // About two seconds of 4-byte frames, give or take the coder's padding.
  const std::vector<uint8_t> pcm = ReadAll(decoder.get(), 10000);
  // The slack is four MP3 frames of 4,608 bytes each, so 18,432 bytes around the expected 352,800.
  EXPECT_NEAR(2 * 44100 * 4, static_cast<double>(pcm.size()), 4 * 4 * 1152);
}

TEST_F(DecoderExTest, NothingOpenAnswersNothing) {
  const std::string noise = folder_.Path("noise.wav");
  ASSERT_EQ(0, system(("head -c 5000 /dev/urandom > '" + noise + "'").c_str()));
  const std::string good = MakeMp3("good", 1);
  if (good.empty())
    GTEST_SKIP() << "lame is not installed";

  EXPECT_EQ(E_POINTER, create_(nullptr));
  ComPtr<IDecoderEx> decoder = NewDecoder();
  // One decoder takes both failures in turn, so the first must leave it fit for another Open.
  for (const std::string& path : {folder_.Path("missing.wav"), noise}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(decoder->Open(test_support::Wide(path).c_str()));
    uint8_t buffer[16];
    EXPECT_EQ(-1, decoder->Read(buffer, sizeof(buffer)));
    EXPECT_EQ(-1, decoder->GetPosition());
    CoreMediaInfo info = {};
    // 77 is a marker: without a graph, GetFormat must leave the caller's struct as it was.
    info.channels = 77;
    decoder->GetFormat(&info);
    EXPECT_EQ(77, info.channels);
    // Checks only that a seek without a graph returns.
    decoder->Seek(0);
  }
  EXPECT_FALSE(decoder->Open(nullptr));

  // A failed open after a good one drops the good graph as well.
  ASSERT_TRUE(decoder->Open(test_support::Wide(good).c_str()));
  EXPECT_FALSE(decoder->Open(test_support::Wide(noise).c_str()));
  uint8_t byte = 0;
  EXPECT_EQ(-1, decoder->Read(&byte, 1));
}

TEST_F(DecoderExTest, ReplacingAndReleasingAGraphThatWaitsForAReader) {
  const std::string path = MakeMp3("long", 5);
  if (path.empty())
    GTEST_SKIP() << "lame is not installed";
  // Each object has its own thread; none waits for data nobody reads.
  ComPtr<IDecoderEx> first = NewDecoder();
  ComPtr<IDecoderEx> second = NewDecoder();
  ASSERT_TRUE(first->Open(test_support::Wide(path).c_str()));
  ASSERT_TRUE(second->Open(test_support::Wide(path).c_str()));
  uint8_t buffer[64];
  ASSERT_EQ(64, first->Read(buffer, sizeof(buffer)));
  // Five seconds are about 882,000 bytes, of which 64 were read, so this Open replaces a graph
  // that still has data to hand over. A Receive left waiting for the reader would hang the test
  // here, or at the end, where |second| is released without a single read.
  ASSERT_TRUE(first->Open(test_support::Wide(path).c_str()));
  ASSERT_EQ(64, first->Read(buffer, sizeof(buffer)));
}

}  // namespace
