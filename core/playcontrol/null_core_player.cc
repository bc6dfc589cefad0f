/*
 * Answers the whole player interface with empty bodies and fixed values, so a caller can drive it
 * like a real player and nothing is stored or started.
 */
#include "core/playcontrol/null_core_player.h"

NullCorePlayer* NullCorePlayer::Get() {
  // Initialized once, even if threads race to the first call, and never deleted, so it stays valid
  // during static destruction.
  static NullCorePlayer* const player = new NullCorePlayer;
  return player;
}

// Refuses every interface, IUnknown included, but still clears the result for the caller.
HRESULT NullCorePlayer::QueryInterface(REFIID, void** out) {
  if (out)
    *out = nullptr;
  return E_NOINTERFACE;
}

// A constant, since no count decides this object's life.
ULONG NullCorePlayer::AddRef() {
  return 1;
}

ULONG NullCorePlayer::Release() {
  return 1;
}

void NullCorePlayer::OpenStream(ILegacyP2PStream*, int, IExtraMediaInfo*) {}
void NullCorePlayer::Open(ISourceStream*, int, IExtraMediaInfo*) {}
bool NullCorePlayer::OpenCDTrack(const wchar_t*, int, IExtraMediaInfo*) {
  return false;
}
void NullCorePlayer::Play() {}
void NullCorePlayer::Pause() {}
void NullCorePlayer::Stop() {}
void NullCorePlayer::Seek(int64_t) {}
int64_t NullCorePlayer::GetUnusedValue() {
  return 0;
}
void NullCorePlayer::SetVolume(int) {}
int NullCorePlayer::GetVolume() {
  return 0;
}
void NullCorePlayer::SetMute(bool) {}
bool NullCorePlayer::IsMuted() {
  return false;
}
void NullCorePlayer::SetBalance(int) {}
int NullCorePlayer::GetBalance() {
  return 0;
}
// Leaves the caller's structure untouched, so its contents must be initialized beforehand.
void NullCorePlayer::GetMediaInfo(CoreMediaInfo*) {}
void NullCorePlayer::SetAudioTrack(AudioTrackType) {}
void NullCorePlayer::SetReadAheadTime(int) {}
int64_t NullCorePlayer::GetReadAheadTime() {
  return 0;
}
void NullCorePlayer::SetStartBufferTime(int) {}
int64_t NullCorePlayer::GetStartBufferTime() {
  return 0;
}
int64_t NullCorePlayer::GetBufferedTime() {
  return 0;
}
