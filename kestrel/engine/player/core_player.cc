/*
 * Opening stops the current playback, fills a request with a source, a cookie and an optional time
 * range, and hands it to the playback control. The cookie comes back with most events, so the host
 * can tell which open they belong to. States, notifications and volume changes come from the
 * control, and errors from a separate shared event source. Spectrum data goes from the signal
 * processing manager through a relay into the control, whose spectrum signal leads to OnPcmData.
 * Equalizer, buffer time, device and proxy settings are kept in shared instances, not in the
 * player.
 */
#include "kestrel/engine/player/core_player.h"

#include <algorithm>

#include "kestrel/engine/asp/asp_manager.h"
#include "kestrel/engine/player/async_playback_control.h"
#include "kestrel/engine/player/modularized_error.h"
#include "kestrel/engine/player/open_request.h"
#include "kestrel/engine/player/spectrum_relay.h"
#include "kestrel/foundation/audio_device_list.h"
#include "kestrel/foundation/global_player_config.h"
#include "kestrel/media/cd_stream.h"
#include "platform/kernel.h"

// The state, notification and error handlers are in place before Start. The spectrum and volume
// handlers are connected after it. Most of these lambdas hold a bare this, so the destructor must
// take the connections apart before the members go.
CorePlayer::CorePlayer(ICorePlayEventSink* sink) : sink_(sink) {
  playback_control_ = new AsyncPlaybackControl(
      [this](int cookie, int state) { OnPlayState(cookie, state); },
      [this](int cookie, int type, int64_t value) {
        OnPlaybackNotification(cookie, type, value);
      });
  error_connection_ =
      modularized_error::ErrorEventSource::GetInstance()->ConnectErrorHandler(
          [this](int cookie, unsigned kind, unsigned code, int extra) {
            OnPlayError(cookie, kind, code, extra);
          });
  // The relay gets a plain pointer and holds no reference to the control. This works because the
  // destructor closes the relay before it lets the control go.
  AsyncPlaybackControl* control = playback_control_.get();
  spectrum_relay_ =
      std::make_shared<SpectrumRelay>([control](const void* data, int count) {
        control->RelaySpectrum(data, count);
      });
  // The slot owns its own share of the relay, so a call that is still running has a live relay to
  // use even after the player has dropped its share.
  std::shared_ptr<SpectrumRelay> relay = spectrum_relay_;
  spectrum_connection_ = ASPManager::GetInstance()->ConnectSpectrum(
      [relay](const void* data, int count) { relay->Relay(data, count); });
  playback_control_->Start();
  playback_control_->ConnectSpectrum(
      [this](int cookie, const void* data, int count) {
        OnPcmData(cookie, data, count);
      });
  ASPManager* manager = ASPManager::GetInstance();
  playback_control_->ConnectVolume(
      [manager](int volume) { manager->SetAmplifierVolume(volume); });
}

CorePlayer::~CorePlayer() {
  // The device list keeps its monikers until the list itself goes.
  // Disconnecting does not wait for a spectrum call already running on the
  // manager's thread; closing the relay does.
  spectrum_relay_->Close();
  spectrum_connection_.disconnect();
  // The control goes before the manager is released, because the volume handler given to it holds
  // a plain pointer to that manager.
  playback_control_->Shutdown();
  playback_control_.reset();
  error_connection_.disconnect();
  ASPManager::ReleaseInstance();
}

// Each cast selects the base subobject whose method table fits the requested interface. With
// several interface bases these addresses differ, so passing a plain this would give callers the
// wrong table. Unlisted identifiers go on to the base class.
HRESULT CorePlayer::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out)
    return E_POINTER;
  if (iid == IID_ICorePlayer)
    return GetInterface(static_cast<ICorePlayer*>(this), out);
  if (iid == IID_IDSPConfig)
    return GetInterface(static_cast<IDSPConfig*>(this), out);
  if (iid == IID_IPlayerConfig)
    return GetInterface(static_cast<IPlayerConfig*>(this), out);
  if (iid == IID_IMediaErrorEvent)
    return GetInterface(static_cast<IMediaErrorEvent*>(this), out);
  if (iid == IID_ICoreProgressPace)
    return GetInterface(static_cast<ICoreProgressPace*>(this), out);
  return DllRootObj::NonDelegatingQueryInterface(iid, out);
}

void CorePlayer::SetProgressInterval(int milliseconds) {
  playback_control_->SetProgressInterval(milliseconds);
}

void CorePlayer::OpenRequestWith(OpenRequest* request, IExtraMediaInfo* info) {
  // Takes the first reference to the new request, so it is freed on return unless the control has
  // kept a reference of its own.
  scoped_refptr<OpenRequest> holder(request);
  ComPtr<IExtraMediaInfo> options(info);
  if (options) {
    request->start_time = options->GetStartTime();
    request->end_time = options->GetEndTime();
  }
  // The hint is set on every open, with 0 when there is no info, so one given for an earlier media
  // does not carry over. It is set before Open so that it is in place when the request arrives.
  playback_control_->SetChannelHint(options ? options->GetChannelHint() : 0);
  playback_control_->Open(request);
}

// Differs from Open only in the request field that receives the source: host_stream here,
// byte_stream there.
void CorePlayer::OpenStream(ILegacyP2PStream* stream,
                            int cookie,
                            IExtraMediaInfo* info) {
  Stop();
  OpenRequest* request = new OpenRequest;
  request->host_stream = stream;
  request->cookie = cookie;
  OpenRequestWith(request, info);
}

void CorePlayer::Open(ISourceStream* source,
                      int cookie,
                      IExtraMediaInfo* info) {
  Stop();
  OpenRequest* request = new OpenRequest;
  request->byte_stream = source;
  request->cookie = cookie;
  OpenRequestWith(request, info);
}

// Playback stops even if the path is null or the track cannot be opened. In both cases the result
// is false and no request is made. True means only that the request was handed over; later
// failures can arrive only as events.
bool CorePlayer::OpenCDTrack(const wchar_t* path,
                             int cookie,
                             IExtraMediaInfo* info) {
  Stop();
  if (!path)
    return false;
  HRESULT hr = S_OK;
  CDStream* stream = new CDStream(path, nullptr, &hr);
  // The stream is counted through its own non-delegating unknown. The reference taken here keeps
  // it alive while hr is checked, and releasing it on failure disposes of the stream.
  IUnknown* own = stream->GetNonDelegatingUnknown();
  own->AddRef();
  if (FAILED(hr)) {
    own->Release();
    return false;
  }
  OpenRequest* request = new OpenRequest;
  request->byte_stream = static_cast<ISourceStream*>(stream);
  // Released only after the request has been given the stream; doing it earlier could destroy the
  // stream before anyone else holds it.
  own->Release();
  request->cookie = cookie;
  OpenRequestWith(request, info);
  return true;
}

void CorePlayer::Play() {
  playback_control_->Play();
}

void CorePlayer::Pause() {
  playback_control_->Pause();
}

void CorePlayer::Stop() {
  playback_control_->Stop();
}

void CorePlayer::Seek(int64_t position) {
  playback_control_->Seek(position);
}

// The clamped value is what is stored, forwarded and reported, so 250 reaches the sink as 200. The
// sink is called directly on the caller's thread, even when the volume has not changed.
void CorePlayer::SetVolume(int volume) {
  volume = std::max(0, std::min(volume, 200));
  volume_ = volume;
  playback_control_->SetVolume(volume);
  if (sink_)
    sink_->OnVolumeChanged(volume);
}

void CorePlayer::SetMute(bool mute) {
  mute_ = mute;
  playback_control_->SetMute(mute);
  if (sink_)
    sink_->OnMutingChanged(mute);
}

// Clamped to 0..100, where 50 is the initial value. Unlike volume and mute, a change is not
// reported to the sink.
void CorePlayer::SetBalance(int balance) {
  balance = std::max(0, std::min(balance, 100));
  balance_ = balance;
  playback_control_->SetBalance(balance);
}

void CorePlayer::GetMediaInfo(CoreMediaInfo* out) {
  playback_control_->GetMediaInfo(out);
}

void CorePlayer::SetAudioTrack(AudioTrackType track) {
  playback_control_->SetAudioTrack(track);
}

void CorePlayer::SetReadAheadTime(int milliseconds) {
  // The setting counts 10000 units per millisecond, so 500 ms is stored as 5000000. Widening
  // before the multiplication matters: in 32 bits it would overflow above 214748 ms.
  GlobalPlayerConfig::GetInstance()->SetReadAheadTime(int64_t{milliseconds} *
                                                      10000);
}

int64_t CorePlayer::GetReadAheadTime() {
  // Integer division back to milliseconds drops any remainder, so 15000 units read as 1.
  return GlobalPlayerConfig::GetInstance()->GetReadAheadTime() / 10000;
}

void CorePlayer::SetStartBufferTime(int milliseconds) {
  GlobalPlayerConfig::GetInstance()->SetStartBufferTime(int64_t{milliseconds} *
                                                        10000);
}

int64_t CorePlayer::GetStartBufferTime() {
  return GlobalPlayerConfig::GetInstance()->GetStartBufferTime() / 10000;
}

int64_t CorePlayer::GetBufferedTime() {
  return playback_control_->GetBufferedTime();
}

void CorePlayer::SetPreamp(float db) {
  ASPManager::GetInstance()->SetPreamp(db);
}

float CorePlayer::GetPreamp() {
  return ASPManager::GetInstance()->GetPreamp();
}

void CorePlayer::SetGainAdjust(float db) {
  ASPManager::GetInstance()->SetGainAdjust(db);
}

void CorePlayer::EnableEqualizer(bool on) {
  ASPManager::GetInstance()->EnableEqualizer(on);
}

void CorePlayer::SetEqualizerBand(int band, float gain) {
  ASPManager::GetInstance()->SetEqualizerBand(band, gain);
}

void CorePlayer::EnablePcmBuffer(bool on) {
  ASPManager::GetInstance()->EnablePcmBuffer(on);
}

void CorePlayer::ReservedAsp(int value) {
  ASPManager::GetInstance()->Reserved(value);
}

void CorePlayer::SetSampleReceiver(IUnknown* receiver) {
  ASPManager::GetInstance()->SetSampleReceiver(receiver);
}

void CorePlayer::SetConfigFlag(bool flag) {
  GlobalPlayerConfig::GetInstance()->set_config_flag(flag);
}

void CorePlayer::EnumAudioDevices(IAudioDeviceNameCallback* callback) {
  if (!callback)
    return;
  AudioDeviceList* devices = AudioDeviceList::GetInstance();
  // Index 0 is tried even when the count is 0, and GetName then decides whether there is a name to
  // report. Indexes without a name are skipped, so the host may get fewer calls than the count.
  const int count = std::max(devices->count(), 1);
  for (int i = 0; i < count; ++i) {
    std::wstring name;
    if (devices->GetName(i, &name))
      callback->OnDeviceName(name.c_str());
  }
}

void CorePlayer::GetAudioDevice(IAudioDeviceNameCallback* callback) {
  if (!callback)
    return;
  const std::wstring name =
      GlobalPlayerConfig::GetInstance()->GetSelectedDeviceName();
  // The pointer belongs to the local string and is valid only during the callback; a host that
  // needs the name later must copy it.
  callback->OnSelectedDeviceName(name.c_str());
}

bool CorePlayer::SetAudioDevice(const wchar_t* name) {
  // A null name gives false without reaching the settings.
  return name && GlobalPlayerConfig::GetInstance()->SelectAudioDevice(name);
}

void CorePlayer::SetFadeTimes(int fade_in_ms, int fade_out_ms) {
  playback_control_->SetFadeTimes(fade_in_ms, fade_out_ms);
}

void CorePlayer::SetFadeEnabled(bool on) {
  playback_control_->SetFadeEnabled(on);
}

// The result repeats the enabled argument; it does not tell whether the proxy works or was
// accepted. A null address is passed on as an empty string.
bool CorePlayer::SetProxy(const wchar_t* address, int type, bool enabled) {
  GlobalPlayerConfig::GetInstance()->SetProxy(address ? address : L"", type,
                                              enabled);
  return enabled;
}

bool CorePlayer::SetErrorListener(IUnknown* listener) {
  if (!playback_control_)
    return false;
  playback_control_->SetErrorListener(listener);
  return true;
}

// Translates one state into one sink call. A state without a case here is dropped silently, so a
// new state needs its own case to reach the host.
void CorePlayer::OnPlayState(int cookie, int state) {
  if (!sink_)
    return;
  switch (state) {
    case kCorePlayStatePlaying:
      sink_->OnPlaying(cookie);
      break;
    case kCorePlayStateStopped:
      sink_->OnStopped(cookie);
      break;
    case kCorePlayStatePaused:
      sink_->OnPaused(cookie);
      break;
    case kCorePlayStateOpened:
      sink_->OnOpened(cookie);
      break;
    case kCorePlayStateFinished:
      sink_->OnFinished(cookie);
      break;
    case kCorePlayStateBufferingTimedOut:
      sink_->OnBufferingTimeOut(cookie);
      break;
    case kCorePlayStateStarted:
      sink_->OnStarted(cookie);
      break;
    case kCorePlayStateBufferingDone:
      sink_->OnBufferingDone(cookie);
      break;
    default:
      break;
  }
}

// The meaning of value depends on type: a buffering figure, a position, a duration or the system
// volume. The last is reported without a cookie, as it belongs to no particular media.
void CorePlayer::OnPlaybackNotification(int cookie, int type, int64_t value) {
  if (!sink_)
    return;
  switch (type) {
    case kCorePlayNotificationBuffering:
      sink_->OnBufferingUpdate(cookie, static_cast<int32_t>(value));
      break;
    case kCorePlayNotificationProgress:
      sink_->OnProgressUpdate(cookie, value);
      OutputDebugStringA(
          "CorePlayer::OnPlaybackNotification  OnProgressUpdate.......\n");
      break;
    case kCorePlayNotificationDuration:
      sink_->OnDurationUpdate(cookie, value);
      break;
    case kCorePlayNotificationSystemVolume:
      sink_->OnSystemVolumeChanged(value);
      break;
    default:
      break;
  }
}

// Only general errors pass on code and extra. Unrecognized media keeps just the cookie, and a
// device error carries nothing at all.
void CorePlayer::OnPlayError(int cookie,
                             unsigned kind,
                             unsigned code,
                             int extra) {
  if (!sink_)
    return;
  switch (kind) {
    case modularized_error::kGeneralError:
      sink_->OnGeneralError(cookie, code, static_cast<SystemErrorType>(extra));
      break;
    case modularized_error::kDeviceError:
      sink_->OnDeviceError();
      break;
    case modularized_error::kUnrecognizedMedia:
      sink_->OnUnrecognizedMedia(cookie);
      break;
    default:
      break;
  }
}

// The data pointer is handed through without a copy, so the sink works directly on the caller's
// buffer.
void CorePlayer::OnPcmData(int cookie, const void* data, int count) {
  if (sink_)
    sink_->OnPcmData(cookie, data, count);
}
