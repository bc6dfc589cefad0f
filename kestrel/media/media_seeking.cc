/*
 * Provides two forms of the seeking interface. MediaSeeking answers from its own position, stop,
 * duration and rate, and works in media time only; DelegatingMediaSeeking hands the seeking calls
 * to a target. Both leave identity and reference counting to their owner. SetPositions is where a
 * seek begins: it works out the new range, stores the stop and calls OnPositionChange with the new
 * start.
 */
#include "kestrel/media/media_seeking.h"

namespace {

// The low two bits hold a mode, not separate flags: 0 leaves the position alone, 1 is absolute, 2
// relative and 3 incremental. Other flag bits are masked off.
constexpr DWORD kPositioningBits = 3;  // AM_SEEKING_PositioningBitsMask.

bool IsMediaTime(const GUID* format) {
  // Accepts null and answers false, which lets SetTimeFormat turn a null format into E_INVALIDARG
  // without a check of its own.
  return format && IsEqualGUID(*format, TIME_FORMAT_MEDIA_TIME);
}

}  // namespace

// The three IUnknown calls go to the owner, so a reference taken through this interface is counted
// on the owner, and a query here gives the owner's answer.
HRESULT MediaSeeking::QueryInterface(REFIID iid, void** out) {
  return owner_->QueryInterface(iid, out);
}

ULONG MediaSeeking::AddRef() {
  return owner_->AddRef();
}

ULONG MediaSeeking::Release() {
  return owner_->Release();
}

HRESULT MediaSeeking::GetCapabilities(DWORD* capabilities) {
  if (!capabilities)
    return E_POINTER;
  *capabilities = kCapabilities;
  return S_OK;
}

HRESULT MediaSeeking::CheckCapabilities(DWORD* capabilities) {
  if (!capabilities)
    return E_POINTER;
  // Asking for nothing succeeds, while a request that shares no bit with kCapabilities fails.
  if (*capabilities == 0)
    return S_OK;
  if (!(*capabilities & kCapabilities))
    return E_FAIL;
  return *capabilities == kCapabilities ? S_OK : S_FALSE;
}

HRESULT MediaSeeking::IsFormatSupported(const GUID* format) {
  if (!format)
    return E_POINTER;
  return IsMediaTime(format) ? S_OK : S_FALSE;
}

HRESULT MediaSeeking::QueryPreferredFormat(GUID* format) {
  if (!format)
    return E_POINTER;
  *format = TIME_FORMAT_MEDIA_TIME;
  return S_OK;
}

HRESULT MediaSeeking::GetTimeFormat(GUID* format) {
  // Media time is the only format accepted, so the current format is the preferred one.
  return QueryPreferredFormat(format);
}

HRESULT MediaSeeking::IsUsingTimeFormat(const GUID* format) {
  return IsFormatSupported(format);
}

HRESULT MediaSeeking::SetTimeFormat(const GUID* format) {
  // Nothing is stored, as there is no other format to switch to.
  return IsMediaTime(format) ? S_OK : E_INVALIDARG;
}

HRESULT MediaSeeking::GetDuration(LONGLONG* duration) {
  if (!duration)
    return E_POINTER;
  *duration = duration_;
  return S_OK;
}

int64_t MediaSeeking::EffectiveStop() const {
  // Read once, so that the sign test and the returned value concern the same number. A negative
  // stop means that none is set: -1 with a duration of 600 gives 600.
  int64_t stop = stop_position_;
  return stop >= 0 ? stop : static_cast<int64_t>(duration_);
}

HRESULT MediaSeeking::GetStopPosition(LONGLONG* stop) {
  if (!stop)
    return E_POINTER;
  *stop = EffectiveStop();
  return S_OK;
}

HRESULT MediaSeeking::GetCurrentPosition(LONGLONG*) {
  return E_NOTIMPL;
}

HRESULT MediaSeeking::ConvertTimeFormat(LONGLONG*,
                                        const GUID*,
                                        LONGLONG,
                                        const GUID*) {
  return E_NOTIMPL;
}

// Works out both ends from the old values, then applies them. With a current position of 100, no
// stop and a duration of 1000, a relative stop of -50 becomes 950 and an incremental stop of 200
// becomes 300.
HRESULT MediaSeeking::SetPositions(LONGLONG* current,
                                   DWORD current_flags,
                                   LONGLONG* stop,
                                   DWORD stop_flags) {
  const DWORD start_mode = current_flags & kPositioningBits;
  const DWORD stop_mode = stop_flags & kPositioningBits;
  // A pointer is required only for an end that is being changed, so a caller moving just the start
  // may pass null for the stop.
  if ((start_mode && !current) || (stop_mode && !stop))
    return E_POINTER;
  if (!start_mode && !stop_mode)
    return S_OK;

  const int64_t old_current = current_position_;
  const int64_t old_stop = stop_position_;
  int64_t new_start = old_current;
  // Mode 1 takes the value as it is; modes 2 and 3 both add it to the old position.
  if (start_mode == 1)
    new_start = *current;
  else if (start_mode)
    new_start = old_current + *current;

  int64_t new_stop = old_stop;
  // A relative stop counts from the old stop, or from the duration when none is set, since adding
  // to the negative marker would give a meaningless time. With mode 0 the old value stays, marker
  // included.
  if (stop_mode == 1)
    new_stop = *stop;
  else if (stop_mode == 2)
    new_stop =
        (old_stop >= 0 ? old_stop : static_cast<int64_t>(duration_)) + *stop;
  else if (stop_mode == 3)
    new_stop = old_current + *stop;

  // The current position is where demuxing stands, ahead of what is heard
  // by the read-ahead: a start asked for is sought even when demuxing
  // happens to stand there.
  if (start_mode || new_stop != old_stop) {
    // Stored before the call, so OnPositionChange already finds the new stop in place. The start
    // is passed as an argument, and current_position_ is not written here.
    stop_position_ = new_stop;
    OnPositionChange(new_start);
  }
  return S_OK;
}

// Either pointer may be null when the caller wants only one of the values.
HRESULT MediaSeeking::GetPositions(LONGLONG* current, LONGLONG* stop) {
  if (current)
    *current = current_position_;
  if (stop)
    *stop = EffectiveStop();
  return S_OK;
}

// `earliest` is optional but `latest` is not. The available range runs from 0 to the current
// position.
HRESULT MediaSeeking::GetAvailable(LONGLONG* earliest, LONGLONG* latest) {
  if (earliest)
    *earliest = 0;
  if (!latest)
    return E_POINTER;
  *latest = current_position_;
  return S_OK;
}

HRESULT MediaSeeking::SetRate(double rate) {
  // Zero and negative rates are refused and leave the old rate in force.
  if (rate <= 0)
    return E_INVALIDARG;
  rate_ = rate;
  return S_OK;
}

HRESULT MediaSeeking::GetRate(double* rate) {
  if (!rate)
    return E_POINTER;
  *rate = rate_;
  return S_OK;
}

HRESULT MediaSeeking::GetPreroll(LONGLONG* preroll) {
  if (!preroll)
    return E_POINTER;
  *preroll = 0;
  return S_OK;
}

// Without a target (a pin whose filter has gone) the calls fail instead of
// crashing.
#define FORWARD(call) return target_ ? target_->call : E_UNEXPECTED

// Identity stays with the owner even when there is no target, so the object can still be queried
// and released then.
HRESULT DelegatingMediaSeeking::QueryInterface(REFIID iid, void** out) {
  return owner_->QueryInterface(iid, out);
}

ULONG DelegatingMediaSeeking::AddRef() {
  return owner_->AddRef();
}

ULONG DelegatingMediaSeeking::Release() {
  return owner_->Release();
}

// FORWARD contains the return statement, so it forms the whole body of this method and of those
// below. Without a target the arguments are not used and output values stay as the caller left
// them.
HRESULT DelegatingMediaSeeking::GetCapabilities(DWORD* c) {
  FORWARD(GetCapabilities(c));
}

HRESULT DelegatingMediaSeeking::CheckCapabilities(DWORD* c) {
  FORWARD(CheckCapabilities(c));
}

HRESULT DelegatingMediaSeeking::IsFormatSupported(const GUID* f) {
  FORWARD(IsFormatSupported(f));
}

HRESULT DelegatingMediaSeeking::QueryPreferredFormat(GUID* f) {
  FORWARD(QueryPreferredFormat(f));
}

HRESULT DelegatingMediaSeeking::GetTimeFormat(GUID* f) {
  FORWARD(GetTimeFormat(f));
}

HRESULT DelegatingMediaSeeking::IsUsingTimeFormat(const GUID* f) {
  FORWARD(IsUsingTimeFormat(f));
}

HRESULT DelegatingMediaSeeking::SetTimeFormat(const GUID* f) {
  FORWARD(SetTimeFormat(f));
}

HRESULT DelegatingMediaSeeking::GetDuration(LONGLONG* d) {
  FORWARD(GetDuration(d));
}

HRESULT DelegatingMediaSeeking::GetStopPosition(LONGLONG* s) {
  FORWARD(GetStopPosition(s));
}

HRESULT DelegatingMediaSeeking::GetCurrentPosition(LONGLONG* c) {
  FORWARD(GetCurrentPosition(c));
}

HRESULT DelegatingMediaSeeking::ConvertTimeFormat(LONGLONG* t,
                                                  const GUID* tf,
                                                  LONGLONG s,
                                                  const GUID* sf) {
  FORWARD(ConvertTimeFormat(t, tf, s, sf));
}

// The flags and pointers pass through unchanged, so the target alone checks them and computes the
// new range.
HRESULT DelegatingMediaSeeking::SetPositions(LONGLONG* c,
                                             DWORD cf,
                                             LONGLONG* s,
                                             DWORD sf) {
  FORWARD(SetPositions(c, cf, s, sf));
}

HRESULT DelegatingMediaSeeking::GetPositions(LONGLONG* c, LONGLONG* s) {
  FORWARD(GetPositions(c, s));
}

HRESULT DelegatingMediaSeeking::GetAvailable(LONGLONG* e, LONGLONG* l) {
  FORWARD(GetAvailable(e, l));
}

HRESULT DelegatingMediaSeeking::SetRate(double r) {
  FORWARD(SetRate(r));
}

HRESULT DelegatingMediaSeeking::GetRate(double* r) {
  FORWARD(GetRate(r));
}

HRESULT DelegatingMediaSeeking::GetPreroll(LONGLONG* p) {
  FORWARD(GetPreroll(p));
}

#undef FORWARD
