#include "platform/audio/audio_sink.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/audio/le_bytes.h"
#include "platform/audio/null_output.h"
#include "platform/audio/wav_capture_output.h"
#include "platform/dshow/wave/wave_file_layout.h"
#include "support/blocking_call.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace platform {
namespace audio {
namespace {

// An output whose queue plays only when the test says so. Write blocks
// while the queue is full, and counts how often it started to wait.
class DrivenOutput : public AudioOutput {
 public:
  DrivenOutput(int64_t buffer, bool takes_back)
      : buffer_(buffer), takes_back_(takes_back) {}

  bool Open(const PcmFormat& wanted, PcmFormat* accepted) override {
    format_ = wanted;
    *accepted = wanted;
    return true;
  }
  size_t Write(const void* data, size_t frames) override {
    if (on_write_)
      on_write_(++write_calls_);
    std::unique_lock<std::mutex> lock(mu_);
    const auto* bytes = static_cast<const uint8_t*>(data);
    const size_t frame_bytes = format_.BytesPerFrame();
    const uint64_t interruptions = interruptions_;
    size_t done = 0;
    while (done < frames && interruptions == interruptions_) {
      if (static_cast<int64_t>(queue_.size() / frame_bytes) < buffer_) {
        queue_.insert(queue_.end(), bytes + done * frame_bytes,
                      bytes + (done + 1) * frame_bytes);
        ++done;
        continue;
      }
      if (nudged_) {
        nudged_ = false;
        break;
      }
      ++waits_;
      changed_.notify_all();
      changed_.wait(lock);
    }
    return done;
  }
  void Pause() override {}
  void Resume() override {}
  void Flush() override {
    std::lock_guard<std::mutex> lock(mu_);
    ++interruptions_;
    queue_.clear();
    changed_.notify_all();
  }
  bool Drain() override { return true; }
  int64_t TakeBack(int64_t frames) override {
    if (on_take_back_)
      on_take_back_();
    std::lock_guard<std::mutex> lock(mu_);
    const size_t frame_bytes = format_.BytesPerFrame();
    const int64_t taken =
        takes_back_ ? std::min<int64_t>(frames, queue_.size() / frame_bytes)
                    : 0;
    queue_.resize(queue_.size() - taken * frame_bytes);
    changed_.notify_all();
    return taken;
  }
  void Nudge() override {
    std::lock_guard<std::mutex> lock(mu_);
    nudged_ = true;
    changed_.notify_all();
  }
  int64_t FramesPlayed() override { return 0; }
  int64_t FramesQueued() override { return 0; }
  int64_t BufferFrames() const override { return buffer_; }
  void Close() override { Flush(); }
  bool DeviceLost() const override { return false; }
  std::string Name() const override { return "driven"; }

  // Plays |frames| queued frames and returns their 16-bit samples.
  std::vector<int16_t> Play(size_t frames) {
    std::lock_guard<std::mutex> lock(mu_);
    const size_t bytes =
        std::min(queue_.size(), frames * format_.BytesPerFrame());
    std::vector<int16_t> samples(bytes / 2);
    for (size_t i = 0; i < samples.size(); ++i)
      samples[i] = static_cast<int16_t>(queue_[2 * i] | queue_[2 * i + 1] << 8);
    queue_.erase(queue_.begin(), queue_.begin() + bytes);
    changed_.notify_all();
    return samples;
  }
  // Waits until Write has begun |count| waits for room in all.
  bool WaitForWaits(int count) {
    std::unique_lock<std::mutex> lock(mu_);
    return changed_.wait_for(lock, std::chrono::seconds(10),
                             [&] { return waits_ >= count; });
  }
  void set_on_take_back(std::function<void()> hook) {
    on_take_back_ = std::move(hook);
  }
  // Runs |hook| with the call's number as each Write begins, before the
  // output looks at anything.
  void set_on_write(std::function<void(int)> hook) {
    on_write_ = std::move(hook);
  }

 private:
  const int64_t buffer_;
  const bool takes_back_;
  PcmFormat format_;
  std::function<void()> on_take_back_;
  std::function<void(int)> on_write_;
  int write_calls_ = 0;
  std::mutex mu_;
  std::condition_variable changed_;
  std::deque<uint8_t> queue_;
  uint64_t interruptions_ = 0;
  bool nudged_ = false;
  int waits_ = 0;
};

// 8 kHz stereo frames of (20000, -20000); 800 are one piece of the sink.
constexpr int kPiece = 800;
std::vector<uint8_t> LoudBlock(int frames) {
  std::vector<uint8_t> block(frames * 4);
  for (int f = 0; f < frames; ++f) {
    WriteLe16(&block[f * 4], static_cast<uint16_t>(20000));
    WriteLe16(&block[f * 4 + 2], static_cast<uint16_t>(-20000));
  }
  return block;
}

TEST(AudioSinkGainTest, AChangeIsHeardAfterThePieceThatIsPlaying) {
  const PcmFormat stereo{SampleType::kSigned16, 2, 8000, 0};
  struct Gain {
    LONG volume;
    LONG balance;
  };
  struct Sound {
    int16_t left;
    int16_t right;
  };
  struct Case {
    const char* name;
    bool takes_back;
    // One change each, from the gain the queue was written with.
    Gain from;
    Gain to;
    // What the queue written before the change, and what comes after it,
    // sound like.
    Sound queued;
    Sound after;
  };
  const Case cases[] = {
      {"volume",
       true,
       {kVolumeSilence, 0},
       {-602, 0},
       {10000, -10000},
       {10000, -10000}},
      {"balance", true, {0, 0}, {0, 10000}, {0, -20000}, {0, -20000}},
      {"an output that cannot take back keeps the queue",
       false,
       {kVolumeSilence, 0},
       {-602, 0},
       {0, 0},
       {10000, -10000}},
  };
  const std::vector<uint8_t> block = LoudBlock(2 * kPiece);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto owned = std::make_unique<DrivenOutput>(2 * kPiece, c.takes_back);
    DrivenOutput* output = owned.get();
    AudioSink sink;
    sink.set_volume(c.from.volume);
    sink.set_balance(c.from.balance);
    ASSERT_TRUE(sink.OpenWith(std::move(owned), stereo));
    // A full queue, as a start or a seek writes it before the fade-in.
    ASSERT_EQ(AudioSink::RenderResult::kOk,
              sink.Render(block.data(), 2 * kPiece));
    std::thread renderer([&] {
      EXPECT_EQ(AudioSink::RenderResult::kOk,
                sink.Render(block.data(), kPiece));
    });
    ASSERT_TRUE(output->WaitForWaits(1));
    // The render blocked for room takes the change up at once.
    sink.set_volume(c.to.volume);
    sink.set_balance(c.to.balance);
    ASSERT_TRUE(output->WaitForWaits(2));
    const std::vector<int16_t> queued = output->Play(2 * kPiece);
    renderer.join();
    const std::vector<int16_t> after = output->Play(kPiece);
    ASSERT_EQ(4u * kPiece, queued.size());
    ASSERT_EQ(2u * kPiece, after.size());
    for (size_t f = 0; f < queued.size() / 2; f += 131) {
      EXPECT_NEAR(c.queued.left, queued[2 * f], 200) << f;
      EXPECT_NEAR(c.queued.right, queued[2 * f + 1], 200) << f;
    }
    EXPECT_NEAR(c.after.left, after[0], 200);
    EXPECT_NEAR(c.after.right, after[1], 200);
    EXPECT_NEAR(c.after.left, after[after.size() - 2], 200);
  }
}

TEST(AudioSinkGainTest, FlushOrCloseDuringTheRewriteDropsIt) {
  const PcmFormat stereo{SampleType::kSigned16, 2, 8000, 0};
  const std::vector<uint8_t> block = LoudBlock(kPiece);
  for (bool close : {false, true}) {
    SCOPED_TRACE(close ? "close" : "flush");
    auto owned = std::make_unique<DrivenOutput>(2 * kPiece, true);
    DrivenOutput* output = owned.get();
    AudioSink sink;
    sink.set_volume(kVolumeSilence);
    ASSERT_TRUE(sink.OpenWith(std::move(owned), stereo));
    ASSERT_EQ(AudioSink::RenderResult::kOk, sink.Render(block.data(), kPiece));
    output->set_on_take_back([&] {
      if (close)
        sink.Close();
      else
        sink.Flush();
    });
    sink.set_volume(kVolumeFull);
    EXPECT_EQ(AudioSink::RenderResult::kInterrupted,
              sink.Render(block.data(), kPiece));
    if (close) {
      // The output went with the session.
      EXPECT_EQ(AudioSink::RenderResult::kNotOpen,
                sink.Render(block.data(), kPiece));
      continue;
    }
    output->set_on_take_back(nullptr);
    // Neither the frames taken back nor the rest of the piece came after.
    EXPECT_TRUE(output->Play(kPiece).empty());
    ASSERT_EQ(AudioSink::RenderResult::kOk, sink.Render(block.data(), kPiece));
    const std::vector<int16_t> played = output->Play(2 * kPiece);
    ASSERT_EQ(2u * kPiece, played.size());
    EXPECT_EQ(20000, played[0]);
    EXPECT_EQ(-20000, played.back());
  }
}

// A flush that comes as one of a render's writes begins (the output has not
// seen it, the sink had looked before) ends the render: neither that write
// nor a later piece of it is left in the output.
TEST(AudioSinkFlushTest, AFlushAsAWriteBeginsEndsTheRender) {
  const PcmFormat stereo{SampleType::kSigned16, 2, 8000, 0};
  const std::vector<uint8_t> block = LoudBlock(3 * kPiece);
  for (int flushed_at : {1, 2}) {
    SCOPED_TRACE(flushed_at);
    auto owned = std::make_unique<DrivenOutput>(4 * kPiece, true);
    DrivenOutput* output = owned.get();
    AudioSink sink;
    sink.set_volume(kVolumeFull);
    ASSERT_TRUE(sink.OpenWith(std::move(owned), stereo));
    output->set_on_write([&](int call) {
      if (call == flushed_at)
        sink.Flush();
    });
    EXPECT_EQ(AudioSink::RenderResult::kInterrupted,
              sink.Render(block.data(), 3 * kPiece));
    EXPECT_TRUE(output->Play(3 * kPiece).empty());
    // The next render plays.
    ASSERT_EQ(AudioSink::RenderResult::kOk, sink.Render(block.data(), kPiece));
    EXPECT_EQ(2u * kPiece, output->Play(kPiece).size());
  }
}

// A stop flushes the sink and leaves its output paused, with nobody to
// resume it. A render that the flush came before (as one of its writes
// began, or after its caller took the epoch under the caller's lock) must
// end, and leave nothing, instead of filling the emptied output and waiting
// there for good.
TEST(AudioSinkFlushTest, AFlushBeforeARenderWritesEndsIt) {
  const PcmFormat stereo{SampleType::kSigned16, 2, 8000, 0};
  const std::vector<uint8_t> block = LoudBlock(kPiece);
  enum class Before { kWrite, kRenderFlushed, kRenderReopened };
  const struct {
    const char* name;
    Before before;
  } kCases[] = {
      {"flushed as a write begins", Before::kWrite},
      {"flushed after the epoch was taken", Before::kRenderFlushed},
      {"closed and opened after the epoch was taken", Before::kRenderReopened},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Half a piece of room: a write of a piece fills it and would wait.
    auto owned = std::make_unique<DrivenOutput>(kPiece / 2, true);
    DrivenOutput* output = owned.get();
    AudioSink sink;
    sink.set_volume(kVolumeFull);
    ASSERT_TRUE(sink.OpenWith(std::move(owned), stereo));
    const uint64_t epoch = sink.Epoch();
    bool flushed = false;
    if (c.before == Before::kWrite) {
      output->set_on_write([&](int) {
        if (!flushed)
          sink.Flush();
        flushed = true;
      });
    } else if (c.before == Before::kRenderFlushed) {
      sink.Flush();
    } else {
      owned = std::make_unique<DrivenOutput>(kPiece / 2, true);
      output = owned.get();
      ASSERT_TRUE(sink.OpenWith(std::move(owned), stereo));
    }
    test_support::BlockingCall render(
        [&] {
          return static_cast<int64_t>(sink.Render(block.data(), kPiece, epoch));
        },
        [&] { output->Close(); });
    int64_t result = -1;
    ASSERT_TRUE(render.Await(&result)) << "the render waited for good";
    EXPECT_EQ(static_cast<int64_t>(AudioSink::RenderResult::kInterrupted),
              result);
    EXPECT_TRUE(output->Play(kPiece).empty());
  }
}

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
    // Played before the next change, which would rewrite what is queued.
    ASSERT_TRUE(sink.Drain());
  }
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

TEST_F(AudioSinkTest, CaptureRewritesItsQueueOnceWithTheNewVolume) {
  const PcmFormat stereo{SampleType::kSigned16, 2, 8000, 0};
  AudioSink sink;
  sink.set_volume(kVolumeSilence);
  // Half speed: the 200 ms queue takes 400 ms to play out.
  ASSERT_TRUE(
      sink.OpenWith(std::make_unique<WavCaptureOutput>(path_, 0.5), stereo));
  const std::vector<uint8_t> block = LoudBlock(3 * kPiece);
  ASSERT_EQ(AudioSink::RenderResult::kOk,
            sink.Render(block.data(), 2 * kPiece));
  sink.set_volume(kVolumeFull);
  ASSERT_EQ(AudioSink::RenderResult::kOk, sink.Render(block.data(), kPiece));
  ASSERT_TRUE(sink.Drain());
  sink.Close();
  // Every frame once, in order: silent up to where the change came, then
  // loud, the rewritten queue included.
  const std::vector<int16_t> samples = Captured();
  ASSERT_EQ(3u * kPiece * 2, samples.size());
  size_t silent = 0;
  while (silent < samples.size() / 2 && samples[2 * silent] == 0)
    ++silent;
  EXPECT_LT(silent, 2u * kPiece);
  for (size_t f = silent; f < samples.size() / 2; ++f) {
    ASSERT_EQ(20000, samples[2 * f]) << f;
    ASSERT_EQ(-20000, samples[2 * f + 1]) << f;
  }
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
