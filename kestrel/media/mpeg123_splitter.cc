/*
 * Connects the MPEG audio container to the splitter base class. CreateContainer() fetches the
 * source stream from the reader and hands it to a new container, CreateOutputPins() turns that
 * container's one track into a pin, and OnIdle() uses spare time to extend its index.
 * GetDuration() therefore may give a different answer while indexing goes on.
 */
#include "kestrel/media/mpeg123_splitter.h"

#include <new>
#include <vector>

#include "kestrel/media/mpeg123_container.h"

namespace {

// More than one track in an MPEG audio stream.
constexpr HRESULT kTooManyTracks = static_cast<HRESULT>(0x8004025C);

}  // namespace

MPEG123SplitterOutputPin::MPEG123SplitterOutputPin(
    BaseSplitter* splitter,
    const MediaTypes& media_types,
    CCritSec* lock,
    HRESULT* result)
    : BaseSplitterOutputPin(splitter,
                            media_types,
                            L"MPEG OutputPin",
                            lock,
                            result,
                            1) {}

MPEG123Splitter::MPEG123Splitter(IUnknown* outer, HRESULT* result)
    : BaseSplitter(L"MPEG123Splitter", outer, result) {}

MPEG123Splitter::~MPEG123Splitter() = default;

HRESULT MPEG123Splitter::SetMediaTypeDetecting(bool on) {
  detecting_ = on;
  return S_OK;
}

bool MPEG123Splitter::IsMediaTypeDetecting() {
  return detecting_;
}

HRESULT MPEG123Splitter::GetDuration(LONGLONG* duration) {
  if (!duration)
    return E_POINTER;
  // Without a container the call still succeeds and reports 0.
  MediaContainer* current = container();
  *duration = current ? current->duration() : 0;
  return S_OK;
}

std::unique_ptr<MediaContainer> MPEG123Splitter::CreateContainer(
    StartBufferTimeProvider* provider) {
  IAsyncReader* source = reader();
  if (!source)
    return nullptr;
  // The query returns a reference that must be given back. It is released once the container has
  // been created, on the same path even when the allocation gave null.
  ISourceStream* stream = nullptr;
  if (FAILED(source->QueryInterface(IID_ISourceStream,
                                    reinterpret_cast<void**>(&stream))) ||
      !stream) {
    return nullptr;
  }
  std::unique_ptr<MediaContainer> result(
      new (std::nothrow) MPEG123Container(provider, stream));
  stream->Release();
  return result;
}

HRESULT MPEG123Splitter::CreateOutputPins() {
  MediaContainer* current = container();
  if (!current)
    return E_UNEXPECTED;
  std::vector<TrackRef> tracks;
  if (!current->GetTracks(&tracks) || tracks.empty())
    return VFW_E_INVALID_MEDIA_TYPE;
  // The single output pin takes its media types from tracks[0], so a second track is refused
  // rather than dropped silently.
  if (tracks.size() != 1)
    return kTooManyTracks;
  HRESULT hr = S_OK;
  AddOutputPin(std::make_unique<MPEG123SplitterOutputPin>(
      this, tracks[0]->media_types(), filter_lock(), &hr));
  // More than one pin means there is an output pin besides the input.
  return GetPinCount() > 1 ? S_OK : E_FAIL;
}

void MPEG123Splitter::OnIdle(const DemuxTokenRef& token) {
  // Nothing is done for a cancelled token or before a container exists.
  if (!token->cancelled() && container())
    container()->ContinueIndexing();
}

IUnknown* CreateMPEG123Splitter(IUnknown* outer, HRESULT* result) {
  HRESULT hr = S_OK;
  auto* splitter = new (std::nothrow) MPEG123Splitter(outer, &hr);
  if (result)
    *result = hr;
  return splitter ? splitter->GetNonDelegatingUnknown() : nullptr;
}
