// The player object end to end: files through the core's graph to the null
// output (real-time pace), events checked at the host's sink.

#include "kestrel/engine/player/core_player.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/synchronization/lock.h"
#include "base/synchronization/waitable_event.h"
#include "base/time.h"
#include "gtest/gtest.h"
#include "kestrel/engine/player/core_player_test_util.h"
#include "kestrel/engine/player/modularized_error.h"
#include "kestrel/engine/player/playback_fixtures_test_util.h"
#include "kestrel/file_stream.h"
#include "platform/audio/software_mixer.h"
#include "platform/dshow/dshow.h"
#include "platform/kernel.h"
#include "support/disc_image.h"
#include "support/file_bytes.h"
#include "support/no_hang.h"
#include "support/temp_folder.h"

namespace {

using playback_test::Event;
using playback_test::MakeFile;
using playback_test::MakeMp3File;
using playback_test::RecordingSink;
using StateNameList = std::vector<std::string>;

class ExtraInfo : public IExtraMediaInfo {
 public:
  ExtraInfo(int64_t start, int64_t end) : start_(start), end_(end) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override {
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  int64_t STDMETHODCALLTYPE GetStartTime() override { return start_; }
  int64_t STDMETHODCALLTYPE GetEndTime() override { return end_; }
  int STDMETHODCALLTYPE GetChannelHint() override { return 0; }

 private:
  int64_t start_, end_;
};

class ErrorListener : public IMediaErrorListener {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override {
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  void STDMETHODCALLTYPE OnOpenFailed(int cookie, HRESULT) override {
    open_failed.push_back(cookie);
  }
  void STDMETHODCALLTYPE OnMediaEvent(int, LONG, LONG_PTR, LONG_PTR) override {}
  void STDMETHODCALLTYPE OnDeviceEvent(int) override {}
  void STDMETHODCALLTYPE OnDeviceEventLasting(int) override {}
  std::vector<int> open_failed;
};

class CorePlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("QIRVO_AUDIO_OUTPUT", "null", 1);
    player_ = new CorePlayer(&sink_);
    player_->AddRef();
    sink_.set_player(player_);
  }
  void TearDown() override {
    player_->Release();
    unsetenv("QIRVO_AUDIO_OUTPUT");
  }

  void OpenFile(const std::string& path,
                int cookie,
                IExtraMediaInfo* info = nullptr) {
    FileStream* stream = new FileStream(test_support::Wide(path));
    stream->AddRef();
    player_->Open(stream, cookie, info);
    stream->Release();
  }

  // The events so far, for failure messages.
  std::string Dump() {
    std::string out;
    for (const Event& event : sink_.events())
      out += event.name + "(" + std::to_string(event.value) + ") ";
    return out;
  }

  RecordingSink sink_;
  ICorePlayer* player_ = nullptr;
};

// MP3 fixtures: a second or so of a sine, made with lame at test time.
std::string Mp3(const std::string& name, int milliseconds) {
  return MakeMp3File(name, 44100, 2, milliseconds, 128);
}

bool SoundSystemMapped() {
  void* handle = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
  if (handle)
    dlclose(handle);
  return handle != nullptr;
}

TEST_F(CorePlayerTest, FilePlaysToTheEnd) {
  // Seen only when no earlier test of this process loaded it.
  const bool sound_system_was_mapped = SoundSystemMapped();
  OpenFile(Mp3("play.mp3", 700), 7);
  ASSERT_TRUE(sink_.WaitFor("finished")) << Dump();
  // With no device chosen, the default device plays without the devices
  // being listed: the null output never loads the sound system.
  if (!sound_system_was_mapped) {
    EXPECT_FALSE(SoundSystemMapped());
  }
  // The open's own stop of the previous medium comes first.
  const StateNameList states = sink_.StateNames();
  ASSERT_GE(states.size(), 6u);
  EXPECT_EQ((StateNameList{"stopped", "started", "opened", "playing"}),
            StateNameList(states.begin(), states.begin() + 4));
  EXPECT_EQ("finished", states.back());
  // Every event of the medium carries its cookie and comes from the
  // playback thread.
  std::vector<Event> events = sink_.events();
  events.erase(events.begin());
  for (const Event& event : events) {
    EXPECT_EQ(7, event.cookie) << event.name;
    EXPECT_EQ(events[0].thread, event.thread) << event.name;
  }
  EXPECT_NE(GetCurrentThreadId(), events[0].thread);
  // Progress every 50 ms, never backwards, within the medium. How many of
  // the 14 ticks of its 700 ms come is the machine's to say (a loaded one
  // held the timer up 840 ms at once): more than one is asked.
  const std::vector<Event> progress = sink_.Named("progress");
  EXPECT_GE(progress.size(), 2u);
  for (size_t i = 1; i < progress.size(); ++i)
    EXPECT_LE(progress[i - 1].value, progress[i].value);
  EXPECT_LE(progress.back().value, 7000000 + 1000000);
  // The duration is reported on the first tick.
  const std::vector<Event> durations = sink_.Named("duration");
  ASSERT_EQ(1u, durations.size());
  EXPECT_NEAR(7000000, durations[0].value, 600000);
}

TEST_F(CorePlayerTest, AHostThatShowsProgressSeldomIsToldSeldom) {
  ICoreProgressPace* pace = nullptr;
  ASSERT_EQ(S_OK, player_->QueryInterface(IID_ICoreProgressPace,
                                          reinterpret_cast<void**>(&pace)));
  pace->SetProgressInterval(400);
  OpenFile(Mp3("paced.mp3", 2000), 3);
  ASSERT_TRUE(sink_.WaitFor("finished")) << Dump();
  const StateNameList states = sink_.StateNames();
  ASSERT_GE(states.size(), 4u);
  EXPECT_EQ("playing", states[3]);
  // Short ticks until the position moved, then about five a second instead
  // of twenty; the duration still comes on the first tick.
  const std::vector<Event> progress = sink_.Named("progress");
  EXPECT_GE(progress.size(), 3u) << Dump();
  EXPECT_LE(progress.size(), 14u) << Dump();
  const std::vector<Event> durations = sink_.Named("duration");
  ASSERT_EQ(1u, durations.size());
  EXPECT_NEAR(20000000, durations[0].value, 600000);
  pace->Release();
}

TEST_F(CorePlayerTest, CdTrackPlaysAndAPathOffADriveOpensNothing) {
  test_support::TempFolder folder;
  // Half a second: 38 sectors, of which the track plays 37.
  const test_support::DiscImage image =
      test_support::WriteDiscImage(folder.path(), {75, 38});
  test_support::WriteFileBytes(folder.Path("Track01.cda"),
                               std::string(44, 'x'));
  EXPECT_FALSE(player_->OpenCDTrack(
      test_support::Wide(folder.Path("Track01.cda")).c_str(), 3, nullptr));
  EXPECT_FALSE(player_->OpenCDTrack(
      test_support::Wide(image.cue_path + "/Track03.cda").c_str(), 4, nullptr));
  ASSERT_TRUE(player_->OpenCDTrack(
      test_support::Wide(image.TrackPath(2)).c_str(), 5, nullptr));
  ASSERT_TRUE(sink_.WaitFor("finished")) << Dump();
  // Only the track that opened reached the graph.
  for (const Event& event : sink_.events()) {
    if (event.name != "stopped") {
      EXPECT_EQ(5, event.cookie) << event.name;
    }
  }
  const std::vector<Event> durations = sink_.Named("duration");
  ASSERT_EQ(1u, durations.size());
  EXPECT_NEAR(37 * 2352 * 10000000LL / 176400, durations[0].value, 10000);
}

TEST_F(CorePlayerTest, FailedOpensReportTheirKindThenStopped) {
  ErrorListener listener;
  IMediaErrorEvent* errors = nullptr;
  ASSERT_EQ(S_OK, player_->QueryInterface(IID_IMediaErrorEvent,
                                          reinterpret_cast<void**>(&errors)));
  EXPECT_TRUE(errors->SetErrorListener(&listener));

  std::vector<uint8_t> noise(50000);
  for (size_t i = 0; i < noise.size(); ++i)
    noise[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
  OpenFile(MakeFile("noise.mp3", noise), 1);
  ASSERT_TRUE(sink_.WaitFor("stopped", 2));  // the open's stop, then its own
  EXPECT_EQ(
      (StateNameList{"stopped", "started", "unrecognized_media", "stopped"}),
      sink_.StateNames());
  EXPECT_TRUE(listener.open_failed.empty());

  // No source at all: a general error (E_POINTER, open failed).
  player_->Open(nullptr, 2, nullptr);
  ASSERT_TRUE(sink_.WaitFor("general_error"));
  ASSERT_TRUE(sink_.WaitFor("stopped", 4));
  const StateNameList states = sink_.StateNames();
  EXPECT_EQ((StateNameList{"started", "general_error", "stopped"}),
            StateNameList(states.end() - 3, states.end()));
  const Event error = sink_.Named("general_error")[0];
  EXPECT_EQ(2, error.cookie);
  EXPECT_EQ((static_cast<int64_t>(static_cast<unsigned>(E_POINTER)) << 8) | 0,
            error.value);
  EXPECT_EQ(std::vector<int>{2}, listener.open_failed);
  errors->SetErrorListener(nullptr);
  errors->Release();
}

TEST_F(CorePlayerTest, PauseResumeAndSeek) {
  sink_.set_player(nullptr);
  // 12 s, moved to 11 s: the pause comes while it plays on the null output's
  // real time, and only the length keeps a stalled test from finding the
  // song played out.
  OpenFile(Mp3("pause.mp3", 12000), 3);
  ASSERT_TRUE(sink_.WaitFor("opened")) << Dump();
  player_->Play();
  ASSERT_TRUE(sink_.WaitFor("progress", 3)) << Dump();
  player_->Pause();
  ASSERT_TRUE(sink_.WaitFor("paused")) << Dump();
  const size_t ticks = sink_.Named("progress").size();
  Sleep(200);
  EXPECT_EQ(ticks, sink_.Named("progress").size()) << "progress while paused";

  // A seek while paused reports its position (relative) at once.
  player_->Seek(110000000);
  ASSERT_TRUE(sink_.WaitFor("progress", static_cast<int>(ticks) + 1)) << Dump();
  EXPECT_EQ(110000000, sink_.Named("progress").back().value) << Dump();

  player_->Play();
  ASSERT_TRUE(sink_.WaitFor("finished")) << Dump();
  for (const Event& event : sink_.Named("progress"))
    EXPECT_LE(event.value, 120000000 + 1000000);
  EXPECT_GE(sink_.Named("progress").back().value, 110000000);
}

// The 16-bit frames of a capture's data chunk, as (left, right) pairs.
std::vector<int16_t> CapturedSamples(const std::string& path) {
  const std::vector<uint8_t> bytes = test_support::ReadFileBytes(path);
  std::vector<int16_t> samples;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const size_t size = bytes[at + 4] | bytes[at + 5] << 8 |
                        bytes[at + 6] << 16 | size_t{bytes[at + 7]} << 24;
    if (memcmp(&bytes[at], "data", 4) == 0) {
      const size_t end = std::min(bytes.size(), at + 8 + size);
      for (size_t i = at + 8; i + 1 < end; i += 2)
        samples.push_back(static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8));
      break;
    }
    at += 8 + size + (size & 1);
  }
  return samples;
}

TEST_F(CorePlayerTest, TheFadeInIsHeardAtOnceAtTheStartAndAfterASeek) {
  test_support::TempFolder folder;
  const std::string capture = folder.Path("capture.wav");
  setenv("QIRVO_AUDIO_OUTPUT", ("wav:" + capture).c_str(), 1);
  // 12 s with the seek to 10 s: a test stalled past the file's end would
  // find no seek in the capture to look at.
  OpenFile(playback_test::MakeWaveFile("seek.wav", 44100, 2, 12000), 5);
  ASSERT_TRUE(sink_.WaitFor("opened")) << Dump();
  // Past the fade-in, then a seek while playing.
  ASSERT_TRUE(sink_.WaitFor("progress", 16)) << Dump();
  player_->Seek(100000000);
  ASSERT_TRUE(sink_.WaitFor("finished")) << Dump();

  // The start plays the fade-in's first step, made before the graph runs.
  // After the seek's flush the output is silent until the fade-in's first
  // step: the capture may hold that step's delay and a piece written
  // before it, where it used to hold the output's whole queue written
  // silent. (The fade-out's end and the move up to the flush are silent
  // too.)
  const std::vector<int16_t> samples = CapturedSamples(capture);
  const std::vector<int16_t> source = playback_test::SinePcm(44100, 2, 12000);
  const size_t frames = samples.size() / 2;
  const size_t source_frames = source.size() / 2;
  auto silent = [&](size_t f) {
    return samples[2 * f] == 0 && samples[2 * f + 1] == 0;
  };
  auto silent_from = [&](size_t f) {
    size_t run = 0;
    while (f + run < frames && silent(f + run))
      ++run;
    return run;
  };
  // The file's end played at full volume (the fade-in long done), frame
  // for frame: from the seek's target on the capture holds the file
  // without a gap, so the flush lies where the target's frame would be.
  const size_t tail = 4410;
  ASSERT_GT(frames, tail + 44100u);
  EXPECT_TRUE(std::equal(samples.end() - 2 * tail, samples.end(),
                         source.end() - 2 * tail));
  const size_t target = 44100 * 10;
  // Less than the whole file: the seek skipped a part of it.
  ASSERT_LT(frames, source_frames);
  const size_t flushed_at = frames - (source_frames - target);
  // The first step's 60 ms, a piece of 100 ms, and 20 ms for the machine.
  const size_t most = 44100 * 180 / 1000;
  EXPECT_LT(silent_from(0), 44100u / 1000) << "at the start";
  size_t before = 0;
  while (before < flushed_at && silent(flushed_at - before - 1))
    ++before;
  EXPECT_LT(silent_from(flushed_at), most)
      << "after the seek's flush (and " << before << " frames before it)";
}

TEST_F(CorePlayerTest, TrackTimesOfAnOpen) {
  sink_.set_player(nullptr);
  // Start 1 s, end 3 s: a duration of 2 s.
  ExtraInfo both(10000000, 30000000);
  OpenFile(Mp3("track.mp3", 4000), 1, &both);
  ASSERT_TRUE(sink_.WaitFor("opened"));
  CoreMediaInfo info = {};
  player_->GetMediaInfo(&info);
  EXPECT_EQ(20000000, info.duration);
  EXPECT_EQ(44100, info.sample_rate);
  EXPECT_EQ(2, info.channels);
  EXPECT_EQ(16, info.bits_per_sample);

  // A start without an end (the last track of a sheet) plays on to the end
  // of the file, positions relative to the start. The null output plays in
  // real time, never faster however slow a loaded machine makes it, and the
  // sink plays the track only once it has heard it opened.
  ExtraInfo start_only(30000000, 0);
  sink_.set_player(player_);
  OpenFile(Mp3("last_track.mp3", 3600), 2, &start_only);
  ASSERT_TRUE(sink_.WaitFor("finished"));
  base::TimeTicks opened, finished;
  for (const Event& event : sink_.events()) {
    if (event.cookie != 2)
      continue;
    if (event.name == "opened")
      opened = event.time;
    if (event.name == "finished")
      finished = event.time;
    if (event.name == "progress") {
      EXPECT_LE(event.value, 6000000 + 1000000) << "not relative to the start";
    }
  }
  ASSERT_FALSE(opened.is_null()) << Dump();
  EXPECT_GE((finished - opened).InMilliseconds(), 500) << "stopped at once";

  // The duration a track reports is its own, not its file's: 0.6 s left of
  // the last track's file; 1 s of a track with both ends.
  ExtraInfo middle(10000000, 20000000);
  OpenFile(Mp3("middle_track.mp3", 3000), 3, &middle);
  ASSERT_TRUE(sink_.WaitFor("finished", 2)) << Dump();
  struct {
    int cookie;
    int64_t duration;
  } const kTrackDurations[] = {{2, 6000000}, {3, 10000000}};
  for (const auto& track : kTrackDurations) {
    int reported = 0;
    for (const Event& event : sink_.Named("duration")) {
      if (event.cookie != track.cookie)
        continue;
      ++reported;
      EXPECT_NEAR(track.duration, event.value, 600000) << track.cookie;
    }
    EXPECT_EQ(1, reported) << track.cookie;
  }
}

TEST_F(CorePlayerTest, VolumeAndMuteOnTheCallersThread) {
  struct Case {
    int asked, stored;
  } const cases[] = {{250, 200}, {-5, 0}, {50, 50}};
  for (const Case& c : cases) {
    player_->SetVolume(c.asked);
    EXPECT_EQ(c.stored, player_->GetVolume());
    const Event event = sink_.events().back();
    EXPECT_EQ("volume_changed", event.name);
    EXPECT_EQ(c.stored, event.value);
    EXPECT_EQ(GetCurrentThreadId(), event.thread);
  }
  player_->SetMute(true);
  EXPECT_TRUE(player_->IsMuted());
  const Event mute = sink_.events().back();
  EXPECT_EQ("muting_changed", mute.name);
  EXPECT_EQ(1, mute.value);
  EXPECT_EQ(GetCurrentThreadId(), mute.thread);
  player_->SetBalance(120);
  EXPECT_EQ(100, player_->GetBalance());
  player_->SetBalance(-1);
  EXPECT_EQ(0, player_->GetBalance());
  player_->SetReadAheadTime(4000);
  EXPECT_EQ(4000, player_->GetReadAheadTime());
}

base::Lock g_debug_lock;
std::wstring g_debug_text;

void RecordDebugOutput(LPCWSTR text) {
  base::AutoLock lock(g_debug_lock);
  g_debug_text += text;
}

TEST_F(CorePlayerTest, OutputThatCannotOpenIsADeviceErrorWithItsReason) {
  PlatformSetDebugOutputSink(&RecordDebugOutput);
  setenv("QIRVO_AUDIO_OUTPUT", "wav:/proc/no_such_folder/out.wav", 1);
  OpenFile(Mp3("no_output.mp3", 300), 4);
  ASSERT_TRUE(sink_.WaitFor("stopped", 2)) << Dump();
  PlatformSetDebugOutputSink(nullptr);
  const StateNameList states = sink_.StateNames();
  EXPECT_NE(states.end(),
            std::find(states.begin(), states.end(), "device_error"))
      << Dump();
  EXPECT_NE(states.end(),
            std::find(states.begin(), states.end(), "general_error"))
      << Dump();
  base::AutoLock lock(g_debug_lock);
  EXPECT_NE(std::wstring::npos,
            g_debug_text.find(L"wav:/proc/no_such_folder/out.wav cannot be "
                              L"opened: No such file or directory"))
      << g_debug_text.size();
}

TEST_F(CorePlayerTest, OutsideMixerMoveReachesTheHost) {
  platform::audio::SoftwareMixer* mixer =
      platform::audio::SoftwareMixer::ForNullOutput();
  player_->SetVolume(90);
  OpenFile(Mp3("mixer.mp3", 2000), 3);
  ASSERT_TRUE(sink_.WaitFor("playing")) << Dump();
  mixer->SetLevel(0.25f);
  const bool heard = sink_.WaitFor("system_volume_changed");
  mixer->SetLevel(1.0f);
  ASSERT_TRUE(heard) << Dump();
  EXPECT_EQ(25, sink_.Named("system_volume_changed")[0].value);
}

// Files as other programs write them: float WAVE (sox's plain form,
// ffmpeg's extensible one) and mono audio muxed by mkvmerge, which leaves
// out the channel count for mono.
TEST_F(CorePlayerTest, FloatWaveAndMonoMatroskaPlayToTheEnd) {
  test_support::TempFolder folder;
  const std::string in_folder = "cd '" + folder.path() + "' && ";
  if (system((in_folder +
              "sox -n -r 44100 -c 1 -b 16 mono.wav synth 0.6 sine 440 && "
              "sox -n -r 44100 -c 2 -b 16 stereo.wav synth 0.6 sine 440")
                 .c_str()) != 0) {
    GTEST_SKIP() << "sox is needed for the fixtures";
  }
  const struct {
    const char* name;
    const char* encoded;  // The encoder's file muxed into |name|, or null.
    const char* command;  // Makes |encoded|, or |name| itself.
  } kFiles[] = {
      {"sox_float.wav", nullptr,
       "sox stereo.wav -e floating-point -b 32 sox_float.wav"},
      {"ffmpeg_float.wav", nullptr,
       "ffmpeg -v quiet -i stereo.wav -c:a pcm_f32le ffmpeg_float.wav"},
      {"flac.mkv", "mono.flac", "flac -s mono.wav -o mono.flac"},
      {"mp3.mkv", "mono.mp3", "lame --silent -m m mono.wav mono.mp3"},
      {"aac.mkv", "mono.m4a", "ffmpeg -v quiet -i mono.wav -c:a aac mono.m4a"},
      {"opus.mkv", "mono.opus", "opusenc --quiet mono.wav mono.opus"},
  };
  int cookie = 10;
  for (const auto& file : kFiles) {
    SCOPED_TRACE(file.name);
    std::string command = in_folder + file.command;
    if (file.encoded)
      command +=
          std::string(" && mkvmerge -q -o ") + file.name + " " + file.encoded;
    ASSERT_EQ(0, system(command.c_str())) << command;
    OpenFile(folder.Path(file.name), ++cookie);
    ASSERT_TRUE(sink_.WaitFor("finished", cookie - 10)) << Dump();
    const std::vector<Event> durations = sink_.Named("duration");
    ASSERT_FALSE(durations.empty());
    EXPECT_EQ(cookie, durations.back().cookie) << Dump();
    EXPECT_NEAR(6000000, durations.back().value, 1000000);
  }
}

TEST_F(CorePlayerTest, FacesShareOneCount) {
  IDSPConfig* dsp = nullptr;
  ASSERT_EQ(S_OK, player_->QueryInterface(IID_IDSPConfig,
                                          reinterpret_cast<void**>(&dsp)));
  EXPECT_EQ(3u, dsp->AddRef());
  EXPECT_EQ(2u, player_->Release());
  EXPECT_EQ(-1, dsp->GetReservedValue());
  dsp->Release();
}

void OpenStreamOf(ICorePlayer* player, const std::string& path, int cookie) {
  FileStream* stream = new FileStream(test_support::Wide(path));
  stream->AddRef();
  player->Open(stream, cookie, nullptr);
  stream->Release();
}

// Without a sink every kind of event the player raises is dropped: volume
// and muting, the states of an open, its play and stop (the playback thread
// runs what is queued before it ends), and an unrecognized medium.
TEST(CorePlayerNoSinkTest, NullSinkHearsNothing) {
  setenv("QIRVO_AUDIO_OUTPUT", "null", 1);
  std::vector<uint8_t> noise(50000);
  for (size_t i = 0; i < noise.size(); ++i)
    noise[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
  const std::string noise_file = MakeFile("null_sink_noise.mp3", noise);
  const std::string tone_file = Mp3("null_sink.mp3", 300);
  ICorePlayer* player = new CorePlayer(nullptr);
  player->AddRef();
  // Connected after the player's own handler, so it hears an error only
  // once the player has handled it.
  base::WaitableEvent errored(true, false);
  boost::signals2::scoped_connection watch(
      modularized_error::ErrorEventSource::GetInstance()->ConnectErrorHandler(
          [&errored](int, unsigned, unsigned, int) { errored.Signal(); }));
  player->SetVolume(30);
  player->SetMute(true);
  OpenStreamOf(player, tone_file, 1);
  player->Play();
  OpenStreamOf(player, noise_file, 2);
  EXPECT_TRUE(errored.TimedWait(
      base::TimeDelta::FromMilliseconds(test_support::kNoHangMs)));
  OpenStreamOf(player, tone_file, 3);
  player->Play();
  player->Release();
  unsetenv("QIRVO_AUDIO_OUTPUT");
}

}  // namespace
