/*
 * Adapts a host whose reads may return fewer bytes than asked to the blocking ISourceStream
 * interface. Read polls the host until the request is full, the stream ends or a flush breaks in,
 * and tells a one-shot listener when data runs short. SetPosition may have the host restart its
 * download before moving. The host is held by a reference for the object's whole life.
 */
#include "kestrel/media/legacy_p2p_stream.h"

#include "base/time.h"
#include "kestrel/splitter_interfaces.h"

namespace {

// Arriving data does not signal wake_, so Read notices it by asking the host again after this
// pause.
const int kWaitRoundMs = 100;

}  // namespace

LegacyP2PStream::LegacyP2PStream(ILegacyP2PStream* host, IUnknown* outer)
    : velk::Unknown(outer), host_(host), wake_(true, false) {
  host_->AddRef();
}

LegacyP2PStream::~LegacyP2PStream() {
  if (IUnknown* listener = TakeListener())
    listener->Release();
  host_->Release();
}

HRESULT LegacyP2PStream::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (out && IsEqualIID(iid, IID_ISourceStream))
    return GetInterface(static_cast<ISourceStream*>(this), out);
  if (out && IsEqualIID(iid, IID_ISourceStreamBuffering))
    return GetInterface(static_cast<ISourceStreamBuffering*>(this), out);
  return velk::Unknown::NonDelegatingQueryInterface(iid, out);
}

HRESULT LegacyP2PStream::BeginFlush() {
  // The flag stops the loop before another host read, and the signal cuts short a wait already
  // under way.
  abort_ = true;
  wake_.Signal();
  return S_OK;
}

HRESULT LegacyP2PStream::EndFlush() {
  wake_.Reset();
  abort_ = false;
  return S_OK;
}

HRESULT LegacyP2PStream::GetSize(int64_t* size) {
  if (!size)
    return E_POINTER;
  *size = host_->GetSize();
  return S_OK;
}

HRESULT LegacyP2PStream::GetPosition(int64_t* position) {
  if (!position)
    return E_POINTER;
  *position = host_->GetPosition();
  return S_OK;
}

HRESULT LegacyP2PStream::IsEndOfStream(bool* at_end) {
  if (!at_end)
    return E_POINTER;
  *at_end = host_->IsEndOfStream();
  return S_OK;
}

// Moves the reference out under the lock, so a registered listener is handed out once and whoever
// takes it must release it.
IUnknown* LegacyP2PStream::TakeListener() {
  base::AutoLock lock(listener_lock_);
  IUnknown* listener = listener_;
  listener_ = nullptr;
  return listener;
}

HRESULT LegacyP2PStream::Read(void* buffer,
                              int32_t length,
                              int32_t* bytes_read) {
  if (!buffer && length > 0)
    return E_POINTER;
  int32_t got = 0;
  while (!abort_) {
    const int n = host_->Read(static_cast<uint8_t*>(buffer) + got,
                              static_cast<unsigned>(length - got));
    if (n < 0) {
      if (bytes_read)
        *bytes_read = got;
      return E_FAIL;
    }
    // If 1000 bytes are wanted and the host gives 300, the next round asks for 700 at offset 300.
    got += n;
    if (got >= length) {
      if (bytes_read)
        *bytes_read = length;
      read_since_seek_ += length;
      return S_OK;
    }
    if (host_->IsEndOfStream())
      break;
    // Invoked outside the lock, so the callback can register a listener again without a deadlock.
    // Until one is registered, later shortages go unreported.
    if (IUnknown* listener = TakeListener()) {
      // The splitter's underrun check: it may pause for buffering.
      static_cast<IAsyncCallback*>(listener)->Invoke(0);
      listener->Release();
    }
    if (wake_.TimedWait(base::TimeDelta::FromMilliseconds(kWaitRoundMs)))
      break;
  }
  if (bytes_read)
    *bytes_read = got;
  read_since_seek_ += got;
  return S_FALSE;
}

HRESULT LegacyP2PStream::SetPosition(int64_t position) {
  const int64_t current = host_->GetPosition();
  const int64_t size = host_->GetSize();
  if (position > size)
    return E_FAIL;
  if (position == current)
    return S_OK;
  const int64_t prefix = host_->GetAvailableSize();
  // With a prefix of 1000, a move from 500 to 800 does not restart, while 500 to 5000 does, and so
  // does 5000 back to 200.
  if (restart_on_seek_ && (position > prefix || current > prefix))
    host_->RestartDownloadAt(position);
  host_->SetPosition(position);
  read_since_seek_ = 0;
  return S_OK;
}

HRESULT LegacyP2PStream::GetAvailableFrom(int64_t position, int64_t* bytes) {
  if (!bytes)
    return E_POINTER;
  // With a prefix of 1000, position 400 gives 600; past the prefix the host is asked about that
  // position.
  const int64_t prefix = host_->GetAvailableSize();
  *bytes = position <= prefix ? prefix - position
                              : host_->GetAvailableFrom(position);
  return S_OK;
}

HRESULT LegacyP2PStream::SetBufferingListener(IUnknown* listener) {
  if (!listener)
    return E_POINTER;
  listener->AddRef();
  IUnknown* old;
  {
    base::AutoLock lock(listener_lock_);
    old = listener_;
    listener_ = listener;
  }
  // Released after the lock is dropped, since a last Release can run the listener's own code.
  if (old)
    old->Release();
  return S_OK;
}

HRESULT LegacyP2PStream::GetBufferedAhead(int64_t* bytes) {
  if (!bytes)
    return E_POINTER;
  *bytes = host_->GetAvailableEnd() - read_since_seek_;
  return S_OK;
}

HRESULT LegacyP2PStream::Reserved1(void*) {
  return E_NOTIMPL;
}

HRESULT LegacyP2PStream::Reserved2(void*) {
  return E_NOTIMPL;
}

HRESULT LegacyP2PStream::SetRestartDownloadOnSeek(bool on) {
  restart_on_seek_ = on;
  return S_OK;
}
