// The play manager playing generated songs through the real player core on
// the WAV capture output: the capture must hold each song's audio, in the
// play order's order, where the listener's commands put it.

#include <math.h>
#include <mpg123.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/at_exit.h"
#include "base/message_loop.h"
#include "common/main_message_loop.h"
#include "common/path_util.h"
#include "common/thread_in_self.h"
#include "core/database/database_manager.h"
#include "core/download/online_test_util.h"
#include "core/playcontrol/download_manager_cache.h"
#include "core/playcontrol/online_listen_cache_observer.h"
#include "core/playcontrol/play_manager.h"
#include "core/playcontrol/song_center_lookup.h"
#include "core/playcontrol/song_list_queue.h"
#include "core/songcenter/song_item_center.h"
#include "core/songcenter/tag_reader_process.h"
#include "gtest/gtest.h"
#include "support/file_bytes.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
// The player fades in over 600 ms when it runs and out before a pause, stop
// or seek acts, in steps timed by the clock; comparisons start this far
// into a song, and a fade that a loaded machine's late steps drew out past
// it turns the start of the comparison down.
constexpr int kFadeClearMs = 1000;
// The fade-in after a pause for buffering, its steps late on a loaded
// machine.
constexpr int kFadeInAfterBufferingMs = 2000;
// libmpg123 against itself, and PCM through the core unchanged.
constexpr int kTolerance = 2;

struct Pcm {
  std::vector<int16_t> samples;
  long frames() const { return static_cast<long>(samples.size()) / kChannels; }
};

long Frames(long ms) {
  return ms * kRate / 1000;
}

uint32_t Le(const uint8_t* p, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i)
    value = (value << 8) | p[i];
  return value;
}

// The 16-bit stereo PCM of a WAVE file.
bool ReadWave(const std::string& path, Pcm* pcm) {
  std::vector<uint8_t> bytes = test_support::ReadFileBytes(path);
  if (bytes.size() < 12 || memcmp(bytes.data(), "RIFF", 4) != 0)
    return false;
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    uint32_t size = Le(&bytes[at + 4], 4);
    if (memcmp(&bytes[at], "fmt ", 4) == 0) {
      if (Le(&bytes[at + 8 + 2], 2) != kChannels ||
          Le(&bytes[at + 8 + 4], 4) != kRate ||
          Le(&bytes[at + 8 + 14], 2) != 16) {
        return false;
      }
    } else if (memcmp(&bytes[at], "data", 4) == 0) {
      size = std::min<size_t>(size, bytes.size() - at - 8);
      pcm->samples.resize(size / 2);
      memcpy(pcm->samples.data(), &bytes[at + 8], pcm->samples.size() * 2);
      return true;
    }
    at += 8 + size + (size & 1);
  }
  return false;
}

bool DecodeMp3(const std::string& path, Pcm* pcm) {
  mpg123_init();
  mpg123_handle* handle = mpg123_new(nullptr, nullptr);
  if (!handle)
    return false;
  mpg123_format_none(handle);
  mpg123_format(handle, kRate, MPG123_STEREO, MPG123_ENC_SIGNED_16);
  bool ok = mpg123_open(handle, path.c_str()) == MPG123_OK;
  int result = MPG123_OK;
  while (ok && (result == MPG123_OK || result == MPG123_NEW_FORMAT)) {
    unsigned char buffer[16384];
    size_t done = 0;
    result = mpg123_read(handle, buffer, sizeof(buffer), &done);
    const int16_t* samples = reinterpret_cast<const int16_t*>(buffer);
    pcm->samples.insert(pcm->samples.end(), samples, samples + done / 2);
  }
  mpg123_close(handle);
  mpg123_delete(handle);
  return ok && result == MPG123_DONE;
}

// The frames a capture being written holds so far: its data chunk's size,
// which the output rewrites after every append (after the samples). With
// |samples|, also the last |tail| frames' samples.
long CapturedFrames(const std::string& path,
                    long tail = 0,
                    std::vector<int16_t>* samples = nullptr) {
  std::vector<uint8_t> head(256);
  FILE* file = fopen(path.c_str(), "rb");
  if (!file)
    return 0;
  head.resize(fread(head.data(), 1, head.size(), file));
  long frames = 0;
  for (size_t at = 12; at + 8 <= head.size();) {
    const uint32_t size = Le(&head[at + 4], 4);
    if (memcmp(&head[at], "data", 4) == 0) {
      frames = static_cast<long>(size / (2 * kChannels));
      if (samples && frames >= tail) {
        samples->resize(tail * kChannels);
        const long offset =
            static_cast<long>(at + 8) + (frames - tail) * 2 * kChannels;
        if (fseek(file, offset, SEEK_SET) != 0 ||
            fread(samples->data(), 2 * kChannels, tail, file) !=
                static_cast<size_t>(tail)) {
          samples->clear();
        }
      }
      break;
    }
    at += 8 + size + (size & 1);
  }
  fclose(file);
  return frames;
}

// Whether the capture's last |ms| play at the songs' level throughout, as
// once the fade-in is over: the step below full is at 0.9 of it, and a
// 128 kbit/s MP3 plays at about 0.95. How long the fade-in takes is the
// machine's, as its steps are timed by the clock.
bool CaptureEndsAtSongsLevel(const std::string& path, long ms) {
  std::vector<int16_t> samples;
  if (CapturedFrames(path, Frames(ms), &samples) < Frames(ms) ||
      samples.empty()) {
    return false;
  }
  const long block = Frames(20);
  for (long f = 0; f + block <= Frames(ms); f += block) {
    double energy = 0;
    for (long i = f; i < f + block; ++i) {
      const double value = samples[i * kChannels];
      energy += value * value;
    }
    // The sweeps' peak is half of full scale.
    if (sqrt(energy / block) < 0.93 * 16384 / sqrt(2.0))
      return false;
  }
  return true;
}

// A song of the test: a sweep from |low| to |high| Hz over |seconds|.
struct Sweep {
  const char* name;
  double seconds;
  int low;
  int high;
};

// What the capture plays for 50 ms from frame |at|, for a failure's
// message: its pitch and level, and the place of the sweeps that pitch
// belongs to. A sweep's pitch tells its place where its samples alone
// could not.
std::string DescribeSound(const Pcm& capture,
                          long at,
                          const std::vector<Sweep>& sweeps) {
  const long window = Frames(50);
  if (at < 0 || at + window > capture.frames())
    return "outside the capture";
  int crossings = 0;
  double energy = 0;
  int previous = 0;
  for (long f = at; f < at + window; ++f) {
    const int value = capture.samples[f * kChannels];
    energy += static_cast<double>(value) * value;
    if (abs(value) > kTolerance) {
      if (previous != 0 && (value > 0) != (previous > 0))
        ++crossings;
      previous = value;
    }
  }
  // The sweeps' peak is half of full scale.
  const double level = sqrt(energy / window) / (16384 / sqrt(2.0));
  if (level < 0.002)
    return "silence";
  const double hz = crossings / 2.0 / 0.05;
  char text[160];
  snprintf(text, sizeof(text), "%.0f Hz at %.2f of the songs' level", hz,
           level);
  std::string description = text;
  for (const Sweep& sweep : sweeps) {
    if (hz < sweep.low - 30 || hz > sweep.high + 30)
      continue;
    const double place =
        (hz - sweep.low) / (sweep.high - sweep.low) * sweep.seconds * 1000;
    snprintf(text, sizeof(text), ", %s near %.0f ms", sweep.name, place);
    description += text;
  }
  return description;
}

// What the capture plays every 250 ms of [from, to), for a failure's
// message.
std::string DescribeStretch(const Pcm& capture,
                            long from,
                            long to,
                            const std::vector<Sweep>& sweeps) {
  std::string survey;
  for (long f = from; f < to; f += Frames(250)) {
    survey += "\n  " + std::to_string((f - from) * 1000 / kRate) +
              " ms: " + DescribeSound(capture, f, sweeps);
  }
  return survey;
}

// Summed difference of |frames| frames at capture frame |at| against the
// reference at |ref_at|, sampled; stops early above |limit|.
double Distance(const Pcm& capture,
                long at,
                const Pcm& reference,
                long ref_at,
                long frames,
                double limit) {
  double error = 0;
  for (long f = 0; f < frames && error <= limit; f += 5) {
    for (int c = 0; c < kChannels; ++c) {
      error += abs(capture.samples[(at + f) * kChannels + c] -
                   reference.samples[(ref_at + f) * kChannels + c]);
    }
  }
  return error;
}

// Where reference frame |ref_at| was played: the capture frame in
// [from, to) whose next 50 ms match best; -1 when none matches closely.
long Locate(const Pcm& capture,
            const Pcm& reference,
            long ref_at,
            long from,
            long to) {
  const long window = Frames(50);
  from = std::max(0L, from);
  to = std::min(to, capture.frames() - window);
  // About the tolerance per compared sample. The errors are whole numbers:
  // starting just above the bound lets every worse place stop early.
  const double bound = kTolerance * 2.0 * (window / 5 + 1) * kChannels;
  long best = -1;
  double best_error = bound + 1;
  for (long at = from; at < to; ++at) {
    const double error =
        Distance(capture, at, reference, ref_at, window, best_error);
    if (error < best_error) {
      best_error = error;
      best = at;
    }
  }
  return best;
}

// Where reference frames [begin, end) were played, their start searched
// for in [from, to): placed by the first 100 ms step of the window that
// plays plainly, as on a loaded machine a clock-timed fade-in may turn the
// start down for longer than it takes, and a fade-out the end; -1 when no
// step was played there. |lead| is set to how far into the window that
// step lies.
long LocateFirstPlainStretch(const Pcm& capture,
                             const Pcm& reference,
                             long begin,
                             long end,
                             long from,
                             long to,
                             long* lead = nullptr) {
  for (long ahead = 0; begin + ahead + Frames(50) <= end;
       ahead += Frames(100)) {
    const long found =
        Locate(capture, reference, begin + ahead, from + ahead, to + ahead);
    if (found >= 0) {
      if (lead)
        *lead = ahead;
      return found - ahead;
    }
  }
  return -1;
}

// Whether the capture's last |ms| are a stretch of |reference| played
// plainly: its fade-in over, and no other stream sounding with it.
bool CaptureEndsPlaying(const std::string& path,
                        const Pcm& reference,
                        long ms) {
  Pcm tail;
  if (CapturedFrames(path, Frames(ms), &tail.samples) < Frames(ms) ||
      tail.samples.empty()) {
    return false;
  }
  const long at = Locate(reference, tail, 0, 0, reference.frames());
  const double bound = kTolerance * 2.0 * (Frames(ms) / 5 + 1) * kChannels;
  return at >= 0 && at + Frames(ms) <= reference.frames() &&
         Distance(reference, at, tail, 0, Frames(ms), bound) <= bound;
}

// Checks reference frames [begin, end) played from capture frame |at| on
// with nothing left out, added or repeated. Where playback went on after
// buffering, the player faded in again: there the capture may be the
// reference turned down (never louder, never of another sign) for at most
// |fade_ms|, |fades| times. A failure describes what the capture plays
// where it parts from the reference, and before, by |sweeps|.
void ExpectPlainDecodeBesideFades(const Pcm& capture,
                                  long at,
                                  const Pcm& reference,
                                  long begin,
                                  long end,
                                  int fades,
                                  long fade_ms,
                                  const std::vector<Sweep>& sweeps = {}) {
  ASSERT_GE(at, 0);
  ASSERT_LE(at + (end - begin), capture.frames());
  ASSERT_LE(end, reference.frames());
  const long block = Frames(10);
  int runs = 0;
  long run_frames = 0;
  for (long f = begin; f + block <= end; f += block) {
    bool exact = true;
    for (long i = f; i < f + block; ++i) {
      for (int c = 0; c < kChannels; ++c) {
        const int got = capture.samples[(at + i - begin) * kChannels + c];
        const int want = reference.samples[i * kChannels + c];
        if (abs(got - want) <= kTolerance)
          continue;
        exact = false;
        const long parted = at + i - begin;
        ASSERT_TRUE(abs(got) <= abs(want) + kTolerance &&
                    (abs(got) <= kTolerance || (got > 0) == (want > 0)))
            << "frame " << i << " (" << i * 1000 / kRate
            << " ms, capture frame " << parted << "): " << got << " where "
            << want << " was decoded, turned down over the "
            << run_frames * 1000 / kRate
            << " ms before; the capture plays there "
            << DescribeSound(capture, parted, sweeps) << ", 100 ms before "
            << DescribeSound(capture, parted - Frames(100), sweeps);
      }
    }
    if (exact) {
      run_frames = 0;
      continue;
    }
    if (run_frames == 0)
      ++runs;
    run_frames += block;
    ASSERT_LE(run_frames, Frames(fade_ms)) << "turned down at frame " << f;
  }
  EXPECT_LE(runs, fades);
}

// Acts on the play events the way the main window does, and lets the test
// react to positions: one action per song start at the first progress at
// or past its position, once its condition (if any) holds. A song that
// ends while its cue waits ends the run: progress comes by a timer, so a
// starved machine can leave the last one short of the cue, and the queue
// would otherwise go round again.
class Director : public PlayEventObserver {
 public:
  struct Cue {
    long song_id;
    int64_t at_ms;
    std::function<void()> action;
    std::function<bool()> ready;
    bool done = false;
  };

  // Playback ends when |last_song| finishes after the last cue.
  Director(PlayManager* manager, long last_song)
      : manager_(manager), last_song_(last_song) {}

  void AddCue(long song_id,
              int64_t at_ms,
              std::function<void()> action,
              std::function<bool()> ready = nullptr) {
    cues_.push_back({song_id, at_ms, std::move(action), std::move(ready)});
  }

  void OnWillPlaySongChanged(long new_id, long old_id) override {
    if (new_id != -1)
      starts.push_back(new_id);
    heard_at_start_ = -1;
  }
  void OnPaused(long song_id) override {
    paused.push_back(song_id);
    manager_->Play();
  }
  void OnProgressUpdate(long song_id, int64_t position) override {
    if (song_id != current_ || position < 0)
      return;
    last_position = position;
    if (next_cue_ >= cues_.size())
      return;
    Cue& cue = cues_[next_cue_];
    if (cue.song_id == song_id && position >= cue.at_ms &&
        (!cue.ready || cue.ready())) {
      cue.done = true;
      cue_positions.push_back(position);
      cue_heard.push_back(heard ? heard() : -1);
      ++next_cue_;
      cue.action();
    }
  }
  void OnPlaying(long song_id) override {
    current_ = song_id;
    if (heard_at_start_ < 0 && heard)
      heard_at_start_ = heard();
  }
  void OnFinished(long song_id) override {
    finished.push_back(song_id);
    if (next_cue_ < cues_.size() && cues_[next_cue_].song_id == song_id) {
      missed_cue = "song " + std::to_string(song_id) + " ended at " +
                   std::to_string(last_position) + " ms before its cue at " +
                   std::to_string(cues_[next_cue_].at_ms) + " ms" +
                   (cues_[next_cue_].ready ? " and its condition" : "");
      MessageLoop::current()->Quit();
      return;
    }
    if (song_id == last_song_ && AllCuesDone()) {
      MessageLoop::current()->Quit();
      return;
    }
    manager_->PlayNext(false);
  }
  void OnUnrecognizedMedia(long cookie) override { ++unrecognized; }

  // What the capture took in since the current song began to play. The
  // song's sound lies after what was there then, once the song before it
  // was played out.
  long HeardSinceStart() const {
    return heard && heard_at_start_ >= 0 ? heard() - heard_at_start_ : 0;
  }

  bool AllCuesDone() const {
    for (const Cue& cue : cues_) {
      if (!cue.done)
        return false;
    }
    return true;
  }

  std::vector<long> starts;
  std::vector<long> finished;
  std::vector<long> paused;
  std::vector<int64_t> cue_positions;
  // What the capture held as each cue fired, from |heard|.
  std::function<long()> heard;
  std::vector<long> cue_heard;
  int64_t last_position = 0;
  int unrecognized = 0;
  std::string missed_cue;

 private:
  PlayManager* const manager_;
  const long last_song_;
  long current_ = -1;
  long heard_at_start_ = -1;
  // Cues fire in the order they were added.
  size_t next_cue_ = 0;
  std::vector<Cue> cues_;
};

class PlayManagerPlaybackTest : public testing::Test {
 protected:
  void SetUp() override {
    qirvo::SetMainMessageLoop(&main_loop_);
    ASSERT_TRUE(database_.Init(folder_.WidePath("qirvo.db")));
    center_ = std::make_unique<SongItemCenter>(
        &database_, std::make_unique<TagReaderProcess>(GetModuleDirectory() +
                                                       L"/qirvo_tag_reader"));
    lookup_ = std::make_unique<SongCenterLookup>(center_.get());
  }
  void TearDown() override {
    manager_.reset();
    main_loop_.RunAllPending();
    center_.reset();
    // What the center's threads posted while it stopped (a tag reader's
    // updates) runs: the loop drops queued tasks undeleted when it goes.
    main_loop_.RunAllPending();
    database_.Shutdown();
    qirvo::SetMainMessageLoop(nullptr);
  }

  void Run(const std::string& command) {
    ASSERT_EQ(0, system(command.c_str())) << command;
  }

  // A stereo sweep, so that every moment of every song sounds different.
  void MakeSweep(const std::string& name, double seconds, int low, int high) {
    Run("sox -n -r 44100 -c 2 -b 16 '" + folder_.Path(name) + "' synth " +
        std::to_string(seconds) + " sine " + std::to_string(low) + "-" +
        std::to_string(high) + " vol 0.5");
  }
  void MakeMp3(const std::string& name, double seconds, int low, int high) {
    MakeSweep(name + ".wav", seconds, low, high);
    Run("lame --silent -b 192 '" + folder_.Path(name + ".wav") + "' '" +
        folder_.Path(name) + "'");
  }

  std::vector<long> Import(const std::string& name) {
    std::vector<long> ids;
    const std::wstring path = folder_.WidePath(name);
    // Off the main loop, as the importer adds: the main loop is the UI's,
    // which may not wait for the center's thread.
    std::thread([&] { center_->AddLocalFile(path, &ids, true); }).join();
    return ids;
  }

  Pcm Reference(const std::string& name) {
    Pcm pcm;
    const bool mp3 = name.size() > 4 && name.substr(name.size() - 4) == ".mp3";
    EXPECT_TRUE(mp3 ? DecodeMp3(folder_.Path(name), &pcm)
                    : ReadWave(folder_.Path(name), &pcm))
        << name;
    return pcm;
  }

  base::AtExitManager at_exit_;
  MessageLoop main_loop_;
  test_support::TempFolder folder_;
  DatabaseManager database_;
  std::unique_ptr<SongItemCenter> center_;
  std::unique_ptr<SongCenterLookup> lookup_;
  std::unique_ptr<PlayManager> manager_;
};

TEST_F(PlayManagerPlaybackTest, QueuePlaysInOrderWithCommandsAndASkip) {
  // Each song that a window is looked for in without a command before its
  // end plays for a few seconds: a fade-in timed by a loaded machine's clock
  // can take several times its length, and the window still needs plain
  // audio after it.
  MakeMp3("a.mp3", 3.2, 200, 800);
  MakeSweep("b.wav", 8.0, 900, 1500);
  std::string junk;
  for (int i = 0; i < 2000; ++i)
    junk += "this is no audio at all ";
  ASSERT_TRUE(test_support::WriteFileBytes(folder_.Path("c.mp3"), junk));
  // The songs that take a command run on well past it, and d past its seek,
  // so that a loaded machine's late progress and slow fades still leave
  // each window plain audio to be found by.
  MakeMp3("d.mp3", 6.5, 1600, 2200);
  // After previous and next, the old track's fade-out sounds under the
  // new one's start for as long as a loaded machine draws it out: each
  // track plays 7 s.
  constexpr long kTrackMs = 7000;
  MakeSweep("e.wav", 14.0, 2300, 3000);
  const std::string sheet =
      "FILE \"e.wav\" WAVE\n"
      "  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 01 00:00:00\n"
      "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    INDEX 01 00:07:00\n";
  ASSERT_TRUE(test_support::WriteFileBytes(folder_.Path("e.cue"), sheet));

  std::vector<long> ids;
  for (const char* name : {"a.mp3", "b.wav", "c.mp3", "d.mp3", "e.cue"}) {
    std::vector<long> imported = Import(name);
    ASSERT_FALSE(imported.empty()) << name;
    ids.insert(ids.end(), imported.begin(), imported.end());
  }
  ASSERT_EQ(6u, ids.size());
  const long a = ids[0], b = ids[1], c = ids[2], d = ids[3], e1 = ids[4],
             e2 = ids[5];

  const std::string capture_path = folder_.Path("capture.wav");
  test_support::ScopedEnvironment output("QIRVO_AUDIO_OUTPUT",
                                         "wav-append:" + capture_path);
  PlayManager::Setup setup;
  setup.songs = lookup_.get();
  manager_ = std::make_unique<PlayManager>(setup);
  ASSERT_TRUE(manager_->core_loaded());
  Director director(manager_.get(), e2);
  director.heard = [&capture_path] { return CapturedFrames(capture_path); };
  manager_->observers.AddObserver(&director);
  PlayManager* manager = manager_.get();
  // A command waits until its song's fade-in is over, so that the window
  // before it ends in plain audio long enough to be found by, however long
  // the machine made the fade; and until the capture, not just the
  // player's position (which may lead it), has passed the window's start.
  // The seek leaps ahead of wherever it came.
  auto faded_in = [&capture_path, &director] {
    return director.HeardSinceStart() >= Frames(kFadeClearMs + 300) &&
           CaptureEndsAtSongsLevel(capture_path, 250);
  };
  // After previous, e2's fade-out sounds under e1 for as long as the
  // machine draws it out: e1 is plain only once that is over.
  const Pcm ref_e = Reference("e.wav");
  auto plays_e_alone = [&capture_path, &director, &ref_e] {
    return director.HeardSinceStart() >= Frames(kFadeClearMs + 300) &&
           CaptureEndsPlaying(capture_path, ref_e, 250);
  };
  constexpr int64_t kSeekLeapMs = 1400;
  director.AddCue(
      b, 1200, [manager] { manager->Pause(); }, faded_in);
  director.AddCue(
      d, 1200,
      [manager, &director] {
        manager->SeekPlayingPosition(
            (director.cue_positions.back() + kSeekLeapMs) * 10000);
      },
      faded_in);
  director.AddCue(
      e2, 2200, [manager] { manager->PlayPrev(); }, faded_in);
  director.AddCue(
      e1, 2200, [manager] { manager->PlayNext(true); }, plays_e_alone);

  auto queue = std::make_shared<SongListQueue>(1);
  queue->SetSongs(ids);
  manager_->SetPlayQueue(queue);
  manager_->PlaySong(a);
  bool timed_out = false;
  main_loop_.PostDelayedTask(FROM_HERE, baseutils::NewFunctionTask([&] {
                               timed_out = true;
                               MessageLoop::current()->Quit();
                             }),
                             90000);
  main_loop_.Run();
  ASSERT_FALSE(timed_out);
  ASSERT_EQ("", director.missed_cue);
  manager_->observers.RemoveObserver(&director);
  manager_.reset();  // Closes the capture.

  // The broken song was skipped with its event; the rest came in order.
  EXPECT_EQ(std::vector<long>({a, b, c, d, e1, e2, e1, e2}), director.starts);
  EXPECT_EQ(1, director.unrecognized);
  EXPECT_EQ(std::vector<long>({b}), director.paused);
  EXPECT_EQ(std::vector<long>({a, b, d, e1, e2}), director.finished);
  EXPECT_FALSE(center_->FindSongItem(c)->Playable);

  Pcm capture;
  ASSERT_TRUE(ReadWave(capture_path, &capture));
  const Pcm ref_a = Reference("a.mp3");
  const Pcm ref_b = Reference("b.wav");
  const Pcm ref_d = Reference("d.mp3");

  const std::vector<Sweep> sweeps = {{"a", 3.2, 200, 800},
                                     {"b", 8.0, 900, 1500},
                                     {"d", 6.5, 1600, 2200},
                                     {"e", 14.0, 2300, 3000}};
  // Walks the capture segment by segment: each window must be found after
  // the previous one and match the plain decode sample by sample.
  long cursor = 0;
  // The fade-in may turn a window's start down once, never louder than
  // the song. A window up to a command (|cue| its number) ends where the
  // capture stood when the command was given, if that comes first: what
  // was heard then stays as it was, but the position the command was given
  // at may lead it (after a start that came late, or a starved output, the
  // player's clock holds until the sound catches up).
  // A window after a command that changed the song begins where the
  // song plays plainly (|after_overlap|): the old song's fade-out sounds
  // under its start, summed as a device mixes, for as long as the machine
  // drew it out.
  auto expect_window = [&](const char* what, const Pcm& ref, long begin_ms,
                           long end_ms, long search_ms, int cue = -1,
                           bool after_overlap = false) -> long {
    SCOPED_TRACE(what);
    long begin = Frames(begin_ms);
    long lead = 0;
    long at =
        LocateFirstPlainStretch(capture, ref, begin, Frames(end_ms), cursor,
                                cursor + Frames(search_ms), &lead);
    if (after_overlap && at >= 0) {
      begin += lead;
      at += lead;
    }
    EXPECT_GE(at, 0) << "not found after frame " << cursor
                     << "; cues pressed at "
                     << testing::PrintToString(director.cue_positions)
                     << " ms, the capture then at frames "
                     << testing::PrintToString(director.cue_heard)
                     << "; the capture plays from there"
                     << DescribeStretch(capture, cursor,
                                        cursor + Frames(search_ms), sweeps);
    if (at < 0)
      return -1;
    long end = Frames(end_ms);
    if (cue >= 0) {
      const long heard = begin + director.cue_heard[cue] - at;
      EXPECT_GT(heard, begin) << "the capture had not reached the window "
                                 "when its command was given";
      end = std::min(end, heard);
    }
    SCOPED_TRACE(testing::Message()
                 << "found at capture frame " << at << "; cues pressed at "
                 << testing::PrintToString(director.cue_positions)
                 << " ms, the capture then at frames "
                 << testing::PrintToString(director.cue_heard));
    ExpectPlainDecodeBesideFades(capture, at, ref, begin, end, 1,
                                 kFadeInAfterBufferingMs, sweeps);
    cursor = at + end - begin;
    return at;
  };

  // A: whole.
  expect_window("a", ref_a, kFadeClearMs, 3100, 1500);
  // B: paused and resumed; no audio lost or repeated across the pause. The
  // fade-out before it and the fade-in after it make one turned-down run,
  // each fade as long as a loaded machine's at most, and b plays on plainly
  // well past that, in step with its start.
  const long pause_ms = director.cue_positions[0];
  const long b_end_ms = 7900;
  const long b_at = expect_window("b before the pause", ref_b, kFadeClearMs,
                                  b_end_ms, 2500, 0);
  if (b_at >= 0) {
    SCOPED_TRACE("b across the pause");
    ASSERT_LT(pause_ms + 2 * kFadeInAfterBufferingMs + 500, b_end_ms);
    // The start's fade-in may still reach past the first window's start.
    ExpectPlainDecodeBesideFades(capture, b_at, ref_b, Frames(kFadeClearMs),
                                 Frames(b_end_ms), 2,
                                 2 * kFadeInAfterBufferingMs, sweeps);
    cursor = b_at - Frames(kFadeClearMs) + Frames(b_end_ms);
  }
  // D: the seek leaps 1.4 s from where it was pressed. Between the windows
  // lie the rest up to the press, the fade-out and the first second from
  // the target; the search leaves room for either fade to take as long as
  // a loaded machine's.
  const long seek_to_ms = director.cue_positions[1] + kSeekLeapMs;
  const long d_end_ms = 6400;
  ASSERT_LT(seek_to_ms + kFadeClearMs + 500, d_end_ms)
      << "the seek came too late for d to play on after it; cues pressed at "
      << testing::PrintToString(director.cue_positions) << " ms";
  expect_window("d before the seek", ref_d, kFadeClearMs, d_end_ms, 3000, 1);
  const long before_seek = cursor;
  const long after_seek =
      expect_window("d after the seek", ref_d, seek_to_ms + kFadeClearMs,
                    d_end_ms, 1500 + kFadeInAfterBufferingMs + 1000);
  if (after_seek >= 0) {
    EXPECT_GT((after_seek - before_seek) * 1000 / kRate, kFadeClearMs - 50);
    // Had the seek not skipped, what lies between the press and its target
    // would play there, past any fade-out.
    for (long skipped_ms = seek_to_ms - 500; skipped_ms < seek_to_ms;
         skipped_ms += 200) {
      EXPECT_EQ(-1, Locate(capture, ref_d, Frames(skipped_ms), before_seek,
                           after_seek))
          << "d at " << skipped_ms << " ms played before the seek's target";
    }
  }
  // The CUE tracks: one, two (left with previous), one again
  // (left with next), two to its end.
  const long search_after_press_ms = 1000 + kFadeInAfterBufferingMs + 1000;
  expect_window("e1", ref_e, kFadeClearMs, kTrackMs - 100, 2000);
  expect_window("e2 until previous", ref_e, kTrackMs + kFadeClearMs,
                2 * kTrackMs - 50, 2500, 2);
  expect_window("e1 again", ref_e, kFadeClearMs, kTrackMs - 100,
                search_after_press_ms, 3, true);
  expect_window("e2 to its end", ref_e, kTrackMs + kFadeClearMs,
                2 * kTrackMs - 50, search_after_press_ms, -1, true);
}

// Records the play events of online songs as lines ("opened ID",
// "buffering ID" at the first percentage of a start, "rebuffering ID" at the
// first of a pause in the middle, "at ID" once a marked position is passed,
// ...) and runs the main loop until a wanted line arrives.
class OnlineDirector : public PlayEventObserver {
 public:
  // Marks the first progress at or past |ms| into |song_id| once |ready|
  // (if given) holds.
  void MarkAt(long song_id, int64_t ms, std::function<bool()> ready = nullptr) {
    mark_song_ = song_id;
    mark_ms_ = ms;
    mark_ready_ = std::move(ready);
    heard_at_mark_set_ = heard ? heard() : 0;
  }
  // What the capture took since the last MarkAt: the marked song's sound,
  // when it is set before that song starts.
  long HeardSinceMarkSet() const {
    return heard ? heard() - heard_at_mark_set_ : 0;
  }
  // Whether |line| was recorded as line |from| or later.
  bool Has(const std::string& line, size_t from = 0) const {
    return from <= lines.size() &&
           std::find(lines.begin() + from, lines.end(), line) != lines.end();
  }
  // Until |line| is recorded as line |from| or later.
  bool WaitFor(const std::string& line,
               size_t from = 0,
               int timeout_ms = 30000) {
    if (Has(line, from))
      return true;
    waiting_for_ = line;
    bool timed_out = false;
    MessageLoop::current()->PostDelayedTask(
        FROM_HERE, baseutils::NewFunctionTask([this, &timed_out, line] {
          if (waiting_for_ != line)
            return;
          timed_out = true;
          waiting_for_.clear();
          MessageLoop::current()->Quit();
        }),
        timeout_ms);
    MessageLoop::current()->Run();
    // The time-out task may still be queued; it finds no wait of its line.
    waiting_for_.clear();
    return !timed_out && Has(line, from);
  }

  void OnOpened(long song_id) override {
    playing_ = false;
    Add("opened", song_id);
  }
  void OnPlaying(long song_id) override { Add("playing", song_id); }
  void OnPaused(long song_id) override { Add("paused", song_id); }
  void OnStopped(long song_id) override {
    playing_ = false;
    Add("stopped", song_id);
  }
  // "error N" for the Nth.
  void OnGeneralError(long cookie,
                      unsigned code,
                      SystemErrorType type) override {
    Add("error", ++errors_);
  }
  void OnFinished(long song_id) override {
    playing_ = false;
    Add("finished", song_id);
  }
  // The core announces buffering by its first percentage; progress stops
  // until it ends.
  void OnBufferingUpdate(long song_id, int64_t value) override {
    if (!buffering_) {
      buffering_ = true;
      episodes.emplace_back();
      if (playing_)
        ++mid_song_bufferings;
      Add(playing_ ? "rebuffering" : "buffering", song_id);
    }
    episodes.back().push_back(value);
  }
  void OnBufferingDone(long song_id) override {
    Add("buffering_done", song_id);
  }
  void OnProgressUpdate(long song_id, int64_t position) override {
    // Progress comes only while the graph runs.
    buffering_ = false;
    playing_ = true;
    ++progress_updates;
    if (song_id == mark_song_ && position >= mark_ms_ &&
        (!mark_ready_ || mark_ready_())) {
      mark_song_ = -1;
      heard_at_marks.push_back(heard ? heard() : -1);
      Add("at", song_id);
    }
  }

  std::vector<std::string> lines;
  // The percentages of each time buffering began.
  std::vector<std::vector<int64_t>> episodes;
  // Those that paused a song that had been playing: each fades in again.
  int mid_song_bufferings = 0;
  int progress_updates = 0;
  // What the capture held as each marked position passed, from |heard|.
  std::function<long()> heard;
  std::vector<long> heard_at_marks;

 private:
  void Add(const char* what, long song_id) {
    const std::string line = std::string(what) + " " + std::to_string(song_id);
    lines.push_back(line);
    if (line == waiting_for_) {
      waiting_for_.clear();
      MessageLoop::current()->Quit();
    }
  }

  std::string waiting_for_;
  int errors_ = 0;
  bool buffering_ = false;
  bool playing_ = false;
  long mark_song_ = -1;
  int64_t mark_ms_ = 0;
  std::function<bool()> mark_ready_;
  long heard_at_mark_set_ = 0;
};

void RunMainLoopFor(int ms) {
  MessageLoop::current()->PostDelayedTask(
      FROM_HERE,
      baseutils::NewFunctionTask([] { MessageLoop::current()->Quit(); }), ms);
  MessageLoop::current()->Run();
}

// A stereo sweep encoded at 128 kbit/s; its bytes.
std::string MakeSweepMp3(const test_support::TempFolder& folder,
                         const std::string& name,
                         double seconds,
                         int low,
                         int high) {
  const std::string wav = folder.Path(name + ".wav");
  EXPECT_EQ(0,
            system(("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth " +
                    std::to_string(seconds) + " sine " + std::to_string(low) +
                    "-" + std::to_string(high) + " vol 0.5")
                       .c_str()));
  EXPECT_EQ(0, system(("lame --silent -b 128 '" + wav + "' '" +
                       folder.Path(name) + "'")
                          .c_str()));
  std::vector<uint8_t> bytes = test_support::ReadFileBytes(folder.Path(name));
  return std::string(bytes.begin(), bytes.end());
}

// A play manager over |world|'s songs and download cache with |songs|
// queued, reporting to its director. Close (or the end of the test) detaches
// it and destroys the manager, which closes a capture.
class OnlinePlayer {
 public:
  OnlinePlayer(online_test::OnlineWorld* world, std::vector<long> songs)
      : downloads_(world->manager.get()),
        lookup_(world->songs.get()),
        cache_(world->manager.get()) {
    PlayManager::Setup setup;
    setup.songs = &lookup_;
    setup.online_cache = &cache_;
    manager = std::make_unique<PlayManager>(setup);
    if (!manager->core_loaded())
      return;
    downloads_->AddCacheProgressObserver(
        manager->online_listen_cache_observer().get());
    manager->observers.AddObserver(&director);
    auto queue = std::make_shared<SongListQueue>(1);
    queue->SetSongs(std::move(songs));
    manager->SetPlayQueue(queue);
  }
  // Before the lookup and cache the manager uses go.
  ~OnlinePlayer() { Close(); }

  void Close() {
    if (manager && manager->core_loaded()) {
      manager->observers.RemoveObserver(&director);
      downloads_->RemoveCacheProgressObserver(
          manager->online_listen_cache_observer().get());
    }
    manager.reset();
  }

  OnlineDirector director;
  std::unique_ptr<PlayManager> manager;

 private:
  DownloadManager* const downloads_;
  SongCenterLookup lookup_;
  DownloadManagerCache cache_;
};

// Songs without a local file play from the services' stand-in while they
// arrive, a seek far ahead fetches from there, and a replay needs no
// server.
TEST(PlayManagerOnlineTest, OnlineSongsPlayWhileArrivingSeekAndReplay) {
  test_support::TempFolder folder;
  online_test::OnlineWorld world(folder.path());
  const std::string a_bytes = MakeSweepMp3(folder, "a.mp3", 14.0, 300, 900);
  const std::string b_bytes = MakeSweepMp3(folder, "b.mp3", 14.0, 1000, 1800);
  world.standin.AddFile("/files/a.mp3", a_bytes);
  world.standin.AddFile("/files/b.mp3", b_bytes);
  const long a = world.AddOnlineSong(101, "a.mp3");
  const long b = world.AddOnlineSong(102, "b.mp3");
  const std::string sa = std::to_string(a), sb = std::to_string(b);
  // Paced, so the gate decides how much of a song has arrived.
  world.standin.SetFilePacing(512 * 1024);
  world.standin.SetFileGate(a_bytes.size() * 45 / 100);
  // A held-back song must not run into the transfer's time limit.
  DownloadManager::Settings settings = world.DefaultSettings();
  settings.transfer_timeout_ms = 60000;
  world.Open(settings);

  const std::string capture_path = folder.Path("capture.wav");
  test_support::ScopedEnvironment output("QIRVO_AUDIO_OUTPUT",
                                         "wav-append:" + capture_path);
  OnlinePlayer player(&world, {a, b});
  ASSERT_TRUE(player.manager->core_loaded());
  PlayManager* manager = player.manager.get();
  OnlineDirector& director = player.director;
  director.heard = [&capture_path] { return CapturedFrames(capture_path); };
  // A mark waits until its song's fade-in is over, so that the window
  // before it ends in plain audio long enough to be found by, however long
  // the machine made the fade; and until the capture, not just the
  // player's position (which may lead it), has passed the window's start:
  // before that, the level the capture ends at is the song before's.
  auto faded_in = [&capture_path, &director] {
    return director.HeardSinceMarkSet() >= Frames(kFadeClearMs + 300) &&
           CaptureEndsAtSongsLevel(capture_path, 250);
  };

  // A opens from the start buffer while more than half of it is held
  // back, and plays to its end while the rest arrives.
  manager->PlaySong(a);
  ASSERT_TRUE(director.WaitFor("opened " + sa));
  EXPECT_FALSE(world.events.Has("cache_end " + sa + " 0"));
  // The rest arrives faster than it plays.
  for (size_t gate = a_bytes.size() * 45 / 100; gate < a_bytes.size();
       gate += 4096) {
    world.standin.SetFileGate(gate);
    RunMainLoopFor(100);
  }
  world.standin.SetFileGate(std::string::npos);
  ASSERT_TRUE(director.WaitFor("finished " + sa))
      << testing::PrintToString(director.lines);
  ASSERT_TRUE(world.events.WaitFor("cache_end " + sa + " 0"));
  EXPECT_EQ(a_bytes,
            test_support::ReadFileString(world.cache_folder + "/101.qirvo"));

  // B: a seek from 1.5 s or later (once faded in) to 10 s, far beyond the
  // half that arrived, asks the stand-in for the bytes from there.
  constexpr int64_t kSeekToMs = 10000;
  world.standin.SetFileGate(b_bytes.size() / 2);
  director.MarkAt(b, 1500, faded_in);
  manager->PlaySong(b);
  ASSERT_TRUE(director.WaitFor("at " + sb))
      << testing::PrintToString(director.lines);
  manager->SeekPlayingPosition(kSeekToMs * 10000);
  ASSERT_TRUE(world.standin.WaitForRequests("/files/b.mp3", 2));
  std::string range;
  for (const auto& request : world.standin.requests()) {
    if (request.path == "/files/b.mp3")
      range = request.range;
  }
  ASSERT_EQ(0u, range.find("bytes=")) << range;
  const size_t from = std::stoul(range.substr(6));
  EXPECT_GT(from, b_bytes.size() * 6 / 10);
  EXPECT_LT(from, b_bytes.size() * 8 / 10);
  world.standin.SetFileGate(std::string::npos);
  ASSERT_TRUE(director.WaitFor("finished " + sb));

  // A again with the services gone: from its cache file.
  world.TakeServicesDown();
  const size_t requests = world.standin.requests().size();
  // The window ends at what the capture held at the mark: the close drops
  // what the output was given but has not played.
  director.MarkAt(a, 3000, faded_in);
  manager->PlaySong(a);
  ASSERT_TRUE(director.WaitFor("at " + sa));
  EXPECT_EQ(requests, world.standin.requests().size());
  player.Close();  // Closes the capture.

  Pcm capture;
  ASSERT_TRUE(ReadWave(capture_path, &capture));
  Pcm ref_a, ref_b;
  ASSERT_TRUE(DecodeMp3(folder.Path("a.mp3"), &ref_a));
  ASSERT_TRUE(DecodeMp3(folder.Path("b.mp3"), &ref_b));
  const std::vector<Sweep> sweeps = {{"a", 14.0, 300, 900},
                                     {"b", 14.0, 1000, 1800}};
  long cursor = 0;
  // A window up to a marked position ends where the capture stood as the
  // position passed, if that comes first (|mark| its number): the position
  // may lead what was heard.
  auto expect_window = [&](const char* what, const Pcm& ref, long begin_ms,
                           long end_ms, long search_ms, int mark = -1,
                           long fade_ms = kFadeInAfterBufferingMs) {
    SCOPED_TRACE(what);
    const long begin = Frames(begin_ms);
    const long at = LocateFirstPlainStretch(capture, ref, begin, Frames(end_ms),
                                            cursor, cursor + Frames(search_ms));
    // Past the searched span too: a window found late shows how late.
    ASSERT_GE(at, 0) << "not found after frame " << cursor << "; the events "
                     << testing::PrintToString(director.lines)
                     << ", the marks heard at frames "
                     << testing::PrintToString(director.heard_at_marks)
                     << "; the capture plays from there"
                     << DescribeStretch(capture, cursor,
                                        cursor + Frames(search_ms + 4000),
                                        sweeps);
    long end = Frames(end_ms);
    if (mark >= 0) {
      const long heard = begin + director.heard_at_marks[mark] - at;
      EXPECT_GT(heard, begin) << "the capture had not reached the window "
                                 "when its position passed";
      end = std::min(end, heard);
    }
    // Bytes that arrive late under load pause a song for buffering; beside
    // those fades, a window's start may still be fading in and its end,
    // before a seek or the close, already fading out.
    ExpectPlainDecodeBesideFades(capture, at, ref, begin, end,
                                 director.mid_song_bufferings + 2, fade_ms,
                                 sweeps);
    cursor = at + end - begin;
  };
  expect_window("a", ref_a, kFadeClearMs, 13800, 2000);
  // The windows up to a mark run to what was heard there.
  ASSERT_EQ(2u, director.heard_at_marks.size());
  expect_window("b before the seek", ref_b, kFadeClearMs, kSeekToMs - 500, 4000,
                0);
  // The fade-in after the seek, its steps late on a loaded machine, may
  // take a few seconds: b plays on long enough to leave plain audio after.
  expect_window("b after the seek", ref_b, kSeekToMs + kFadeClearMs, 13800,
                8000, -1, kFadeInAfterBufferingMs + 1000);
  expect_window("a from its cache", ref_a, kFadeClearMs, 13800, 4000, 1);
}

// The sweep as FLAC, which the codec module splits over the core's reader
// of the growing cache; its bytes.
std::string MakeSweepFlacForDryTest(const test_support::TempFolder& folder,
                                    const std::string& name,
                                    double seconds,
                                    int low,
                                    int high) {
  const std::string path = folder.Path(name);
  EXPECT_EQ(0,
            system(("sox -n -r 44100 -c 2 -b 16 '" + path + "' synth " +
                    std::to_string(seconds) + " sine " + std::to_string(low) +
                    "-" + std::to_string(high) + " vol 0.5")
                       .c_str()));
  std::vector<uint8_t> bytes = test_support::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

bool DecodeFlacForDryTest(const std::string& path, Pcm* pcm) {
  const std::string wav = path + ".wav";
  return system(("flac -d -s -f -o '" + wav + "' '" + path + "'").c_str()) ==
             0 &&
         ReadWave(wav, pcm);
}

// A song format and how the test makes and plainly decodes it: MP3 goes
// through the core's own splitter, FLAC through the codec module's.
struct DryFormat {
  const char* name;
  std::string (*make)(const test_support::TempFolder& folder,
                      const std::string& name,
                      double seconds,
                      int low,
                      int high);
  bool (*decode)(const std::string& path, Pcm* pcm);
};

void PrintTo(const DryFormat& format, std::ostream* os) {
  *os << format.name;
}

class PlayManagerDryTest : public testing::TestWithParam<DryFormat> {};

// An online song whose bytes stop coming in the middle pauses until enough
// has arrived again: the host hears buffering begin, percentages that never
// go down, then playing, and the capture holds the whole song in order.
TEST_P(PlayManagerDryTest, ASongRunningDryPausesToBufferAndGoesOn) {
  test_support::TempFolder folder;
  online_test::OnlineWorld world(folder.path());
  const std::string file = std::string("c.") + GetParam().name;
  const std::string bytes = GetParam().make(folder, file, 12.0, 300, 1200);
  world.standin.AddFile("/files/" + file, bytes);
  const long c = world.AddOnlineSong(103, file);
  const std::string sc = std::to_string(c);
  world.standin.SetFilePacing(512 * 1024);
  // Six seconds: the start buffer and one more.
  size_t gate = bytes.size() / 2;
  world.standin.SetFileGate(gate);
  DownloadManager::Settings settings = world.DefaultSettings();
  settings.transfer_timeout_ms = 60000;
  world.Open(settings);

  const std::string capture_path = folder.Path("capture.wav");
  test_support::ScopedEnvironment output("QIRVO_AUDIO_OUTPUT",
                                         "wav-append:" + capture_path);
  OnlinePlayer player(&world, {c});
  ASSERT_TRUE(player.manager->core_loaded());
  PlayManager* manager = player.manager.get();
  OnlineDirector& director = player.director;

  // The gated pause is the first after two seconds played: on a loaded
  // machine the start may pause for bytes that came late, or its
  // percentages reach the host after the first progress, and by two
  // seconds the whole first half has long arrived.
  director.MarkAt(c, 2000);
  manager->PlaySong(c);
  ASSERT_TRUE(director.WaitFor("at " + sc))
      << testing::PrintToString(director.lines);
  ASSERT_TRUE(director.WaitFor("rebuffering " + sc, director.lines.size()))
      << testing::PrintToString(director.lines);
  const size_t paused_at = director.lines.size();
  const size_t gated_episode = director.episodes.size() - 1;
  const int progress = director.progress_updates;
  RunMainLoopFor(1000);
  EXPECT_EQ(progress, director.progress_updates)
      << "played on while dry: " << testing::PrintToString(director.lines);
  // Slower than it plays: the percentages rise a step at a time.
  while (!director.Has("playing " + sc, paused_at) && gate < bytes.size()) {
    gate += 4096;
    world.standin.SetFileGate(gate);
    RunMainLoopFor(400);
  }
  world.standin.SetFileGate(std::string::npos);
  ASSERT_TRUE(director.WaitFor("finished " + sc))
      << testing::PrintToString(director.lines);
  EXPECT_TRUE(director.Has("playing " + sc, paused_at))
      << testing::PrintToString(director.lines);
  // The gated pause; a loaded machine may pause again later on its own.
  ASSERT_GE(director.mid_song_bufferings, 1);
  const std::vector<int64_t> percents = director.episodes[gated_episode];
  ASSERT_FALSE(percents.empty());
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()))
      << testing::PrintToString(percents);
  EXPECT_LT(percents.front(), percents.back());
  EXPECT_LT(percents.back(), 100);
  player.Close();  // Closes the capture.

  Pcm capture, ref;
  ASSERT_TRUE(ReadWave(capture_path, &capture));
  ASSERT_TRUE(GetParam().decode(folder.Path(file), &ref));
  // The start's fade-in and one after each pause for buffering.
  const long at = LocateFirstPlainStretch(capture, ref, Frames(kFadeClearMs),
                                          Frames(11800), 0, Frames(3000));
  ExpectPlainDecodeBesideFades(capture, at, ref, Frames(kFadeClearMs),
                               Frames(11800), director.mid_song_bufferings + 1,
                               kFadeInAfterBufferingMs);
}

INSTANTIATE_TEST_SUITE_P(
    Formats,
    PlayManagerDryTest,
    testing::Values(DryFormat{"mp3", &MakeSweepMp3, &DecodeMp3},
                    DryFormat{"flac", &MakeSweepFlacForDryTest,
                              &DecodeFlacForDryTest}),
    [](const testing::TestParamInfo<DryFormat>& format) {
      return std::string(format.param.name);
    });

// A fetch that stops for good fails the online song instead of leaving it
// waiting: a server that never answers before the song opens, one that
// stops sending in the middle once the song plays what it holds. Each
// skips to the next song with an error; the song plays whole once the
// server sends again.
TEST(PlayManagerOnlineTest, StalledFetchesFailTheSongAndARetryPlaysIt) {
  test_support::TempFolder folder;
  online_test::OnlineWorld world(folder.path());
  const std::string c_bytes = MakeSweepMp3(folder, "c.mp3", 8.0, 300, 900);
  const std::string d_bytes = MakeSweepMp3(folder, "d.mp3", 1.5, 900, 1000);
  world.standin.AddFile("/files/c.mp3", c_bytes);
  world.standin.AddFile("/files/d.mp3", d_bytes);
  const long c = world.AddOnlineSong(104, "c.mp3");
  const long d = world.AddOnlineSong(105, "d.mp3");
  const std::string sc = std::to_string(c), sd = std::to_string(d);
  world.standin.SetFilePacing(512 * 1024);
  // The default settings give a transfer 3 s.
  world.Open();

  test_support::ScopedEnvironment output("QIRVO_AUDIO_OUTPUT", "null");
  OnlinePlayer player(&world, {c, d});
  ASSERT_TRUE(player.manager->core_loaded());
  PlayManager* manager = player.manager.get();
  OnlineDirector& director = player.director;

  {
    SCOPED_TRACE("never answers");
    service_standin::Fault never;
    never.kind = service_standin::FaultKind::kNeverAnswer;
    world.standin.AddFault("/files/c.mp3", never);
    manager->PlaySong(c);
    ASSERT_TRUE(director.WaitFor("error 1"))
        << testing::PrintToString(director.lines);
    ASSERT_TRUE(director.WaitFor("finished " + sd));
    EXPECT_FALSE(director.Has("opened " + sc));
    // The time limit may have ended the request before it was sent: its
    // silence must not meet the next block's request.
    world.standin.ClearFaults("/files/c.mp3");
  }
  {
    SCOPED_TRACE("stops in the middle");
    // More than the start buffer arrives, then nothing: the transfer is
    // asked again once and then given up.
    world.standin.SetFileGate(c_bytes.size() * 7 / 10);
    director.lines.clear();
    manager->PlaySong(c);
    ASSERT_TRUE(director.WaitFor("error 2"))
        << testing::PrintToString(director.lines);
    ASSERT_TRUE(director.WaitFor("finished " + sd));
    EXPECT_TRUE(director.Has("opened " + sc));
    EXPECT_FALSE(director.Has("finished " + sc));
  }
  {
    SCOPED_TRACE("retried");
    world.standin.SetFileGate(std::string::npos);
    director.lines.clear();
    manager->PlaySong(c);
    ASSERT_TRUE(director.WaitFor("finished " + sc))
        << testing::PrintToString(director.lines);
    ASSERT_TRUE(world.events.WaitFor("cache_end " + sc + " 0"));
    EXPECT_EQ(c_bytes,
              test_support::ReadFileString(world.cache_folder + "/104.qirvo"));
  }
}

// The program may unload the player core and load it again (a new mapping):
// nothing the first load left registered may point into the old one.
TEST_F(PlayManagerPlaybackTest, TheCoreLoadedAgainPlaysAfterAnUnload) {
  MakeSweep("s.wav", 0.4, 300, 600);
  const std::vector<long> ids = Import("s.wav");
  ASSERT_EQ(1u, ids.size());
  test_support::ScopedEnvironment output("QIRVO_AUDIO_OUTPUT", "null");
  bool timed_out = false;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    PlayManager::Setup setup;
    setup.songs = lookup_.get();
    manager_ = std::make_unique<PlayManager>(setup);
    ASSERT_TRUE(manager_->core_loaded());
    Director director(manager_.get(), ids[0]);
    manager_->observers.AddObserver(&director);
    auto queue = std::make_shared<SongListQueue>(1);
    queue->SetSongs(ids);
    manager_->SetPlayQueue(queue);
    manager_->PlaySong(ids[0]);
    main_loop_.PostDelayedTask(FROM_HERE, baseutils::NewFunctionTask([&] {
                                 timed_out = true;
                                 MessageLoop::current()->Quit();
                               }),
                               60000);
    main_loop_.Run();
    ASSERT_FALSE(timed_out);
    manager_->observers.RemoveObserver(&director);
    manager_.reset();
    EXPECT_EQ(std::vector<long>({ids[0]}), director.finished);
  }
}

}  // namespace
