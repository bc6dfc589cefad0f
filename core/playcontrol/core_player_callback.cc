/*
 * Forwards the player core's events to the play manager through a gate that can be shut for good.
 * An event method opens a Delivery, which raises the in-flight count and then tells whether the
 * sink is still attached; only then is the manager called. Detach sets the flag first and then
 * waits for the count to fall to zero, so after it returns no forwarded call is running and none
 * can start. PCM data, the reserved event and system volume changes are dropped without touching
 * the gate.
 */
#include "core/playcontrol/core_player_callback.h"

#include "base/threading/platform_thread.h"

class PlayManager::CorePlayerCallback::Delivery {
 public:
  // Counting must come before the test of detached_. Tested first, an event could pass the test,
  // Detach could then see a count of zero and return, and the event would still reach the manager.
  explicit Delivery(CorePlayerCallback* sink) : sink_(sink) {
    ++sink_->in_flight_;
  }
  ~Delivery() { --sink_->in_flight_; }
  Delivery(const Delivery&) = delete;
  Delivery& operator=(const Delivery&) = delete;

  // Read after the constructor has counted, so an event either sees the flag or is seen by the
  // waiting Detach.
  explicit operator bool() const { return !sink_->detached_; }

 private:
  // Not owned; the sink must outlive the delivery.
  CorePlayerCallback* const sink_;
};

PlayManager::CorePlayerCallback::CorePlayerCallback(PlayManager* manager)
    : manager_(manager) {}

// Does not wait for running events; that is Detach's work, which the owner has to call first.
PlayManager::CorePlayerCallback::~CorePlayerCallback() = default;

// Must not be called from inside a forwarded event: that event's own count would keep the loop
// from ending. The flag is never cleared, so a detached sink cannot be used again.
void PlayManager::CorePlayerCallback::Detach() {
  detached_ = true;
  // A handing-over only posts a task (or, on the play manager's own
  // thread, runs its body), so the wait is short.
  while (in_flight_ > 0)
    base::PlatformThread::YieldCurrentThread();
}

HRESULT PlayManager::CorePlayerCallback::QueryInterface(REFIID iid,
                                                        void** out) {
  if (!out)
    return E_POINTER;
  // Answers for IUnknown alone; asking for the sink's own interface fails with a null result.
  if (IsEqualIID(iid, IID_IUnknown)) {
    *out = static_cast<IUnknown*>(this);
    // COM hands out a pointer with a reference already taken for the caller.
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
  // Reaching zero deletes nothing; the count is only reported back.
  return --ref_count_;
}

void PlayManager::CorePlayerCallback::OnStarted(int cookie) {
  // The variable declared in the condition lives until the end of the if statement, so the count
  // covers the whole call to the manager. The other forwarding methods rely on the same scope.
  if (Delivery delivery{this})
    manager_->OnStarted(cookie);
}

void PlayManager::CorePlayerCallback::OnOpened(int cookie) {
  if (Delivery delivery{this})
    manager_->OnOpened(cookie);
}

void PlayManager::CorePlayerCallback::OnPaused(int cookie) {
  if (Delivery delivery{this})
    manager_->OnPaused(cookie);
}

void PlayManager::CorePlayerCallback::OnPlaying(int cookie) {
  if (Delivery delivery{this})
    manager_->OnPlaying(cookie);
}

void PlayManager::CorePlayerCallback::OnStopped(int cookie) {
  if (Delivery delivery{this})
    manager_->OnStopped(cookie);
}

void PlayManager::CorePlayerCallback::OnFinished(int cookie) {
  if (Delivery delivery{this})
    manager_->OnFinished(cookie);
}

void PlayManager::CorePlayerCallback::OnBufferingStarted(int cookie) {
  if (Delivery delivery{this})
    manager_->OnBufferingStarted(cookie);
}

void PlayManager::CorePlayerCallback::OnBufferingTimeOut(int cookie) {
  if (Delivery delivery{this})
    manager_->OnBufferingTimeOut(cookie);
}

void PlayManager::CorePlayerCallback::OnBufferingUpdate(int cookie,
                                                        int64_t percent) {
  if (Delivery delivery{this})
    manager_->OnBufferingUpdate(cookie, percent);
}

void PlayManager::CorePlayerCallback::OnBufferingDone(int cookie) {
  if (Delivery delivery{this})
    manager_->OnBufferingDone(cookie);
}

void PlayManager::CorePlayerCallback::OnProgressUpdate(int cookie,
                                                       int64_t position) {
  if (Delivery delivery{this})
    manager_->OnProgressUpdate(cookie, position);
}

void PlayManager::CorePlayerCallback::OnDurationUpdate(int cookie,
                                                       int64_t duration) {
  if (Delivery delivery{this})
    manager_->OnDurationUpdate(cookie, duration);
}

void PlayManager::CorePlayerCallback::OnGeneralError(int cookie,
                                                     unsigned code,
                                                     SystemErrorType type) {
  if (Delivery delivery{this})
    manager_->OnGeneralError(cookie, code, type);
}

// Carries no cookie, so the manager is not told which open it belongs to.
void PlayManager::CorePlayerCallback::OnDeviceError() {
  if (Delivery delivery{this})
    manager_->OnDeviceError();
}

void PlayManager::CorePlayerCallback::OnUnrecognizedMedia(int cookie) {
  if (Delivery delivery{this})
    manager_->OnUnrecognizedMedia(cookie);
}

// Ignored without a Delivery, as the manager is not involved.
void PlayManager::CorePlayerCallback::OnPcmData(int, const void*, int) {}

void PlayManager::CorePlayerCallback::OnReservedEvent() {}

void PlayManager::CorePlayerCallback::OnVolumeChanged(int volume) {
  if (Delivery delivery{this})
    manager_->OnVolumeChanged(volume);
}

void PlayManager::CorePlayerCallback::OnMutingChanged(bool muted) {
  if (Delivery delivery{this})
    manager_->OnMutingChanged(muted);
}

void PlayManager::CorePlayerCallback::OnSystemVolumeChanged(int64_t) {}
