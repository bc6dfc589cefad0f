// SourceStreamWrapper: an ISourceStream that forwards every call to another
// one. A stream made by the host cannot be aggregated under the source
// filter's pin; this wrapper can, and keeps the host's stream alive.

#ifndef KESTREL_MEDIA_SOURCE_STREAM_WRAPPER_H_
#define KESTREL_MEDIA_SOURCE_STREAM_WRAPPER_H_

#include "kestrel/foundation/velk_unknown.h"
#include "kestrel/source_stream.h"

class SourceStreamWrapper : public velk::Unknown, public ISourceStream {
 public:
  // Takes a reference on |stream|; |outer| receives the IUnknown calls of
  // the ISourceStream face.
  SourceStreamWrapper(ISourceStream* stream, IUnknown* outer);

  VELK_DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

  HRESULT STDMETHODCALLTYPE BeginFlush() override;
  HRESULT STDMETHODCALLTYPE EndFlush() override;
  HRESULT STDMETHODCALLTYPE GetSize(int64_t* size) override;
  HRESULT STDMETHODCALLTYPE GetPosition(int64_t* position) override;
  HRESULT STDMETHODCALLTYPE IsEndOfStream(bool* at_end) override;
  HRESULT STDMETHODCALLTYPE Read(void* buffer,
                                 int32_t length,
                                 int32_t* bytes_read) override;
  HRESULT STDMETHODCALLTYPE SetPosition(int64_t position) override;

 private:
  ~SourceStreamWrapper() override;

  ISourceStream* const stream_;
};

#endif  // KESTREL_MEDIA_SOURCE_STREAM_WRAPPER_H_
