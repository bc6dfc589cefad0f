/*
 * Builds source filters whose one output pin lets a downstream peer pull bytes by position from a
 * stream object aggregated under that pin. Each factory passes CreateSourceWith a function that
 * makes its kind of stream; CreateSourceWith creates the filter, lends the pin as outer unknown
 * and attaches the result with SetSource. During connection the pin notes whether the peer asked
 * for IAsyncReader and refuses the connection if it did not. After that, each read is a
 * SetPosition followed by a Read on the attached stream, whose single position is shared by all
 * readers.
 */
#include "kestrel/media/media_source.h"

#include <sys/stat.h>

#include <new>

#include "base/utf_string_conversions.h"
#include "kestrel/file_stream.h"
#include "kestrel/media/cd_stream.h"
#include "kestrel/media/legacy_p2p_stream.h"
#include "kestrel/media/real_time_stream_cache.h"
#include "kestrel/media/source_stream_wrapper.h"

namespace {

constexpr LONGLONG kByteUnits = 10000000;  // Sample times are bytes x 10^7.
// A CD-audio track file is this size; anything larger is a real file.
constexpr uint64_t kCdTrackFileSize = 44;

// Builds the filter and the stream under its pin with |make_stream|, which
// gets the pin as outer unknown and returns the stream's own unknown with
// one reference (or an error).
template <typename MakeStream>
HRESULT CreateSourceWith(IBaseFilter** filter, MakeStream make_stream) {
  if (!filter)
    return E_POINTER;
  *filter = nullptr;
  // This one reference passes to the caller on success. On failure it is released below, which
  // takes the pin and anything attached to it along.
  MediaSource* source = MediaSource::Create();
  if (!source)
    return E_OUTOFMEMORY;
  MediaSourceOutputPin* pin = source->output_pin();
  IUnknown* inner = nullptr;
  HRESULT hr = make_stream(pin->outer(), &inner);
  if (SUCCEEDED(hr)) {
    hr = pin->SetSource(inner);
    // SetSource takes a reference of its own when it succeeds, so the one from make_stream is
    // dropped in both cases. After a failed SetSource this happens while the pin, the stream's
    // outer object, still exists.
    inner->Release();
  }
  if (SUCCEEDED(hr)) {
    *filter = source;
    return S_OK;
  }
  source->Release();
  return hr;
}

// Whether |path| names a track below a CD drive's root.
bool IsCdTrackPath(const std::wstring& path) {
  // The part up to and including the last slash is tested as a drive root: "D:/Track01" asks about
  // "D:/". A slash at index 0 is excluded, so "/song" is not taken for a track.
  const size_t slash = path.rfind(L'/');
  return slash != std::wstring::npos && slash > 0 &&
         GetDriveTypeW(path.substr(0, slash + 1).c_str()) == DRIVE_CDROM;
}

HRESULT CreateCdStream(const std::wstring& path,
                       IUnknown* outer,
                       IUnknown** inner) {
  HRESULT hr = S_OK;
  CDStream* stream = new (std::nothrow) CDStream(path, outer, &hr);
  if (!stream)
    return E_OUTOFMEMORY;
  // The stream's own unknown counts for the stream itself, while its other faces count on the
  // outer pin. The constructor reports failure through hr when the object already exists, so a
  // failed stream is disposed of by dropping this first reference.
  IUnknown* own = stream->GetNonDelegatingUnknown();
  own->AddRef();
  if (FAILED(hr)) {
    own->Release();
    return E_FAIL;
  }
  *inner = own;
  return S_OK;
}

}  // namespace

// MediaSourceOutputPin -------------------------------------------------------

MediaSourceOutputPin::MediaSourceOutputPin(MediaSource* filter,
                                           CCritSec* lock,
                                           HRESULT* result)
    : base_classes_port::BasePin(L"AsyncReaderOutputPin",
                                 filter,
                                 lock,
                                 result,
                                 PINDIR_OUTPUT) {
  // The type offered for a stream without buffering. SetSource widens the subtype when the stream
  // has ISourceStreamBuffering.
  media_type_.SetType(&MEDIATYPE_Stream);
  media_type_.SetSubtype(&MEDIASUBTYPE_SourceStream);
}

MediaSourceOutputPin::~MediaSourceOutputPin() {
  if (inner_)
    inner_->Release();
}

// Works once per pin. A failure leaves the pin unattached, so another stream can still be tried.
HRESULT MediaSourceOutputPin::SetSource(IUnknown* inner) {
  if (inner_)
    return E_UNEXPECTED;
  if (!inner)
    return E_POINTER;
  ISourceStream* stream = nullptr;
  // inner is the stream's own unknown, so the stream answers this itself, but the face it returns
  // counts on the pin. That reference is the one given back at the end.
  HRESULT hr = inner->QueryInterface(IID_ISourceStream,
                                     reinterpret_cast<void**>(&stream));
  if (FAILED(hr))
    return hr;
  stream_ = stream;
  ISourceStreamBuffering* buffering = nullptr;
  if (SUCCEEDED(inner->QueryInterface(IID_ISourceStreamBuffering,
                                      reinterpret_cast<void**>(&buffering)))) {
    // A null subtype makes CheckMediaType accept any subtype of the stream major type. The
    // temporary buffering face also counts on the pin, hence the Release right after.
    media_type_.SetSubtype(&GUID_NULL);
    buffering->Release();
  }
  inner->AddRef();
  inner_ = inner;
  // The aggregated face passed its reference to us (the outer); keeping it
  // would keep the filter alive for ever.
  Release();
  return S_OK;
}

HRESULT MediaSourceOutputPin::NonDelegatingQueryInterface(REFIID iid,
                                                          void** out) {
  if (!out)
    return E_POINTER;
  if (IsEqualIID(iid, IID_IAsyncReader)) {
    // CompleteConnect reads this flag, so merely asking for the interface counts as being able to
    // pull.
    reader_requested_ = true;
    return GetInterface(static_cast<IAsyncReader*>(&reader_), out);
  }
  if (IsEqualIID(iid, IID_ISourceStream) ||
      IsEqualIID(iid, IID_ISourceStreamBuffering)) {
    if (!inner_) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    // inner_ is the stream's own unknown, so the query ends there and is not sent back to this
    // pin. The peer sees pin and stream as one object.
    return inner_->QueryInterface(iid, out);
  }
  return base_classes_port::BasePin::NonDelegatingQueryInterface(iid, out);
}

// A mismatch is S_FALSE, which SUCCEEDED() accepts, so a caller has to compare the result with
// S_OK.
HRESULT MediaSourceOutputPin::CheckMediaType(const CMediaType* type) {
  if (!type)
    return E_POINTER;
  if (!IsEqualGUID(type->majortype, media_type_.majortype))
    return S_FALSE;
  if (IsEqualGUID(media_type_.subtype, GUID_NULL) ||
      IsEqualGUID(type->subtype, media_type_.subtype)) {
    return S_OK;
  }
  return S_FALSE;
}

HRESULT MediaSourceOutputPin::CheckConnect(IPin* pin) {
  // Forgets a request from an earlier attempt. Cleared before the base call, so that a request
  // made from here on counts for this connection.
  reader_requested_ = false;
  return base_classes_port::BasePin::CheckConnect(pin);
}

HRESULT MediaSourceOutputPin::BreakConnect() {
  reader_requested_ = false;
  base_classes_port::BasePin::BreakConnect();
  return S_OK;
}

HRESULT MediaSourceOutputPin::CompleteConnect(IPin* receive_pin) {
  // A peer that never asked for IAsyncReader cannot pull from us.
  if (!reader_requested_)
    return VFW_E_NO_TRANSPORT;
  return base_classes_port::BasePin::CompleteConnect(receive_pin);
}

// There is one type, at position 0. The position is checked before the pointer, so position 1 ends
// the enumeration even with a null type.
HRESULT MediaSourceOutputPin::GetMediaType(int position, CMediaType* type) {
  if (position < 0)
    return E_INVALIDARG;
  if (position > 0)
    return VFW_S_NO_MORE_ITEMS;
  if (!type)
    return E_POINTER;
  *type = media_type_;
  return S_OK;
}

// IAsyncReader ---------------------------------------------------------------

HRESULT MediaSourceOutputPin::AsyncReader::RequestAllocator(
    IMemAllocator* preferred,
    ALLOCATOR_PROPERTIES* properties,
    IMemAllocator** actual) {
  if (!preferred || !properties || !actual)
    return E_POINTER;
  // Works on a copy, so the caller's properties stay as they were. What was granted is not passed
  // back either; the caller has to ask the returned allocator.
  ALLOCATOR_PROPERTIES request = *properties;
  if (request.cbAlign == 0)
    request.cbAlign = 1;
  ALLOCATOR_PROPERTIES granted = {};
  // The peer's own allocator wins if it accepts the request; a new one is made only when it
  // refuses. Either way *actual carries one reference for the caller.
  if (SUCCEEDED(preferred->SetProperties(&request, &granted))) {
    preferred->AddRef();
    *actual = preferred;
    return S_OK;
  }
  HRESULT hr = S_OK;
  auto* allocator = new (std::nothrow)
      base_classes_port::MemAllocator(L"Base memory allocator", nullptr, &hr);
  if (!allocator)
    return E_OUTOFMEMORY;
  IMemAllocator* own = nullptr;
  // The query gives the new allocator its first reference. Until it succeeds the object is freed
  // with delete, afterwards with Release.
  hr = allocator->NonDelegatingQueryInterface(IID_IMemAllocator,
                                              reinterpret_cast<void**>(&own));
  if (FAILED(hr)) {
    delete allocator;
    return E_NOINTERFACE;
  }
  hr = own->SetProperties(&request, &granted);
  if (FAILED(hr)) {
    own->Release();
    return hr;
  }
  *actual = own;
  return S_OK;
}

HRESULT MediaSourceOutputPin::AsyncReader::Request(IMediaSample*, DWORD_PTR) {
  return E_NOTIMPL;
}

HRESULT MediaSourceOutputPin::AsyncReader::WaitForNext(DWORD,
                                                       IMediaSample**,
                                                       DWORD_PTR*) {
  return E_NOTIMPL;
}

HRESULT MediaSourceOutputPin::AsyncReader::SyncReadAligned(
    IMediaSample* sample) {
  if (!sample)
    return E_POINTER;
  if (!stream())
    return E_UNEXPECTED;
  BYTE* data = nullptr;
  HRESULT hr = sample->GetPointer(&data);
  if (FAILED(hr))
    return hr;
  REFERENCE_TIME start = 0;
  REFERENCE_TIME stop = 0;
  hr = sample->GetTime(&start, &stop);
  if (FAILED(hr))
    return hr;
  // The sample's times carry the byte range. A start of 40960000000 and a stop of 81920000000 mean
  // position 4096 and length 4096.
  const int64_t position = start / kByteUnits;
  const int64_t length = (stop - start) / kByteUnits;
  // A stop before the start, or a range larger than the sample's buffer, is refused before
  // anything is read. The bound also keeps the length within 32 bits for the cast below.
  if (length < 0 || length > sample->GetSize())
    return E_INVALIDARG;
  // A failed positioning must not read the bytes of the old position as if
  // they were the ones asked for.
  hr = stream()->SetPosition(position);
  if (FAILED(hr)) {
    sample->SetActualDataLength(0);
    return hr;
  }
  int32_t got = 0;
  hr = stream()->Read(data, static_cast<int32_t>(length), &got);
  // Set even when the read fails, so bytes delivered by a short read remain visible next to the
  // error.
  sample->SetActualDataLength(got);
  return hr;
}

HRESULT MediaSourceOutputPin::AsyncReader::SyncRead(LONGLONG position,
                                                    LONG length,
                                                    BYTE* buffer) {
  if (!stream())
    return E_UNEXPECTED;
  HRESULT hr = stream()->SetPosition(position);
  if (FAILED(hr))
    return hr;
  // The count is not passed on; the caller gets just the stream's result.
  int32_t got = 0;
  return stream()->Read(buffer, length, &got);
}

HRESULT MediaSourceOutputPin::AsyncReader::Length(LONGLONG* total,
                                                  LONGLONG* available) {
  if (!available || !total)
    return E_POINTER;
  if (!stream())
    return E_UNEXPECTED;
  int64_t size = 0;
  HRESULT hr = stream()->GetSize(&size);
  if (FAILED(hr))
    return hr;
  *total = size;
  ISourceStreamBuffering* buffering = nullptr;
  // The query goes through the pin to the attached stream. A buffering stream reports what it
  // holds from byte 0, so *available can be less than *total; for other streams the two are equal.
  if (SUCCEEDED(stream()->QueryInterface(
          IID_ISourceStreamBuffering, reinterpret_cast<void**>(&buffering)))) {
    int64_t bytes = 0;
    hr = buffering->GetAvailableFrom(0, &bytes);
    buffering->Release();
    *available = bytes;
    return hr;
  }
  *available = size;
  return S_OK;
}

// Without a stream there is nothing to interrupt, so flushing succeeds where the reads return
// E_UNEXPECTED.
HRESULT MediaSourceOutputPin::AsyncReader::BeginFlush() {
  return stream() ? stream()->BeginFlush() : S_OK;
}

HRESULT MediaSourceOutputPin::AsyncReader::EndFlush() {
  return stream() ? stream()->EndFlush() : S_OK;
}

// MediaSource ----------------------------------------------------------------

// static
MediaSource* MediaSource::Create() {
  // A new filter starts without a reference; the AddRef makes the one the caller owns.
  MediaSource* source = new (std::nothrow) MediaSource();
  if (source)
    source->AddRef();
  return source;
}

MediaSource::MediaSource()
    : base_classes_port::BaseFilter(L"MediaSource", nullptr, filter_lock()) {
  HRESULT hr = S_OK;
  pin_ = std::make_unique<MediaSourceOutputPin>(this, filter_lock(), &hr);
}

MediaSource::~MediaSource() = default;

CBasePin* MediaSource::GetPin(int n) {
  return n == 0 ? pin_.get() : nullptr;
}

// Factories ------------------------------------------------------------------

HRESULT CreateMediaSourceForPath(const wchar_t* path, IBaseFilter** filter) {
  if (!filter)
    return E_POINTER;
  if (!path)
    return E_POINTER;
  const std::wstring wide(path);
  // Capturing by reference is fine because CreateSourceWith runs the function before it returns.
  return CreateSourceWith(filter, [&wide](IUnknown* outer, IUnknown** inner) {
    struct stat st;
    // Any failure of stat leads here, not just a missing file. The drive test has to come first,
    // since whatever it does not claim is opened as a network address.
    if (stat(WideToUTF8(wide).c_str(), &st) != 0) {
      // A drive's track is named below the drive, where no file lies.
      if (IsCdTrackPath(wide))
        return CreateCdStream(wide, outer, inner);
      // Not a local file: the text is a network address.
      HRESULT hr = S_OK;
      auto* cache = new (std::nothrow) RealTimeStreamCache(wide, outer, &hr);
      if (!cache)
        return E_OUTOFMEMORY;
      IUnknown* own = cache->GetNonDelegatingUnknown();
      own->AddRef();
      // The cache's own error code reaches the caller, whereas the CD and file branches reduce
      // theirs to E_FAIL.
      if (FAILED(hr)) {
        own->Release();
        return hr;
      }
      *inner = own;
      return S_OK;
    }
    // A folder has no size to ask for.
    if (S_ISDIR(st.st_mode))
      return E_FAIL;
    // Files of 0 to 44 bytes go to the CD stream; one of 45 bytes is read as a file.
    if (static_cast<uint64_t>(st.st_size) <= kCdTrackFileSize)
      return CreateCdStream(wide, outer, inner);
    HRESULT hr = S_OK;
    FileStream* stream = new (std::nothrow) FileStream(wide, &hr, outer);
    if (!stream)
      return E_OUTOFMEMORY;
    IUnknown* own = stream->NonDelegatingUnknown();
    own->AddRef();
    if (FAILED(hr)) {
      own->Release();
      return E_FAIL;
    }
    *inner = own;
    return S_OK;
  });
}

HRESULT CreateStreamMediaSource(ISourceStream* stream, IBaseFilter** filter) {
  // A null stream returns before CreateSourceWith runs, so *filter is left untouched in that case.
  if (!stream)
    return E_POINTER;
  return CreateSourceWith(filter, [stream](IUnknown* outer, IUnknown** inner) {
    // The wrapper's constructor reports no result, so running out of memory is the one failure
    // here.
    auto* wrapper = new (std::nothrow) SourceStreamWrapper(stream, outer);
    if (!wrapper)
      return E_OUTOFMEMORY;
    *inner = wrapper->GetNonDelegatingUnknown();
    (*inner)->AddRef();
    return S_OK;
  });
}

HRESULT CreateLegacyP2PMediaSource(ILegacyP2PStream* stream,
                                   IBaseFilter** filter) {
  if (!stream)
    return E_POINTER;
  // Takes the same route as CreateStreamMediaSource, with an adapter that turns the host's
  // interface into the stream under the pin.
  return CreateSourceWith(filter, [stream](IUnknown* outer, IUnknown** inner) {
    auto* adapter = new (std::nothrow) LegacyP2PStream(stream, outer);
    if (!adapter)
      return E_OUTOFMEMORY;
    *inner = adapter->GetNonDelegatingUnknown();
    (*inner)->AddRef();
    return S_OK;
  });
}
