// The player object behind the export "CreatePlayer": a thin face over the
// asynchronous playback control, the signal processing manager and the
// library settings, which turns the control's signals into calls of the
// host's sink.

#ifndef KESTREL_ENGINE_PLAYER_CORE_PLAYER_H_
#define KESTREL_ENGINE_PLAYER_CORE_PLAYER_H_

#include <atomic>
#include <memory>

#include <boost/signals2/connection.hpp>

#include "kestrel/core_player_interfaces.h"
#include "kestrel/engine/modules/dll_root_obj.h"
#include "kestrel/foundation/com_ptr.h"

// Forward declarations are enough here because the constructor and destructor are defined in the
// .cc file, where both types are complete.
class AsyncPlaybackControl;
class SpectrumRelay;

// One object answers for five interfaces, all working on the same playback control. It keeps
// little state itself: the last volume, balance and mute values, and the connections that bring
// events in. Calls that change playback are forwarded, and their outcome comes back through the
// sink.
class CorePlayer : public DllRootObj,
                   public ICorePlayer,
                   public IDSPConfig,
                   public IPlayerConfig,
                   public IMediaErrorEvent,
                   public ICoreProgressPace {
 public:
  // |sink| is not referenced; the host keeps it alive for the player's life.
  explicit CorePlayer(ICorePlayEventSink* sink);

  VELK_DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

  // ICorePlayer:
  void STDMETHODCALLTYPE OpenStream(ILegacyP2PStream* stream,
                                    int cookie,
                                    IExtraMediaInfo* info) override;
  void STDMETHODCALLTYPE Open(ISourceStream* source,
                              int cookie,
                              IExtraMediaInfo* info) override;
  bool STDMETHODCALLTYPE OpenCDTrack(const wchar_t* path,
                                     int cookie,
                                     IExtraMediaInfo* info) override;
  void STDMETHODCALLTYPE Play() override;
  void STDMETHODCALLTYPE Pause() override;
  void STDMETHODCALLTYPE Stop() override;
  void STDMETHODCALLTYPE Seek(int64_t position) override;
  // A fixed answer that depends on no state; the slot has to be filled because the interface
  // declares it.
  int64_t STDMETHODCALLTYPE GetUnusedValue() override { return 0; }
  void STDMETHODCALLTYPE SetVolume(int volume) override;
  // Returns the last clamped value set through this player, without asking the control. System
  // volume changes are only reported to the sink and do not alter it.
  int STDMETHODCALLTYPE GetVolume() override { return volume_; }
  void STDMETHODCALLTYPE SetMute(bool mute) override;
  bool STDMETHODCALLTYPE IsMuted() override { return mute_; }
  void STDMETHODCALLTYPE SetBalance(int balance) override;
  int STDMETHODCALLTYPE GetBalance() override { return balance_; }
  void STDMETHODCALLTYPE GetMediaInfo(CoreMediaInfo* out) override;
  void STDMETHODCALLTYPE SetAudioTrack(AudioTrackType track) override;
  void STDMETHODCALLTYPE SetReadAheadTime(int milliseconds) override;
  int64_t STDMETHODCALLTYPE GetReadAheadTime() override;
  void STDMETHODCALLTYPE SetStartBufferTime(int milliseconds) override;
  int64_t STDMETHODCALLTYPE GetStartBufferTime() override;
  int64_t STDMETHODCALLTYPE GetBufferedTime() override;

  // IDSPConfig:
  void STDMETHODCALLTYPE SetPreamp(float db) override;
  float STDMETHODCALLTYPE GetPreamp() override;
  // Ignores its argument, unlike ReservedAsp below, which does pass its value to the signal
  // processing manager.
  void STDMETHODCALLTYPE Reserved(int) override {}
  int STDMETHODCALLTYPE GetReservedValue() override { return -1; }
  void STDMETHODCALLTYPE SetGainAdjust(float db) override;
  void STDMETHODCALLTYPE EnableEqualizer(bool on) override;
  void STDMETHODCALLTYPE SetEqualizerBand(int band, float gain) override;
  void STDMETHODCALLTYPE EnablePcmBuffer(bool on) override;
  void STDMETHODCALLTYPE ReservedAsp(int value) override;
  void STDMETHODCALLTYPE SetSampleReceiver(IUnknown* receiver) override;

  // IPlayerConfig:
  void STDMETHODCALLTYPE SetConfigFlag(bool flag) override;
  void STDMETHODCALLTYPE
  EnumAudioDevices(IAudioDeviceNameCallback* callback) override;
  void STDMETHODCALLTYPE
  GetAudioDevice(IAudioDeviceNameCallback* callback) override;
  // This and ReservedB accept a value and do nothing with it.
  void STDMETHODCALLTYPE ReservedA(int) override {}
  void STDMETHODCALLTYPE ReservedB(int) override {}
  bool STDMETHODCALLTYPE SetAudioDevice(const wchar_t* name) override;
  void STDMETHODCALLTYPE SetFadeTimes(int fade_in_ms, int fade_out_ms) override;
  void STDMETHODCALLTYPE SetFadeEnabled(bool on) override;
  bool STDMETHODCALLTYPE SetProxy(const wchar_t* address,
                                  int type,
                                  bool enabled) override;

  // IMediaErrorEvent:
  bool STDMETHODCALLTYPE SetErrorListener(IUnknown* listener) override;

  // ICoreProgressPace:
  void STDMETHODCALLTYPE SetProgressInterval(int milliseconds) override;

 private:
  // Private, so outside code can neither put a player on the stack nor delete one through a
  // CorePlayer pointer; its life is governed by reference counting.
  ~CorePlayer() override;

  // Expects a newly allocated request with its source and cookie already set, and takes over its
  // ownership. Callers must not use the request afterwards. Time range and channel hint come from
  // info, which may be null.
  void OpenRequestWith(class OpenRequest* request, IExtraMediaInfo* info);
  // This and the three handlers below are the targets of the lambdas connected in the constructor.
  // They run on whatever thread raises the signal, so they touch only the constant sink pointer.
  void OnPlayState(int cookie, int state);
  void OnPlaybackNotification(int cookie, int type, int64_t value);
  void OnPlayError(int cookie, unsigned kind, unsigned code, int extra);
  void OnPcmData(int cookie, const void* data, int count);

  // May be null, so each use checks it first. It never changes after construction and can be read
  // from several threads without a lock.
  ICorePlayEventSink* const sink_;
  // Set once in the constructor and dropped only in the destructor, so the methods in between use
  // it without a check, apart from SetErrorListener.
  ComPtr<AsyncPlaybackControl> playback_control_;
  boost::signals2::scoped_connection error_connection_;
  // Shared with the slot connected to the manager, which may outlast this member for the length of
  // one call.
  std::shared_ptr<SpectrumRelay> spectrum_relay_;
  boost::signals2::scoped_connection spectrum_connection_;
  // Atomic because one thread may read these while another sets them. The defaults are only what
  // the getters report at first; the constructor does not send them to the control.
  std::atomic<int> volume_{100};
  std::atomic<int> balance_{50};
  std::atomic<bool> mute_{false};
};

#endif  // KESTREL_ENGINE_PLAYER_CORE_PLAYER_H_
