// A host sink that records every event with the thread it arrived on, and
// waits for events, for the tests of the player object.

#ifndef KESTREL_ENGINE_PLAYER_CORE_PLAYER_TEST_UTIL_H_
#define KESTREL_ENGINE_PLAYER_CORE_PLAYER_TEST_UTIL_H_

#include <stdint.h>

#include <atomic>
#include <string>
#include <vector>

#include "base/synchronization/condition_variable.h"
#include "base/synchronization/lock.h"
#include "base/time.h"
#include "kestrel/core_player_interfaces.h"
#include "support/no_hang.h"

namespace playback_test {

struct Event {
  std::string name;
  int cookie = 0;
  int64_t value = 0;
  DWORD thread = 0;
  base::TimeTicks time;  // When it arrived.
};

class RecordingSink : public ICorePlayEventSink {
 public:
  RecordingSink() = default;

  // When set, OnOpened calls Play on it, as the program does.
  void set_player(ICorePlayer* player) { player_ = player; }

  // Waits until an event named |name| arrived |count| times; false after
  // |timeout_ms|.
  bool WaitFor(const std::string& name,
               int count = 1,
               int timeout_ms = test_support::kNoHangMs);
  std::vector<Event> events();
  std::vector<Event> Named(const std::string& name);
  // Names of the events other than progress, in order.
  std::vector<std::string> StateNames();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override {
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  void STDMETHODCALLTYPE OnStarted(int cookie) override;
  void STDMETHODCALLTYPE OnOpened(int cookie) override;
  void STDMETHODCALLTYPE OnPaused(int cookie) override;
  void STDMETHODCALLTYPE OnPlaying(int cookie) override;
  void STDMETHODCALLTYPE OnStopped(int cookie) override;
  void STDMETHODCALLTYPE OnFinished(int cookie) override;
  void STDMETHODCALLTYPE OnBufferingStarted(int cookie) override;
  void STDMETHODCALLTYPE OnBufferingTimeOut(int cookie) override;
  void STDMETHODCALLTYPE OnBufferingUpdate(int cookie,
                                           int64_t percent) override;
  void STDMETHODCALLTYPE OnBufferingDone(int cookie) override;
  void STDMETHODCALLTYPE OnProgressUpdate(int cookie,
                                          int64_t position) override;
  void STDMETHODCALLTYPE OnDurationUpdate(int cookie,
                                          int64_t duration) override;
  void STDMETHODCALLTYPE OnGeneralError(int cookie,
                                        unsigned code,
                                        SystemErrorType type) override;
  void STDMETHODCALLTYPE OnDeviceError() override;
  void STDMETHODCALLTYPE OnUnrecognizedMedia(int cookie) override;
  void STDMETHODCALLTYPE OnPcmData(int cookie,
                                   const void* data,
                                   int count) override;
  void STDMETHODCALLTYPE OnReservedEvent() override;
  void STDMETHODCALLTYPE OnVolumeChanged(int volume) override;
  void STDMETHODCALLTYPE OnMutingChanged(bool muted) override;
  void STDMETHODCALLTYPE OnSystemVolumeChanged(int64_t volume) override;

 private:
  void Add(const char* name, int cookie, int64_t value);

  base::Lock lock_;
  base::ConditionVariable added_{&lock_};
  std::vector<Event> events_;
  std::atomic<ICorePlayer*> player_{nullptr};
};

}  // namespace playback_test

#endif  // KESTREL_ENGINE_PLAYER_CORE_PLAYER_TEST_UTIL_H_
