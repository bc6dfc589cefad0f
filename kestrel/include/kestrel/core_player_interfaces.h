// The player core as its host sees it: the player object made by the
// library's export "CreatePlayer" and the host's event sink. Host and
// library share this declaration: 32-bit int, bool as one byte, 64-bit
// signed times in 100-ns units (read-ahead and start-buffer times cross in
// milliseconds).

#ifndef KESTREL_CORE_PLAYER_INTERFACES_H_
#define KESTREL_CORE_PLAYER_INTERFACES_H_

#include <stdint.h>

#include "kestrel/core_media_info.h"
#include "platform/com.h"

struct ISourceStream;

// clang-format off
DEFINE_GUID(IID_ICorePlayer, 0x31F638C5, 0xE958, 0x42DF, 0x9C, 0x84, 0x92, 0xD5, 0xF6, 0x25, 0xE6, 0x26);
DEFINE_GUID(IID_IDSPConfig, 0x6C8D41FD, 0x7FE7, 0x4C52, 0xB6, 0x8E, 0xCC, 0x76, 0x83, 0x21, 0xF6, 0xF3);
DEFINE_GUID(IID_IPlayerConfig, 0x203C3DAB, 0x212B, 0x42D4, 0x8D, 0xE5, 0x23, 0xEC, 0x20, 0x4C, 0x12, 0x51);
DEFINE_GUID(IID_IMediaErrorEvent, 0xF10AF13F, 0x46DC, 0x4DD1, 0xA4, 0x07, 0xBD, 0x7B, 0x68, 0x9A, 0x89, 0xDF);
DEFINE_GUID(IID_ICoreProgressPace, 0x8E2B5C71, 0x3F0A, 0x4D9E, 0xA1, 0x6C, 0x52, 0x07, 0xD4, 0xB8, 0x1E, 0x93);
// clang-format on

enum CorePlayState {
  kCorePlayStatePlaying = 1,
  kCorePlayStateStopped = 2,
  kCorePlayStatePaused = 3,
  kCorePlayStateOpened = 4,
  kCorePlayStateFinished = 5,
  kCorePlayStateBufferingTimedOut = 8,
  kCorePlayStateStarted = 10,
  kCorePlayStateBufferingDone = 11,
};

enum CorePlayNotification {
  kCorePlayNotificationBuffering = 0,
  kCorePlayNotificationProgress = 1,
  kCorePlayNotificationDuration = 2,
  kCorePlayNotificationSystemVolume = 3,
};

// The host's track or channel choice; 0 and 1 are told apart.
typedef int AudioTrackType;

// The third argument of a general error.
enum SystemErrorType {
  kSystemErrorOpenFailed = 0,
  kSystemErrorDeviceLost = 1,
};

// The host's per-open options.
struct IExtraMediaInfo : public IUnknown {
  // 100-ns; 0 = from the beginning.
  virtual int64_t STDMETHODCALLTYPE GetStartTime() = 0;
  // 100-ns; 0 = to the end.
  virtual int64_t STDMETHODCALLTYPE GetEndTime() = 0;
  // 1 inverts the track choice.
  virtual int STDMETHODCALLTYPE GetChannelHint() = 0;
};

// clang-format off
DEFINE_GUID(IID_ILegacyP2PStream, 0x0C4170B6, 0x785B, 0x42E4, 0xBF, 0x93, 0xB0, 0x01, 0xC1, 0xF8, 0xD0, 0x67);
// clang-format on

// The host's cache stream: a song still arriving in the host's memory.
// Positions are bytes; "available" counts bytes held without a gap.
struct ILegacyP2PStream : public IUnknown {
  // Copies up to |length| bytes from the position and advances it; 0 when
  // nothing is there yet, negative on an error.
  virtual int STDMETHODCALLTYPE Read(void* buffer, unsigned length) = 0;
  virtual bool STDMETHODCALLTYPE Reserved1() = 0;
  virtual int STDMETHODCALLTYPE Reserved2() = 0;
  virtual bool STDMETHODCALLTYPE IsEndOfStream() = 0;
  virtual int64_t STDMETHODCALLTYPE GetPosition() = 0;
  virtual void STDMETHODCALLTYPE SetPosition(int64_t position) = 0;
  virtual int64_t STDMETHODCALLTYPE Reserved3(int32_t a,
                                              int32_t b,
                                              int32_t c) = 0;
  virtual int64_t STDMETHODCALLTYPE GetSize() = 0;
  // Held without a gap from byte 0.
  virtual int64_t STDMETHODCALLTYPE GetAvailableSize() = 0;
  virtual bool STDMETHODCALLTYPE Reserved4(int32_t unused) = 0;
  virtual int STDMETHODCALLTYPE Reserved5() = 0;
  // Moves the position and asks the host to fetch from there.
  virtual void STDMETHODCALLTYPE RestartDownloadAt(int64_t position) = 0;
  // The position plus what is available from it.
  virtual int64_t STDMETHODCALLTYPE GetAvailableEnd() = 0;
  virtual int64_t STDMETHODCALLTYPE GetAvailableFrom(int64_t position) = 0;
};

struct ICorePlayEventSink : public IUnknown {
  virtual void STDMETHODCALLTYPE OnStarted(int cookie) = 0;
  virtual void STDMETHODCALLTYPE OnOpened(int cookie) = 0;
  virtual void STDMETHODCALLTYPE OnPaused(int cookie) = 0;
  virtual void STDMETHODCALLTYPE OnPlaying(int cookie) = 0;
  virtual void STDMETHODCALLTYPE OnStopped(int cookie) = 0;
  virtual void STDMETHODCALLTYPE OnFinished(int cookie) = 0;
  virtual void STDMETHODCALLTYPE OnBufferingStarted(int cookie) = 0;
  virtual void STDMETHODCALLTYPE OnBufferingTimeOut(int cookie) = 0;
  virtual void STDMETHODCALLTYPE OnBufferingUpdate(int cookie,
                                                   int64_t percent) = 0;
  virtual void STDMETHODCALLTYPE OnBufferingDone(int cookie) = 0;
  virtual void STDMETHODCALLTYPE OnProgressUpdate(int cookie,
                                                  int64_t position) = 0;
  virtual void STDMETHODCALLTYPE OnDurationUpdate(int cookie,
                                                  int64_t duration) = 0;
  virtual void STDMETHODCALLTYPE OnGeneralError(int cookie,
                                                unsigned code,
                                                SystemErrorType type) = 0;
  virtual void STDMETHODCALLTYPE OnDeviceError() = 0;
  virtual void STDMETHODCALLTYPE OnUnrecognizedMedia(int cookie) = 0;
  virtual void STDMETHODCALLTYPE OnPcmData(int cookie,
                                           const void* data,
                                           int count) = 0;
  virtual void STDMETHODCALLTYPE OnReservedEvent() = 0;
  virtual void STDMETHODCALLTYPE OnVolumeChanged(int volume) = 0;
  virtual void STDMETHODCALLTYPE OnMutingChanged(bool muted) = 0;
  virtual void STDMETHODCALLTYPE OnSystemVolumeChanged(int64_t volume) = 0;
};

struct ICorePlayer : public IUnknown {
  virtual void STDMETHODCALLTYPE OpenStream(ILegacyP2PStream* stream,
                                            int cookie,
                                            IExtraMediaInfo* info) = 0;
  virtual void STDMETHODCALLTYPE Open(ISourceStream* source,
                                      int cookie,
                                      IExtraMediaInfo* info) = 0;
  virtual bool STDMETHODCALLTYPE OpenCDTrack(const wchar_t* path,
                                             int cookie,
                                             IExtraMediaInfo* info) = 0;
  virtual void STDMETHODCALLTYPE Play() = 0;
  virtual void STDMETHODCALLTYPE Pause() = 0;
  virtual void STDMETHODCALLTYPE Stop() = 0;
  // Relative to the open's start time.
  virtual void STDMETHODCALLTYPE Seek(int64_t position) = 0;
  virtual int64_t STDMETHODCALLTYPE GetUnusedValue() = 0;
  // 0..200.
  virtual void STDMETHODCALLTYPE SetVolume(int volume) = 0;
  virtual int STDMETHODCALLTYPE GetVolume() = 0;
  virtual void STDMETHODCALLTYPE SetMute(bool mute) = 0;
  virtual bool STDMETHODCALLTYPE IsMuted() = 0;
  // 0..100, 50 is the centre.
  virtual void STDMETHODCALLTYPE SetBalance(int balance) = 0;
  virtual int STDMETHODCALLTYPE GetBalance() = 0;
  virtual void STDMETHODCALLTYPE GetMediaInfo(CoreMediaInfo* out) = 0;
  virtual void STDMETHODCALLTYPE SetAudioTrack(AudioTrackType track) = 0;
  virtual void STDMETHODCALLTYPE SetReadAheadTime(int milliseconds) = 0;
  virtual int64_t STDMETHODCALLTYPE GetReadAheadTime() = 0;
  virtual void STDMETHODCALLTYPE SetStartBufferTime(int milliseconds) = 0;
  virtual int64_t STDMETHODCALLTYPE GetStartBufferTime() = 0;
  virtual int64_t STDMETHODCALLTYPE GetBufferedTime() = 0;
};

struct IDSPConfig : public IUnknown {
  virtual void STDMETHODCALLTYPE SetPreamp(float db) = 0;
  virtual float STDMETHODCALLTYPE GetPreamp() = 0;
  virtual void STDMETHODCALLTYPE Reserved(int) = 0;
  virtual int STDMETHODCALLTYPE GetReservedValue() = 0;
  virtual void STDMETHODCALLTYPE SetGainAdjust(float db) = 0;
  virtual void STDMETHODCALLTYPE EnableEqualizer(bool on) = 0;
  virtual void STDMETHODCALLTYPE SetEqualizerBand(int band, float gain) = 0;
  virtual void STDMETHODCALLTYPE EnablePcmBuffer(bool on) = 0;
  virtual void STDMETHODCALLTYPE ReservedAsp(int) = 0;
  virtual void STDMETHODCALLTYPE SetSampleReceiver(IUnknown* receiver) = 0;
};

// Receives device names from IPlayerConfig.
struct IAudioDeviceNameCallback : public IUnknown {
  virtual void STDMETHODCALLTYPE OnDeviceName(const wchar_t* name) = 0;
  virtual void STDMETHODCALLTYPE OnSelectedDeviceName(const wchar_t* name) = 0;
};

struct IPlayerConfig : public IUnknown {
  virtual void STDMETHODCALLTYPE SetConfigFlag(bool flag) = 0;
  virtual void STDMETHODCALLTYPE
  EnumAudioDevices(IAudioDeviceNameCallback* callback) = 0;
  virtual void STDMETHODCALLTYPE
  GetAudioDevice(IAudioDeviceNameCallback* callback) = 0;
  virtual void STDMETHODCALLTYPE ReservedA(int) = 0;
  virtual void STDMETHODCALLTYPE ReservedB(int) = 0;
  virtual bool STDMETHODCALLTYPE SetAudioDevice(const wchar_t* name) = 0;
  virtual void STDMETHODCALLTYPE SetFadeTimes(int fade_in_ms,
                                              int fade_out_ms) = 0;
  virtual void STDMETHODCALLTYPE SetFadeEnabled(bool on) = 0;
  virtual bool STDMETHODCALLTYPE SetProxy(const wchar_t* address,
                                          int type,
                                          bool enabled) = 0;
};

// What a host set through IMediaErrorEvent hears.
struct IMediaErrorListener : public IUnknown {
  virtual void STDMETHODCALLTYPE OnOpenFailed(int cookie, HRESULT hr) = 0;
  virtual void STDMETHODCALLTYPE OnMediaEvent(int cookie,
                                              LONG code,
                                              LONG_PTR param1,
                                              LONG_PTR param2) = 0;
  virtual void STDMETHODCALLTYPE OnDeviceEvent(int cookie) = 0;
  virtual void STDMETHODCALLTYPE OnDeviceEventLasting(int cookie) = 0;
};

struct IMediaErrorEvent : public IUnknown {
  virtual bool STDMETHODCALLTYPE SetErrorListener(IUnknown* listener) = 0;
};

// The export "CreatePlayer".
typedef HRESULT(STDAPICALLTYPE* CreatePlayerFunction)(ICorePlayer** out,
                                                      ICorePlayEventSink* sink);

// A face of the player beside ICorePlayer: how often progress goes out
// while playing, so that a host that shows it seldom, or not at all, is not
// woken for every tick. Until set, every 50 ms.
struct ICoreProgressPace : public IUnknown {
  // Milliseconds between progress notifications while playing, from the
  // first position change after a play on (until then the ticks stay 50 ms
  // apart, so that the playing state comes as soon). Clamped to
  // [kMinProgressIntervalMs, kMaxProgressIntervalMs].
  virtual void STDMETHODCALLTYPE SetProgressInterval(int milliseconds) = 0;

  static constexpr int kMinProgressIntervalMs = 50;
  static constexpr int kMaxProgressIntervalMs = 10000;
};

#endif  // KESTREL_CORE_PLAYER_INTERFACES_H_
