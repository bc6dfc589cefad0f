/*
 * Drives playback from one thread: commands and core events repost themselves there, so the
 * playback state needs no lock, and only the queue pointer has one for readers elsewhere.
 * StartSong stops the old song, takes a fresh play cookie and opens a local file, or asks the
 * online cache, whose begin event comes back through OpenCachedStream. The core returns the cookie
 * with its song events, and those with an outdated one are dropped. Failures go through
 * SkipFailedSong, which tries the next song until too many have failed in a row. The notifier
 * carries the results to the observers.
 */
#include "core/playcontrol/play_manager.h"

#include <atomic>
#include <utility>

#include "base/start_trace.h"
#include "base/task.h"
#include "base/tracked.h"
#include "common/log_output.h"
#include "common/path_util.h"
#include "core/Config/config_ex.h"
#include "core/download/download_manager.h"
#include "core/playcontrol/core_player_callback.h"
#include "core/playcontrol/download_manager_cache.h"
#include "core/playcontrol/extra_media_info.h"
#include "core/playcontrol/null_core_player.h"
#include "core/playcontrol/online_cache.h"
#include "core/playcontrol/online_listen_cache_observer.h"
#include "core/playcontrol/play_event_notifier.h"
#include "core/playcontrol/play_stream.h"
#include "core/playcontrol/song_center_lookup.h"
#include "core/playcontrol/song_lookup.h"
#include "core/songcenter/song_item_center.h"
#include "kestrel/file_stream.h"
#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/modules.h"

namespace {

// Holds the last cookie given out. It is shared by the whole process and atomic because NewCookie
// is static and not bound to the manager's thread.
std::atomic<int32_t> g_cookie_counter{0};

// The warnings, each at a place of its own in the log.
const qirvo::LogPosition kCoreModuleFailed = {3, L"PlayManager", 125};
const qirvo::LogPosition kNoMusicId = {3, L"PlayManager", 423};
const qirvo::LogPosition kCacheFailedBeforePlay = {3, L"PlayManager", 456};
const qirvo::LogPosition kCacheFailedWhilePlaying = {3, L"PlayManager", 540};
const qirvo::LogPosition kGeneralError = {3, L"PlayManager", 608};
const qirvo::LogPosition kDeviceError = {3, L"PlayManager", 617};
const qirvo::LogPosition kUnrecognizedMedia = {3, L"PlayManager", 629};

void LogWarning(const qirvo::LogPosition& position,
                const wchar_t* format,
                long value) {
  qirvo::WriteLog(position, format, value);
}

}  // namespace

// Runs the calling operation on the "PlayManager" thread: elsewhere it posts
// itself there with its arguments and returns.
#define RUN_ON_PLAY_MANAGER_THREAD(Method, ...)                           \
  do {                                                                    \
    if (!BelongsToSelfThread()) {                                         \
      PostToSelf(FROM_HERE, NewRunnableMethod(this, &PlayManager::Method, \
                                              ##__VA_ARGS__));            \
      return;                                                             \
    }                                                                     \
  } while (0)

// static
PlayManager* PlayManager::GetInstance() {
  return Singleton<PlayManager>::get();
}

PlayManager::PlayManager() : PlayManager(ProgramSetup()) {}

// static
PlayManager::Setup PlayManager::ProgramSetup() {
  // Made once and kept for the process: the song center outlives the play
  // manager, which asks for it first.
  static SongCenterLookup* const songs =
      new SongCenterLookup(SongItemCenter::GetInstance());
  static DownloadManagerCache* const cache =
      new DownloadManagerCache(DownloadManager::GetInstance());
  Setup setup;
  setup.songs = songs;
  setup.online_cache = cache;
  setup.volume = ConfigEx::GetInstance()->GetInt(kConfigSoundVolume);
  setup.mute = ConfigEx::GetInstance()->GetBool(kConfigSoundVolumeMute);
  return setup;
}

// The player starts as the null player, so commands can call it without a null check before the
// core is loaded and also if loading fails.
PlayManager::PlayManager(const Setup& setup)
    : baseutils::ThreadInSelf("PlayManager"),
      progress_pace(
          [this](int interval_ms) { SetProgressInterval(interval_ms); }),
      songs_(setup.songs),
      online_cache_(setup.online_cache),
      player_(NullCorePlayer::Get()),
      event_sink_(std::make_shared<CorePlayerCallback>(this)),
      notifier_(std::make_shared<PlayEventNotifier>(&observers)),
      play_order_(std::make_shared<PlayOrder>()) {
  LoadCorePlayer(setup);
  cache_observer_ = std::make_shared<OnlineListenCacheObserver>(this);
  // Both calls are posted from here, behind LoadCoreModule when the library is used, so they reach
  // the loaded player. Volume goes first because a positive volume unmutes: with volume 30 and
  // mute on, the reverse order would end unmuted.
  SetVolume(setup.volume);
  SetMute(setup.mute);
}

PlayManager::~PlayManager() {
  // The core's events stop first, then the thread, so that no queued
  // command or core event meets a released player.
  event_sink_->Detach();
  StopThread();
  if (player_ != NullCorePlayer::Get())
    player_->Release();
  player_ = NullCorePlayer::Get();
  // The library goes last, since the player's Release runs code inside it.
  if (core_module_)
    FreeLibrary(core_module_);
}

void PlayManager::LoadCorePlayer(const Setup& setup) {
  // A supplied factory replaces the library altogether: if it returns null, the null player stays
  // and nothing is loaded.
  if (setup.make_player) {
    if (ICorePlayer* player = setup.make_player(event_sink_.get()))
      player_ = player;
    return;
  }
  const std::wstring path = setup.core_path.empty()
                                ? GetModuleDirectory() + L"/kestrel.dll"
                                : setup.core_path;
  // The core's library and the libraries it brings are mapped on this
  // manager's thread, beside the window's making: every call into the
  // player runs there, after this load.
  PostToSelf(FROM_HERE,
             NewRunnableMethod(this, &PlayManager::LoadCoreModule, path));
}

// Each failing step, be it the library, its entry point or the player's creation, leaves the null
// player in place, and later commands go to that. A module that is already loaded is not loaded
// again.
void PlayManager::LoadCoreModule(std::wstring path) {
  DCHECK_CALLED_ON_VALID_THREAD(self_thread_checker());
  if (core_module_)
    return;
  base::MarkStartStage("player_core_loading");
  core_module_ = LoadLibraryW(path.c_str());
  if (!core_module_) {
    LogWarning(kCoreModuleFailed, L"加载播放内核组件失败：%ld",
               static_cast<long>(GetLastError()));
    return;
  }
  auto create_player = reinterpret_cast<CreatePlayerFunction>(
      reinterpret_cast<void*>(GetProcAddress(core_module_, "CreatePlayer")));
  if (!create_player)
    return;
  ICorePlayer* player = nullptr;
  if (SUCCEEDED(create_player(&player, event_sink_.get())) && player)
    player_ = player;
  base::MarkStartStage("player_core_made");
}

// The load was posted in the constructor, so by the time this question gets its turn on the thread
// the attempt is over. False then means that the null player is still in use.
bool PlayManager::core_loaded() {
  bool loaded = false;
  RunAndWait(FROM_HERE,
             [this, &loaded] { loaded = player_ != NullCorePlayer::Get(); });
  return loaded;
}

// static
int32_t PlayManager::NewCookie() {
  // A failed exchange refreshes cookie with the counter's present value and the loop computes
  // again from there, so two racing callers get different cookies.
  int32_t cookie = g_cookie_counter.load();
  int32_t next;
  do {
    // Wraps before the limit is reached: after kCookieLimit - 1 comes 0, so a cookie is always
    // below kCookieLimit.
    next = cookie + 1 >= kCookieLimit ? 0 : cookie + 1;
  } while (!g_cookie_counter.compare_exchange_weak(cookie, next));
  return next;
}

// static
void PlayManager::SetCookieCounterForTesting(int32_t value) {
  // The next cookie follows from this value, so storing kCookieLimit - 1 makes the next one 0.
  g_cookie_counter.store(value);
}

void PlayManager::SetPlayQueue(std::shared_ptr<PlayQueue> queue) {
  RUN_ON_PLAY_MANAGER_THREAD(SetPlayQueue, queue);
  ChangeQueue(queue);
}

// Ignores null and a queue with the id of the current one, so setting the same queue again does
// not interrupt the song. Starts nothing itself; PlayAQueue does that afterwards.
void PlayManager::ChangeQueue(const std::shared_ptr<PlayQueue>& queue) {
  DCHECK_CALLED_ON_VALID_THREAD(self_thread_checker());
  if (!queue)
    return;
  {
    // Two short locked sections with Stop between them keep the player from being called under
    // queue_lock_. No other change can slip into the gap, because this function runs on the
    // manager's thread only.
    base::AutoLock lock(queue_lock_);
    if (queue_ && queue_->GetQueueId() == queue->GetQueueId())
      return;
  }
  Stop();
  {
    base::AutoLock lock(queue_lock_);
    queue_ = queue;
  }
  play_order_->SetPlayQueue(queue);
  notifier_->NotifyPlayQueueChanged(queue->GetQueueId(), queue->queue_type());
}

void PlayManager::PlayAQueue(std::shared_ptr<PlayQueue> queue) {
  RUN_ON_PLAY_MANAGER_THREAD(PlayAQueue, queue);
  if (!queue)
    return;
  // Tested here as well as in ChangeQueue, which returns without saying whether it changed
  // anything; going on would restart the current queue from its first song.
  std::shared_ptr<PlayQueue> current = GetPlayQueue();
  if (current && current->GetQueueId() == queue->GetQueueId())
    return;
  ChangeQueue(queue);
  const long id = queue->First();
  queue->SetCurrent(id);
  StartSong(id);
}

void PlayManager::SetWillPlaySong(long song_id, int64_t unused) {
  RUN_ON_PLAY_MANAGER_THREAD(SetWillPlaySong, song_id, unused);
  SetWillPlaySongBody(song_id);
}

// Makes song_id the current song and tells observers last, when the state is already up to date.
// An id of -1 also stops the player. A song that is found gets a new cookie, which cuts off the
// events of the previous open.
void PlayManager::SetWillPlaySongBody(long song_id) {
  DCHECK_CALLED_ON_VALID_THREAD(self_thread_checker());
  const long old_song_id = will_play_song_;
  will_play_song_ = song_id;
  if (std::shared_ptr<PlayQueue> queue = GetPlayQueue())
    queue->SetCurrent(song_id);
  if (song_id == -1)
    Stop();
  else if (songs_ && songs_->FindSongItem(song_id))
    play_cookie_ = NewCookie();
  NotifyWillPlaySongChanged(song_id, old_song_id);
}

void PlayManager::PlaySong(long song_id) {
  RUN_ON_PLAY_MANAGER_THREAD(PlaySong, song_id);
  std::shared_ptr<PlayQueue> queue = GetPlayQueue();
  // Without a queue there is nothing to pick the song from.
  if (!queue)
    return;
  // The queue has the last word: what starts is the id Select returns, and -1 would leave no
  // current song.
  StartSong(queue->Select(song_id));
}

// While a song is opening, playing, paused or finished, the core is simply told to play. When
// stopped or stopping, a song has to be opened again: the current one if there is one, else the
// queue's first, and without a queue -1, which only announces that there is no song.
void PlayManager::Play() {
  RUN_ON_PLAY_MANAGER_THREAD(Play);
  if (play_state_ != kPlayStateStopped && play_state_ != kPlayStateStopping) {
    player_->Play();
    return;
  }
  if (will_play_song_ != -1) {
    StartSong(will_play_song_);
    return;
  }
  std::shared_ptr<PlayQueue> queue = GetPlayQueue();
  const long id = queue ? queue->First() : -1;
  if (queue)
    queue->SetCurrent(id);
  StartSong(id);
}

// Only asks the core; the state changes when OnPaused arrives.
void PlayManager::Pause() {
  RUN_ON_PLAY_MANAGER_THREAD(Pause);
  if (play_state_ == kPlayStatePlaying)
    player_->Pause();
}

// Sets the stopping state at once, but the stopped state comes only from OnStopped with a matching
// cookie.
void PlayManager::Stop() {
  RUN_ON_PLAY_MANAGER_THREAD(Stop);
  play_state_ = kPlayStateStopping;
  player_->Stop();
}

// An automatic advance does nothing once playback is stopped. A manual one in repeat-one mode
// borrows the list loop order for this step, as it would otherwise return the same song; -1 means
// no override. SkipFailedSong also asks as manual, which gets it past a failing song in repeat-one
// mode.
void PlayManager::PlayNext(bool manual) {
  RUN_ON_PLAY_MANAGER_THREAD(PlayNext, manual);
  if (!manual && play_state_ == kPlayStateStopped)
    return;
  const int override_mode = manual && play_order_->mode() == kPlayOrderRepeatOne
                                ? kPlayOrderListLoop
                                : -1;
  const long id = play_order_->GetNext(override_mode);
  // A failing song is not restarted by itself.
  if (failure_count_ > 0 && id == will_play_song_)
    return;
  StartSong(id);
}

void PlayManager::PlayPrev() {
  RUN_ON_PLAY_MANAGER_THREAD(PlayPrev);
  StartSong(play_order_->GetPrev());
}

void PlayManager::SeekPlayingPosition(int64_t position) {
  RUN_ON_PLAY_MANAGER_THREAD(SeekPlayingPosition, position);
  player_->Seek(position);
}

// A volume above 0 lifts a mute, while 0 leaves the mute as it is. SetMute is already on the right
// thread here and runs at once.
void PlayManager::SetVolume(int volume) {
  RUN_ON_PLAY_MANAGER_THREAD(SetVolume, volume);
  player_->SetVolume(volume);
  if (volume > 0 && player_->IsMuted())
    SetMute(false);
}

void PlayManager::SetProgressInterval(int interval_ms) {
  RUN_ON_PLAY_MANAGER_THREAD(SetProgressInterval, interval_ms);
  progress_interval_ms_ = interval_ms;
  ApplyProgressInterval();
}

// The pace interface is optional: a core without it keeps its own pace, and so does any core when
// the interval is 0 or less. QueryInterface hands over a reference, which is released after use.
void PlayManager::ApplyProgressInterval() {
  ICoreProgressPace* pace = nullptr;
  if (progress_interval_ms_ <= 0 ||
      FAILED(player_->QueryInterface(IID_ICoreProgressPace,
                                     reinterpret_cast<void**>(&pace))) ||
      !pace) {
    return;
  }
  pace->SetProgressInterval(progress_interval_ms_);
  pace->Release();
}

void PlayManager::SetMute(bool mute) {
  RUN_ON_PLAY_MANAGER_THREAD(SetMute, mute);
  player_->SetMute(mute);
}

void PlayManager::SwitchToNextPlayOrderMode() {
  RUN_ON_PLAY_MANAGER_THREAD(SwitchToNextPlayOrderMode);
  play_order_->SwitchToNextMode();
}

void PlayManager::SetPlayOrderMode(PlayOrderMode mode) {
  RUN_ON_PLAY_MANAGER_THREAD(SetPlayOrderMode, mode);
  play_order_->SetMode(mode);
}

// Like the getters after it up to GetPlayCookie, this blocks until the manager's thread has
// answered, so commands the same caller posted earlier have already run.
int PlayManager::GetVolume() {
  int result = 0;
  RunAndWait(FROM_HERE, [this, &result] { result = player_->GetVolume(); });
  return result;
}

bool PlayManager::IsMuted() {
  bool result = false;
  RunAndWait(FROM_HERE, [this, &result] { result = player_->IsMuted(); });
  return result;
}

// Reports the current song even if it is only chosen and not yet playing; -1 means none.
long PlayManager::GetPlayingSong() {
  long result = -1;
  RunAndWait(FROM_HERE, [this, &result] { result = will_play_song_; });
  return result;
}

PlayState PlayManager::GetPlayState() {
  PlayState result = kPlayStateStopped;
  RunAndWait(FROM_HERE, [this, &result] { result = play_state_; });
  return result;
}

PlayOrderMode PlayManager::GetPlayOrderMode() {
  PlayOrderMode result = kPlayOrderListLoop;
  RunAndWait(FROM_HERE, [this, &result] { result = play_order_->mode(); });
  return result;
}

int PlayManager::GetPlayCookie() {
  int result = 0;
  RunAndWait(FROM_HERE, [this, &result] { result = play_cookie_; });
  return result;
}

// Takes the lock instead of waiting for the thread, so it answers even while the manager is busy.
// The returned pointer keeps the queue alive after a replacement.
std::shared_ptr<PlayQueue> PlayManager::GetPlayQueue() {
  base::AutoLock lock(queue_lock_);
  return queue_;
}

void PlayManager::NotifyWillPlaySongChanged(long new_song_id,
                                            long old_song_id) {
  RUN_ON_PLAY_MANAGER_THREAD(NotifyWillPlaySongChanged, new_song_id,
                             old_song_id);
  notifier_->NotifyWillPlaySongChanged(new_song_id, old_song_id);
}

void PlayManager::NotifyWillPlayFile(long song_id) {
  RUN_ON_PLAY_MANAGER_THREAD(NotifyWillPlayFile, song_id);
  notifier_->NotifyWillPlayFile(song_id);
}

void PlayManager::NotifyWillPlayStream(long song_id) {
  RUN_ON_PLAY_MANAGER_THREAD(NotifyWillPlayStream, song_id);
  notifier_->NotifyWillPlayStream(song_id);
}

// The old song is stopped before anything changes. A known song then takes two cookies, one in
// SetWillPlaySongBody and one here, and only the second is used to open: from 5, the song opens
// with 7 if nobody else draws one. An id that is not found becomes the current song, but nothing
// is opened for it.
void PlayManager::StartSong(long song_id) {
  DCHECK_CALLED_ON_VALID_THREAD(self_thread_checker());
  if (play_state_ != kPlayStateStopped)
    Stop();
  SetWillPlaySongBody(song_id);
  if (will_play_song_ == -1)
    return;
  // The stop above is answered with the old cookie, so the core's stopped
  // event for the old open is dropped.
  play_cookie_ = NewCookie();
  SongItemPtr song = songs_ ? songs_->FindSongItem(will_play_song_) : nullptr;
  if (!song)
    return;
  if (std::shared_ptr<PlayQueue> queue = GetPlayQueue())
    queue->SetCurrent(will_play_song_);
  // A song whose recorded file has since disappeared is played online instead.
  const bool local =
      !song->FileName.empty() &&
      GetFileAttributesW(song->FileName.c_str()) != INVALID_FILE_ATTRIBUTES;
  if (local)
    PlayLocalFile(*song);
  else
    PlayOnline(*song);
}

void PlayManager::PlayLocalFile(const SongItem& song) {
  DCHECK_CALLED_ON_VALID_THREAD(self_thread_checker());
  base::MarkStartStageOnce("local_file_opening");
  play_state_ = kPlayStateOpening;
  NotifyWillPlayFile(song.SongId);
  // Set before Open so that they are in place for this song; the start buffer is smaller than the
  // 5000 used for an online song.
  player_->SetReadAheadTime(4000);
  player_->SetStartBufferTime(1000);
  // The reference taken here holds the stream through the Open call, and the Release at the end
  // gives it back.
  FileStream* stream = new FileStream(song.FileName);
  stream->AddRef();
  ExtraMediaInfo* info = nullptr;
  // Only a song with a start offset or a track number gets extra info; a plain file is opened with
  // null.
  if (song.StartTime != 0 || song.TrackIndex != 0) {
    info = ExtraMediaInfo::ForSong(song);
    info->AddRef();
  }
  player_->Open(stream, play_cookie_, info);
  // The core took what it keeps.
  if (info)
    info->Release();
  stream->Release();
}

void PlayManager::PlayOnline(const SongItem& song) {
  DCHECK_CALLED_ON_VALID_THREAD(self_thread_checker());
  // One positive id is enough; the song is skipped only when both are missing.
  if (song.MusicId <= 0 && song.MusicId2 <= 0) {
    LogWarning(kNoMusicId, L"[播放管理]歌曲[%ld]没有MusicID，无法播放在线歌曲",
               static_cast<long>(song.SongId));
    SkipFailedSong();
    return;
  }
  play_state_ = kPlayStateOpening;
  NotifyWillPlayStream(song.SongId);
  // Forgotten before the download starts, because OpenCachedStream turns away a song that equals
  // cache_opened_song_. Without this, playing the same online song twice would never open the
  // second time.
  cache_opened_song_ = -1;
  opened_cache_.reset();
  if (online_cache_) {
    online_cache_->DownloadForPlayOnline(song.SongId, play_cookie_);
    // The opening continues when the cache reports its beginning or failure with this song id and
    // cookie.
    return;
  }
  // No cache to start: the song fails as a cache that could not start.
  OpenCachedStream(song.SongId, play_cookie_, nullptr, false);
}

void PlayManager::OpenCachedStream(long song_id,
                                   int32_t request,
                                   DownloadStreamPtr stream,
                                   bool ok) {
  // Taken onto this thread so that the will-play song, the cookie and the
  // opened song are read where they are written.
  RUN_ON_PLAY_MANAGER_THREAD(OpenCachedStream, song_id, request, stream, ok);
  DCHECK_CALLED_ON_VALID_THREAD(self_thread_checker());
  // A late event of an earlier song or of an earlier start of this one, or
  // this song's stream is open.
  if (song_id != will_play_song_ || request != play_cookie_ ||
      song_id == cache_opened_song_) {
    return;
  }
  if (!ok || !stream) {
    // Saved first because the skip may start another song and replace play_cookie_. If 7 failed
    // and the next song opens with 9, the observers must still be told 7.
    const int32_t cookie = play_cookie_;
    LogWarning(kCacheFailedBeforePlay,
               L"[播放管理]歌曲[%ld]缓存出错，无法播放歌曲!", will_play_song_);
    SkipFailedSong();
    notifier_->NotifyGeneralError(cookie, 0, kSystemErrorOpenFailed);
    return;
  }
  player_->SetStartBufferTime(5000);
  player_->SetReadAheadTime(4000);
  PlayStream* play_stream = new PlayStream();
  play_stream->AddRef();
  play_stream->SetCache(stream);
  OnlineCache* cache = online_cache_;
  // Captures the cache and the song id by value and not the manager, so a restart of an older
  // stream still names its own song after the current one has changed.
  play_stream->SetRestartListener([cache, song_id](int64_t position) {
    if (cache)
      cache->SetCachePosition(song_id, static_cast<uint32_t>(position));
  });
  player_->OpenStream(play_stream, play_cookie_, nullptr);
  play_stream->Release();
  // From here on a failure event for this song is ignored by the check at the top. A fetch that
  // breaks off later shows up in OnFinished through cut_short instead.
  cache_opened_song_ = will_play_song_;
  opened_cache_ = stream;
}

// Marks the song unplayable and moves on. The count is raised before PlayNext, which relies on it
// to avoid restarting the same song. The next song can fail inside that call and come back here,
// as a run of songs without ids does, so the limit also bounds the nesting. The failure that
// reaches the limit starts nothing and sets the count to 0, giving the next start a full set of
// tries.
void PlayManager::SkipFailedSong() {
  DCHECK_CALLED_ON_VALID_THREAD(self_thread_checker());
  if (songs_)
    songs_->UpdateSongItemIntegerValue(will_play_song_, kSongFieldPlayable, 0);
  ++failure_count_;
  if (failure_count_ < kMaxFailuresInARow) {
    PlayNext(true);
    return;
  }
  failure_count_ = 0;
}

void PlayManager::OnStarted(int cookie) {
  RUN_ON_PLAY_MANAGER_THREAD(OnStarted, cookie);
  if (cookie == play_cookie_)
    notifier_->NotifyStarted(will_play_song_);
}

// Opening does not start the sound, so Play is called here. A song that opens becomes playable
// again if an earlier failure had marked it, and it ends the run of failures.
void PlayManager::OnOpened(int cookie) {
  RUN_ON_PLAY_MANAGER_THREAD(OnOpened, cookie);
  if (cookie != play_cookie_)
    return;
  SongItemPtr song = songs_ ? songs_->FindSongItem(will_play_song_) : nullptr;
  if (song && !song->Playable)
    songs_->UpdateSongItemIntegerValue(will_play_song_, kSongFieldPlayable, 1);
  notifier_->NotifyOpened(will_play_song_);
  failure_count_ = 0;
  player_->Play();
}

void PlayManager::OnPaused(int cookie) {
  RUN_ON_PLAY_MANAGER_THREAD(OnPaused, cookie);
  if (cookie != play_cookie_)
    return;
  play_state_ = kPlayStatePaused;
  notifier_->NotifyPaused(will_play_song_);
}

void PlayManager::OnPlaying(int cookie) {
  RUN_ON_PLAY_MANAGER_THREAD(OnPlaying, cookie);
  if (cookie != play_cookie_)
    return;
  play_state_ = kPlayStatePlaying;
  notifier_->NotifyPlaying(will_play_song_);
}

// The cookie check keeps the late stop of an old song from overwriting the opening state of the
// new one.
void PlayManager::OnStopped(int cookie) {
  RUN_ON_PLAY_MANAGER_THREAD(OnStopped, cookie);
  if (cookie != play_cookie_)
    return;
  play_state_ = kPlayStateStopped;
  notifier_->NotifyStopped(will_play_song_);
}

// Tells a real end from a broken fetch. The song id is compared as well, since playing a local
// file leaves the last cached stream in opened_cache_, and that one must not decide how the file
// ended.
void PlayManager::OnFinished(int cookie) {
  RUN_ON_PLAY_MANAGER_THREAD(OnFinished, cookie);
  if (cookie != play_cookie_)
    return;
  // An online song whose fetch failed ends where its bytes do: that is the
  // cache failing, not the song finishing.
  if (opened_cache_ && cache_opened_song_ == will_play_song_ &&
      opened_cache_->cut_short()) {
    LogWarning(kCacheFailedWhilePlaying,
               L"[播放管理]歌曲[%ld]缓存出错，无法播放歌曲!", will_play_song_);
    SkipFailedSong();
    notifier_->NotifyGeneralError(cookie, 0, kSystemErrorOpenFailed);
    return;
  }
  play_state_ = kPlayStateFinished;
  notifier_->NotifyFinished(will_play_song_);
}

void PlayManager::OnBufferingStarted(int cookie) {
  RUN_ON_PLAY_MANAGER_THREAD(OnBufferingStarted, cookie);
  if (cookie == play_cookie_)
    notifier_->NotifyBufferingStarted(will_play_song_);
}

void PlayManager::OnBufferingTimeOut(int cookie) {
  RUN_ON_PLAY_MANAGER_THREAD(OnBufferingTimeOut, cookie);
  if (cookie == play_cookie_)
    notifier_->NotifyBufferingTimeOut(will_play_song_);
}

void PlayManager::OnBufferingUpdate(int cookie, int64_t percent) {
  RUN_ON_PLAY_MANAGER_THREAD(OnBufferingUpdate, cookie, percent);
  if (cookie == play_cookie_)
    notifier_->NotifyBufferingUpdate(will_play_song_, percent);
}

void PlayManager::OnBufferingDone(int cookie) {
  RUN_ON_PLAY_MANAGER_THREAD(OnBufferingDone, cookie);
  if (cookie == play_cookie_)
    notifier_->NotifyBufferingDone(will_play_song_);
}

void PlayManager::OnProgressUpdate(int cookie, int64_t position) {
  RUN_ON_PLAY_MANAGER_THREAD(OnProgressUpdate, cookie, position);
  // The core counts in 100-ns units: 15,000,000 / 10 / 1000 gives 1500 ms.
  if (cookie == play_cookie_)
    notifier_->NotifyProgressUpdate(will_play_song_, position / 10 / 1000);
}

void PlayManager::OnDurationUpdate(int cookie, int64_t duration) {
  RUN_ON_PLAY_MANAGER_THREAD(OnDurationUpdate, cookie, duration);
  if (cookie != play_cookie_)
    return;
  StoreDuration(duration);
  notifier_->NotifyDurationUpdate(will_play_song_, duration);
}

// Equal start and end times stand for an unknown length. A report of 2,400,000,000 units is 240000
// ms, so a song starting at 0 gets the end 240000, and the same report again writes nothing. Track
// 3 running from 60000 to 200000 is left alone, because the core's figure may cover the whole
// file.
void PlayManager::StoreDuration(int64_t duration) {
  DCHECK_CALLED_ON_VALID_THREAD(self_thread_checker());
  SongItemPtr song = songs_ ? songs_->FindSongItem(will_play_song_) : nullptr;
  if (!song)
    return;
  const int32_t ms = static_cast<int32_t>(duration / 10 / 1000);
  // A CUE track whose length is known keeps its end.
  if (song->EndTime == song->StartTime ||
      (song->TrackIndex == 0 && song->EndTime - song->StartTime != ms)) {
    songs_->UpdateSongItemIntegerValue(will_play_song_, kSongFieldEndTime,
                                       song->StartTime + ms);
  }
}

void PlayManager::OnGeneralError(int cookie,
                                 unsigned code,
                                 SystemErrorType type) {
  RUN_ON_PLAY_MANAGER_THREAD(OnGeneralError, cookie, code, type);
  if (cookie != play_cookie_)
    return;
  LogWarning(kGeneralError,
             L"[播放管理]歌曲[%ld]PlayManager::OnGeneralError，无法播放歌曲!",
             will_play_song_);
  SkipFailedSong();
  // Passes on the parameter, as play_cookie_ may already belong to the next song after the skip.
  notifier_->NotifyGeneralError(cookie, code, type);
}

// Comes without a cookie, so it cannot be matched to an open and always counts against the current
// song.
void PlayManager::OnDeviceError() {
  RUN_ON_PLAY_MANAGER_THREAD(OnDeviceError);
  LogWarning(kDeviceError,
             L"[播放管理]歌曲[%ld]PlayManager::OnDeviceError，无法播放歌曲!",
             will_play_song_);
  SkipFailedSong();
  notifier_->NotifyDeviceError();
}

void PlayManager::OnUnrecognizedMedia(int cookie) {
  RUN_ON_PLAY_MANAGER_THREAD(OnUnrecognizedMedia, cookie);
  if (cookie != play_cookie_)
    return;
  LogWarning(
      kUnrecognizedMedia,
      L"[播放管理]歌曲[%ld]PlayManager::OnUnrecognizedMedia，无法播放歌曲!",
      will_play_song_);
  SkipFailedSong();
  notifier_->NotifyUnrecognizedMedia(cookie);
}

// Volume and muting belong to no particular open, so there is no cookie to check.
void PlayManager::OnVolumeChanged(int volume) {
  RUN_ON_PLAY_MANAGER_THREAD(OnVolumeChanged, volume);
  notifier_->NotifyVolumeChanged(volume);
}

void PlayManager::OnMutingChanged(bool muted) {
  RUN_ON_PLAY_MANAGER_THREAD(OnMutingChanged, muted);
  notifier_->NotifyMutingChanged(muted);
}
