#include "core/playcontrol/core_player_callback.h"

PlayManager::CorePlayerCallback::CorePlayerCallback(PlayManager* manager)
    : manager_(manager) {}

PlayManager::CorePlayerCallback::~CorePlayerCallback() = default;

HRESULT PlayManager::CorePlayerCallback::QueryInterface(REFIID iid,
                                                        void** out) {
  if (!out)
    return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown)) {
    *out = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG PlayManager::CorePlayerCallback::AddRef() {
  return ++ref_count_;
}

ULONG PlayManager::CorePlayerCallback::Release() {
  return --ref_count_;
}

void PlayManager::CorePlayerCallback::OnStarted(int cookie) {
  manager_->OnStarted(cookie);
}

void PlayManager::CorePlayerCallback::OnOpened(int cookie) {
  manager_->OnOpened(cookie);
}

void PlayManager::CorePlayerCallback::OnPaused(int cookie) {
  manager_->OnPaused(cookie);
}

void PlayManager::CorePlayerCallback::OnPlaying(int cookie) {
  manager_->OnPlaying(cookie);
}

void PlayManager::CorePlayerCallback::OnStopped(int cookie) {
  manager_->OnStopped(cookie);
}

void PlayManager::CorePlayerCallback::OnFinished(int cookie) {
  manager_->OnFinished(cookie);
}

void PlayManager::CorePlayerCallback::OnBufferingStarted(int cookie) {
  manager_->OnBufferingStarted(cookie);
}

void PlayManager::CorePlayerCallback::OnBufferingTimeOut(int cookie) {
  manager_->OnBufferingTimeOut(cookie);
}

void PlayManager::CorePlayerCallback::OnBufferingUpdate(int cookie,
                                                        int64_t percent) {
  manager_->OnBufferingUpdate(cookie, percent);
}

void PlayManager::CorePlayerCallback::OnBufferingDone(int cookie) {
  manager_->OnBufferingDone(cookie);
}

void PlayManager::CorePlayerCallback::OnProgressUpdate(int cookie,
                                                       int64_t position) {
  manager_->OnProgressUpdate(cookie, position);
}

void PlayManager::CorePlayerCallback::OnDurationUpdate(int cookie,
                                                       int64_t duration) {
  manager_->OnDurationUpdate(cookie, duration);
}

void PlayManager::CorePlayerCallback::OnGeneralError(int cookie,
                                                     unsigned code,
                                                     SystemErrorType type) {
  manager_->OnGeneralError(cookie, code, type);
}

void PlayManager::CorePlayerCallback::OnDeviceError() {
  manager_->OnDeviceError();
}

void PlayManager::CorePlayerCallback::OnUnrecognizedMedia(int cookie) {
  manager_->OnUnrecognizedMedia(cookie);
}

void PlayManager::CorePlayerCallback::OnPcmData(int, const void*, int) {}

void PlayManager::CorePlayerCallback::OnReservedEvent() {}

void PlayManager::CorePlayerCallback::OnVolumeChanged(int volume) {
  manager_->OnVolumeChanged(volume);
}

void PlayManager::CorePlayerCallback::OnMutingChanged(bool muted) {
  manager_->OnMutingChanged(muted);
}

void PlayManager::CorePlayerCallback::OnSystemVolumeChanged(int64_t) {}
