// kestrel_play: plays one file through the player core the way the program
// does: kestrel.so is loaded by file name from this program's folder, the
// player is made through its export "CreatePlayer", the file is opened
// through a file stream and played when the player reports it opened. Every
// event the player sends is printed as one line: its name, the cookie and
// its values.
//
//   kestrel_play [--seek MS] [--start-at MS] [--pause-at MS --resume-after MS]
//                [--volume V] [--audio-track N [--audio-track-at MS]] FILE
//
// A FILE ending in ".cda" is a CD track ("/dev/sr0/Track01.cda", or a track
// of a BIN/CUE image: "disc.cue/Track01.cda") and is opened as one.
// --seek seeks once playback is under way; --start-at seeks once the file
// is opened, before it plays. --audio-track selects the audio track (of a file
// with two audio streams) once the playback position reaches --audio-track-at
// (0 when not given).
//
// Exits 0 after the finished event, 1 after an error event, 2 on bad usage
// or when the player cannot be made. QIRVO_AUDIO_OUTPUT chooses the output
// ("alsa[:DEVICE]", "null", "wav:PATH").

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <string>

#include "base/synchronization/condition_variable.h"
#include "base/synchronization/lock.h"
#include "base/time.h"
#include "base/utf_string_conversions.h"
#include "kestrel/core_player_interfaces.h"
#include "kestrel/file_stream.h"
#include "platform/com.h"
#include "platform/modules.h"

namespace {

constexpr int kCookie = 1;

struct Options {
  long long seek_ms = -1;
  long long start_at_ms = -1;
  long long pause_at_ms = -1;
  long long resume_after_ms = -1;
  int volume = -1;
  long long audio_track = -1;
  long long audio_track_at_ms = 0;
  std::string file;
};

bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](long long* out) {
      if (i + 1 >= argc)
        return false;
      char* end = nullptr;
      *out = strtoll(argv[++i], &end, 10);
      return end && *end == '\0' && *out >= 0;
    };
    long long number = 0;
    if (arg == "--seek") {
      if (!value(&options->seek_ms))
        return false;
    } else if (arg == "--start-at") {
      if (!value(&options->start_at_ms))
        return false;
    } else if (arg == "--pause-at") {
      if (!value(&options->pause_at_ms))
        return false;
    } else if (arg == "--resume-after") {
      if (!value(&options->resume_after_ms))
        return false;
    } else if (arg == "--volume") {
      if (!value(&number))
        return false;
      options->volume = static_cast<int>(number);
    } else if (arg == "--audio-track") {
      if (!value(&options->audio_track))
        return false;
    } else if (arg == "--audio-track-at") {
      if (!value(&options->audio_track_at_ms))
        return false;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return false;
    } else if (options->file.empty()) {
      options->file = arg;
    } else {
      return false;
    }
  }
  if ((options->pause_at_ms >= 0) != (options->resume_after_ms >= 0))
    return false;
  return !options->file.empty();
}

// Prints every event and hands the ones the program acts on to the main
// thread. Called on the player's threads.
class PrintingSink : public ICorePlayEventSink {
 public:
  enum Kind { kOther, kOpened, kProgress, kPaused, kFinished, kError };

  struct Event {
    Kind kind;
    long long value;
  };

  void set_player(ICorePlayer* player) { player_ = player; }
  // Where a freshly opened medium starts, in 100-ns units; -1 from its start.
  void set_start_at(int64_t position) { start_at_ = position; }

  // Waits up to |timeout_ms| for the next event; false when none came.
  bool Next(Event* event, int timeout_ms) {
    base::AutoLock lock(lock_);
    const base::TimeTicks deadline =
        base::TimeTicks::Now() + base::TimeDelta::FromMilliseconds(timeout_ms);
    while (queue_.empty()) {
      const base::TimeDelta left = deadline - base::TimeTicks::Now();
      if (left <= base::TimeDelta())
        return false;
      added_.TimedWait(left);
    }
    *event = queue_.front();
    queue_.pop_front();
    return true;
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override {
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  void STDMETHODCALLTYPE OnStarted(int cookie) override {
    Print("started", cookie);
  }
  void STDMETHODCALLTYPE OnOpened(int cookie) override {
    Print("opened", cookie);
    // As the program does: a freshly opened medium waits paused for play.
    if (cookie == kCookie && player_) {
      if (start_at_ >= 0)
        player_->Seek(start_at_);
      player_->Play();
    }
    Push(kOpened, 0);
  }
  void STDMETHODCALLTYPE OnPaused(int cookie) override {
    Print("paused", cookie);
    Push(kPaused, 0);
  }
  void STDMETHODCALLTYPE OnPlaying(int cookie) override {
    Print("playing", cookie);
  }
  void STDMETHODCALLTYPE OnStopped(int cookie) override {
    Print("stopped", cookie);
  }
  void STDMETHODCALLTYPE OnFinished(int cookie) override {
    Print("finished", cookie);
    Push(kFinished, 0);
  }
  void STDMETHODCALLTYPE OnBufferingStarted(int cookie) override {
    Print("buffering_started", cookie);
  }
  void STDMETHODCALLTYPE OnBufferingTimeOut(int cookie) override {
    Print("buffering_timeout", cookie);
  }
  void STDMETHODCALLTYPE OnBufferingUpdate(int cookie,
                                           int64_t percent) override {
    Print("buffering", cookie, "percent", percent);
  }
  void STDMETHODCALLTYPE OnBufferingDone(int cookie) override {
    Print("buffering_done", cookie);
  }
  void STDMETHODCALLTYPE OnProgressUpdate(int cookie,
                                          int64_t position) override {
    Print("progress", cookie, "position", position);
    Push(kProgress, position);
  }
  void STDMETHODCALLTYPE OnDurationUpdate(int cookie,
                                          int64_t duration) override {
    Print("duration", cookie, "duration", duration);
  }
  void STDMETHODCALLTYPE OnGeneralError(int cookie,
                                        unsigned code,
                                        SystemErrorType type) override {
    char line[128];
    snprintf(line, sizeof(line), "general_error cookie=%d code=0x%08X type=%d",
             cookie, code, static_cast<int>(type));
    PrintLine(line);
    Push(kError, 0);
  }
  void STDMETHODCALLTYPE OnDeviceError() override { PrintLine("device_error"); }
  void STDMETHODCALLTYPE OnUnrecognizedMedia(int cookie) override {
    Print("unrecognized_media", cookie);
    Push(kError, 0);
  }
  void STDMETHODCALLTYPE OnPcmData(int cookie,
                                   const void*,
                                   int count) override {
    Print("pcm_data", cookie, "count", count);
  }
  void STDMETHODCALLTYPE OnReservedEvent() override { PrintLine("reserved"); }
  void STDMETHODCALLTYPE OnVolumeChanged(int volume) override {
    char line[64];
    snprintf(line, sizeof(line), "volume_changed volume=%d", volume);
    PrintLine(line);
  }
  void STDMETHODCALLTYPE OnMutingChanged(bool muted) override {
    char line[64];
    snprintf(line, sizeof(line), "muting_changed muted=%d", muted ? 1 : 0);
    PrintLine(line);
  }
  void STDMETHODCALLTYPE OnSystemVolumeChanged(int64_t volume) override {
    char line[64];
    snprintf(line, sizeof(line), "system_volume_changed volume=%lld",
             static_cast<long long>(volume));
    PrintLine(line);
  }

 private:
  void Print(const char* name,
             int cookie,
             const char* key = nullptr,
             int64_t value = 0) {
    char line[160];
    if (key) {
      snprintf(line, sizeof(line), "%s cookie=%d %s=%lld", name, cookie, key,
               static_cast<long long>(value));
    } else {
      snprintf(line, sizeof(line), "%s cookie=%d", name, cookie);
    }
    PrintLine(line);
  }

  void PrintLine(const char* line) {
    base::AutoLock lock(print_lock_);
    printf("%s\n", line);
    fflush(stdout);
  }

  void Push(Kind kind, long long value) {
    base::AutoLock lock(lock_);
    queue_.push_back({kind, value});
    added_.Broadcast();
  }

  // Never held together.
  base::Lock print_lock_;
  base::Lock lock_;
  base::ConditionVariable added_{&lock_};
  std::deque<Event> queue_;
  ICorePlayer* player_ = nullptr;
  int64_t start_at_ = -1;
};

int Usage() {
  fprintf(stderr,
          "usage: kestrel_play [--seek MS] [--start-at MS] [--pause-at MS "
          "--resume-after MS] [--volume V] [--audio-track N "
          "[--audio-track-at MS]] FILE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options))
    return Usage();

  HMODULE core = LoadLibraryW(L"kestrel.dll");
  if (!core) {
    fprintf(stderr, "kestrel_play: kestrel.so not found beside the program\n");
    return 2;
  }
  auto create_player = reinterpret_cast<CreatePlayerFunction>(
      reinterpret_cast<void*>(GetProcAddress(core, "CreatePlayer")));
  PrintingSink sink;
  ICorePlayer* player = nullptr;
  if (!create_player || FAILED(create_player(&player, &sink)) || !player) {
    fprintf(stderr, "kestrel_play: the player could not be made\n");
    FreeLibrary(core);
    return 2;
  }
  sink.set_player(player);
  if (options.start_at_ms >= 0)
    sink.set_start_at(options.start_at_ms * 10000);
  player->SetReadAheadTime(4000);
  if (options.volume >= 0)
    player->SetVolume(options.volume);

  const std::string& file = options.file;
  if (file.size() > 4 &&
      strcasecmp(file.c_str() + file.size() - 4, ".cda") == 0) {
    if (!player->OpenCDTrack(UTF8ToWide(file).c_str(), kCookie, nullptr)) {
      fprintf(stderr, "kestrel_play: %s is not a track of a CD drive\n",
              file.c_str());
      player->Release();
      FreeLibrary(core);
      return 1;
    }
  } else {
    FileStream* stream = new FileStream(UTF8ToWide(file));
    stream->AddRef();
    player->Open(stream, kCookie, nullptr);
    stream->Release();
  }

  int result = 1;
  bool seek_pending = options.seek_ms >= 0;
  bool pause_pending = options.pause_at_ms >= 0;
  bool resume_pending = false;
  bool track_pending = options.audio_track >= 0;
  auto resume_at = std::chrono::steady_clock::now();
  const auto kQuiet = std::chrono::seconds(30);
  auto last_event = std::chrono::steady_clock::now();
  while (true) {
    // Sleeps until the next event or the next thing due: the resume, or
    // the end of the quiet spell that gives up.
    const auto due = resume_pending ? resume_at : last_event + kQuiet;
    const long long wait_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(
            due - std::chrono::steady_clock::now())
            .count() +
        1;
    PrintingSink::Event event;
    if (!sink.Next(&event, static_cast<int>(std::max(1LL, wait_ms)))) {
      const auto now = std::chrono::steady_clock::now();
      if (resume_pending && now >= resume_at) {
        resume_pending = false;
        player->Play();
      }
      if (!resume_pending && now - last_event > kQuiet) {
        fprintf(stderr, "kestrel_play: no event for 30 s\n");
        break;
      }
      continue;
    }
    last_event = std::chrono::steady_clock::now();
    if (event.kind == PrintingSink::kFinished) {
      result = 0;
      break;
    }
    if (event.kind == PrintingSink::kError)
      break;
    if (event.kind == PrintingSink::kProgress && track_pending &&
        event.value >= options.audio_track_at_ms * 10000) {
      track_pending = false;
      player->SetAudioTrack(static_cast<AudioTrackType>(options.audio_track));
      printf("audio_track track=%lld\n", options.audio_track);
      fflush(stdout);
    }
    if (event.kind == PrintingSink::kProgress) {
      if (seek_pending) {
        seek_pending = false;
        player->Seek(options.seek_ms * 10000);
      } else if (pause_pending && event.value >= options.pause_at_ms * 10000) {
        pause_pending = false;
        player->Pause();
      }
    }
    if (event.kind == PrintingSink::kPaused && !pause_pending &&
        options.pause_at_ms >= 0 && !resume_pending) {
      resume_pending = true;
      resume_at = std::chrono::steady_clock::now() +
                  std::chrono::milliseconds(options.resume_after_ms);
    }
  }
  player->Release();
  FreeLibrary(core);
  return result;
}
