// LegacyP2PStream: the host's cache stream of an online song seen as the
// core's source stream. A read waits, 100 ms a round, until the host has
// the bytes, reports its end, or a flush interrupts it; the first round
// that must wait tells the installed buffering listener. A seek that leaves
// or lands beyond the bytes held from the start asks the host to fetch from
// the new position.

#ifndef KESTREL_MEDIA_LEGACY_P2P_STREAM_H_
#define KESTREL_MEDIA_LEGACY_P2P_STREAM_H_

#include <stdint.h>

#include <atomic>

#include "base/synchronization/lock.h"
#include "base/synchronization/waitable_event.h"
#include "kestrel/core_player_interfaces.h"
#include "kestrel/foundation/velk_unknown.h"
#include "kestrel/source_stream.h"

class LegacyP2PStream : public velk::Unknown,
                        public ISourceStream,
                        public ISourceStreamBuffering {
 public:
  // Takes a reference on |host|; |outer| receives the IUnknown calls.
  LegacyP2PStream(ILegacyP2PStream* host, IUnknown* outer);

  VELK_DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

  // ISourceStream
  HRESULT STDMETHODCALLTYPE BeginFlush() override;
  HRESULT STDMETHODCALLTYPE EndFlush() override;
  HRESULT STDMETHODCALLTYPE GetSize(int64_t* size) override;
  HRESULT STDMETHODCALLTYPE GetPosition(int64_t* position) override;
  HRESULT STDMETHODCALLTYPE IsEndOfStream(bool* at_end) override;
  HRESULT STDMETHODCALLTYPE Read(void* buffer,
                                 int32_t length,
                                 int32_t* bytes_read) override;
  HRESULT STDMETHODCALLTYPE SetPosition(int64_t position) override;

  // ISourceStreamBuffering
  HRESULT STDMETHODCALLTYPE GetAvailableFrom(int64_t position,
                                             int64_t* bytes) override;
  HRESULT STDMETHODCALLTYPE SetBufferingListener(IUnknown* listener) override;
  HRESULT STDMETHODCALLTYPE GetBufferedAhead(int64_t* bytes) override;
  HRESULT STDMETHODCALLTYPE Reserved1(void* unused) override;
  HRESULT STDMETHODCALLTYPE Reserved2(void* unused) override;
  HRESULT STDMETHODCALLTYPE SetRestartDownloadOnSeek(bool on) override;

 private:
  ~LegacyP2PStream() override;

  // Takes the installed listener, if any.
  IUnknown* TakeListener();

  ILegacyP2PStream* const host_;  // One reference.
  base::WaitableEvent wake_;
  std::atomic<bool> abort_{false};
  std::atomic<int64_t> read_since_seek_{0};
  base::Lock listener_lock_;
  IUnknown* listener_ = nullptr;  // Guarded by |listener_lock_|.
  std::atomic<bool> restart_on_seek_{true};
};

#endif  // KESTREL_MEDIA_LEGACY_P2P_STREAM_H_
