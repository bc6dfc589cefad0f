#include "core/playcontrol/play_manager_test_util.h"

#include <string.h>

#include <utility>

#include "base/synchronization/waitable_event.h"
#include "common/main_message_loop.h"
#include "common/thread_in_self.h"
#include "core/playcontrol/play_manager.h"
#include "gtest/gtest.h"
#include "kestrel/source_stream.h"

namespace play_test {

MemorySongs::MemorySongs() = default;
MemorySongs::~MemorySongs() = default;

// The table and the caller share one SongItem, so a field that a test sets on the result later is
// seen by the next FindSongItem. Adding an id again replaces the entry; holders of the old item
// keep it, detached from the table.
SongItemPtr MemorySongs::Add(long song_id, const std::wstring& file_name) {
  auto song = std::make_shared<SongItem>();
  song->SongId = song_id;
  song->FileName = file_name;
  base::AutoLock lock(lock_);
  songs_[song_id] = song;
  return song;
}

SongItemPtr MemorySongs::FindSongItem(long song_id) {
  base::AutoLock lock(lock_);
  auto it = songs_.find(song_id);
  return it == songs_.end() ? nullptr : it->second;
}

// The lock is left to FindSongItem, since base::Lock can't be taken twice by one thread. An
// unknown id or another field changes nothing.
void MemorySongs::UpdateSongItemIntegerValue(long song_id,
                                             SongUpdateField field,
                                             int value) {
  SongItemPtr song = FindSongItem(song_id);
  if (!song)
    return;
  if (field == kSongFieldPlayable)
    song->Playable = value != 0;
  else if (field == kSongFieldEndTime)
    song->EndTime = value;
}

FakeCorePlayer::FakeCorePlayer(ICorePlayEventSink* sink)
    : sink_(sink), thread_("FakeCore") {
  thread_.Start();
}

FakeCorePlayer::~FakeCorePlayer() {
  // The thread is joined first because tasks posted by Fire hold a bare this and still use lock_
  // and tasks_run_.
  thread_.Stop();
  if (last_stream_)
    last_stream_->Release();
}

void FakeCorePlayer::RestartLastStreamAt(int64_t position) {
  ILegacyP2PStream* stream;
  {
    // The extra reference is taken under the lock, so an OpenStream on another thread can't drop
    // the last one before the call below. The stream itself is called with the lock free.
    base::AutoLock lock(lock_);
    stream = last_stream_;
    if (stream)
      stream->AddRef();
  }
  if (!stream)
    return;
  stream->RestartDownloadAt(position);
  stream->Release();
}

// Moving the vector out leaves calls_ empty, so each call returns what was recorded since the one
// before.
std::vector<std::string> FakeCorePlayer::TakeCalls() {
  base::AutoLock lock(lock_);
  return std::move(calls_);
}

void FakeCorePlayer::Fire(std::function<void(ICorePlayEventSink*)> event) {
  ICorePlayEventSink* sink = sink_;
  thread_.message_loop()->PostTask(
      FROM_HERE, baseutils::NewFunctionTask([this, sink, event] {
        // The event runs before the lock is taken, so the sink may call back into locking methods
        // such as GetVolume. Counting comes last, so a counted task has finished its event.
        event(sink);
        base::AutoLock lock(lock_);
        ++tasks_run_;
      }));
}

// Posts a marker behind the tasks already queued and blocks until it has run, so it must not be
// called on the core's own thread. The marker isn't counted: after two Fire calls tasks_run_ is 2
// against 0 seen and the result is true; a second Flush compares 2 with 2 and returns false.
bool FakeCorePlayer::Flush() {
  base::WaitableEvent done(true, false);
  thread_.message_loop()->PostTask(
      FROM_HERE, baseutils::NewFunctionTask([&done] { done.Signal(); }));
  done.Wait();
  base::AutoLock lock(lock_);
  const bool ran = tasks_run_ != tasks_seen_;
  tasks_seen_ = tasks_run_;
  return ran;
}

int FakeCorePlayer::last_cookie() {
  base::AutoLock lock(lock_);
  return last_cookie_;
}

void FakeCorePlayer::Record(const std::string& call) {
  base::AutoLock lock(lock_);
  calls_.push_back(call);
}

HRESULT FakeCorePlayer::QueryInterface(REFIID, void** out) {
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG FakeCorePlayer::AddRef() {
  return ++refs_;
}

ULONG FakeCorePlayer::Release() {
  // The count is kept in a local because no member may be read after delete this. It starts at
  // one, the reference of whoever created the player.
  const int left = --refs_;
  if (left == 0)
    delete this;
  return left;
}

void FakeCorePlayer::OpenStream(ILegacyP2PStream* stream,
                                int cookie,
                                IExtraMediaInfo*) {
  Record("open_stream " + std::to_string(cookie));
  {
    base::AutoLock lock(lock_);
    last_cookie_ = cookie;
    // The new stream is referenced before the old one is released, so opening the same stream
    // twice can't destroy it in between. Null is accepted and just clears the slot.
    if (stream)
      stream->AddRef();
    if (last_stream_)
      last_stream_->Release();
    last_stream_ = stream;
  }
  if (!auto_answer_)
    return;
  Fire([cookie](ICorePlayEventSink* sink) {
    sink->OnStarted(cookie);
    sink->OnOpened(cookie);
  });
}

// The times are recorded when info is given, as in "open 2 600000000 1200000000"; without it the
// line ends after the cookie. The source is read only when answering automatically, and a file
// shorter than three bytes counts as recognised.
void FakeCorePlayer::Open(ISourceStream* source,
                          int cookie,
                          IExtraMediaInfo* info) {
  std::string call = "open " + std::to_string(cookie);
  if (info) {
    call += " " + std::to_string(info->GetStartTime()) + " " +
            std::to_string(info->GetEndTime());
  }
  Record(call);
  {
    base::AutoLock lock(lock_);
    last_cookie_ = cookie;
  }
  if (!auto_answer_)
    return;
  char head[3] = {};
  int32_t got = 0;
  source->Read(head, sizeof(head), &got);
  if (got == 3 && memcmp(head, "bad", 3) == 0) {
    Fire([cookie](ICorePlayEventSink* sink) {
      sink->OnUnrecognizedMedia(cookie);
    });
    return;
  }
  Fire([cookie](ICorePlayEventSink* sink) {
    sink->OnStarted(cookie);
    sink->OnOpened(cookie);
  });
}

bool FakeCorePlayer::OpenCDTrack(const wchar_t*, int, IExtraMediaInfo*) {
  return false;
}

void FakeCorePlayer::Play() {
  Record("play");
  if (auto_answer_) {
    // The cookie is read now, not when the task runs. A stop followed at once by a new open is
    // therefore answered with the cookie of the old open.
    const int cookie = last_cookie();
    Fire([cookie](ICorePlayEventSink* sink) { sink->OnPlaying(cookie); });
  }
}

void FakeCorePlayer::Pause() {
  Record("pause");
  if (auto_answer_) {
    const int cookie = last_cookie();
    Fire([cookie](ICorePlayEventSink* sink) { sink->OnPaused(cookie); });
  }
}

void FakeCorePlayer::Stop() {
  Record("stop");
  if (auto_answer_) {
    const int cookie = last_cookie();
    Fire([cookie](ICorePlayEventSink* sink) { sink->OnStopped(cookie); });
  }
}

void FakeCorePlayer::Seek(int64_t position) {
  Record("seek " + std::to_string(position));
}

int64_t FakeCorePlayer::GetUnusedValue() {
  return 0;
}

void FakeCorePlayer::SetVolume(int volume) {
  Record("volume " + std::to_string(volume));
  {
    base::AutoLock lock(lock_);
    volume_ = volume;
  }
  // Volume and mute changes are reported even with automatic answers off, unlike play, pause and
  // stop.
  Fire([volume](ICorePlayEventSink* sink) { sink->OnVolumeChanged(volume); });
}

int FakeCorePlayer::GetVolume() {
  base::AutoLock lock(lock_);
  return volume_;
}

void FakeCorePlayer::SetMute(bool mute) {
  Record(mute ? "mute" : "unmute");
  {
    base::AutoLock lock(lock_);
    muted_ = mute;
  }
  Fire([mute](ICorePlayEventSink* sink) { sink->OnMutingChanged(mute); });
}

bool FakeCorePlayer::IsMuted() {
  base::AutoLock lock(lock_);
  return muted_;
}

void FakeCorePlayer::SetBalance(int) {}
int FakeCorePlayer::GetBalance() {
  return 50;
}
void FakeCorePlayer::GetMediaInfo(CoreMediaInfo*) {}
void FakeCorePlayer::SetAudioTrack(AudioTrackType) {}
void FakeCorePlayer::SetReadAheadTime(int) {}
int64_t FakeCorePlayer::GetReadAheadTime() {
  return 0;
}
void FakeCorePlayer::SetStartBufferTime(int) {}
int64_t FakeCorePlayer::GetStartBufferTime() {
  return 0;
}
int64_t FakeCorePlayer::GetBufferedTime() {
  return 0;
}

std::vector<std::string> EventLog::Take() {
  return std::move(events);
}

void EventLog::Push(const std::string& line) {
  // Observers run on the main loop only.
  EXPECT_TRUE(baseutils::IsOnMainLoop()) << line;
  // EXPECT_TRUE doesn't return on failure, so an event on the wrong thread is still logged.
  events.push_back(line);
}

namespace {
std::string Line(const char* name, int64_t value) {
  return std::string(name) + " " + std::to_string(value);
}
}  // namespace

void EventLog::OnWillPlaySongChanged(long new_id, long old_id) {
  Push(Line("will_play", new_id) + " " + std::to_string(old_id));
}
void EventLog::OnPlayQueueChanged(long queue_id, int queue_type) {
  Push(Line("queue", queue_id) + " " + std::to_string(queue_type));
}
void EventLog::OnWillPlayFile(long song_id) {
  Push(Line("file", song_id));
}
void EventLog::OnWillPlayStream(long song_id) {
  Push(Line("stream", song_id));
}
void EventLog::OnStarted(long song_id) {
  Push(Line("started", song_id));
}
void EventLog::OnOpened(long song_id) {
  Push(Line("opened", song_id));
}
void EventLog::OnPaused(long song_id) {
  Push(Line("paused", song_id));
}
void EventLog::OnPlaying(long song_id) {
  Push(Line("playing", song_id));
}
void EventLog::OnStopped(long song_id) {
  Push(Line("stopped", song_id));
}
void EventLog::OnFinished(long song_id) {
  Push(Line("finished", song_id));
}
void EventLog::OnProgressUpdate(long song_id, int64_t position) {
  // The line holds the position without the song id, and OnDurationUpdate does likewise.
  Push(Line("progress", position));
}
void EventLog::OnDurationUpdate(long song_id, int64_t duration) {
  Push(Line("duration", duration));
}
void EventLog::OnGeneralError(long cookie, unsigned code, SystemErrorType) {
  // The number is the cookie of the start that failed, not a song id; code and type are left out.
  Push(Line("error", cookie));
}
void EventLog::OnDeviceError() {
  Push("device_error");
}
void EventLog::OnUnrecognizedMedia(long cookie) {
  Push(Line("unrecognized", cookie));
}
void EventLog::OnVolumeChanged(int volume) {
  Push(Line("volume", volume));
}
void EventLog::OnMutingChanged(bool muted) {
  Push(Line("muted", muted ? 1 : 0));
}

PlayerRig::PlayerRig(int volume, bool mute, MessageLoop::Type loop_type)
    : main_loop_(loop_type) {
  qirvo::SetMainMessageLoop(&main_loop_);
  PlayManager::SetCookieCounterForTesting(0);
  PlayManager::Setup setup;
  setup.songs = &songs_;
  setup.volume = volume;
  setup.mute = mute;
  // The manager owns the player; core_ is a bare pointer to it and is good until manager_ is
  // reset.
  setup.make_player = [this](ICorePlayEventSink* sink) {
    core_ = new FakeCorePlayer(sink);
    core_->set_auto_answer(true);
    return core_;
  };
  manager_ = std::make_unique<PlayManager>(setup);
  Settle();
}

PlayerRig::~PlayerRig() {
  // The manager goes while the main loop is still registered, and tasks it left there run before
  // the loop is unregistered.
  manager_.reset();
  main_loop_.RunAllPending();
  qirvo::SetMainMessageLoop(nullptr);
}

// One answer can cause another command, so a single pass isn't enough. The loop repeats while
// Flush reports that the core ran something; the last pass then delivers what the final round
// passed between manager and main loop.
void PlayerRig::Settle() {
  do {
    manager_->GetPlayState();
    main_loop_.RunAllPending();
  } while (core_->Flush());
  manager_->GetPlayState();
  main_loop_.RunAllPending();
}

void PlayerRig::Fire(std::function<void(ICorePlayEventSink*)> event) {
  core_->Fire(std::move(event));
  Settle();
}

}  // namespace play_test
