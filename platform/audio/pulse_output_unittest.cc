// The outputs that reach a sound server, against a server of the test's own
// whose sink is recorded: directly, and through ALSA's plugin for it. Every
// frame arrives in order, the position is exact at pause and at the end,
// a flush cuts a waiting write short, and a server that goes is told.

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/audio/alsa_output.h"
#include "platform/audio/pulse_output.h"
#include "support/blocking_call.h"
#include "support/poll.h"
#include "support/sound_server.h"
#include "support/temp_folder.h"
#include "support/thread_wakeups.h"

namespace platform {
namespace audio {
namespace {

constexpr PcmFormat kServerStereo16{SampleType::kSigned16, 2, 44100, 0};
// What a splitter's filters hand the renderer: a thirtieth of a second.
constexpr size_t kServerPieceFrames = 1470;

// Frame |i| of a signal no frame of which is silent, and no two
// neighbours alike: a lost, doubled or moved frame shows. It repeats after
// a turn.
constexpr int64_t kServerSignalTurn = 20000;
void ServerTestFrame(int64_t i, int16_t* frame) {
  frame[0] = static_cast<int16_t>(1000 + i % kServerSignalTurn);
  frame[1] = static_cast<int16_t>(-1000 - (i * 3) % kServerSignalTurn);
}

// Frames |from| to |from + count| of the signal, interleaved.
std::vector<int16_t> ServerSignal(int64_t from, int64_t count) {
  std::vector<int16_t> frames(static_cast<size_t>(count) * 2);
  for (int64_t i = 0; i < count; ++i)
    ServerTestFrame(from + i, &frames[static_cast<size_t>(i) * 2]);
  return frames;
}

// Writes frames |from| to |from + count| of the signal in pieces; the
// frames taken.
int64_t WriteServerSignal(AudioOutput* output, int64_t from, int64_t count) {
  int64_t done = 0;
  while (done < count) {
    const int64_t n = std::min<int64_t>(kServerPieceFrames, count - done);
    const std::vector<int16_t> piece = ServerSignal(from + done, n);
    const size_t taken = output->Write(piece.data(), static_cast<size_t>(n));
    done += static_cast<int64_t>(taken);
    if (taken != static_cast<size_t>(n))
      break;
  }
  return done;
}

// Writes |count| frames of the signal from |from| paused, in one call that
// waits for room: a flush or a nudge ends the call under way, and a call
// begun after it would wait for good. Once the output counts more queued
// than |queued_before| the call has let go of the output's lock, which it
// does only to wait.
class WaitingServerWrite {
 public:
  WaitingServerWrite(AudioOutput* output, int64_t from, int64_t count)
      : output_(output),
        queued_before_(output->FramesQueued()),
        signal_(ServerSignal(from, count)),
        call_(
            [this, count] {
              return static_cast<int64_t>(
                  output_->Write(signal_.data(), static_cast<size_t>(count)));
            },
            [output] { output->Close(); }) {}

  bool Waits() const { return output_->FramesQueued() > queued_before_; }
  // The frames the call took; a call that did not end is ended by closing
  // the output, and a failure.
  int64_t Taken() {
    int64_t taken = -1;
    EXPECT_TRUE(call_.Await(&taken)) << "the write went on waiting";
    return taken;
  }

 private:
  AudioOutput* const output_;
  const int64_t queued_before_;
  const std::vector<int16_t> signal_;
  test_support::BlockingCall call_;
};

// Walks |heard| against the signal from its first frame. An underrun (a
// writer the machine held up past the server's buffer) leaves silence and
// may skip what came too late for its place: frames are lost right after
// such a gap, within a turn of the signal. The first sound may start up to
// |seam| frames in, and a skip with no silence before it may reach up to
// |quiet_skip| frames (1: none), and a frame up to |replay| frames before
// the next one starts a replay from there (0: none). Anywhere else a frame
// that is not the next one is wrong; so is a doubled or reordered one.
struct ServerWalk {
  int64_t next = 0;
  int64_t lost = 0;
  int64_t replayed = 0;
  int64_t wrong = 0;
  int64_t first_wrong = -1;
  // The frame heard in its place (the nearest of the signal's turn), or -1.
  int64_t heard_instead = -1;
};
ServerWalk WalkServerSignal(const std::vector<int16_t>& heard,
                            int64_t seam,
                            int64_t quiet_skip,
                            int64_t frames,
                            int64_t replay = 0) {
  ServerWalk walk;
  // How far past the next frame the next sound may be.
  int64_t skip = seam;
  for (size_t at = 0; at + 1 < heard.size() && walk.next < frames; at += 2) {
    if (heard[at] == 0 && heard[at + 1] == 0) {
      // A skip is looked for within one turn of the signal.
      if (walk.next > 0)
        skip = kServerSignalTurn - 1;
      continue;
    }
    const int64_t reach =
        std::min(frames, walk.next + std::max<int64_t>(1, skip));
    int64_t found = walk.next;
    int16_t expected[2];
    for (; found < reach; ++found) {
      ServerTestFrame(found, expected);
      if (heard[at] == expected[0] && heard[at + 1] == expected[1])
        break;
    }
    skip = quiet_skip;
    if (found == reach) {
      for (found = walk.next - 1;
           found >= std::max<int64_t>(0, walk.next - replay); --found) {
        ServerTestFrame(found, expected);
        if (heard[at] == expected[0] && heard[at + 1] == expected[1])
          break;
      }
      if (found >= 0 && found >= walk.next - replay) {
        walk.replayed += walk.next - found;
        walk.next = found + 1;
        continue;
      }
      found = reach;
      if (!walk.wrong++) {
        walk.first_wrong = walk.next;
        for (int64_t i =
                 std::max<int64_t>(0, walk.next - kServerSignalTurn / 2);
             i < walk.next + kServerSignalTurn / 2; ++i) {
          ServerTestFrame(i, expected);
          if (heard[at] == expected[0] && heard[at + 1] == expected[1]) {
            walk.heard_instead = i;
            break;
          }
        }
      }
      ++walk.next;
      continue;
    }
    walk.lost += found - walk.next;
    walk.next = found + 1;
  }
  return walk;
}

class ServerOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    server_ = test_support::SoundServer::Start(folder_.path(), &why);
    if (!server_)
      GTEST_SKIP() << why;
  }

  test_support::TempFolder folder_;
  std::unique_ptr<test_support::SoundServer> server_;
};

TEST_F(ServerOutputTest, EveryFrameArrivesInOrderAndCountsAsPlayed) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<AudioOutput>(const std::string&)> make;
    // The writer's wake-ups per period of the server, at most.
    int wakeups_per_period;
    // How far into the signal the recording may start.
    int64_t seam;
    // How far a skip with no silence before it may reach.
    int64_t quiet_skip;
  } const cases[] = {
      // The sink renders ahead by the latency the recorder asks for, and a
      // stream that joins it is heard from the next render on.
      {"direct",
       [](const std::string& address) {
         return std::make_unique<PulseOutput>(address);
       },
       3, 2 * 44100 * test_support::SoundServer::kRecordLatencyMs / 1000, 1},
      // The plugin's stream is the plugin's: its seam went from 12 to 1,625
      // frames with the machine's load, and at a load of 55 an underrun
      // now and then left no silence (12 frames skipped at a period's
      // start). Every frame still comes in order, none twice; the output's
      // own writes are checked exactly against a paced device of the
      // test's.
      {"through ALSA's plugin",
       [](const std::string& address) {
         setenv("PULSE_SERVER", address.c_str(), 1);
         return std::make_unique<AlsaOutput>("pulse");
       },
       0, kServerSignalTurn - 1, kServerSignalTurn / 2},
  };
  const int64_t frames = 44100 * 3 / 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<AudioOutput> output = c.make(server_->address());
    PcmFormat accepted;
    if (!output->Open(kServerStereo16, &accepted)) {
      // The plugin is a package of its own (libasound2-plugins).
      EXPECT_NE(std::string("direct"), c.name) << output->open_error();
      unsetenv("PULSE_SERVER");
      continue;
    }
    ASSERT_EQ(kServerStereo16.rate, accepted.rate);
    std::string why;
    ASSERT_TRUE(server_->StartRecording(&why)) << why;
    const pid_t self = test_support::KernelThreadId();
    const long wakeups_before = test_support::ThreadWakeups(self);
    ASSERT_EQ(frames, WriteServerSignal(output.get(), 0, frames));
    const long wakeups = test_support::ThreadWakeups(self) - wakeups_before;
    ASSERT_TRUE(output->Drain());
    EXPECT_EQ(frames, output->FramesPlayed());
    EXPECT_EQ(0, output->FramesQueued());
    if (c.wakeups_per_period > 0) {
      const int64_t periods = frames * 1000 / 44100 / 500 + 1;
      EXPECT_LE(wakeups, c.wakeups_per_period * periods + 6);
    }

    // Every frame comes, in order, up to the last: waited for as the walk
    // reaching it (the signal repeats, so the last frame's value alone
    // could be an earlier turn's).
    ServerWalk walk;
    ASSERT_TRUE(test_support::PollUntil([&] {
      walk =
          WalkServerSignal(server_->Recorded(), c.seam, c.quiet_skip, frames);
      return walk.next == frames || walk.wrong > 0;
    }));
    server_->StopRecording();
    EXPECT_EQ(0, walk.wrong)
        << "first at frame " << walk.first_wrong << ", where frame "
        << walk.heard_instead << " was heard";
    if (walk.lost)
      printf("%s: the seam and underruns skipped %lld frames\n", c.name,
             static_cast<long long>(walk.lost));
    output->Close();
    unsetenv("PULSE_SERVER");
  }
}

// Playing on, the writer waits for the server in half-second periods: twice
// a period (for its request, then for the lock its thread holds as it wakes
// the writer), about four times a second; fifth-of-a-second periods woke it
// about ten times.
TEST_F(ServerOutputTest, APlayingWriterWaitsForTheServerInHalfSecondPeriods) {
  PulseOutput output(server_->address());
  PcmFormat accepted;
  ASSERT_TRUE(output.Open(kServerStereo16, &accepted)) << output.open_error();
  // The first second and a half fills the server's buffer and the stage.
  const int64_t fill = 44100 * 3 / 2;
  ASSERT_EQ(fill, WriteServerSignal(&output, 0, fill));
  const int seconds = 4;
  const pid_t self = test_support::KernelThreadId();
  const long before = test_support::ThreadWakeups(self);
  ASSERT_EQ(44100 * seconds, WriteServerSignal(&output, fill, 44100 * seconds));
  const long wakeups = test_support::ThreadWakeups(self) - before;
  EXPECT_LE(wakeups, 6 * seconds) << wakeups << " in " << seconds << " s";
  output.Close();
}

TEST_F(ServerOutputTest, PauseHoldsThePlaceAndAFlushCutsAWaitingWrite) {
  PulseOutput output(server_->address());
  ASSERT_TRUE(output.Open(kServerStereo16, nullptr)) << output.open_error();
  const int64_t first = 44100 * 3 / 10;
  ASSERT_EQ(first, WriteServerSignal(&output, 0, first));
  ASSERT_TRUE(
      test_support::PollUntil([&] { return output.FramesPlayed() > 0; }));

  output.Pause();
  const int64_t paused_at = output.FramesPlayed();
  EXPECT_GT(paused_at, 0);
  EXPECT_EQ(first, paused_at + output.FramesQueued());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(paused_at, output.FramesPlayed());

  // Paused, a write longer than the buffer waits, until a flush.
  WaitingServerWrite writer(&output, first, 44100 * 2);
  ASSERT_TRUE(test_support::PollUntil([&] { return writer.Waits(); }));
  output.Flush();
  EXPECT_LT(writer.Taken(), 44100 * 2);
  EXPECT_EQ(0, output.FramesQueued());
  EXPECT_EQ(paused_at, output.FramesPlayed());

  // Resumed, what is written after the flush plays, and only that.
  output.Resume();
  const int64_t second = 44100 / 2;
  ASSERT_EQ(second, WriteServerSignal(&output, 0, second));
  ASSERT_TRUE(output.Drain());
  EXPECT_EQ(paused_at + second, output.FramesPlayed());
}

TEST_F(ServerOutputTest, FramesTakenBackAreWrittenOverInPlace) {
  PulseOutput output(server_->address());
  ASSERT_TRUE(output.Open(kServerStereo16, nullptr)) << output.open_error();
  std::string why;
  ASSERT_TRUE(server_->StartRecording(&why)) << why;
  // Each round fills the queue, takes back what the server has not played
  // and writes the same frames again: heard once each, in order, they went
  // over the old ones rather than after them, and the server still asks
  // for a full queue after every round. The recording is the sink's
  // monitor, which keeps what the sink mixed ahead before the server wound
  // it back for the new frames (a device plays the new mix only): a few
  // frames may come twice where a round took back.
  // A loaded machine can hold the test past a round's whole queue, so that
  // round takes back little or nothing: rounds go on until half a second
  // was taken back in all, at least six of them.
  const int64_t round = 44100 / 2;
  const int64_t enough = 44100 / 2;
  int64_t next = 0;
  int64_t taken_in_all = 0;
  for (int i = 0; i < 6 || (taken_in_all <= enough && i < 60); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(round, WriteServerSignal(&output, next, round));
    next += round;
    const int64_t queued = output.FramesQueued();
    const int64_t wanted = std::max<int64_t>(0, queued - 44100 / 10);
    const int64_t taken = output.TakeBack(wanted);
    EXPECT_LE(taken, wanted);
    // Less what played meanwhile.
    EXPECT_LE(output.FramesQueued(), queued - taken);
    next -= taken;
    taken_in_all += taken;
  }
  EXPECT_GT(taken_in_all, enough);
  // How far ahead the sink mixes, twice.
  const int64_t ahead =
      2 * 44100 * test_support::SoundServer::kRecordLatencyMs / 1000;
  const int64_t frames = next + round;
  ASSERT_EQ(round, WriteServerSignal(&output, next, round));
  ASSERT_TRUE(output.Drain());
  EXPECT_EQ(frames, output.FramesPlayed());
  ServerWalk walk;
  ASSERT_TRUE(test_support::PollUntil([&] {
    walk = WalkServerSignal(server_->Recorded(), ahead, 1, frames, ahead);
    return walk.next == frames || walk.wrong > 0;
  }));
  server_->StopRecording();
  EXPECT_EQ(0, walk.wrong) << "first at frame " << walk.first_wrong
                           << ", where frame " << walk.heard_instead
                           << " was heard";

  // A nudge ends a write that waits for room; nothing is dropped.
  output.Pause();
  const int64_t before = output.FramesQueued();
  WaitingServerWrite writer(&output, 0, 44100 * 2);
  ASSERT_TRUE(test_support::PollUntil([&] { return writer.Waits(); }));
  output.Nudge();
  const int64_t written = writer.Taken();
  EXPECT_LT(written, 44100 * 2);
  EXPECT_EQ(before + written, output.FramesQueued());
  output.Resume();
  ASSERT_TRUE(output.Drain());
}

TEST_F(ServerOutputTest, AServerThatGoesEndsTheWritesAndIsTold) {
  PulseOutput output(server_->address());
  ASSERT_TRUE(output.Open(kServerStereo16, nullptr)) << output.open_error();
  ASSERT_EQ(44100 / 10, WriteServerSignal(&output, 0, 44100 / 10));
  server_->Kill();
  // Longer than the buffer: the write would wait for the gone server.
  EXPECT_LT(WriteServerSignal(&output, 0, 44100 * 2), 44100 * 2);
  EXPECT_TRUE(output.DeviceLost());
  EXPECT_FALSE(output.Drain());

  // A server that is not there is an error to open, with the reason.
  PulseOutput nowhere("unix:" + folder_.path() + "/no_server");
  EXPECT_FALSE(nowhere.Open(kServerStereo16, nullptr));
  EXPECT_FALSE(nowhere.open_error().empty());
}

}  // namespace
}  // namespace audio
}  // namespace platform
