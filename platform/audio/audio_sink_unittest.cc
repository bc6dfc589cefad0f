#include "platform/audio/audio_sink.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/audio/le_bytes.h"
#include "platform/audio/null_output.h"
#include "platform/audio/wav_capture_output.h"
#include "platform/dshow/wave/wave_file_layout.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace platform {
namespace audio {
namespace {

class AudioSinkTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    path_ = folder_.Path("out.wav");
  }

  // The 16-bit samples of the capture's data chunk.
  std::vector<int16_t> Captured() {
    const std::vector<uint8_t> file = test_support::ReadFileBytes(path_);
    WaveFileLayout layout;
    EXPECT_EQ(WaveParseResult::kOk,
              layout.Parse(
                  [&file](uint64_t offset, void* buffer, size_t size) {
                    size_t n = offset < file.size()
                                   ? std::min(size, file.size() - offset)
                                   : 0;
                    memcpy(buffer, file.data() + offset, n);
                    return static_cast<int64_t>(n);
                  },
                  file.size()));
    std::vector<int16_t> samples(layout.data_length() / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
      samples[i] =
          static_cast<int16_t>(ReadLe16(&file[layout.data_offset() + 2 * i]));
    }
    return samples;
  }

  test_support::TempFolder folder_;
  std::string path_;
};

TEST_F(AudioSinkTest, CaptureHoldsTheSamplesAfterVolumeAndBalance) {
  PcmFormat stereo{SampleType::kSigned16, 2, 8000, 0};
  AudioSink sink;
  ASSERT_TRUE(
      sink.OpenWith(std::make_unique<WavCaptureOutput>(path_, 20.0), stereo));
  struct Step {
    LONG volume;
    LONG balance;
    int16_t left;
    int16_t right;
  };
  const Step steps[] = {
      {0, 0, 20000, -20000}, {-10000, 0, 0, 0},     {-602, 0, 10000, -10000},
      {0, 10000, 0, -20000}, {0, -10000, 20000, 0}, {-602, 602, 5000, -10000},
  };
  const int frames = 400;
  std::vector<uint8_t> block(frames * 4);
  for (int f = 0; f < frames; ++f) {
    WriteLe16(&block[f * 4], static_cast<uint16_t>(20000));
    WriteLe16(&block[f * 4 + 2], static_cast<uint16_t>(-20000));
  }
  for (const Step& step : steps) {
    sink.set_volume(step.volume);
    sink.set_balance(step.balance);
    ASSERT_EQ(AudioSink::RenderResult::kOk, sink.Render(block.data(), frames));
  }
  ASSERT_TRUE(sink.Drain());
  EXPECT_EQ(static_cast<int64_t>(6) * frames * 10000000 / 8000,
            sink.PlayedTime());
  sink.Close();

  std::vector<int16_t> samples = Captured();
  ASSERT_EQ(6u * frames * 2, samples.size());
  for (size_t s = 0; s < 6; ++s) {
    SCOPED_TRACE(s);
    for (int f = 0; f < frames; f += 97) {
      // Within 1 % of the full-scale value.
      EXPECT_NEAR(steps[s].left, samples[(s * frames + f) * 2], 200);
      EXPECT_NEAR(steps[s].right, samples[(s * frames + f) * 2 + 1], 200);
    }
  }
  // Untouched samples are passed bit for bit.
  EXPECT_EQ(20000, samples[0]);
  EXPECT_EQ(-20000, samples[1]);
  // Out-of-range settings are held to the range.
  sink.set_volume(5);
  sink.set_balance(-20000);
  EXPECT_EQ(0, sink.volume());
  EXPECT_EQ(-10000, sink.balance());
}

TEST_F(AudioSinkTest, CloseInterruptsABlockedRenderAndKeepsTheClock) {
  PcmFormat mono{SampleType::kSigned16, 1, 8000, 0};
  AudioSink sink;
  ASSERT_TRUE(sink.OpenWith(std::make_unique<NullOutput>(10.0), mono));
  std::vector<uint8_t> second(8000 * 2);
  ASSERT_EQ(AudioSink::RenderResult::kOk, sink.Render(second.data(), 800));
  ASSERT_TRUE(sink.Drain());
  EXPECT_EQ(1000000, sink.PlayedTime());
  sink.Pause();
  std::thread renderer([&] {
    EXPECT_EQ(AudioSink::RenderResult::kInterrupted,
              sink.Render(second.data(), 8000));
  });
  while (sink.BufferFullnessPercent() < 20)
    std::this_thread::yield();
  sink.Close();
  renderer.join();
  EXPECT_FALSE(sink.is_open());
  EXPECT_EQ(1000000, sink.PlayedTime());
  EXPECT_EQ(AudioSink::RenderResult::kNotOpen, sink.Render(second.data(), 1));
}

}  // namespace
}  // namespace audio
}  // namespace platform
