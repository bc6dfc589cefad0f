// The event sink the player core calls back, on its own threads: hands
// every event to the play manager, which hops to its thread. The core keeps
// the pointer without a reference; the play manager owns the sink for its
// whole life and detaches it before its thread stops, so no event is posted
// to a thread on its way out.

#ifndef CORE_PLAYCONTROL_CORE_PLAYER_CALLBACK_H_
#define CORE_PLAYCONTROL_CORE_PLAYER_CALLBACK_H_

#include <atomic>

#include "core/playcontrol/play_manager.h"
#include "kestrel/core_player_interfaces.h"

class PlayManager::CorePlayerCallback : public ICorePlayEventSink {
 public:
  explicit CorePlayerCallback(PlayManager* manager);
  CorePlayerCallback(const CorePlayerCallback&) = delete;
  CorePlayerCallback& operator=(const CorePlayerCallback&) = delete;
  virtual ~CorePlayerCallback();

  // Drops every later event and returns once none is being handed over.
  void Detach();

  // Counted, but the owner's shared pointer decides its life.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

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
  // Counts a handing-over while it runs; false once detached.
  class Delivery;

  PlayManager* const manager_;
  std::atomic<ULONG> ref_count_{0};
  std::atomic<bool> detached_{false};
  std::atomic<int> in_flight_{0};
};

#endif  // CORE_PLAYCONTROL_CORE_PLAYER_CALLBACK_H_
