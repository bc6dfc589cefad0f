/*
 * Tests the outputs, the factory that chooses them and the device list, in ways that also work on
 * a machine without a sound card. Capture tests play seeded noise into a WAVE file in a temporary
 * folder, read it back with ParseCapture and compare every byte. Pacing tests use real clocks, so
 * they rely on lower bounds and very loose upper ones. Factory tests steer the code through
 * process-wide environment variables, which have to be unset again so that later tests start from
 * the default.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/audio/alsa_output.h"
#include "platform/audio/audio_device_list.h"
#include "platform/audio/audio_output_factory.h"
#include "platform/audio/le_bytes.h"
#include "platform/audio/null_output.h"
#include "platform/audio/pcm_format.h"
#include "platform/audio/wav_capture_output.h"
#include "platform/kernel.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace platform {
namespace audio {
namespace {

using SteadyClock = std::chrono::steady_clock;

double SecondsSince(SteadyClock::time_point start) {
  return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

// The same seed gives the same bytes, so a failure can be repeated, while different seeds keep the
// parts of one test distinguishable.
std::vector<uint8_t> Noise(size_t bytes, unsigned seed) {
  std::mt19937 gen(seed);
  std::vector<uint8_t> data(bytes);
  for (uint8_t& b : data)
    b = static_cast<uint8_t>(gen());
  return data;
}

using test_support::ReadFileBytes;
using test_support::TempFolder;

// A WAVE file as the capture writes it: header fields and the data bytes.
struct CapturedWave {
  // Set only when a data chunk was found after a usable format chunk; the other fields may be
  // partly filled while this is false.
  bool valid = false;
  uint32_t riff_size = 0;
  PcmFormat format;
  std::vector<uint8_t> data;
};

// Walks the chunks from byte 12, just after the RIFF header, and stops at the first data chunk.
// Every way out before that returns a wave that is not valid, so callers check valid before they
// trust the data.
CapturedWave ParseCapture(const std::vector<uint8_t>& file) {
  CapturedWave wave;
  if (file.size() < 12 || memcmp(file.data(), "RIFF", 4) != 0 ||
      memcmp(file.data() + 8, "WAVE", 4) != 0) {
    return wave;
  }
  wave.riff_size = ReadLe32(&file[4]);
  size_t pos = 12;
  bool have_format = false;
  while (pos + 8 <= file.size()) {
    uint32_t size = ReadLe32(&file[pos + 4]);
    // A chunk that claims more bytes than the file holds makes the capture invalid. This also
    // keeps the reads and copies below inside the buffer.
    if (pos + 8 + size > file.size())
      return wave;
    if (memcmp(&file[pos], "fmt ", 4) == 0) {
      have_format = PcmFormatFromWaveFormat(&file[pos + 8], size, &wave.format);
    } else if (memcmp(&file[pos], "data", 4) == 0) {
      wave.data.assign(file.begin() + pos + 8, file.begin() + pos + 8 + size);
      // A data chunk that comes before its format chunk cannot be interpreted, so it does not
      // count as valid.
      wave.valid = have_format;
      return wave;
    }
    // Chunks are padded to an even length, and the pad byte is not part of the size. A chunk of
    // 801 bytes moves pos by 8 + 801 + 1 = 810.
    pos += 8 + size + (size & 1);
  }
  return wave;
}

TEST(NullOutputTest, PlaysAtRealTimePaceAndItsClockFollows) {
  // Half a second shows the pace as well as two would: the first 200 ms fill
  // the queue at once, the rest must wait for the playhead.
  PcmFormat format{SampleType::kSigned16, 2, 44100, 0};
  NullOutput output;
  PcmFormat accepted;
  ASSERT_TRUE(output.Open(format, &accepted));
  EXPECT_EQ(format, accepted);
  // Half a second at 44100 frames per second; each frame is 4 bytes, two channels of 16 bits.
  const size_t frames = 22050;
  std::vector<uint8_t> data(frames * 4);

  // Lower bounds are exact (nothing plays faster than real time); upper ones
  // only catch a hang, as a loaded machine may be seconds late. The exact
  // pace is the playhead's, checked with a driven clock in its tests.
  SteadyClock::time_point start = SteadyClock::now();
  ASSERT_EQ(frames, output.Write(data.data(), frames));
  // Write returned only once the rest fit in the queue.
  double at_return = SecondsSince(start);
  // What does not fit in the queue has to play before Write can return. With a queue of 200 ms, or
  // 8820 frames, that is (22050 - 8820) / 44100 = 0.3 seconds.
  const double must_play_first =
      static_cast<double>(frames - output.BufferFrames()) / 44100.0;
  EXPECT_GE(at_return, must_play_first - 1e-6);
  // Every frame was accepted and at most one bufferful is still queued, so the rest must already
  // count as played.
  EXPECT_GE(output.FramesPlayed(),
            static_cast<int64_t>(frames) - output.BufferFrames());
  EXPECT_LE(output.FramesQueued(), output.BufferFrames());

  // Drain returns once the queue has played out, so the whole half second must have passed since
  // the start.
  ASSERT_TRUE(output.Drain());
  double elapsed = SecondsSince(start);
  EXPECT_GE(elapsed, 0.5 - 1e-6);
  EXPECT_LT(elapsed, 10.5);
  EXPECT_EQ(static_cast<int64_t>(frames), output.FramesPlayed());
  EXPECT_EQ(0, output.FramesQueued());

  // With nothing queued the clock stands still.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(static_cast<int64_t>(frames), output.FramesPlayed());
}

TEST(NullOutputTest, PauseStopsTheClockAndFlushWakesWriters) {
  PcmFormat format{SampleType::kSigned16, 1, 8000, 0};
  // Four times real time, to keep the test short.
  NullOutput output(4.0);
  ASSERT_TRUE(output.Open(format, nullptr));
  output.Pause();
  std::vector<uint8_t> data(8000 * 2);
  // Paused, the queue fills and the writer blocks until the flush.
  std::thread writer([&] {
    // One second of sound is more than the queue holds. The paused clock frees no room, so the
    // flush ends this call with exactly one bufferful taken.
    size_t taken = output.Write(data.data(), 8000);
    EXPECT_LT(taken, 8000u);
    EXPECT_EQ(output.BufferFrames(), static_cast<int64_t>(taken));
  });
  // A full queue shows that the writer has handed over all it can. Flushing earlier could let it
  // queue more frames afterwards and upset the counts below.
  while (output.FramesQueued() < output.BufferFrames())
    std::this_thread::yield();
  // Gives a clock that wrongly ran during the pause time to show itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(0, output.FramesPlayed());
  output.Flush();
  writer.join();
  EXPECT_EQ(0, output.FramesQueued());
  // Flushed frames leave the queue without being counted as played, so the position is still zero.
  EXPECT_EQ(0, output.FramesPlayed());

  // Resumed, frames play again; a drain interrupted by Close says so.
  output.Resume();
  // 800 frames are 100 ms at 8000 frames per second, or about 25 ms at this output's pace.
  ASSERT_EQ(800u, output.Write(data.data(), 800));
  ASSERT_TRUE(output.Drain());
  EXPECT_EQ(800, output.FramesPlayed());
  // Paused first, so that the 100 frames cannot play out and let the drain succeed before Close.
  output.Pause();
  ASSERT_EQ(100u, output.Write(data.data(), 100));
  // Close may come before or during this Drain. It has to return false in both cases, so the test
  // needs no synchronisation between the threads.
  std::thread drainer([&] { EXPECT_FALSE(output.Drain()); });
  output.Close();
  drainer.join();
  // A closed output takes nothing and does not block.
  EXPECT_EQ(0u, output.Write(data.data(), 10));
}

// Runs one format of each sample type through a capture at twenty times real time. The file is
// checked twice, once while the output is open and once after Close, because a reader may look at
// it at either time.
TEST(WavCaptureOutputTest, FileHoldsExactlyThePlayedBytes) {
  TempFolder dir;
  struct Case {
    PcmFormat format;
    size_t frames;
  };
  const Case cases[] = {
      {{SampleType::kUnsigned8, 1, 8000, 0}, 801},  // odd data length
      {{SampleType::kSigned16, 2, 44100, 0}, 4410},
      {{SampleType::kSigned24, 6, 48000, 0}, 1001},
      {{SampleType::kFloat32, 2, 32000, 0}, 3200},
  };
  unsigned seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format.BitsPerSample());
    // The cases share one path, so each also shows that opening without append replaces the
    // earlier capture.
    std::string path = dir.Path("capture.wav");
    // A new seed for each case, so that bytes left from an earlier one could not pass as this
    // one's.
    std::vector<uint8_t> data =
        Noise(c.frames * c.format.BytesPerFrame(), seed++);
    {
      WavCaptureOutput output(path, 20.0);
      ASSERT_TRUE(output.Open(c.format, nullptr));
      ASSERT_EQ(c.frames, output.Write(data.data(), c.frames));
      ASSERT_TRUE(output.Drain());
      // Valid while open: the sizes match what is on disk.
      std::vector<uint8_t> file = ReadFileBytes(path);
      CapturedWave wave = ParseCapture(file);
      ASSERT_TRUE(wave.valid);
      // The RIFF size counts everything after its own 8-byte header.
      EXPECT_EQ(file.size() - 8, wave.riff_size);
      EXPECT_EQ(data, wave.data);
      output.Close();
    }
    std::vector<uint8_t> file = ReadFileBytes(path);
    CapturedWave wave = ParseCapture(file);
    ASSERT_TRUE(wave.valid);
    EXPECT_EQ(file.size() - 8, wave.riff_size);
    // The 801-byte case needs a pad byte to make this hold. The data comparison below shows that
    // the pad is not counted as sound.
    EXPECT_EQ(0u, file.size() & 1);
    EXPECT_EQ(c.format, wave.format);
    EXPECT_EQ(data, wave.data);
  }
}

TEST(WavCaptureOutputTest, FlushedFramesNeverReachTheFile) {
  TempFolder dir;
  std::string path = dir.Path("flush.wav");
  PcmFormat format{SampleType::kSigned16, 2, 44100, 0};
  std::vector<uint8_t> first = Noise(441 * 4, 7);
  std::vector<uint8_t> dropped = Noise(441 * 4, 8);
  std::vector<uint8_t> last = Noise(441 * 4, 9);
  WavCaptureOutput output(path, 20.0);
  ASSERT_TRUE(output.Open(format, nullptr));
  output.Write(first.data(), 441);
  ASSERT_TRUE(output.Drain());
  // Paused before the write, so that none of these frames can play and reach the file before the
  // flush.
  output.Pause();
  output.Write(dropped.data(), 441);
  output.Flush();
  output.Resume();
  output.Write(last.data(), 441);
  ASSERT_TRUE(output.Drain());
  // Two parts of 441 frames were played; the flushed 441 are missing from the clock as well as
  // from the file.
  EXPECT_EQ(882, output.FramesPlayed());
  output.Close();

  std::vector<uint8_t> expected = first;
  expected.insert(expected.end(), last.begin(), last.end());
  EXPECT_EQ(expected, ParseCapture(ReadFileBytes(path)).data);
}

TEST(WavCaptureOutputTest, AppendingReopenKeepsEverythingPlayed) {
  TempFolder dir;
  std::string path = dir.Path("queue.wav");
  PcmFormat stereo{SampleType::kSigned16, 2, 44100, 0};
  PcmFormat mono{SampleType::kSigned16, 1, 22050, 0};
  std::vector<uint8_t> first = Noise(441 * 4, 3);
  std::vector<uint8_t> second = Noise(882 * 4, 4);
  // Each part gets an output of its own, closed before the next one opens, so the second has to
  // find the end of the sound from the file.
  for (const std::vector<uint8_t>* part : {&first, &second}) {
    WavCaptureOutput output(path, 20.0, true);
    ASSERT_TRUE(output.Open(stereo, nullptr));
    // A stereo frame of 16-bit samples is 4 bytes, so the parts are 441 and 882 frames long.
    output.Write(part->data(), part->size() / 4);
    ASSERT_TRUE(output.Drain());
    output.Close();
  }
  std::vector<uint8_t> expected = first;
  expected.insert(expected.end(), second.begin(), second.end());
  std::vector<uint8_t> file = ReadFileBytes(path);
  CapturedWave wave = ParseCapture(file);
  ASSERT_TRUE(wave.valid);
  EXPECT_EQ(file.size() - 8, wave.riff_size);
  EXPECT_EQ(expected, wave.data);

  // Another format starts the file over, the earlier file kept beside it
  // whole; the first format again moves that one aside too.
  for (int part = 0; part < 2; ++part) {
    // The mono pass moves the stereo capture to ".1", and the stereo pass then moves the mono one
    // to ".2". A higher number is therefore a later file.
    WavCaptureOutput output(path, 20.0, true);
    ASSERT_TRUE(output.Open(part == 0 ? mono : stereo, nullptr));
    output.Write(first.data(), 441);
    ASSERT_TRUE(output.Drain());
    output.Close();
  }
  wave = ParseCapture(ReadFileBytes(path + ".1"));
  EXPECT_EQ(stereo, wave.format);
  EXPECT_EQ(expected, wave.data);
  wave = ParseCapture(ReadFileBytes(path + ".2"));
  EXPECT_EQ(mono, wave.format);
  // 441 mono frames take 2 bytes each, so only the first 882 of the 1764 bytes in first were
  // played.
  EXPECT_EQ(std::vector<uint8_t>(first.begin(), first.begin() + 882),
            wave.data);
  wave = ParseCapture(ReadFileBytes(path));
  EXPECT_EQ(stereo, wave.format);
  EXPECT_EQ(first, wave.data);
}

// Builds the overlap of a crossfade: one output plays 441 frames alone, then 441 more while a
// second plays 882. A third continues after both, so the file holds 441 + 882 + 441 = 1764 frames.
TEST(WavCaptureOutputTest, OutputsOpenAtOnceAreSummedAsADeviceMixes) {
  TempFolder dir;
  std::string path = dir.Path("mix.wav");
  PcmFormat format{SampleType::kSigned16, 2, 44100, 0};
  // Noise at full scale: many sums clip.
  std::vector<uint8_t> first = Noise(441 * 4, 11);
  std::vector<uint8_t> fading = Noise(441 * 4, 12);
  std::vector<uint8_t> next = Noise(882 * 4, 13);
  std::vector<uint8_t> last = Noise(441 * 4, 14);
  {
    WavCaptureOutput old_output(path, 20.0, true);
    ASSERT_TRUE(old_output.Open(format, nullptr));
    old_output.Write(first.data(), 441);
    // Drained before the second output opens, so that the place where it joins is known to be
    // frame 441.
    ASSERT_TRUE(old_output.Drain());
    // The new output starts where the old one has got to, and what both
    // play from there lands in the same frames, whichever writes first.
    WavCaptureOutput new_output(path, 20.0, true);
    ASSERT_TRUE(new_output.Open(format, nullptr));
    new_output.Write(next.data(), 882);
    old_output.Write(fading.data(), 441);
    ASSERT_TRUE(old_output.Drain());
    // The old output closes while the new one may still be playing, which must not cut the file
    // short or disturb the shared frames.
    old_output.Close();
    ASSERT_TRUE(new_output.Drain());
  }
  {
    // Once both closed, the next output continues after them.
    WavCaptureOutput output(path, 20.0, true);
    ASSERT_TRUE(output.Open(format, nullptr));
    output.Write(last.data(), 441);
    ASSERT_TRUE(output.Drain());
  }
  std::vector<uint8_t> expected = first;
  for (size_t at = 0; at < next.size(); at += 2) {
    // The cast restores the sign: the bytes 00 80 read as 0x8000 and become -32768. Without it
    // negative samples would be added as large positive ones.
    int sum = static_cast<int16_t>(ReadLe16(&next[at]));
    // The fading part is half as long as next, so the later samples are next's alone.
    if (at < fading.size())
      sum += static_cast<int16_t>(ReadLe16(&fading[at]));
    // A sum outside 16 bits is held at the limit instead of wrapping: 30000 + 10000 gives 32767.
    sum = std::min(32767, std::max(-32768, sum));
    // Low byte first. For -2 the two bytes are FE and FF; shifting as unsigned keeps the high byte
    // well defined for negative sums.
    expected.push_back(static_cast<uint8_t>(sum));
    expected.push_back(static_cast<uint8_t>(static_cast<unsigned>(sum) >> 8));
  }
  expected.insert(expected.end(), last.begin(), last.end());
  std::vector<uint8_t> file = ReadFileBytes(path);
  CapturedWave wave = ParseCapture(file);
  ASSERT_TRUE(wave.valid);
  EXPECT_EQ(file.size() - 8, wave.riff_size);
  EXPECT_EQ(format, wave.format);
  EXPECT_EQ(expected, wave.data);
}

// The constructor has no way to report a bad path, so the failure has to show in Open.
TEST(WavCaptureOutputTest, UnwritableFileFailsToOpen) {
  WavCaptureOutput output("/nonexistent-folder/x.wav");
  EXPECT_FALSE(output.Open(PcmFormat(), nullptr));
}

TEST(AudioOutputFactoryTest, ParsesChoices) {
  struct Case {
    const char* text;
    bool ok;
    AudioOutputSpec::Kind kind;
    const char* target;
  };
  // Rows that must be rejected leave kind and target zero-initialised; the loop reads those two
  // only when ok is true.
  const Case cases[] = {
      {nullptr, true, AudioOutputSpec::Kind::kDefault, ""},
      {"", true, AudioOutputSpec::Kind::kDefault, ""},
      {"null", true, AudioOutputSpec::Kind::kNull, ""},
      {"alsa", true, AudioOutputSpec::Kind::kAlsa, "default"},
      {"alsa:hw:1,0", true, AudioOutputSpec::Kind::kAlsa, "hw:1,0"},
      {"wav:/tmp/a:b.wav", true, AudioOutputSpec::Kind::kWav, "/tmp/a:b.wav"},
      {"wav:", false},
      {"wav-append:/tmp/q.wav", true, AudioOutputSpec::Kind::kWav,
       "/tmp/q.wav"},
      {"wav-append:", false},
      {"alsa:", false},
      {"pulse", true, AudioOutputSpec::Kind::kPulse, ""},
      {"pulse:unix:/run/a", true, AudioOutputSpec::Kind::kPulse, "unix:/run/a"},
      {"pulse:", false},
      {"speakers", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    AudioOutputSpec spec;
    ASSERT_EQ(c.ok, ParseAudioOutputSpec(c.text, &spec));
    if (c.ok) {
      EXPECT_EQ(c.kind, spec.kind);
      EXPECT_EQ(c.target, spec.target);
      // Only the "wav-append:" prefix may set append. The null check comes first because strncmp
      // must not be given a null pointer.
      EXPECT_EQ(c.text && strncmp(c.text, "wav-append:", 11) == 0, spec.append);
    }
  }
}

TEST(AudioOutputFactoryTest, EnvironmentChoosesTheOutput) {
  TempFolder dir;
  PcmFormat format{SampleType::kSigned16, 2, 44100, 0};
  std::string path = dir.Path("env.wav");
  setenv(kAudioOutputEnvironmentVariable, ("wav:" + path).c_str(), 1);
  auto output =
      OpenAudioOutput(AudioOutputSpecFromEnvironment(), format, nullptr);
  ASSERT_TRUE(output);
  EXPECT_EQ("wav:" + path, output->Name());
  // The output is destroyed without an explicit Close, and the file must still be complete when it
  // is read on the next line.
  output.reset();
  EXPECT_TRUE(ParseCapture(ReadFileBytes(path)).valid);

  setenv(kAudioOutputEnvironmentVariable, "null", 1);
  output = OpenAudioOutput(AudioOutputSpecFromEnvironment(), format, nullptr);
  ASSERT_TRUE(output);
  EXPECT_EQ("null", output->Name());

  // Unset: the sound server, the default device, or the null output where
  // there is neither.
  unsetenv(kAudioOutputEnvironmentVariable);
  // Which output opens depends on the machine, but one always must, as the null output ends the
  // chain.
  output = OpenAudioOutput(AudioOutputSpecFromEnvironment(), format, nullptr);
  ASSERT_TRUE(output);
  EXPECT_TRUE(output->Name() == "pulse" || output->Name() == "alsa:default" ||
              output->Name() == "null")
      << output->Name();

  // A named device that does not exist is an error, not a silent null.
  AudioOutputSpec missing{AudioOutputSpec::Kind::kAlsa, "no_such_device_x"};
  EXPECT_FALSE(OpenAudioOutput(missing, format, nullptr));
  // Listing devices works with or without a sound card.
  for (const AlsaDeviceInfo& device : ListAlsaPlaybackDevices())
    EXPECT_FALSE(device.name.empty());
}

// A run that asks for a faster pace gets it from the outputs without
// hardware; anything that is no usable pace leaves real time.
TEST(AudioOutputFactoryTest, TheSpeedVariablePacesTheCaptureFaster) {
  const struct {
    const char* text;
    double speed;
  } cases[] = {{nullptr, 1.0}, {"", 1.0},   {"8", 8.0},  {"0.5", 0.5},
               {"0", 1.0},     {"-2", 1.0}, {"4x", 1.0}, {"1000", 1.0}};
  // An output choice that needs neither hardware nor a file, as only the parsed speed is looked at
  // in the loop.
  setenv(kAudioOutputEnvironmentVariable, "null", 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(unset)");
    if (c.text)
      setenv(kAudioSpeedEnvironmentVariable, c.text, 1);
    else
      unsetenv(kAudioSpeedEnvironmentVariable);
    // Exact comparison works because 0.5, 1 and 8 have exact binary values. The rejected texts are
    // zero, negative, followed by other characters or above the limit of 64.
    EXPECT_EQ(c.speed, AudioOutputSpecFromEnvironment().speed);
  }
  // Four seconds of sound through a capture at 64 times real time take a
  // small part of those four seconds.
  TempFolder dir;
  const std::string path = dir.Path("fast.wav");
  setenv(kAudioOutputEnvironmentVariable, ("wav:" + path).c_str(), 1);
  setenv(kAudioSpeedEnvironmentVariable, "64", 1);
  const PcmFormat format{SampleType::kSigned16, 1, 8000, 0};
  auto output =
      OpenAudioOutput(AudioOutputSpecFromEnvironment(), format, nullptr);
  // The spec has already been read, so the variables can go now. A failing ASSERT below would
  // return early and leave them set for later tests.
  unsetenv(kAudioSpeedEnvironmentVariable);
  unsetenv(kAudioOutputEnvironmentVariable);
  ASSERT_TRUE(output);
  // Mono 16-bit sound has one sample per frame, so the vector's size and the pointer steps below
  // count frames. 32000 frames take 4 seconds, or 62.5 ms at 64 times the pace.
  const std::vector<int16_t> samples(4 * 8000, 1000);
  const SteadyClock::time_point start = SteadyClock::now();
  size_t written = 0;
  while (written < samples.size()) {
    const size_t took =
        output->Write(samples.data() + written, samples.size() - written);
    // A write that takes nothing would otherwise keep this loop going for good.
    ASSERT_GT(took, 0u);
    written += took;
  }
  ASSERT_TRUE(output->Drain());
  // Far above the 62.5 ms expected, so a busy machine passes, yet below the 4 seconds of real
  // time.
  EXPECT_LT(SteadyClock::now() - start, std::chrono::seconds(3));
  EXPECT_EQ(4 * 8000, output->FramesPlayed());
}

// The sink is a plain function without a context argument, so what it hears has to be kept in a
// global.
std::wstring g_debug_text;

// Appends instead of replacing, so that a second message for one failure would show up in the
// comparison.
void RecordDebugOutput(LPCWSTR text) {
  g_debug_text += text;
}

TEST(AudioOutputFactoryTest, FailuresToOpenSayWhy) {
  PcmFormat format{SampleType::kSigned16, 2, 44100, 0};
  struct Case {
    const char* choice;
    const wchar_t* said;
  } const cases[] = {
      {"speakers",
       L"audio: unknown QIRVO_AUDIO_OUTPUT value \"speakers\" (expected "
       L"pulse, pulse:SERVER, alsa, alsa:DEVICE, null, wav:PATH or "
       L"wav-append:PATH)\n"},
      {"pulse:unix:/proc/no_such_server",
       L"audio: audio output pulse:unix:/proc/no_such_server cannot be "
       L"opened: Connection refused\n"},
      {"wav:/proc/no_such_folder/x.wav",
       L"audio: audio output wav:/proc/no_such_folder/x.wav cannot be opened: "
       L"No such file or directory\n"},
      {"alsa:no_such_device_x",
       L"audio: audio output alsa:no_such_device_x cannot be opened: "
       L"No such file or directory\n"},
  };
  PlatformSetDebugOutputSink(&RecordDebugOutput);
  for (const Case& c : cases) {
    // Cleared for each case, as the sink keeps adding to the same string.
    g_debug_text.clear();
    setenv(kAudioOutputEnvironmentVariable, c.choice, 1);
    EXPECT_FALSE(
        OpenAudioOutput(AudioOutputSpecFromEnvironment(), format, nullptr))
        << c.choice;
    // Compares the whole line, with the prefix and newline that LogAudioError adds, so a change of
    // wording there or in the factory must be made in the table too.
    EXPECT_EQ(c.said, g_debug_text);
  }
  unsetenv(kAudioOutputEnvironmentVariable);
  // Taken out again so that messages from later tests do not end up in the global.
  PlatformSetDebugOutputSink(nullptr);
}

TEST(AlsaOutputTest, PlaysThroughAlsaNullDevice) {
  // ALSA's "null" device exists without a sound card; it takes frames as
  // fast as they come, which is enough to drive the write, position and
  // state paths.
  AlsaOutput output("null");
  PcmFormat format{SampleType::kSigned24, 2, 44100, 0};
  PcmFormat accepted;
  if (!output.Open(format, &accepted))
    GTEST_SKIP() << "ALSA's null device cannot be opened here";
  EXPECT_EQ("alsa:null", output.Name());
  EXPECT_GT(output.BufferFrames(), 0);
  // Sized from the accepted format, because Open may settle on another frame size than the 24-bit
  // stereo asked for.
  std::vector<uint8_t> data(4410 * accepted.BytesPerFrame());
  ASSERT_EQ(4410u, output.Write(data.data(), 4410));
  output.Pause();
  output.Resume();
  ASSERT_EQ(4410u, output.Write(data.data(), 4410));
  ASSERT_TRUE(output.Drain());
  // Both writes of 4410 frames count, and the pause between them loses none.
  EXPECT_EQ(8820, output.FramesPlayed());
  output.Flush();
  // The drain left nothing queued, so a flush has nothing to discard and must not move the
  // position.
  EXPECT_EQ(8820, output.FramesPlayed());
  EXPECT_FALSE(output.DeviceLost());
  output.Close();
  EXPECT_EQ(0u, output.Write(data.data(), 10));
  EXPECT_FALSE(output.Drain());
  // The position outlives Close, while writing and draining are refused.
  EXPECT_EQ(8820, output.FramesPlayed());
}

TEST(AudioDeviceListTest, DefaultsFirstThenOnePerAlsaDevice) {
  unsetenv(kAudioOutputEnvironmentVariable);
  // Covers a missing description, a repeated name, a two-byte UTF-8 character and a byte that is
  // not valid UTF-8.
  const std::vector<AlsaDeviceInfo> alsa = {
      {"default", "Default ALSA Output"},
      {"hw:CARD=PCH,DEV=0", "HDA Intel PCH, ALC\xc3\xa9"},
      {"plughw:CARD=PCH,DEV=0", "HDA Intel PCH, ALC\xc3\xa9"},
      {"sysdefault", ""},
      {"sysdefault", ""},  // listed twice by some configurations
      {"bad\xff", ""},
  };
  std::vector<AudioRendererDevice> devices = AudioRendererDevices(alsa);
  // Two fixed entries come first, then the six ALSA ones less the repeated "sysdefault", which
  // makes seven. A device without a description is shown by its name alone, and the invalid byte
  // becomes U+FFFD.
  const wchar_t* expected[] = {
      L"Default DirectSound Device",
      L"Default WaveOut Device",
      L"Default ALSA Output (default)",
      L"HDA Intel PCH, ALC\u00e9 (hw:CARD=PCH,DEV=0)",
      L"HDA Intel PCH, ALC\u00e9 (plughw:CARD=PCH,DEV=0)",
      L"sysdefault",
      L"bad\uFFFD",
  };
  // Stops the test on a mismatch, since the loop uses one index for both lists.
  ASSERT_EQ(std::size(expected), devices.size());
  for (size_t i = 0; i < devices.size(); ++i)
    EXPECT_EQ(expected[i], devices[i].friendly_name) << i;
  EXPECT_EQ(AudioRendererDevice::Renderer::kDirectSound, devices[0].renderer);
  EXPECT_EQ(AudioRendererDevice::Renderer::kWaveOut, devices[1].renderer);
  EXPECT_EQ(AudioOutputSpec::Kind::kDefault, devices[0].spec.kind);
  // Index 3 is the second ALSA device, after the two fixed entries and ALSA's own "default". Its
  // target is the bare device name, not the text shown to the user.
  EXPECT_EQ(AudioOutputSpec::Kind::kAlsa, devices[3].spec.kind);
  EXPECT_EQ("hw:CARD=PCH,DEV=0", devices[3].spec.target);

  // The same machine gives the same list each time.
  std::vector<AudioRendererDevice> first = ListAudioRendererDevices();
  std::vector<AudioRendererDevice> second = ListAudioRendererDevices();
  ASSERT_EQ(first.size(), second.size());
  // The two fixed entries are there even when ALSA lists no device.
  ASSERT_GE(first.size(), 2u);
  for (size_t i = 0; i < first.size(); ++i)
    EXPECT_EQ(first[i].friendly_name, second[i].friendly_name);
}

}  // namespace
}  // namespace audio
}  // namespace platform
