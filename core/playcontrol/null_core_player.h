// The player the play manager drives while no player core is loaded: every
// operation does nothing and answers zero or false, and no event ever
// comes. One static object, never released.

#ifndef CORE_PLAYCONTROL_NULL_CORE_PLAYER_H_
#define CORE_PLAYCONTROL_NULL_CORE_PLAYER_H_

#include "kestrel/core_player_interfaces.h"

// Lets callers go without null checks on the player. An operation added to ICorePlayer as pure
// virtual needs a body here too, or the class turns abstract and Get() no longer compiles.
class NullCorePlayer : public ICorePlayer {
 public:
  // The caller gets a shared pointer to the one object and must not delete it.
  static NullCorePlayer* Get();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  // References may be taken and dropped in any number, balanced or not, without effect.
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // Takes no reference to the stream or the info and releases none, so both remain the caller's
  // concern.
  void STDMETHODCALLTYPE OpenStream(ILegacyP2PStream* stream,
                                    int cookie,
                                    IExtraMediaInfo* info) override;
  void STDMETHODCALLTYPE Open(ISourceStream* source,
                              int cookie,
                              IExtraMediaInfo* info) override;
  // The one open that returns a result; false tells the caller at once that nothing was opened.
  bool STDMETHODCALLTYPE OpenCDTrack(const wchar_t* path,
                                     int cookie,
                                     IExtraMediaInfo* info) override;
  void STDMETHODCALLTYPE Play() override;
  void STDMETHODCALLTYPE Pause() override;
  void STDMETHODCALLTYPE Stop() override;
  void STDMETHODCALLTYPE Seek(int64_t position) override;
  int64_t STDMETHODCALLTYPE GetUnusedValue() override;
  // Values set are not remembered: after SetVolume(80), GetVolume() still returns 0.
  void STDMETHODCALLTYPE SetVolume(int volume) override;
  int STDMETHODCALLTYPE GetVolume() override;
  void STDMETHODCALLTYPE SetMute(bool mute) override;
  bool STDMETHODCALLTYPE IsMuted() override;
  void STDMETHODCALLTYPE SetBalance(int balance) override;
  int STDMETHODCALLTYPE GetBalance() override;
  void STDMETHODCALLTYPE GetMediaInfo(CoreMediaInfo* out) override;
  void STDMETHODCALLTYPE SetAudioTrack(AudioTrackType track) override;
  void STDMETHODCALLTYPE SetReadAheadTime(int milliseconds) override;
  int64_t STDMETHODCALLTYPE GetReadAheadTime() override;
  void STDMETHODCALLTYPE SetStartBufferTime(int milliseconds) override;
  int64_t STDMETHODCALLTYPE GetStartBufferTime() override;
  int64_t STDMETHODCALLTYPE GetBufferedTime() override;

 private:
  // Private, so Get() is the only way to obtain an instance.
  NullCorePlayer() = default;
};

#endif  // CORE_PLAYCONTROL_NULL_CORE_PLAYER_H_
