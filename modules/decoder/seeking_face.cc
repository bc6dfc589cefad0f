/*
 * Answers DirectShow's seeking calls in media time alone, keeping no position of its own:
 * position, stop and duration are asked of target_, and IUnknown calls go to owner_. SetPositions
 * does the real work, turning the caller's flags into an absolute start and stop for Reposition. A
 * negative stop from the target means none is set, and the duration stands in for it.
 */
#include "modules/decoder/seeking_face.h"

namespace codec_module {

namespace {

constexpr DWORD kCapabilities =
    AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards |
    AM_SEEKING_CanSeekBackwards | AM_SEEKING_CanGetStopPos |
    AM_SEEKING_CanGetDuration;

bool IsMediaTime(const GUID* format) {
  return format && IsEqualGUID(*format, TIME_FORMAT_MEDIA_TIME);
}

}  // namespace

SeekingFace::SeekingFace(IUnknown* owner, SeekingTarget* target)
    : owner_(owner), target_(target) {}

STDMETHODIMP SeekingFace::QueryInterface(REFIID iid, void** out) {
  return owner_->QueryInterface(iid, out);
}

STDMETHODIMP_(ULONG) SeekingFace::AddRef() {
  return owner_->AddRef();
}

STDMETHODIMP_(ULONG) SeekingFace::Release() {
  return owner_->Release();
}

STDMETHODIMP SeekingFace::GetCapabilities(DWORD* capabilities) {
  if (!capabilities)
    return E_POINTER;
  *capabilities = kCapabilities;
  return S_OK;
}

STDMETHODIMP SeekingFace::CheckCapabilities(DWORD* capabilities) {
  if (!capabilities)
    return E_POINTER;
  if (*capabilities == 0)
    return S_OK;
  // Having none of the wanted bits is an error, having some gives S_FALSE: asking for
  // CanSeekAbsolute with CanPlayBackwards gets S_FALSE, as the second is not in kCapabilities.
  if ((*capabilities & kCapabilities) == 0)
    return E_FAIL;
  return (*capabilities & ~kCapabilities) == 0 ? S_OK : S_FALSE;
}

STDMETHODIMP SeekingFace::IsFormatSupported(const GUID* format) {
  if (!format)
    return E_POINTER;
  return IsMediaTime(format) ? S_OK : S_FALSE;
}

STDMETHODIMP SeekingFace::QueryPreferredFormat(GUID* format) {
  return GetTimeFormat(format);
}

STDMETHODIMP SeekingFace::GetTimeFormat(GUID* format) {
  if (!format)
    return E_POINTER;
  *format = TIME_FORMAT_MEDIA_TIME;
  return S_OK;
}

STDMETHODIMP SeekingFace::IsUsingTimeFormat(const GUID* format) {
  return IsFormatSupported(format);
}

STDMETHODIMP SeekingFace::SetTimeFormat(const GUID* format) {
  // The format cannot be changed, so choosing the one in use succeeds and changes nothing.
  return IsMediaTime(format) ? S_OK : E_INVALIDARG;
}

STDMETHODIMP SeekingFace::GetDuration(LONGLONG* duration) {
  if (!duration)
    return E_POINTER;
  *duration = target_->Duration();
  return S_OK;
}

STDMETHODIMP SeekingFace::GetStopPosition(LONGLONG* stop) {
  if (!stop)
    return E_POINTER;
  const int64_t set = target_->StopPosition();
  *stop = set >= 0 ? set : target_->Duration();
  return S_OK;
}

STDMETHODIMP SeekingFace::GetCurrentPosition(LONGLONG*) {
  // The graph keeps the position of what is heard.
  return E_NOTIMPL;
}

STDMETHODIMP SeekingFace::ConvertTimeFormat(LONGLONG*,
                                            const GUID*,
                                            LONGLONG,
                                            const GUID*) {
  return E_NOTIMPL;
}

STDMETHODIMP SeekingFace::SetPositions(LONGLONG* current,
                                       DWORD current_flags,
                                       LONGLONG* stop,
                                       DWORD stop_flags) {
  const DWORD current_mode = current_flags & AM_SEEKING_PositioningBitsMask;
  const DWORD stop_mode = stop_flags & AM_SEEKING_PositioningBitsMask;
  // A pointer may be null when its mode is zero, for no positioning.
  if ((current_mode && !current) || (stop_mode && !stop))
    return E_POINTER;
  if (!current_mode && !stop_mode)
    return S_OK;
  const int64_t position = target_->CurrentPosition();
  const int64_t old_stop = target_->StopPosition();
  int64_t new_start = position;
  // Modes other than absolute add to the demux position: at 300000000 (30 s), -50000000 gives
  // 250000000.
  if (current_mode == AM_SEEKING_AbsolutePositioning)
    new_start = *current;
  else if (current_mode)
    new_start = position + *current;
  int64_t new_stop = old_stop;
  if (stop_mode == AM_SEEKING_AbsolutePositioning) {
    new_stop = *stop;
  } else if (stop_mode == AM_SEEKING_RelativePositioning) {
    // An offset from the old stop, or from the end if none is set: with a duration of 600000000,
    // -100000000 gives 500000000.
    new_stop = (old_stop >= 0 ? old_stop : target_->Duration()) + *stop;
  } else if (stop_mode == AM_SEEKING_IncrementalPositioning) {
    new_stop = position + *stop;
  }
  // An offset may reach back past the start: 10000000 - 50000000 becomes 0, not -40000000.
  if (new_start < 0)
    new_start = 0;
  // Where demuxing stands is ahead of what is heard: a start asked for is
  // passed on even when it equals that position.
  if (!current_mode && new_stop == old_stop)
    return S_OK;
  // A stop changed alone also comes here, with the present demux position as its start.
  return target_->Reposition(new_start, new_stop);
}

STDMETHODIMP SeekingFace::GetPositions(LONGLONG* current, LONGLONG* stop) {
  // Either pointer may be null, for a caller that wants one value.
  if (current)
    *current = target_->CurrentPosition();
  if (stop)
    GetStopPosition(stop);
  return S_OK;
}

STDMETHODIMP SeekingFace::GetAvailable(LONGLONG* earliest, LONGLONG* latest) {
  if (earliest)
    *earliest = 0;
  if (!latest)
    return E_POINTER;
  *latest = target_->CurrentPosition();
  return S_OK;
}

// Rates of zero and below are invalid, while others such as 2.0 are merely not implemented.
STDMETHODIMP SeekingFace::SetRate(double rate) {
  // Only normal speed is played.
  return rate == 1.0 ? S_OK : (rate <= 0 ? E_INVALIDARG : E_NOTIMPL);
}

STDMETHODIMP SeekingFace::GetRate(double* rate) {
  if (!rate)
    return E_POINTER;
  *rate = 1.0;
  return S_OK;
}

STDMETHODIMP SeekingFace::GetPreroll(LONGLONG* preroll) {
  if (!preroll)
    return E_POINTER;
  *preroll = 0;
  return S_OK;
}

}  // namespace codec_module
