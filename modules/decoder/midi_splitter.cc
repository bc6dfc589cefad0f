/*
 * Takes a connection only from a pin whose bytes are a MIDI file, then lends that pin's
 * IAsyncReader to whatever connects downstream; no samples pass through the filter itself. The
 * input pin reports to OnInputConnected, which tests the bytes and stores the reader in reader_.
 * That pointer is the shared state: it decides whether the output pin is listed and whether it
 * hands out IAsyncReader. OnInputDisconnected breaks the downstream link before it lets the reader
 * go.
 */
#include "modules/decoder/midi_splitter.h"

#include "modules/decoder/format_rows.h"
#include "modules/decoder/midi_length.h"
#include "modules/decoder/pin_source.h"

namespace codec_module {

bool IsMidiFile(ByteSource* source) {
  return MidiDataOffset(source) >= 0;
}

// Hands the upstream reader on: the MIDI renderer reads the file through
// it. Its IAsyncReader is a face of its own, since IPin has flush calls of
// the same names.
class MidiSplitter::OutputPin final : public CBasePin {
 public:
  OutputPin(MidiSplitter* filter, CCritSec* lock, HRESULT* result)
      : CBasePin(L"MIDI output", filter, lock, result, L"MIDI", PINDIR_OUTPUT),
        filter_(filter),
        reader_face_(this) {}

  STDMETHODIMP NonDelegatingQueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    if (IsEqualIID(iid, IID_IAsyncReader)) {
      // ReaderFace forwards without a null check, so the interface is refused while no reader is
      // held.
      if (!filter_->reader_)
        return E_NOINTERFACE;
      return GetInterface(static_cast<IAsyncReader*>(&reader_face_), out);
    }
    return CBasePin::NonDelegatingQueryInterface(iid, out);
  }

  HRESULT CheckMediaType(const CMediaType* type) override {
    // Only the major type is compared; a null type is turned down with S_FALSE like a wrong one.
    return type && IsEqualGUID(type->majortype, MEDIATYPE_Midi) ? S_OK
                                                                : S_FALSE;
  }

  HRESULT GetMediaType(int position, CMediaType* type) override {
    if (!type)
      return E_POINTER;
    if (position < 0)
      return E_INVALIDARG;
    if (position > 0)
      return VFW_S_NO_MORE_ITEMS;
    type->InitMediaType();
    type->SetType(&MEDIATYPE_Midi);
    return S_OK;
  }

  // These are IPin's flush calls, which run downstream into input pins, so an output pin refuses
  // them. The reader's own pair is in ReaderFace.
  STDMETHODIMP BeginFlush() override { return E_UNEXPECTED; }
  STDMETHODIMP EndFlush() override { return E_UNEXPECTED; }

 private:
  class ReaderFace final : public IAsyncReader {
   public:
    explicit ReaderFace(OutputPin* pin) : pin_(pin) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
      // The three IUnknown calls go to the pin's owner, so the face shares the pin's identity and
      // count and can be a plain member.
      return pin_->GetOwner()->QueryInterface(iid, out);
    }
    STDMETHODIMP_(ULONG) AddRef() override {
      return pin_->GetOwner()->AddRef();
    }
    STDMETHODIMP_(ULONG) Release() override {
      return pin_->GetOwner()->Release();
    }
    STDMETHODIMP RequestAllocator(IMemAllocator* preferred,
                                  ALLOCATOR_PROPERTIES* properties,
                                  IMemAllocator** actual) override {
      return reader()->RequestAllocator(preferred, properties, actual);
    }
    STDMETHODIMP Request(IMediaSample* sample, DWORD_PTR user) override {
      return reader()->Request(sample, user);
    }
    STDMETHODIMP WaitForNext(DWORD timeout,
                             IMediaSample** sample,
                             DWORD_PTR* user) override {
      return reader()->WaitForNext(timeout, sample, user);
    }
    STDMETHODIMP SyncReadAligned(IMediaSample* sample) override {
      return reader()->SyncReadAligned(sample);
    }
    STDMETHODIMP SyncRead(LONGLONG position,
                          LONG length,
                          BYTE* buffer) override {
      return reader()->SyncRead(position, length, buffer);
    }
    STDMETHODIMP Length(LONGLONG* total, LONGLONG* available) override {
      return reader()->Length(total, available);
    }
    STDMETHODIMP BeginFlush() override { return reader()->BeginFlush(); }
    STDMETHODIMP EndFlush() override { return reader()->EndFlush(); }

   private:
    // Handed out only while the splitter's input is connected.
    IAsyncReader* reader() { return pin_->filter_->reader_; }

    OutputPin* const pin_;
  };

  MidiSplitter* const filter_;
  ReaderFace reader_face_;
};

// static
HRESULT MidiSplitter::Create(const void* row,
                             IUnknown* outer,
                             REFIID iid,
                             void** out) {
  const SplitterRow* splitter = static_cast<const SplitterRow*>(row);
  MidiSplitter* filter =
      new MidiSplitter(splitter->clsid, splitter->filter_name, outer);
  // The object starts with a count of zero; this temporary reference keeps it alive through the
  // query. The release below then deletes it if the query failed, or leaves the caller's reference
  // as the only one.
  filter->NonDelegatingAddRef();
  const HRESULT hr = filter->NonDelegatingQueryInterface(iid, out);
  filter->NonDelegatingRelease();
  return hr;
}

MidiSplitter::MidiSplitter(REFCLSID clsid, const wchar_t* name, IUnknown* outer)
    : CBaseFilter(name, outer, &filter_lock_, clsid) {
  HRESULT hr = S_OK;
  input_.reset(new SplitterInputPin(this, this, &filter_lock_, &hr));
  // Kept for the filter's life: whoever holds the pin holds the filter.
  output_.reset(new OutputPin(this, &filter_lock_, &hr));
}

MidiSplitter::~MidiSplitter() {
  output_.reset();
  if (reader_)
    reader_->Release();
}

// The output pin exists while the input is connected, and comes first, so a
// walk that disconnects every pin in turn reaches it before the input.
int MidiSplitter::GetPinCount() {
  return reader_ ? 2 : 1;
}

CBasePin* MidiSplitter::GetPin(int n) {
  // The input pin is number 0 while unconnected and number 1 once the output is listed before it.
  if (!reader_)
    return n == 0 ? input_.get() : nullptr;
  if (n == 0)
    return output_.get();
  return n == 1 ? input_.get() : nullptr;
}

HRESULT MidiSplitter::OnInputConnected(IPin* peer, IAsyncReader* reader) {
  // Tested before anything is stored, so a refused connection leaves the filter unchanged.
  if (!IsMidiFile(SourceOfPin(peer, reader).get()))
    return VFW_E_INVALID_MEDIA_TYPE;
  reader_ = reader;
  reader_->AddRef();
  // Tells pin enumerators that the pin list has changed, here from one pin to two.
  IncrementPinVersion();
  return S_OK;
}

void MidiSplitter::OnInputDisconnected() {
  // Both ends are disconnected while reader_ is still held, since the renderer reads through it.
  // The peer goes first: our own Disconnect clears the pointer it was found by.
  if (IPin* peer = output_->GetConnected()) {
    peer->Disconnect();
    output_->Disconnect();
  }
  if (reader_) {
    reader_->Release();
    reader_ = nullptr;
  }
  IncrementPinVersion();
}

}  // namespace codec_module
