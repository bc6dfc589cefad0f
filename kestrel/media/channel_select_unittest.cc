// The channel selector between a WAVE splitter and a recorder: one channel
// on both sides, or both as they are.

#include "kestrel/media/channel_select.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "kestrel/media/splitter_chain_test_util.h"
#include "kestrel/media/wave_splitter.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

// Sets the mode before the filter joins a chain, so that even the first sample is handled in it.
// The returned pointer carries the reference taken by the query.
IBaseFilter* MakeSelector(int32_t mode) {
  HRESULT hr = S_OK;
  auto* selector = new ChannelSelect(&hr);
  EXPECT_EQ(S_OK, selector->SetChannel(mode));
  IBaseFilter* filter = nullptr;
  selector->NonDelegatingQueryInterface(IID_IBaseFilter,
                                        reinterpret_cast<void**>(&filter));
  return filter;
}

// Plays stereo files through the splitter and the selector and compares the bytes with a result
// built here. The channels hold different tones, 300 Hz and 900 Hz, so a copy from the wrong side
// shows.
TEST(ChannelSelectTest, CopiesOneChannelOverTheOther) {
  test_support::TempFolder dir;
  struct Format {
    const char* name;
    const char* bits;
    size_t sample_bytes;
  } formats[] = {{"16-bit", "16", 2}, {"24-bit", "24", 3}};
  for (const Format& format : formats) {
    SCOPED_TRACE(format.name);
    const std::string wav = dir.Path(std::string(format.name) + ".wav");
    const std::string raw = dir.Path(std::string(format.name) + ".raw");
    // The raw dump has the sample data without the WAVE header, which is what the chain should
    // deliver when nothing is copied.
    if (!RunQuietly(std::string("sox -n -r 8000 -c 2 -b ") + format.bits + " " +
                    wav + " synth 0.5 sine 300 sine 900") ||
        !RunQuietly("sox " + wav + " -t raw " + raw)) {
      GTEST_SKIP() << "sox is needed for the fixtures";
    }
    const std::vector<uint8_t> file = test_support::ReadFileBytes(raw);
    const size_t n = format.sample_bytes;
    // For -1, both channels, the expected bytes stay a plain copy of the dump.
    for (int32_t mode : {0, 1, -1}) {
      SCOPED_TRACE(mode);
      SplitterChain chain(dir.WidePath(std::string(format.name) + ".wav"),
                          &CreateWaveSplitter,
                          [mode] { return MakeSelector(mode); });
      ASSERT_EQ(S_OK, chain.Connect());
      const std::vector<uint8_t> got = chain.PlayToEnd();
      ASSERT_EQ(file.size(), got.size());
      std::vector<uint8_t> expected = file;
      if (mode != -1) {
        // Puts the chosen sample into both halves of each frame. With n = 3 and mode 1, the frame
        // at 6 takes bytes 9-11 and writes them to 6-8 and to 9-11. The source is |file| rather
        // than |expected|, so earlier writes cannot affect it.
        for (size_t at = 0; at + 2 * n <= expected.size(); at += 2 * n) {
          const size_t from = mode == 0 ? at : at + n;
          std::copy(file.begin() + from, file.begin() + from + n,
                    expected.begin() + at);
          std::copy(file.begin() + from, file.begin() + from + n,
                    expected.begin() + at + n);
        }
      }
      EXPECT_TRUE(expected == got);
    }
  }
}

// Mono and six-channel files must fail to connect. Their 16-bit PCM would otherwise pass
// CheckInputType, so the channel count is what is tested.
TEST(ChannelSelectTest, OnlyStereoConnects) {
  test_support::TempFolder dir;
  for (const char* channels : {"1", "6"}) {
    SCOPED_TRACE(channels);
    const std::string wav = dir.Path(std::string(channels) + ".wav");
    if (!RunQuietly(std::string("sox -n -r 8000 -b 16 -c ") + channels + " " +
                    wav + " synth 0.1 sine 300")) {
      GTEST_SKIP() << "sox is needed for the fixtures";
    }
    SplitterChain chain(dir.WidePath(std::string(channels) + ".wav"),
                        &CreateWaveSplitter, [] { return MakeSelector(-1); });
    EXPECT_TRUE(FAILED(chain.Connect()));
  }
}

TEST(ChannelSelectTest, ModesAndCount) {
  HRESULT hr = S_OK;
  auto* selector = new ChannelSelect(&hr);
  // The test's own reference, taken before the query. It keeps the object alive past
  // face->Release() until the matching NonDelegatingRelease.
  selector->NonDelegatingAddRef();
  IChannelSelect* face = nullptr;
  ASSERT_EQ(S_OK, selector->NonDelegatingQueryInterface(
                      IID_IChannelSelect, reinterpret_cast<void**>(&face)));
  uint8_t value = 0;
  EXPECT_EQ(S_OK, face->GetChannelCount(&value));
  EXPECT_EQ(2, value);
  EXPECT_EQ(S_OK, face->GetChannel(&value));
  EXPECT_EQ(255, value);  // Both channels at first.
  EXPECT_EQ(S_OK, face->SetChannel(1));
  // Only the low byte counts: 2 is refused and leaves the mode, 0x100 is 0.
  EXPECT_EQ(E_FAIL, face->SetChannel(2));
  EXPECT_EQ(S_OK, face->GetChannel(&value));
  EXPECT_EQ(1, value);
  EXPECT_EQ(S_OK, face->SetChannel(0x100));
  EXPECT_EQ(S_OK, face->GetChannel(&value));
  EXPECT_EQ(0, value);
  EXPECT_EQ(E_POINTER, face->GetChannel(nullptr));
  EXPECT_EQ(E_POINTER, face->GetChannelCount(nullptr));
  face->Release();
  selector->NonDelegatingRelease();
}

}  // namespace
