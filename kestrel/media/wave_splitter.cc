/*
 * Adapts WAVE parsing to the base splitter. CreateContainer wraps the upstream stream in a
 * WaveContainer, and CreateOutputPins later turns that container's first track into an output pin;
 * without a container it makes no pin. CreateWaveSplitter builds the filter and hands back its
 * non-delegating unknown.
 */
#include "kestrel/media/wave_splitter.h"

#include <new>
#include <vector>

#include "kestrel/media/wave_container.h"

WaveSplitter::WaveSplitter(IUnknown* outer, HRESULT* result)
    : BaseSplitter(L"WaveSplitter", outer, result) {}

WaveSplitter::~WaveSplitter() = default;

HRESULT WaveSplitter::SetMediaTypeDetecting(bool on) {
  return E_NOTIMPL;
}

bool WaveSplitter::IsMediaTypeDetecting() {
  return true;
}

std::unique_ptr<MediaContainer> WaveSplitter::CreateContainer(
    StartBufferTimeProvider* provider) {
  IAsyncReader* source = reader();
  if (!source)
    return nullptr;
  ISourceStream* stream = nullptr;
  if (FAILED(source->QueryInterface(IID_ISourceStream,
                                    reinterpret_cast<void**>(&stream))) ||
      !stream) {
    return nullptr;
  }
  std::unique_ptr<MediaContainer> result(new (std::nothrow)
                                             WaveContainer(provider, stream));
  // Drops the reference QueryInterface gave, whether or not the allocation worked; a container
  // that keeps the stream needs a reference of its own.
  stream->Release();
  return result;
}

HRESULT WaveSplitter::CreateOutputPins() {
  MediaContainer* current = container();
  if (!current)
    return E_UNEXPECTED;
  std::vector<TrackRef> tracks;
  if (!current->GetTracks(&tracks) || tracks.empty())
    return VFW_E_INVALID_MEDIA_TYPE;
  HRESULT hr = S_OK;
  auto pin = std::make_unique<BaseSplitterOutputPin>(
      this, tracks[0]->media_types(), L"WaveSplitterOutputPin", filter_lock(),
      &hr, tracks[0]->number());
  // The pin's constructor reports failure through hr, so it is checked before the filter takes the
  // pin.
  if (FAILED(hr))
    return hr;
  AddOutputPin(std::move(pin));
  return GetPinCount() > 1 ? S_OK : E_FAIL;
}

IUnknown* CreateWaveSplitter(IUnknown* outer, HRESULT* result) {
  HRESULT hr = S_OK;
  auto* splitter = new (std::nothrow) WaveSplitter(outer, &hr);
  if (result)
    *result = hr;
  return splitter ? splitter->GetNonDelegatingUnknown() : nullptr;
}
