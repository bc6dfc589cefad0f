// MediaSource: the graph's "Source Filter". One output pin serves the
// pull-model IAsyncReader over an ISourceStream aggregated under the pin, so
// the splitter (and the engine) also reach ISourceStream and
// ISourceStreamBuffering through the connected pin. Only synchronous reads
// exist.

#ifndef KESTREL_MEDIA_MEDIA_SOURCE_H_
#define KESTREL_MEDIA_MEDIA_SOURCE_H_

#include <memory>

#include "kestrel/core_player_interfaces.h"
#include "kestrel/foundation/base_classes_port.h"
#include "kestrel/foundation/lock_holder.h"
#include "kestrel/source_stream.h"

// The four-character code "mids" in the standard base GUID.
// clang-format off
DEFINE_GUID(MEDIASUBTYPE_SourceStream, 0x7364696D, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71);
// clang-format on

class MediaSource;

class MediaSourceOutputPin : public base_classes_port::BasePin {
 public:
  MediaSourceOutputPin(MediaSource* filter, CCritSec* lock, HRESULT* result);
  ~MediaSourceOutputPin() override;

  // Attaches the stream object, whose outer unknown must be this pin (see
  // outer()). E_UNEXPECTED when one is attached already.
  HRESULT SetSource(IUnknown* inner);
  // What a stream aggregated under this pin takes as its outer unknown.
  IUnknown* outer() { return static_cast<IPin*>(this); }
  // Not referenced; null until attached.
  ISourceStream* stream() const { return stream_; }

  STDMETHODIMP NonDelegatingQueryInterface(REFIID iid, void** out) override;

  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT CheckConnect(IPin* pin) override;
  HRESULT BreakConnect() override;
  HRESULT CompleteConnect(IPin* receive_pin) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;

  // An output pin receives no stream calls.
  STDMETHODIMP BeginFlush() override { return E_UNEXPECTED; }
  STDMETHODIMP EndFlush() override { return E_UNEXPECTED; }

 private:
  // The pin's IAsyncReader face. IPin and IAsyncReader both have
  // BeginFlush and EndFlush with other meanings, hence a face of its own.
  class AsyncReader : public IAsyncReader {
   public:
    explicit AsyncReader(MediaSourceOutputPin* pin) : pin_(pin) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
      return pin_->QueryInterface(iid, out);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return pin_->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return pin_->Release(); }

    STDMETHODIMP RequestAllocator(IMemAllocator* preferred,
                                  ALLOCATOR_PROPERTIES* properties,
                                  IMemAllocator** actual) override;
    STDMETHODIMP Request(IMediaSample* sample, DWORD_PTR user) override;
    STDMETHODIMP WaitForNext(DWORD timeout,
                             IMediaSample** sample,
                             DWORD_PTR* user) override;
    STDMETHODIMP SyncReadAligned(IMediaSample* sample) override;
    STDMETHODIMP SyncRead(LONGLONG position,
                          LONG length,
                          BYTE* buffer) override;
    STDMETHODIMP Length(LONGLONG* total, LONGLONG* available) override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

   private:
    ISourceStream* stream() const { return pin_->stream_; }
    MediaSourceOutputPin* const pin_;
  };

  AsyncReader reader_{this};
  CMediaType media_type_;
  // Carries no reference of its own: the inner object is owned through
  // inner_, as aggregation requires.
  ISourceStream* stream_ = nullptr;
  // Whether the peer asked for IAsyncReader.
  bool reader_requested_ = false;
  IUnknown* inner_ = nullptr;  // One reference.
};

class MediaSource : public LockHolder, public base_classes_port::BaseFilter {
 public:
  // With one reference.
  static MediaSource* Create();

  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override;
  MediaSourceOutputPin* output_pin() { return pin_.get(); }

 private:
  MediaSource();
  ~MediaSource() override;

  std::unique_ptr<MediaSourceOutputPin> pin_;
};

// A source filter over a local file (or, for the stream kinds this build
// does not read, a failure). On success |*filter| holds one reference.
HRESULT CreateMediaSourceForPath(const wchar_t* path, IBaseFilter** filter);
// A source filter over a stream made by the host.
HRESULT CreateStreamMediaSource(ISourceStream* stream, IBaseFilter** filter);
// A source filter over the host's cache stream of an online song.
HRESULT CreateLegacyP2PMediaSource(ILegacyP2PStream* stream,
                                   IBaseFilter** filter);

#endif  // KESTREL_MEDIA_MEDIA_SOURCE_H_
