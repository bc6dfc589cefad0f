#include "kestrel/media/matroska_splitter.h"

#include <new>
#include <string>
#include <vector>

#include "kestrel/media/matroska_container.h"
#include "kestrel/media/matroska_splitter_output_pin.h"

MatroskaSplitter::MatroskaSplitter(IUnknown* outer, HRESULT* result)
    : BaseSplitter(L"MatroskaSplitter", outer, result) {}

MatroskaSplitter::~MatroskaSplitter() = default;

HRESULT MatroskaSplitter::SetMediaTypeDetecting(bool on) {
  return E_NOTIMPL;
}

bool MatroskaSplitter::IsMediaTypeDetecting() {
  return true;
}

std::unique_ptr<MediaContainer> MatroskaSplitter::CreateContainer(
    StartBufferTimeProvider* provider) {
  IAsyncReader* source = reader();
  if (!source)
    return nullptr;
  return std::unique_ptr<MediaContainer>(
      new (std::nothrow) MatroskaContainer(provider, source));
}

HRESULT MatroskaSplitter::CreateOutputPins() {
  auto* current = static_cast<MatroskaContainer*>(container());
  if (!current)
    return E_UNEXPECTED;
  std::vector<TrackRef> tracks;
  if (!current->GetTracks(&tracks))
    return VFW_E_INVALID_MEDIA_TYPE;
  int audio = 0;
  int video = 0;
  for (const TrackRef& track : tracks) {
    const bool is_audio = track->GetType() == Track::kAudio;
    const std::wstring name =
        L"MKVSplOutput - Track " + std::to_wstring(track->number()) +
        (is_audio ? L", Audio " + std::to_wstring(++audio)
                  : L", Video " + std::to_wstring(++video));
    HRESULT hr = S_OK;
    auto pin = std::make_unique<MatroskaSplitterOutputPin>(
        this, track->media_types(), name.c_str(), filter_lock(), &hr,
        track->number(), current->duration(),
        current->min_cache(track->number()));
    if (FAILED(hr))
      return hr;
    AddOutputPin(std::move(pin));
  }
  return GetPinCount() > 1 ? S_OK : E_FAIL;
}

IUnknown* CreateMatroskaSplitter(IUnknown* outer, HRESULT* result) {
  HRESULT hr = S_OK;
  auto* splitter = new (std::nothrow) MatroskaSplitter(outer, &hr);
  if (result)
    *result = hr;
  return splitter ? splitter->GetNonDelegatingUnknown() : nullptr;
}
