/*
 * Turns a Matroska source into a container and a set of output pins. CreateContainer probes the
 * first bytes, loads the module, and keeps the track-cache pointer that the module hands back
 * along with the container. CreateOutputPins reads each track's cache flag through that pointer,
 * so it needs a successful CreateContainer call before it and answers E_UNEXPECTED otherwise.
 */
#include "kestrel/media/matroska_splitter.h"

#include <stdint.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "kestrel/media/matroska_module.h"
#include "kestrel/media/matroska_splitter_output_pin.h"

namespace {

// False only when the file's first bytes were read and hold no EBML
// header: anything unsure is left to the reader.
bool WorthTheMatroskaModule(IAsyncReader* source) {
  LONGLONG total = 0;
  LONGLONG available = 0;
  if (FAILED(source->Length(&total, &available)))
    return true;
  // The smaller of the two sizes is read, so a 10-byte file asks for 10 bytes at most and is not
  // failed for being shorter than the probe. An empty file gives 0 and skips the read.
  const LONG wanted = static_cast<LONG>(
      std::min<LONGLONG>(total, static_cast<LONGLONG>(kMatroskaProbeBytes)));
  uint8_t head[kMatroskaProbeBytes];
  if (wanted <= 0 || source->SyncRead(0, wanted, head) != S_OK)
    return true;
  return MayBeMatroska(head, static_cast<size_t>(wanted));
}

}  // namespace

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
  // Cleared before the early returns, so that a failed attempt cannot leave a pointer belonging to
  // an earlier container.
  caches_ = nullptr;
  IAsyncReader* source = reader();
  if (!source || !WorthTheMatroskaModule(source))
    return nullptr;
  KestrelCreateMatroskaContainerFunction create = LoadMatroskaModule();
  if (!create)
    return nullptr;
  MatroskaTrackCaches* caches = nullptr;
  std::unique_ptr<MediaContainer> made(create(provider, source, &caches));
  caches_ = made ? caches : nullptr;
  return made;
}

HRESULT MatroskaSplitter::CreateOutputPins() {
  MediaContainer* current = container();
  if (!current || !caches_)
    return E_UNEXPECTED;
  std::vector<TrackRef> tracks;
  if (!current->GetTracks(&tracks))
    return VFW_E_INVALID_MEDIA_TYPE;
  int audio = 0;
  int video = 0;
  for (const TrackRef& track : tracks) {
    const bool is_audio = track->GetType() == Track::kAudio;
    // The track number comes from the file, while audio and video are counted separately from 1: a
    // first audio track numbered 2 is named "MKVSplOutput - Track 2, Audio 1".
    const std::wstring name =
        L"MKVSplOutput - Track " + std::to_wstring(track->number()) +
        (is_audio ? L", Audio " + std::to_wstring(++audio)
                  : L", Video " + std::to_wstring(++video));
    HRESULT hr = S_OK;
    auto pin = std::make_unique<MatroskaSplitterOutputPin>(
        this, track->media_types(), name.c_str(), filter_lock(), &hr,
        track->number(), current->duration(),
        caches_->min_cache(track->number()));
    // The pin's constructor can report failure only through `hr`. Pins added in earlier rounds
    // stay added when a later one fails.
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
