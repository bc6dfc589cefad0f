// Test doubles for the play manager: an in-memory song table, a player core
// that records what it is asked and answers from a thread of its own, and
// an observer that records every play event as a line of text.

#ifndef CORE_PLAYCONTROL_PLAY_MANAGER_TEST_UTIL_H_
#define CORE_PLAYCONTROL_PLAY_MANAGER_TEST_UTIL_H_

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/message_loop.h"
#include "base/synchronization/lock.h"
#include "base/threading/thread.h"
#include "core/playcontrol/play_event_observer.h"
#include "core/playcontrol/song_lookup.h"
#include "kestrel/core_player_interfaces.h"

class PlayManager;

namespace play_test {

class MemorySongs : public SongLookup {
 public:
  MemorySongs();
  ~MemorySongs() override;

  // A song with the given id and file (empty: none).
  SongItemPtr Add(long song_id, const std::wstring& file_name);

  SongItemPtr FindSongItem(long song_id) override;
  void UpdateSongItemIntegerValue(long song_id,
                                  SongUpdateField field,
                                  int value) override;

 private:
  base::Lock lock_;
  std::map<long, SongItemPtr> songs_;
};

class FakeCorePlayer : public ICorePlayer {
 public:
  explicit FakeCorePlayer(ICorePlayEventSink* sink);
  virtual ~FakeCorePlayer();

  // Answers like the core: an open of a file starting "bad" reports
  // unrecognised media, others start and open; play, pause and stop report
  // playing, paused and stopped.
  void set_auto_answer(bool on) { auto_answer_ = on; }
  // Every call so far, as "open COOKIE START END", "play", "stop", ...
  std::vector<std::string> TakeCalls();
  // Sends an event from the core's thread.
  void Fire(std::function<void(ICorePlayEventSink*)> event);
  // True when the core's thread ran tasks since the last call.
  bool Flush();
  int last_cookie();
  // Asks the stream of the last OpenStream to fetch from |position|, as the
  // core does after a seek beyond its bytes.
  void RestartLastStreamAt(int64_t position);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  void STDMETHODCALLTYPE OpenStream(ILegacyP2PStream* stream,
                                    int cookie,
                                    IExtraMediaInfo* info) override;
  void STDMETHODCALLTYPE Open(ISourceStream* source,
                              int cookie,
                              IExtraMediaInfo* info) override;
  bool STDMETHODCALLTYPE OpenCDTrack(const wchar_t*,
                                     int,
                                     IExtraMediaInfo*) override;
  void STDMETHODCALLTYPE Play() override;
  void STDMETHODCALLTYPE Pause() override;
  void STDMETHODCALLTYPE Stop() override;
  void STDMETHODCALLTYPE Seek(int64_t position) override;
  int64_t STDMETHODCALLTYPE GetUnusedValue() override;
  void STDMETHODCALLTYPE SetVolume(int volume) override;
  int STDMETHODCALLTYPE GetVolume() override;
  void STDMETHODCALLTYPE SetMute(bool mute) override;
  bool STDMETHODCALLTYPE IsMuted() override;
  void STDMETHODCALLTYPE SetBalance(int) override;
  int STDMETHODCALLTYPE GetBalance() override;
  void STDMETHODCALLTYPE GetMediaInfo(CoreMediaInfo*) override;
  void STDMETHODCALLTYPE SetAudioTrack(AudioTrackType) override;
  void STDMETHODCALLTYPE SetReadAheadTime(int milliseconds) override;
  int64_t STDMETHODCALLTYPE GetReadAheadTime() override;
  void STDMETHODCALLTYPE SetStartBufferTime(int milliseconds) override;
  int64_t STDMETHODCALLTYPE GetStartBufferTime() override;
  int64_t STDMETHODCALLTYPE GetBufferedTime() override;

 private:
  void Record(const std::string& call);

  ICorePlayEventSink* const sink_;
  base::Thread thread_;
  base::Lock lock_;
  std::vector<std::string> calls_;           // Guarded by |lock_|.
  int tasks_run_ = 0;                        // Guarded by |lock_|.
  int tasks_seen_ = 0;                       // Guarded by |lock_|.
  int last_cookie_ = -1;                     // Guarded by |lock_|.
  ILegacyP2PStream* last_stream_ = nullptr;  // One reference; |lock_|.
  bool muted_ = false;                       // Guarded by |lock_|.
  int volume_ = 0;                           // Guarded by |lock_|.
  bool auto_answer_ = false;
  std::atomic<int> refs_{1};
};

// Records events as "will_play NEW OLD", "file ID", "opened ID", ..., and
// fails the test for an event that arrives off the main loop.
class EventLog : public PlayEventObserver {
 public:
  std::vector<std::string> Take();

  void OnWillPlaySongChanged(long new_id, long old_id) override;
  void OnPlayQueueChanged(long queue_id, int queue_type) override;
  void OnWillPlayFile(long song_id) override;
  void OnWillPlayStream(long song_id) override;
  void OnStarted(long song_id) override;
  void OnOpened(long song_id) override;
  void OnPaused(long song_id) override;
  void OnPlaying(long song_id) override;
  void OnStopped(long song_id) override;
  void OnFinished(long song_id) override;
  void OnProgressUpdate(long song_id, int64_t position) override;
  void OnDurationUpdate(long song_id, int64_t duration) override;
  void OnGeneralError(long cookie,
                      unsigned code,
                      SystemErrorType type) override;
  void OnDeviceError() override;
  void OnUnrecognizedMedia(long cookie) override;
  void OnVolumeChanged(int volume) override;
  void OnMutingChanged(bool muted) override;

  std::vector<std::string> events;

 private:
  void Push(const std::string& line);
};

// A play manager over in-memory songs and a fake core that answers, with
// the main loop its events arrive on; for the panels that drive it.
class PlayerRig {
 public:
  // |volume| and |mute| are applied to the core at start. A window test
  // asks for a UI main loop, as the program's is.
  explicit PlayerRig(int volume = 100,
                     bool mute = false,
                     MessageLoop::Type loop_type = MessageLoop::TYPE_DEFAULT);
  ~PlayerRig();

  // Waits until the core's thread, the manager's thread and the main loop
  // have nothing left to do.
  void Settle();
  // A core event, then Settle.
  void Fire(std::function<void(ICorePlayEventSink*)> event);

  PlayManager* manager() { return manager_.get(); }
  FakeCorePlayer* core() { return core_; }
  MemorySongs* songs() { return &songs_; }

 private:
  MessageLoop main_loop_;
  MemorySongs songs_;
  FakeCorePlayer* core_ = nullptr;  // Owned by the manager.
  std::unique_ptr<PlayManager> manager_;
};

}  // namespace play_test

#endif  // CORE_PLAYCONTROL_PLAY_MANAGER_TEST_UTIL_H_
