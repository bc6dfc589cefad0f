/*
 * Passes each stream call to the inner stream with arguments and result unchanged, and answers
 * only interface queries itself.
 */
#include "kestrel/media/source_stream_wrapper.h"

SourceStreamWrapper::SourceStreamWrapper(ISourceStream* stream, IUnknown* outer)
    : velk::Unknown(outer), stream_(stream) {
  // Balanced by the Release in the destructor; stream must not be null.
  stream_->AddRef();
}

SourceStreamWrapper::~SourceStreamWrapper() {
  stream_->Release();
}

HRESULT SourceStreamWrapper::NonDelegatingQueryInterface(REFIID iid,
                                                         void** out) {
  // Returns the wrapper's own face, not the inner stream's, so that reference counts and further
  // queries go through the outer object. Other interfaces, and a null out, are left to the base
  // class.
  if (out && IsEqualIID(iid, IID_ISourceStream))
    return GetInterface(static_cast<ISourceStream*>(this), out);
  return velk::Unknown::NonDelegatingQueryInterface(iid, out);
}

HRESULT SourceStreamWrapper::BeginFlush() {
  return stream_->BeginFlush();
}

HRESULT SourceStreamWrapper::EndFlush() {
  return stream_->EndFlush();
}

HRESULT SourceStreamWrapper::GetSize(int64_t* size) {
  return stream_->GetSize(size);
}

HRESULT SourceStreamWrapper::GetPosition(int64_t* position) {
  return stream_->GetPosition(position);
}

HRESULT SourceStreamWrapper::IsEndOfStream(bool* at_end) {
  return stream_->IsEndOfStream(at_end);
}

HRESULT SourceStreamWrapper::Read(void* buffer,
                                  int32_t length,
                                  int32_t* bytes_read) {
  return stream_->Read(buffer, length, bytes_read);
}

HRESULT SourceStreamWrapper::SetPosition(int64_t position) {
  return stream_->SetPosition(position);
}
